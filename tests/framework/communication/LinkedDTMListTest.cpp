// The linked-DTM list against the stand-in frame's topology: refreshes with
// failing, unknown and repeated children, the index checks, and writing a
// bus address into a linked DTM.
#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/communication/LinkedDTMListImpl.h"
#include "framework/foundation/ErrorCode.h"

#include "ParameterDocumentDouble.h"
#include "TopologyTestRig.h"

#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using xmltest::Raised;
using xmltest::RaisedCode;
using xmltest::U8;

// The protocol id that Refresh is expected to accept; the failure test passes "unknown-protocol"
// as its counterpart.
constexpr const char16_t* kHart = u"036D1498-387B-11D4-86E1-00E0987270B9";

class LinkedDTMList : public ::testing::Test
{
protected:
    /// The tags of the list's entries, in order.
    static std::vector<std::string> Tags(const CLinkedDTMList& list)
    {
        // An entry without a tag adds an empty string and is not skipped, so the result has as
        // many elements as the list has entries.
        std::vector<std::string> tags;
        for (int i = 0; i < list.GetCount(); ++i)
            tags.push_back(U8(list.GetAt(i)->GetTag()));
        return tags;
    }

    // Declared before m_list and therefore destroyed after it, so the container services whose
    // address the list is given outlive the list.
    CTopologyRig m_rig;
    CLinkedDTMListImpl m_list{CParameterDocumentDouble::Factory()};
};

// Three children are linked, and the second cannot be read. The third has an empty tag and no
// address but is readable, so it has to stay in the list.
TEST_F(LinkedDTMList, ARefreshListsTheChildrenThatCanBeRead)
{
    m_rig.AddChild(u"s1", ChildDocument(u"first", u"TMX310", u"1"));
    CStandInChildDtm& second = m_rig.AddChild(u"s2", ChildDocument(u"second", u"TMX330", u"2"));
    m_rig.AddChild(u"s3", ChildDocument(u"", u"CNV40-P", nullptr));
    // Withholding this interface makes the second child unreadable while its tag is still among
    // the linked ones, so Refresh has to step over it and go on to the third.
    second.Gate().SetOffered(IID_IDtmParameter, false);
    m_rig.Services().SetLinkedTags({u"s1", u"s2", u"s3"});
    LogCapture log;
    m_rig.Run([&] {
        m_list.SetContainerServices(&m_rig.Services());
        m_list.Refresh(u"parent", u"parent/A1", kHart);
        // The second refresh shows that the list is rebuilt, not extended: two entries remain, not
        // four.
        m_list.Refresh(u"parent", u"parent/A1", kHart);
        EXPECT_EQ(Tags(m_list), (std::vector<std::string>{"first", ""}));
        // Guards the GetAt calls below. It leaves only the lambda, so the checks after Run are
        // still made.
        ASSERT_EQ(m_list.GetCount(), 2);
        EXPECT_EQ(U8(m_list.GetAt(0)->GetDeviceTypeName()), "TMX310");
        EXPECT_EQ(U8(m_list.GetAt(1)->GetDeviceTypeName()), "CNV40-P");
        CSlaveAddressInfo address;
        address.Parse(m_list.GetAt(0)->GetBusInformationXML());
        EXPECT_EQ(U8(address.GetSlaveAddressText()), "1");
    });
    // One unreadable child times two refreshes gives two log entries.
    EXPECT_EQ(log.CountContaining(u"Requested interface is not supported"), 2u) << "logged once per refresh";
    const std::vector<CCall> asked = m_rig.Services().Log().Calls("IContainerServices::GetLinkedDTMs");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Text(0), u"parent");
    EXPECT_EQ(asked[0].Text(1), u"parent/A1");
    // Three children times two refreshes gives six, the unreadable one included. The list still
    // holds its entries at this point, so the releases cannot depend on the entries being
    // destroyed.
    EXPECT_EQ(m_rig.Gets(), 6u);
    EXPECT_EQ(m_rig.Releases(), 6u) << "every child obtained is given back";
}

