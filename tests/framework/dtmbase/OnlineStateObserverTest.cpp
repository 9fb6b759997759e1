// The online-state observer inside an initialised framework implementation,
// driven through the real state machine: for every change into an observed
// state, under both FDT versions, what the kit's frame receives (the FDT 1.2
// online report, or the FDT 1.2.1 transition document compared by its parts)
// and the notice the registered control receives; lost connections with a
// readable and an unreadable error text; a frame without the interface.
#include "framework/dtmbase/OnlineStateObserver.h"

#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xmltest::U8;

// The readable error text of the lost-connection row. Describe prints the value of
// communicationError after "=", so this text shows up in the expected document as "
// fdt:CommunicationError=busy". The tag attribute is not part of the description, so a change to
// it would go unnoticed here.
constexpr const char16_t* kLostConnection =
    u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:CommunicationError communicationError='busy' "
    u"tag='parent'/></FDT>";

/// What a transition document holds: the root's namespace, then each child of
/// DtmStateTransition as its name, a state's word in brackets, an error's
/// communicationError attribute after "=".
std::string Describe(const std::u16string& document)
{
    // A text that does not parse becomes an ordinary string, so a bad document fails the
    // comparison with a readable message instead of dereferencing a null document.
    const IXMLDOMDocument2Ptr parsed = xmltest::Parse(document);
    if (!parsed)
        return "(not XML)";
    IXMLDOMElementPtr root;
    parsed->get_documentElement(&root);
    _bstr_t uri;
    root->get_namespaceURI(uri.GetAddress());
    std::string text = U8(uri) + ":";
    // The parts are appended in the order they are selected, so the expected texts also fix their
    // order. A change from online to goingOffline reads "x-schema:DTMStateSchema.xml:
    // PreviousState(online) CurrentState(goingOffline)".
    for (const IXMLDOMNodePtr& child : XMLDomCalls::SelectAll(parsed, u"/FDT/DtmStateTransition/*"))
    {
        text += " ";
        text += U8(XMLDomCalls::NodeName(child));
        const _bstr_t word = CXMLUtilities::GetNodeValue(child, u"@fdt:dtmStateMachine", false);
        // The brackets are left out when the element has no state word, which is how the error
        // element comes out as name and "=" part alone.
        if (!word.view().empty())
        {
            text += "(";
            text += U8(word);
            text += ")";
        }
        const _bstr_t error = CXMLUtilities::GetNodeValue(child, u"@communicationError", false);
        if (!error.view().empty())
        {
            text += "=";
            text += U8(error);
        }
    }
    return text;
}

// Each test gets a fresh rig. A test puts the DTM into a starting state with PlaceIn, makes one
// change through the state machine, and then compares FrameReports for the frame's side and the
// rig's Notices for the control's side.
class OnlineStateObserverTest : public ::testing::Test
{
protected:
    /// Forces the DTM into `state` and forgets what that caused.
    void PlaceIn(DTMState state)
    {
        // Forced, so that a row can start in its own previous state wherever the row before it
        // ended.
        Impl().SetState(state, true, u"");
        // Called for its effect: the notices of the forced change are taken out here, because the
        // tests expect exactly one notice afterwards.
        m_rig.Notices();
        m_rig.container->Log().Clear();
    }

    /// What the frame received, in order: "online(1)", "online(0)" or a described document.
    std::vector<std::string> FrameReports()
    {
        std::vector<std::string> reports;
        // Calls with other names are passed over, so a test can expect an empty list even if the
        // frame was asked something else.
        for (const CCall& call : m_rig.container->Log().Calls())
        {
            if (call.Name() == "IDtmEvents::OnOnlineStateChanged")
            {
                EXPECT_EQ(call.Text(0), kRigSystemTag);
                // VARIANT_TRUE is -1, so the comparison is with that value; any other number, 1
                // included, would read as "online(0)".
                reports.push_back(call.Number(1) == VARIANT_TRUE ? "online(1)" : "online(0)");
            }
            else if (call.Name() == "IDtmEvents2::OnStateTransition")
            {
                EXPECT_EQ(call.Text(0), kRigSystemTag);
                reports.push_back(Describe(call.Text(1)));
            }
        }
        return reports;
    }

