// The user dialog against small user-message schemas of its own: the message
// document the frame receives for each message type and for texts with
// markup characters, and a document the schemas refuse, which reaches no frame.
#include "framework/dtmbase/UserDialog.h"

#include "tests/framework/dtmbase/FakeContainerServices.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using xmltest::U8;

constexpr const char* kFixtures = DTM_DTMBASE_FIXTURE_DIR;
// Adjacent string literals join at compile time, so DTM_DTMBASE_FIXTURE_DIR has to be defined as a
// quoted literal; a variable or an unquoted path would not compile here.
constexpr const char* kStrictFixtures = DTM_DTMBASE_FIXTURE_DIR "/strict";

// Both tests load schemas into the loader that GetXMLLoader() returns, outside the fixture object.
// Resetting its cache before and after each test keeps one test's schemas from deciding whether
// another's message is valid.
class UserDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { GetXMLLoader()->ResetSchemaCache(); }
    void TearDown() override { GetXMLLoader()->ResetSchemaCache(); }

    FakeContainerServices m_services;
};

TEST_F(UserDialogTest, TheFrameReceivesOneValidMessageWithOneOkButton)
{
    ASSERT_TRUE(
        GetXMLLoader()->AddSchemas(_bstr_t(kFixtures), {u"FDTDataTypesSchema.xml", u"FDTUserMessageSchema.xml"}));
    struct Row
    {
        // Held as a plain LONG so that rows can carry numbers with no message type of their own,
        // such as 9 and -1; the cast happens at the call.
        LONG type;
        const char16_t* title;
        const char16_t* text;
        const char* messageType;
    };
    // Types 0 to 3 each map to their own name, while 9 and -1 must both fall back to
    // messageInformation, the name type 1 gives. The last row puts an apostrophe, angle brackets,
    // an ampersand and double quotes into attribute values.
    const Row rows[] = {
        {0, u"DTM", u"Function was executed synchronously.", "messageExclamation"},
        {1, u"DTM", u"Upload failed.", "messageInformation"},
        {2, u"Question", u"Go on?", "messageQuestion"},
        {3, u"Stop", u"Stopped.", "messageStop"},
        {9, u"DTM", u"Nine", "messageInformation"},
        {-1, u"DTM", u"Minus one", "messageInformation"},
        {0, u"Don't <panic>", u"It's < 5 & \"quoted\" 'too'", "messageExclamation"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(U8(row.text));
        // The log outlives each pass, so without this the second row would find two dialogs
        // instead of one.
        m_services.Log().Clear();
        CUserDialog(&m_services).ShowDialog(static_cast<FdtMessageType>(row.type), row.title, row.text);

        const std::vector<CCall> dialogs = m_services.Log().Calls("IContainerServices::UserDialog");
        // Fatal on purpose: dialogs[0] below needs an entry to exist.
        ASSERT_EQ(dialogs.size(), 1u);
        const IXMLDOMDocument2Ptr message = xmltest::Parse(dialogs[0].Text(0));
        ASSERT_TRUE(message);
        const auto value = [&](const char16_t* xpath) { return U8(CXMLUtilities::GetNodeValue(message, xpath, true)); };
        EXPECT_EQ(value(u"/FDT/FDTUserMessage/@messageType"), row.messageType);
        EXPECT_EQ(value(u"/FDT/FDTUserMessage/@title"), U8(row.title));
        EXPECT_EQ(value(u"/FDT/FDTUserMessage/@messageButtons"), "buttonsOk");
        EXPECT_EQ(value(u"/FDT/FDTUserMessage/@messageDefault"), "buttonOk");
        EXPECT_EQ(XMLDomCalls::SelectAll(message, u"//TextLine").size(), 1u);
        EXPECT_EQ(value(u"/FDT/FDTUserMessage/TextLine/@fdt:string"), U8(row.text));
        // Counting every element shows that markup characters stayed text: the "<panic>" in the
        // last title must not become a fourth element.
        EXPECT_EQ(XMLDomCalls::SelectAll(message, u"//*").size(), 3u) << "FDT, FDTUserMessage, TextLine";
    }
}

TEST_F(UserDialogTest, AMessageTheSchemasRefuseIsNotShown)
{
    ASSERT_TRUE(GetXMLLoader()->AddSchemas(_bstr_t(kStrictFixtures), {u"FDTUserMessageSchema.xml"}));
    ASSERT_TRUE(GetXMLLoader()->AddSchemas(_bstr_t(kFixtures), {u"FDTDataTypesSchema.xml"}));

    const std::optional<CBaseException> error = xmltest::Raised(
        [&] { CUserDialog(&m_services).ShowDialog(FdtMessageType::MessageExclamation, u"DTM", u"Not shown"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
    // The match stops after the colon, so the line number that follows can change freely.
    EXPECT_NE(U8(error->GetDetails()).find("CUserDialog::ShowDialog (UserDialog.cpp:"), std::string::npos);
    // Calls() without a name covers every logged call, not just UserDialog.
    EXPECT_TRUE(m_services.Log().Calls().empty());
}

} // namespace
