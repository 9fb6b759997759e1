// The device list: both forms of its elements, validation, the text with the
// entries' changes, and each load replacing the last.
#include "framework/communication/DtmDeviceList.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xmltest::RaisedCode;
using xmltest::U8;

// The schemas live in the loader that GetXMLLoader returns, which outlasts a test. They are
// therefore installed before each test and dropped afterwards, so that no other test validates
// against them. A failed installation ends the test before its body runs.
class DtmDeviceList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetXMLLoader()->AddSchemas(DTM_COMMUNICATION_FIXTURE_DIR, {u"DTMDeviceListSchema.xml"}));
    }
    void TearDown() override { GetXMLLoader()->ResetSchemaCache(); }
};

// An entry is a Device directly below DeviceList directly below FDT, whether the elements have no
// namespace, a default namespace or a prefix.
TEST_F(DtmDeviceList, EveryDeviceElementOfEitherFormIsOneEntry)
{
    struct Row
    {
        const char* name;
        const char16_t* text;
        std::size_t count;
    };
    // The row with another depth holds two Device elements, one too deep inside Group and one too
    // high beside DeviceList. A search for Device at any level would count 2 instead of 0.
    const Row rows[] = {
        {"no namespace", u"<FDT><DeviceList><Device address='1'/><Device address='2'/></DeviceList></FDT>", 2},
        {"the list's namespace",
         u"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList><Device/><Device/><Device/></DeviceList></FDT>",
         3},
        {"the list's prefix",
         u"<devList:FDT xmlns:devList='x-schema:DTMDeviceListSchema.xml'><devList:DeviceList><devList:Device/>"
         u"</devList:DeviceList></devList:FDT>",
         1},
        {"another depth", u"<FDT><DeviceList><Group><Device/></Group></DeviceList><Device/></FDT>", 0},
        {"empty list", u"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList/></FDT>", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDtmDeviceList list;
        list.Load(row.text);
        EXPECT_EQ(list.GetCount(), row.count);
        // The base name leaves out the prefix, so devList:Device also compares equal to "Device".
        for (std::size_t i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(U8(XMLDomCalls::BaseName(list.GetAt(i).GetNode())), "Device");
    }
}

// A good text is loaded first, so the count of 0 shows that a failing load drops the old entries
// and document instead of keeping them.
TEST_F(DtmDeviceList, ATextThatDoesNotValidateLeavesTheListEmpty)
{
    CDtmDeviceList list;
    list.Load(u"<FDT><DeviceList><Device/></DeviceList></FDT>");
    // The first text is well formed but has an element that the schema does not allow; the second
    // is not well formed. Both end in the same code, and the second is tried on a list that the
    // first has already emptied.
    const char16_t* texts[] = {
        u"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList><Other/></DeviceList></FDT>",
        u"<FDT><DeviceList>",
    };
    for (const char16_t* text : texts)
    {
        SCOPED_TRACE(U8(text));
        EXPECT_EQ(RaisedCode([&] { list.Load(text); }), ERR_INVALID_XML_FORMAT);
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(RaisedCode([&] { list.GetXML(); }), ERR_CLASS_NOT_INITIALIZED);
    }
}

TEST_F(DtmDeviceList, TheTextShowsTheChangesMadeToTheEntries)
{
    CDtmDeviceList list;
    EXPECT_EQ(RaisedCode([&] { list.GetXML(); }), ERR_CLASS_NOT_INITIALIZED);
    list.Load(u"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList><Device address='1'/>"
              u"<Device address='2'/></DeviceList></FDT>");
    // The entry's node belongs to the list's own document. Changing address 2 to 7 there is enough
    // for GetXML to show it, with no call to store the entry.
    CXMLUtilities::SetAttributeValue(list.GetAt(1).GetNode(), _bstr_t(), u"address", u"7");
    const std::string text = U8(list.GetXML());
    EXPECT_NE(text.find("address=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("address=\"7\""), std::string::npos) << text;
    // Two entries make 0 and 1 the valid indexes, so 2 is the first one outside.
    EXPECT_EQ(RaisedCode([&] { list.GetAt(2); }), ERR_INVALID_INDEX);
}

TEST_F(DtmDeviceList, ALoadReplacesTheEntriesAndClearForgetsTheDocument)
{
    CDtmDeviceList list;
    list.Load(u"<FDT><DeviceList><Device/><Device/></DeviceList></FDT>");
    // Holding this pointer keeps the old node alive past the next load. Without it the new node
    // could be given the same address and the comparison below would prove nothing.
    const IXMLDOMNodePtr first = list.GetAt(0).GetNode();
    list.Load(u"<FDT><DeviceList><Device address='9'/></DeviceList></FDT>");
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_FALSE(list.GetAt(0).GetNode() == first);
    EXPECT_EQ(RaisedCode([&] { list.AddDtmDevice(nullptr); }), ERR_INVALID_ARGUMENT);
    // The list takes ownership of the entry. It counts entries, not nodes of its current document,
    // so a node from the replaced document is accepted too.
    list.AddDtmDevice(std::make_unique<CDtmDevice>(first));
    EXPECT_EQ(list.GetCount(), 2u);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(RaisedCode([&] { list.GetXML(); }), ERR_CLASS_NOT_INITIALIZED);
}

} // namespace
