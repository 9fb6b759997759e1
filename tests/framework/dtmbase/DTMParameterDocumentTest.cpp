// The parameter document without owner: the default template, received
// documents kept as given (no translation), and the accessors on missing
// attributes.
#include "framework/dtmbase/DTMParameterDocumentImpl.h"

#include "tests/framework/dtmbase/BusInformationDouble.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/LanguageSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xmltest::U8;

// Exercises CDTMParameterDocumentImpl with a null owner: each test builds its own document, hands
// it a text through Initialize and compares what the accessors answer with the XML the document
// then holds. Checking the XML as well as the getters separates a value that was stored from one
// that is only answered. The one state the tests share is the object behind GetLanguageSupport(),
// so TearDown clears it; otherwise a text added by one test could still be there in the next.
class DTMParameterDocumentTest : public ::testing::Test
{
protected:
    void TearDown() override { GetLanguageSupport()->Clear(); }
};

TEST_F(DTMParameterDocumentTest, TheDefaultTemplateHasDefaultStatesAndAnEmptyTag)
{
    CDTMParameterDocumentImpl document;
    EXPECT_EQ(U8(document.GetXML()), "") << "no document yet";
    // An empty text selects the default template. A text that is not empty becomes the document
    // itself, as the next test shows.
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
    // AB is a registered text key here, so a document that translated its tag would answer
    // "translated" instead of "{AB}".
    EXPECT_EQ(U8(document.GetTag()), "{AB}") << "a user's braces are no key";
    document.SetDataSetState(static_cast<FdtDataSetState>(1));
    EXPECT_EQ(document.GetDataSetState(), FdtDataSetState{}) << "no attribute: nothing written";
    EXPECT_EQ(U8(document.GetXML()).find("dataSetState"), std::string::npos);
    // The received device has an fdt:tag attribute, so this write takes effect, unlike the data
    // set state above, whose attribute is absent.
    document.SetTag(u"T2");
    EXPECT_EQ(U8(document.GetTag()), "T2");
    EXPECT_FALSE(document.HasExportedVariables());
}

TEST_F(DTMParameterDocumentTest, TheBusInformationGoesAfterTheChannelReferencesAndReplacesTheOldOne)
{
    const std::u16string open = u"<FDT xmlns='x-schema:DTMParameterSchema.xml' "
                                u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>";
    struct Row
    {
        const char* name;
        std::u16string device;
        std::vector<std::u16string> addresses; // set in order
        std::string expected;                  // the DtmDevice element after, as in the document
    };
    const Row rows[] = {
        {"between the references and the exported variables",
         u"<DtmDevice><fdt:ChannelReferences/><ExportedVariables/></DtmDevice>",
         {u"7"},
         "<DtmDevice><fdt:ChannelReferences/><BusInformation><Address value=\"7\"/></BusInformation>"
         "<ExportedVariables/></DtmDevice>"},
        {"an empty device: the only child",
         u"<DtmDevice/>",
         {u"7"},
         "<DtmDevice><BusInformation><Address value=\"7\"/></BusInformation></DtmDevice>"},
        {"twice: replaced",
         u"<DtmDevice><ExportedVariables/></DtmDevice>",
         {u"7", u"9"},
         "<DtmDevice><BusInformation><Address value=\"9\"/></BusInformation><ExportedVariables/></DtmDevice>"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDTMParameterDocumentImpl document;
        document.Initialize(nullptr, _bstr_t(open + row.device + u"</FDT>"));
        // The third row sets 7 and then 9. Its expected text spans the whole DtmDevice element, so
        // a leftover 7 or a second BusInformation would break the match.
        for (const std::u16string& address : row.addresses)
        {
            BusInformationDouble bus(address);
            document.SetBusInformation(&bus);
        }
        const std::string text = U8(document.GetXML());
        EXPECT_NE(text.find(row.expected), std::string::npos) << text;
        // The reading double starts with an empty address, so what it has parsed can only come
        // from GetBusInformation.
        BusInformationDouble read(u"");
        document.GetBusInformation(&read);
        EXPECT_EQ(read.Parsed(), std::u16string(document.GetXML().view())) << "the whole text";
    }
}

} // namespace
