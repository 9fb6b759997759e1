// The parameter document without owner: the default template, received
// documents kept as given (no translation), and the accessors on missing
// attributes.
#include "framework/dtmbase/DTMParameterDocumentImpl.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/LanguageSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xmltest::U8;

class DTMParameterDocumentTest : public ::testing::Test
{
protected:
    void TearDown() override { GetLanguageSupport()->Clear(); }
};

TEST_F(DTMParameterDocumentTest, TheDefaultTemplateHasDefaultStatesAndAnEmptyTag)
{
    CDTMParameterDocumentImpl document;
    EXPECT_EQ(U8(document.GetXML()), "") << "no document yet";
    document.Initialize(nullptr, _bstr_t(u""));
    EXPECT_EQ(document.GetDataSetState(), FdtDataSetState{});
    EXPECT_EQ(U8(document.GetTag()), "");
    const std::string text = U8(document.GetParameters());
    EXPECT_EQ(text, U8(document.GetXML())) << "no owner: nothing filled";
    EXPECT_NE(text.find("fdt:storageState=\"persistent\""), std::string::npos) << text;
    EXPECT_NE(text.find("<fdt:DtmDeviceType"), std::string::npos) << text;
    EXPECT_FALSE(document.GetModifiedInDevice());
    document.SetModifiedInDevice(true);
    EXPECT_TRUE(document.GetModifiedInDevice());
}

TEST_F(DTMParameterDocumentTest, AReceivedDocumentIsKeptAsGiven)
{
    GetLanguageSupport()->AddText(u"AB", u"translated");
    CDTMParameterDocumentImpl document;
    document.Initialize(nullptr, _bstr_t(u"<FDT xmlns='x-schema:DTMParameterSchema.xml' "
                                         u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                                         u"<DtmDevice fdt:tag='{AB}'/></FDT>"));
    EXPECT_EQ(U8(document.GetTag()), "{AB}") << "a user's braces are no key";
    document.SetDataSetState(static_cast<FdtDataSetState>(1));
    EXPECT_EQ(document.GetDataSetState(), FdtDataSetState{}) << "no attribute: nothing written";
    EXPECT_EQ(U8(document.GetXML()).find("dataSetState"), std::string::npos);
    document.SetTag(u"T2");
    EXPECT_EQ(U8(document.GetTag()), "T2");
    EXPECT_FALSE(document.HasExportedVariables());
}

} // namespace
