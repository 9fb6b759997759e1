// CUserInfo: the user level of the loaded document, and loads that are
// refused (not XML, not valid, another namespace) keeping the earlier level.
#include "framework/foundation/UserInfo.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Loads small user-information documents into CUserInfo and checks the level it reports, both for
// accepted documents and after a refused one. The fixture registers the schema with the
// process-wide loader before each test, and Document builds texts that name this namespace. The
// same constant is expected as the details of the error when a document uses another namespace or
// none.
constexpr const char16_t* kNamespace = u"x-schema:FDTUserInformationSchema.xml";

/// The process-wide loader with the test's user-information schema; the
/// schema cache is dropped again afterwards.
class UserInfoTest : public testing::Test
{
protected:
    UserInfoTest()
    {
        (void)GetXMLLoader()->AddSchemas(_bstr_t(DTM_USER_INFO_SCHEMA_DIR), {u"FDTUserInformationSchema.xml"});
    }
    // The loader outlives the test, so the schema is dropped here to keep it from affecting later
    // tests in the same process.
    ~UserInfoTest() override { GetXMLLoader()->ResetSchemaCache(); }

    // The level is inserted without escaping, so it must not contain markup characters or an
    // apostrophe.
    static std::u16string Document(const std::u16string& level)
    {
        return u"<FDT xmlns='" + std::u16string(kNamespace) + u"' userLevel='" + level + u"'/>";
    }
};

TEST_F(UserInfoTest, TheLevelComesFromTheLoadedDocument)
{
    // One object serves all rows, so each load must replace the level before it. "Maintenance"
    // follows planningEngineer and the empty level follows operator, which shows that an unknown
    // level, compared with regard to case, sets Observer instead of keeping the old value.
    CUserInfo info;
    EXPECT_EQ(info.GetUserLevel(), FdtUserLevel::Observer) << "no document";
    const struct
    {
        const char16_t* level;
        FdtUserLevel expected;
    } cases[] = {
        {u"maintenance", FdtUserLevel::Maintenance},
        {u"planningEngineer", FdtUserLevel::PlanningEngineer},
        {u"Maintenance", FdtUserLevel::Observer},
        {u"operator", FdtUserLevel::Operator},
        {u"", FdtUserLevel::Observer},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.level)));
        info.LoadFromXML(Document(c.level).c_str());
        EXPECT_EQ(info.GetUserLevel(), c.expected);
    }
}

TEST_F(UserInfoTest, ARefusedDocumentKeepsTheEarlierLevel)
{
    const struct
    {
        const char* name;
        std::u16string text;
        const char16_t* details; // null: not compared
    } cases[] = {
        {"not XML", u"<FDT userLevel='operator'", nullptr},
        {"not valid", u"<FDT xmlns='" + std::u16string(kNamespace) + u"' userName='x'/>", nullptr},
        {"another namespace", u"<FDT xmlns='urn:other' userLevel='operator'/>", kNamespace},
        {"no namespace", u"<FDT userLevel='operator'/>", kNamespace},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUserInfo info;
        // Maintenance is neither the Observer default nor the operator named in the refused texts,
        // so the last check can tell a kept level from one that was reset or overwritten.
        info.LoadFromXML(Document(u"maintenance").c_str());
        // The exception is copied out of the handler so that the checks run in one place after it,
        // and a load that throws nothing is caught by the has_value assertion before the value is
        // used.
        std::optional<CBaseException> failure;
        try
        {
            info.LoadFromXML(c.text.c_str());
        }
        catch (const CBaseException& e)
        {
            failure = e;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->GetErrorCode(), ERR_INVALID_XML_FORMAT);
        if (c.details)
        {
            EXPECT_EQ(failure->GetDetails(), _bstr_t(c.details));
        }
        // Compares only the beginning of the location; the text after "UserInfo.cpp:" may vary.
        EXPECT_EQ(std::u16string(failure->GetLocation().view()).rfind(u"CUserInfo::LoadFromXML (UserInfo.cpp:", 0), 0u);
        EXPECT_EQ(info.GetUserLevel(), FdtUserLevel::Maintenance);
    }
}

} // namespace