    CDTMBaseImpl& Impl() { return *m_rig.impl; }

    CDTMBaseImplRig m_rig;
};

TEST_F(OnlineStateObserverTest, EveryObservedChangeReachesTheFrameInItsVersionsFormAndTheControls)
{
    // One change of state with what each side must receive. The change is the same under both
    // versions; the version decides whether fdt121 or fdt12 is compared, while the notice holds
    // for both.
    struct Row
    {
        DTMState previous;
        DTMState current;
        const char16_t* error;
        const char* fdt121; // the FDT 1.2.1 document described, or null: no call
        const char* fdt12;  // the FDT 1.2 report, or null
        const char16_t* notice;
    };
    constexpr const char* kState = "x-schema:DTMStateSchema.xml:";
    // The rows keep only the c_str() pointers of these strings, so the strings have to be named
    // locals that outlive the table.
    const std::string commSetToGoingOnline =
        std::string(kState) + " PreviousState(communicationSet) CurrentState(goingOnline)";
    const std::string goingOnlineToOnline = std::string(kState) + " PreviousState(goingOnline) CurrentState(online)";
    const std::string goingOfflineToOnline = std::string(kState) + " PreviousState(goingOffline) CurrentState(online)";
    const std::string onlineToGoingOffline = std::string(kState) + " PreviousState(online) CurrentState(goingOffline)";
    const std::string goingOfflineToCommSet =
        std::string(kState) + " PreviousState(goingOffline) CurrentState(communicationSet)";
    const std::string onlineToCommSet = std::string(kState) + " PreviousState(online) CurrentState(communicationSet)";
    const std::string onlineToCommSetLost = onlineToCommSet + " fdt:CommunicationError=busy";
    const std::string goingOnlineToCommSet =
        std::string(kState) + " PreviousState(goingOnline) CurrentState(communicationSet)";
    // The FDT 1.2 report is narrower than the transition document: "online(1)" comes for
    // GoingOnline to Online, "online(0)" for CommunicationSet entered from Online or GoingOffline.
    // Going back from GoingOffline to Online, or from GoingOnline to CommunicationSet, gives a
    // document but no report. The last three rows give the frame nothing under either version, yet
    // the control is still told. An error text turns the control's notice into 'Aborted', even
    // when it cannot be read.
    const Row rows[] = {
        {DTMState::CommunicationSet, DTMState::GoingOnline, u"", commSetToGoingOnline.c_str(), nullptr,
         u"<DTMInfo state='GoingOnline' />"},
        {DTMState::GoingOnline, DTMState::Online, u"", goingOnlineToOnline.c_str(), "online(1)",
         u"<DTMInfo state='Online' />"},
        {DTMState::GoingOffline, DTMState::Online, u"", goingOfflineToOnline.c_str(), nullptr,
         u"<DTMInfo state='Online' />"},
        {DTMState::Online, DTMState::GoingOffline, u"", onlineToGoingOffline.c_str(), nullptr,
         u"<DTMInfo state='GoingOffline' />"},
        {DTMState::GoingOffline, DTMState::CommunicationSet, u"", goingOfflineToCommSet.c_str(), "online(0)",
         u"<DTMInfo state='CommunicationSet' />"},
        {DTMState::Online, DTMState::CommunicationSet, u"", onlineToCommSet.c_str(), "online(0)",
         u"<DTMInfo state='CommunicationSet' />"},
        {DTMState::Online, DTMState::CommunicationSet, kLostConnection, onlineToCommSetLost.c_str(), "online(0)",
         u"<DTMInfo state='Aborted' />"},
        {DTMState::Online, DTMState::CommunicationSet, u"<FDT", onlineToCommSet.c_str(), "online(0)",
         u"<DTMInfo state='Aborted' />"},
        {DTMState::GoingOnline, DTMState::CommunicationSet, u"", goingOnlineToCommSet.c_str(), nullptr,
         u"<DTMInfo state='CommunicationSet' />"},
        {DTMState::Configured, DTMState::CommunicationSet, u"", nullptr, nullptr,
         u"<DTMInfo state='CommunicationSet' />"},
        {DTMState::CommunicationSet, DTMState::Configured, u"", nullptr, nullptr, u"<DTMInfo state='Configured' />"},
        {DTMState::Running, DTMState::Configured, u"", nullptr, nullptr, u"<DTMInfo state='Configured' />"},
    };
    // Version 1 selects the FDT 1.2.1 column and 0 the FDT 1.2 column. Both passes use the same
    // rig, which is why PlaceIn has to clear the traces of the row before.
    for (const LONG version : {1, 0})
    {
        Impl().SetFdtVersion(version);
        for (const Row& row : rows)
        {
            SCOPED_TRACE(testing::Message()
                         << "FDT version " << version << ": " << U8(CDTMStateMachine::GetStateText(row.previous))
                         << " -> " << U8(CDTMStateMachine::GetStateText(row.current)) << " error '" << U8(row.error)
                         << "'");
            PlaceIn(row.previous);
            // Created after PlaceIn, so entries caused by the forced change are not counted.
            LogCapture log;
            Impl().SetState(row.current, false, row.error);

            const char* expected = version == 1 ? row.fdt121 : row.fdt12;
            // A null expectation becomes an empty list: the frame must get no report at all, not
            // an empty one.
            EXPECT_EQ(FrameReports(), expected ? std::vector<std::string>{expected} : std::vector<std::string>{});
            EXPECT_EQ(m_rig.Notices(), std::vector<std::u16string>{row.notice});
            // The unreadable text matters for the transition document alone: under version 1 it
            // logs one entry and the document goes out without an error part, under version 0
            // nothing is logged.
            const bool unreadable = std::u16string_view(row.error) == u"<FDT";
            EXPECT_EQ(log.Entries().size(), unreadable && version == 1 ? 1u : 0u) << "only an unreadable error logs";
        }
    }
}