TEST_F(LinkedDTMList, RefreshFailuresAndIndexChecks)
{
    m_rig.AddChild(u"s1", ChildDocument(u"first", u"TMX310", u"1"));
    m_rig.Services().SetLinkedTags({u"s1"});
    m_rig.Run([&] {
        EXPECT_EQ(RaisedCode([&] { m_list.Refresh(u"p", u"p/A1", kHart); }), ERR_CLASS_NOT_INITIALIZED);
        m_list.SetContainerServices(&m_rig.Services());
        m_list.Refresh(u"p", u"p/A1", kHart);
        // Passing null takes the services away again and has to have the same effect as never
        // setting them.
        m_list.SetContainerServices(nullptr);
        EXPECT_EQ(RaisedCode([&] { m_list.Refresh(u"p", u"p/A1", kHart); }), ERR_CLASS_NOT_INITIALIZED);
        // The missing services are noticed before the list is cleared, unlike the unknown protocol
        // further down, which leaves it empty.
        EXPECT_EQ(Tags(m_list), std::vector<std::string>{"first"}) << "the old entries are kept";

        // With one entry, 1 is the first index past the end. A negative index ends in a different
        // exception type, so a caller has to expect both.
        EXPECT_EQ(RaisedCode([&] { m_list.GetAt(1); }), ERR_INVALID_INDEX);
        EXPECT_THROW(m_list.GetAt(-1), std::out_of_range);

        m_list.SetContainerServices(&m_rig.Services());
        const auto unknown = Raised([&] { m_list.Refresh(u"p", u"p/A1", u"unknown-protocol"); });
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->GetErrorCode(), ERR_PROTOCOL_NOT_SUPPORTED);
        EXPECT_EQ(U8(unknown->GetDetails()), "unknown-protocol");
        EXPECT_EQ(m_list.GetCount(), 0) << "cleared before";

        // Without linked tags the same unknown protocol raises nothing, so the protocol matters
        // only once there is a child to build an entry for.
        m_rig.Services().SetLinkedTags({});
        m_list.Refresh(u"p", u"p/A1", u"unknown-protocol");
        EXPECT_EQ(m_list.GetCount(), 0);
    });
    EXPECT_EQ(m_rig.Gets(), m_rig.Releases());
}

TEST_F(LinkedDTMList, ABusAddressIsWrittenIntoTheLinkedDtm)
{
    CStandInChildDtm& child = m_rig.AddChild(u"s1", ChildDocument(u"first", u"TMX310", u"1"));
    m_rig.Services().SetLinkedTags({u"s1"});
    const _bstr_t five = u"<BusInformation><SlaveAddress slaveAddress='5'/></BusInformation>";
    m_rig.Run([&] {
        m_list.SetContainerServices(&m_rig.Services());
        m_list.Refresh(u"p", u"p/A1", kHart);
        ASSERT_EQ(m_list.GetCount(), 1);
        CLinkedDTM& entry = *m_list.GetAt(0);
        // Kept as the reference for the failed writes, which may not alter the entry's bus
        // information.
        const _bstr_t before = entry.GetBusInformationXML();

        // Refused, and a text that does not parse: nothing changes.
        child.SetWriteMode(ParameterWrite::Refuse);
        // The child's own document now differs from what the entry read during Refresh. If a
        // failed write made the entry read the child again, its tag would become "renamed" and its
        // type "TMX330".
        child.SetDocument(ChildDocument(u"renamed", u"TMX330", u"1"));
        EXPECT_EQ(RaisedCode([&] { entry.SetBusInformation(five); }), ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED);
        // The child still refuses writes, yet the error is about the format, so the text is parsed
        // before a write to the child is attempted.
        EXPECT_EQ(RaisedCode([&] { entry.SetBusInformation(u"<BusInformation"); }), ERR_INVALID_XML_FORMAT);
        EXPECT_EQ(U8(entry.GetTag()), "first");
        EXPECT_EQ(U8(entry.GetDeviceTypeName()), "TMX310");
        EXPECT_EQ(U8(entry.GetBusInformationXML()), U8(before));

        child.SetWriteMode(ParameterWrite::Accept);
        // A successful write updates the entry without another Refresh. The tag "renamed" was set
        // on the child earlier and reaches the entry only now, together with address 5.
        entry.SetBusInformation(five);
        EXPECT_EQ(U8(entry.GetTag()), "renamed") << "read again after the write";
        CSlaveAddressInfo address;
        address.Parse(entry.GetBusInformationXML());
        EXPECT_EQ(U8(address.GetSlaveAddressText()), "5");
    });
    // The balance has to hold after the refused and the malformed write as well, so the error
    // paths also give the child back.
    EXPECT_EQ(m_rig.Gets(), m_rig.Releases());
}

} // namespace
