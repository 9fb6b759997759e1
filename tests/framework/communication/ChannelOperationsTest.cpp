// The channel's FDT face: the interfaces its modes grant, every operation
// checked against the owner's state and handed to the right handler, the
// preset answer after any failure, the path, the device list, the fail-safe
// document, and what the channel gives back.
#include "ChannelTestSupport.h"

#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/XMLDomCalls.h"

#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "platform/com/ComModule.h"

#include <gtest/gtest.h>

namespace {

using xmltest::U8;

// The pointer belongs to the _bstr_t, which is usually a temporary built from the argument. It
// lives until the end of the full expression at the call, so use B() directly in an argument list;
// a stored result would dangle.
BSTR B(const _bstr_t& text)
{
    return text.GetBSTR();
}

TEST(ChannelOperations, TheModesDecideWhichInterfacesAreGranted)
{
    struct Interface
    {
        const char* name;
        IID iid;
        LONG grantingModes; // granted when modes AND this is not 0; -1: always
    };
    // Masks are bit sets: 3 accepts mode bit 1 or bit 2, 1 needs the first bit, and -1 is caught
    // by its sign before the mask is applied.
    const Interface interfaces[] = {
        {"IUnknown", IID_IUnknown, -1},
        {"IDispatch", IID_IDispatch, -1},
        {"IChannelConfiguration", uuidof<IChannelConfiguration>(), -1},
        {"IFdtChannel", uuidof<IFdtChannel>(), -1},
        {"IFdtCommunication", uuidof<IFdtCommunication>(), 3},
        {"IFdtFunctionBlockData", uuidof<IFdtFunctionBlockData>(), 3},
        {"IFdtChannelSubTopology", uuidof<IFdtChannelSubTopology>(), 1},
        {"IFdtChannelSubTopology2", uuidof<IFdtChannelSubTopology2>(), 1},
        {"IFdtChannelScan", uuidof<IFdtChannelScan>(), 1},
    };
    // Mode 2 has to grant the two interfaces with mask 3 but none with mask 1. Mode 4 shares no
    // bit with either mask, so it must behave like 0 and leave just the four unconditional
    // interfaces.
    for (const LONG modes : {0, 1, 2, 3, 4})
    {
        CChannelRig rig(modes);
        for (const Interface& asked : interfaces)
        {
            SCOPED_TRACE(std::string(asked.name) + " with modes " + std::to_string(modes));
            // For example, modes 2 against mask 3 gives 2, so granted; modes 2 against mask 1
            // gives 0, so E_NOINTERFACE is expected.
            const bool granted = asked.grantingModes < 0 || (modes & asked.grantingModes) != 0;
            // A non-null start value makes the refusal meaningful: the null check below passes
            // only if QueryInterface itself clears the out pointer when it says no.
            void* found = reinterpret_cast<void*>(1);
            EXPECT_EQ(rig.Config()->QueryInterface(asked.iid, &found), granted ? S_OK : E_NOINTERFACE);
            EXPECT_EQ(found != nullptr, granted);
            // A granted QueryInterface has added a reference, which has to be given back or the
            // channel would outlive its rig.
            if (found)
                static_cast<IUnknown*>(found)->Release();
        }
    }
}

/// One FDT operation of the channel, called with a result to watch.
struct Operation
{
    const char* name;
    // The result pointer is handed to every entry so that one loop can drive them all. Entries
    // whose method has no result simply ignore it, which is what hasResult records.
    std::function<HRESULT(CChannel&, VARIANT_BOOL*)> call;
    bool hasResult = true; // false: the result is left untouched
};

// The names are lookup keys: the tests below find an operation by comparing strings, so renaming
// one here means renaming it in their tables too. The two ScanRequest overloads differ only in
// their argument count and need the prefix to be told apart.
std::vector<Operation> Operations()
{
    return {
        {
            "SubTopology::ScanRequest",
            [](CChannel& c, VARIANT_BOOL* r) { return c.ScanRequest(B(u"s"), r); },
        },
        {
            "Scan::ScanRequest",
            [](CChannel& c, VARIANT_BOOL* r) { return c.ScanRequest(B(u"a"), B(u"b"), r); },
        },
        {"CancelAction", [](CChannel& c, VARIANT_BOOL* r) { return c.CancelAction(B(u"x"), r); }},
        {"Abort", [](CChannel& c, VARIANT_BOOL*) { return c.Abort(B(u"d")); }, false},
        {
            "DisconnectRequest",
            [](CChannel& c, VARIANT_BOOL* r) { return c.DisconnectRequest(B(u"i"), B(u"d"), r); },
        },
        {
            "TransactionRequest",
            [](CChannel& c, VARIANT_BOOL* r) { return c.TransactionRequest(B(u"i"), B(u"d"), r); },
        },
        {
            "ValidateRemoveChild",
            [](CChannel& c, VARIANT_BOOL* r) { return c.ValidateRemoveChild(B(u"child"), r); },
        },
        {"OnAddChild", [](CChannel& c, VARIANT_BOOL*) { return c.OnAddChild(B(u"child")); }, false},
        {"OnRemoveChild", [](CChannel& c, VARIANT_BOOL*) { return c.OnRemoveChild(B(u"child")); }, false},
        {"FirstOperation", [](CChannel& c, VARIANT_BOOL* r) { return c.FirstOperation(B(u"x"), r); }},
    };
}

// An operation is served by one of the two handlers, so the communication record is preferred and
// the sub-topology record is the fallback. If both had entries, the second would be hidden. The
// reference points into the rig and must not outlive it.
const std::vector<std::string>& HandlerCalls(CChannelRig& rig)
{
    return rig.communication.calls.empty() ? rig.subTopology.calls : rig.communication.calls;
}

TEST(ChannelOperations, EveryOperationIsCheckedAndReachesItsHandler)
{
    struct Row
    {
        const char* operation;
        DTMState state;
        bool withHandlers;
        VARIANT_BOOL result;
        bool handlerCalled;
        const char16_t* logged; // a text of the one logged failure; null: nothing logged
    };
    // The first two rows make the same call and look for two texts of the same log entry: the
    // operation's name and the reason. Missing handlers are a logged failure for the communication
    // operations, but a silent VARIANT_FALSE or no-op for the child operations. FirstOperation
    // answers VARIANT_FALSE without a log entry even where the state admits it, so that row
    // differs from its refusal in Running by the log alone.
    const Row rows[] = {
        {"TransactionRequest", DTMState::Online, false, VARIANT_FALSE, false, u"CChannel::TransactionRequest"},
        {"TransactionRequest", DTMState::Online, false, VARIANT_FALSE, false, u"Class is not initialized"},
        {"TransactionRequest", DTMState::Configured, true, VARIANT_FALSE, false, u"rejected by the state machine"},
        {"TransactionRequest", DTMState::Online, true, VARIANT_TRUE, true, nullptr},
        {"DisconnectRequest", DTMState::GoingOffline, true, VARIANT_TRUE, true, nullptr},
        {"Abort", DTMState::CommunicationSet, true, VARIANT_FALSE, true, nullptr},
        {"Abort", DTMState::Online, false, VARIANT_FALSE, false, u"CChannel::Abort"},
        {"OnRemoveChild", DTMState::Running, true, VARIANT_FALSE, true, nullptr},
        {"SubTopology::ScanRequest", DTMState::Running, true, VARIANT_FALSE, false, u"rejected by the state machine"},
        {"SubTopology::ScanRequest", DTMState::GoingOnline, true, VARIANT_TRUE, true, nullptr},
        {"Scan::ScanRequest", DTMState::Online, true, VARIANT_TRUE, true, nullptr},
        {"CancelAction", DTMState::Configured, true, VARIANT_FALSE, false, u"rejected by the state machine"},
        {"CancelAction", DTMState::Online, false, VARIANT_FALSE, false, u"Class is not initialized"},
        {"ValidateRemoveChild", DTMState::Running, false, VARIANT_FALSE, false, nullptr},
        {"ValidateRemoveChild", DTMState::Configured, true, VARIANT_TRUE, true, nullptr},
        {"OnAddChild", DTMState::Running, false, VARIANT_FALSE, false, nullptr},
        {"OnRemoveChild", DTMState::Online, false, VARIANT_FALSE, false, nullptr},
        {"FirstOperation", DTMState::Configured, true, VARIANT_FALSE, false, nullptr},
        {"FirstOperation", DTMState::Running, true, VARIANT_FALSE, false, u"rejected by the state machine"},
    };
    // Kept in a variable because the iterator found below points into it; begin and end must also
    // come from the same vector.
    const std::vector<Operation> operations = Operations();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.operation) + " in " + U8(CDTMStateMachine::GetStateText(row.state)) +
                     (row.withHandlers ? "" : " without handlers"));
        const auto operation = std::find_if(operations.begin(), operations.end(),
                                            [&](const Operation& o) { return std::string(o.name) == row.operation; });
        // Stops the test on a name that is not in the list, since the iterator is dereferenced
        // below.
        ASSERT_NE(operation, operations.end());
        CChannelRig rig(ChannelMode::Communication, row.withHandlers);
        // The rig starts in Online, so the row's state has to be set after construction and before
        // the call.
        rig.status.PlaceIn(row.state);
        // Created once the rig is in place, directly before the call whose log entries are
        // counted.
        LogCapture log;
        // Starting from VARIANT_TRUE shows that a VARIANT_FALSE was really written by the channel.
        // It also gives operations without a result a value that must survive.
        VARIANT_BOOL result = VARIANT_TRUE;
        // Refusals and failures are not reported through the HRESULT: the caller gets S_OK, and
        // only the result and the log tell them apart.
        EXPECT_EQ(operation->call(*rig.channel, &result), S_OK);
        // For Abort, OnAddChild and OnRemoveChild the row's own result is not consulted; the
        // untouched VARIANT_TRUE is expected instead.
        EXPECT_EQ(result, operation->hasResult ? row.result : VARIANT_TRUE);
        EXPECT_EQ(!HandlerCalls(rig).empty(), row.handlerCalled);
        // Only the communication handler receives the cookie. Sub-topology calls carry the channel
        // id, leave this list empty and skip the check.
        if (row.handlerCalled && !rig.communication.cookies.empty())
        {
            EXPECT_EQ(rig.communication.cookies.front(), CChannelRig::kCookie);
        }
        if (row.logged)
        {
            // Exactly one entry: a failure logged again on its way out through an outer layer
            // would count as 2 and fail here.
            EXPECT_EQ(log.CountContaining(row.logged), 1u);
        }
        else
        {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

TEST(ChannelOperations, NothingButTheSequencesRunsBeforeRunningOrAfterTheEnd)
{
    const DTMState states[] = {DTMState::Up,         DTMState::NewCreated,
                               DTMState::NewEnabled, DTMState::ExistingCreated,
                               DTMState::Destroyed,  DTMState::Zombie};
    for (const DTMState state : states)
    {
        // A fresh rig for each operation keeps the handler record and the log count from carrying
        // over to the next one.
        for (const Operation& operation : Operations())
        {
            SCOPED_TRACE(std::string(operation.name) + " in " + U8(CDTMStateMachine::GetStateText(state)));
            CChannelRig rig;
            rig.status.PlaceIn(state);
            LogCapture log;
            VARIANT_BOOL result = VARIANT_TRUE;
            EXPECT_EQ(operation.call(*rig.channel, &result), S_OK);
            EXPECT_EQ(result, operation.hasResult ? VARIANT_FALSE : VARIANT_TRUE);
            EXPECT_TRUE(HandlerCalls(rig).empty());
            // The refusal must come from the state check. Both handlers are present here, so a
            // missing handler cannot be the cause of the VARIANT_FALSE.
            EXPECT_EQ(log.CountContaining(u"rejected by the state machine"), 1u);
        }
        CChannelRig rig;
        rig.status.PlaceIn(state);
        using Sequence = HRESULT (CChannel::*)(BSTR, VARIANT_BOOL*);
        // The three sequence calls share one signature, so one member pointer type covers them.
        // They are checked for their answer alone: S_OK with VARIANT_FALSE, and E_POINTER when
        // there is nowhere to put it.
        for (const Sequence sequence : {&CChannel::SequenceBegin, &CChannel::SequenceStart, &CChannel::SequenceEnd})
        {
            VARIANT_BOOL result = VARIANT_TRUE;
            EXPECT_EQ((rig.channel->*sequence)(B(u"d"), &result), S_OK);
            EXPECT_EQ(result, VARIANT_FALSE);
            EXPECT_EQ((rig.channel->*sequence)(B(u"d"), nullptr), E_POINTER);
        }
    }
}

TEST(ChannelOperations, AHandlerThatAnswersAndThenFailsLeavesThePreset)
{
    for (const char* name : {"TransactionRequest", "Scan::ScanRequest", "CancelAction"})
    {
        SCOPED_TRACE(name);
        CChannelRig rig;
        // The handler first writes VARIANT_TRUE into its result and then throws. If the channel
        // passed that value through, the caller would read success from a failed call.
        rig.communication.throwAfterAnswer = true;
        for (const Operation& operation : Operations())
        {
            if (std::string(operation.name) != name)
                continue;
            VARIANT_BOOL result = VARIANT_TRUE;
            EXPECT_EQ(operation.call(*rig.channel, &result), S_OK);
            EXPECT_EQ(result, VARIANT_FALSE);
        }
    }
    // The sub-topology handler returns its answer instead of writing it, so here the exception
    // replaces the answer and the channel has to supply VARIANT_FALSE itself.
    CChannelRig rig;
    rig.subTopology.onChild = [](CDTMProxy&) { throw std::runtime_error("handler failed"); };
    VARIANT_BOOL allowed = VARIANT_TRUE;
    EXPECT_EQ(rig.channel->ValidateRemoveChild(B(u"child"), &allowed), S_OK);
    EXPECT_EQ(allowed, VARIANT_FALSE);

    rig.subTopology.onList = [](CDtmDeviceList&) { throw std::runtime_error("handler failed"); };
    BSTR changed = nullptr;
    EXPECT_EQ(rig.channel->SetChildrenAddresses(B(u"<FDT><DeviceList><Device/></DeviceList></FDT>"), &changed), S_OK);
    // TakeText separates the two cases: an empty BSTR gives "", a null one "(null)". After a
    // failure the caller must still receive a string it can free.
    EXPECT_EQ(TakeText(changed), "");
}

TEST(ChannelOperations, ThePathJoinsTheSystemTagAndTheIdOnce)
{
    // With "S7/" the separator is already there, with "S7" it has to be added; both must end as
    // "S7/A1", not "S7//A1" or "S7A1".
    for (const char16_t* systemTag : {u"S7/", u"S7"})
    {
        SCOPED_TRACE(U8(systemTag));
        CChannelRig rig;
        rig.Config()->SetChannelId(B(u"A1"));
        rig.status.SetSystemTag(systemTag);
        BSTR path = nullptr;
        EXPECT_EQ(rig.channel->GetChannelPath(&path), S_OK);
        EXPECT_EQ(TakeText(path), "S7/A1");
    }
    CChannelRig rig;
    // Before the channel may run, the path is an allocated empty text with S_OK, while a null out
    // pointer is an error of the caller and gives E_POINTER.
    rig.status.PlaceIn(DTMState::Up);
    BSTR path = nullptr;
    EXPECT_EQ(rig.channel->GetChannelPath(&path), S_OK);
    EXPECT_EQ(TakeText(path), "");
    EXPECT_EQ(rig.channel->GetChannelPath(nullptr), E_POINTER);
}

TEST(ChannelOperations, TheDeviceListComesBackWithTheHandlersChanges)
{
    CChannelRig rig;
    rig.Config()->SetChannelId(B(u"A1"));
    // The handler edits the list in place, changing the first device's address from 1 to 7. It
    // returns nothing, so the change can reach the caller only through the same document.
    rig.subTopology.onList = [](CDtmDeviceList& list) {
        CXMLUtilities::SetAttributeValue(list.GetAt(0).GetNode(), _bstr_t(), u"address", u"7");
    };
    BSTR changed = nullptr;
    EXPECT_EQ(
        rig.channel->SetChildrenAddresses(B(u"<FDT><DeviceList><Device address='1'/></DeviceList></FDT>"), &changed),
        S_OK);
    // The input used single quotes and the search uses double ones, so the match comes from the
    // list written out again, not from an echo of the input.
    EXPECT_NE(TakeText(changed).find("address=\"7\""), std::string::npos);
    // Comparing the whole vector also proves that the handler was called exactly once.
    EXPECT_EQ(rig.subTopology.channelIds, std::vector<std::u16string>{u"A1"});

    struct Row
    {
        const char* name;
        const char16_t* list;
        DTMState state;
    };
    // The same empty answer is expected for two different causes: a list whose content is wrong in
    // Running, and a well-formed list in a state that refuses the call.
    const Row rows[] = {
        {"invalid list", u"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList><Other/></DeviceList></FDT>",
         DTMState::Running},
        {"in Up", u"<FDT><DeviceList><Device/></DeviceList></FDT>", DTMState::Up},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        rig.status.PlaceIn(row.state);
        changed = nullptr;
        EXPECT_EQ(rig.channel->SetChildrenAddresses(B(row.list), &changed), S_OK);
        EXPECT_EQ(TakeText(changed), "") << "empty, not null";
    }
    // Without a handler nobody can change the list, and the answer is again empty rather than the
    // list that was passed in.
    CChannelRig without(ChannelMode::Communication, false);
    changed = nullptr;
    EXPECT_EQ(without.channel->SetChildrenAddresses(B(u"<FDT><DeviceList/></FDT>"), &changed), S_OK);
    EXPECT_EQ(TakeText(changed), "");
}

TEST(ChannelOperations, SupportedProtocolsAndTheFailSafeDocument)
{
    CChannelRig rig;
    rig.status.PlaceIn(DTMState::Configured);
    BSTR protocols = nullptr;
    EXPECT_EQ(rig.channel->GetSupportedProtocols(&protocols), S_OK);
    // Nothing has been added yet, so the answer is an empty text and not a document without
    // entries.
    EXPECT_EQ(TakeText(protocols), "");
    rig.Config()->AddSupportedProtocol(B(kHartId), B(u"HART"));
    EXPECT_EQ(rig.channel->GetSupportedProtocols(&protocols), S_OK);
    // The search stops after the first group of kHartId, which is enough to recognise the entry.
    EXPECT_NE(TakeText(protocols).find("busCategory=\"036D1498"), std::string::npos);
    rig.status.PlaceIn(DTMState::Running);
    EXPECT_EQ(rig.channel->GetSupportedProtocols(&protocols), S_OK);
    EXPECT_EQ(TakeText(protocols), "") << "refused in Running";

    // The fail-safe document needs Configured again, because the check before it left the rig in
    // Running.
    rig.status.PlaceIn(DTMState::Configured);
    BSTR failSafe = nullptr;
    EXPECT_EQ(rig.channel->SecondOperation(B(u"x"), &failSafe), S_OK);
    const std::string text = TakeText(failSafe);
    EXPECT_EQ(text, "<?xml version='1.0'?><FDT xmlns='x-schema:FDTFailSafeDataSchema.xml' "
                    "xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>");
    // Parsing the text as well shows that it is well-formed and that its root has no child
    // elements.
    const IXMLDOMDocument2Ptr document = xmltest::Parse(Utf8ToUtf16(text));
    const IXMLDOMNodePtr root = XMLDomCalls::SelectFirst(document, u"/FDT");
    // The next check searches below the root, so a missing root has to end the test here.
    ASSERT_TRUE(root);
    EXPECT_TRUE(XMLDomCalls::SelectAll(root, u"*").empty());
    rig.status.PlaceIn(DTMState::Running);
    EXPECT_EQ(rig.channel->SecondOperation(B(u"x"), &failSafe), S_OK);
    // Unlike the protocol list, a refused SecondOperation leaves null and not an empty text.
    // TakeText had already cleared failSafe, so no stale pointer can be read here.
    EXPECT_EQ(TakeText(failSafe), "(null)");
}

TEST(ChannelOperations, ChildrenAreGivenBackAndTheLastReleaseFreesTheModule)
{
    {
        CChannelRig rig;
        rig.topology.AddChild(u"child", ChildDocument(u"c", u"TMX330", u"1"));
        // Loading the child inside the handler makes each of the three calls below take it from
        // the topology.
        rig.subTopology.onChild = [](CDTMProxy& child) { child.LoadDTM(); };
        rig.topology.Run([&] {
            VARIANT_BOOL allowed = VARIANT_FALSE;
            rig.channel->OnAddChild(B(u"child"));
            rig.channel->OnRemoveChild(B(u"child"));
            rig.channel->ValidateRemoveChild(B(u"child"), &allowed);
            EXPECT_EQ(allowed, VARIANT_TRUE);
        });
        EXPECT_EQ(rig.subTopology.children, (std::vector<std::u16string>{u"child", u"child", u"child"}));
        // Three calls give three gets, and the equal number of releases shows that no call keeps
        // its child; a forgotten release would leave the second count at 2 or less.
        EXPECT_EQ(rig.topology.Gets(), 3u);
        EXPECT_EQ(rig.topology.Releases(), 3u);

        // Read while the channel is still alive, so that the difference below is due to this one
        // object.
        const LONG locks = GetThisModule().GetLockCount();
        rig.held = nullptr; // the last reference
        // The raw pointer holds no reference and dangles once held is cleared, so it is cleared
        // too.
        rig.channel = nullptr;
        EXPECT_EQ(GetThisModule().GetLockCount(), locks - 1) << "the library may unload";
    }
}

} // namespace