TEST_F(OnlineStateObserverTest, AFrameWithoutTheInterfaceIsLoggedAndTheControlsStillHear)
{
    // A version, the interface that version needs, and a change it would report if the interface
    // were there.
    struct Row
    {
        LONG version;
        // A reference to an interface identifier, so the row must name one that outlives the
        // table, as the IID constants do.
        REFIID missing;
        DTMState previous;
        DTMState current;
        const char16_t* location;
        const char16_t* notice;
    };
    // The second row has to use GoingOnline to Online: under FDT 1.2 a change such as Online to
    // GoingOffline is not reported at all, so a missing interface would not show.
    const Row rows[] = {
        {1, IID_IDtmEvents2, DTMState::Online, DTMState::GoingOffline, u"COnlineStateObserver::UseIDtmEvents2 (",
         u"<DTMInfo state='GoingOffline' />"},
        {0, IID_IDtmEvents, DTMState::GoingOnline, DTMState::Online, u"COnlineStateObserver::UseIDtmEvents (",
         u"<DTMInfo state='Online' />"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(U8(row.location));
        Impl().SetFdtVersion(row.version);
        // Withdrawn before PlaceIn. The forced change may therefore run into the missing interface
        // too, and the log capture starts after it so that one entry is left to check.
        m_rig.container->Gate().SetOffered(row.missing, false);
        PlaceIn(row.previous);
        LogCapture log;
        Impl().SetState(row.current, false, u"");

        EXPECT_TRUE(FrameReports().empty());
        EXPECT_EQ(m_rig.Notices(), std::vector<std::u16string>{row.notice});
        // An assertion, because the next line takes the first entry and must not run on an empty
        // log.
        ASSERT_EQ(log.Entries().size(), 1u);
        const std::u16string entry = log.Entries().at(0);
        EXPECT_NE(entry.find(u"Level: 1, _tag_not_available\n"), std::u16string::npos) << Utf16ToUtf8(entry);
        EXPECT_NE(entry.find(row.location), std::u16string::npos) << Utf16ToUtf8(entry);
        EXPECT_NE(entry.find(u"\nFailed!\n-2147467259"), std::u16string::npos) << Utf16ToUtf8(entry);
        // Offered again so that the next row lacks its own interface and no other.
        m_rig.container->Gate().SetOffered(row.missing, true);
    }
}

} // namespace
