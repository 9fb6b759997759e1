// The events thread with the kit's parent channel: the parent's calls run on
// the thread and reach the sinks; after the loop and after the stop they reach
// nothing; a parent that keeps the callback past the bounded wait releases it
// harmlessly; a stop on an apartment thread serves that thread's calls; a
// failed registration gives 544 and a later start succeeds.
#include "framework/communication/CommunicationEventsThread.h"

#include "CommunicationTestSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/GIT.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "host/StandInParentChannel.h"

#include "platform/com/ComModule.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/win32/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using Parent = CFrameObjectRef<CStandInParentChannel>;

/// Hands the events thread's callback to the parent with a connect request, as the
/// provider does; the parent keeps it until ReleaseCallback.
void Connect(const Parent& parent, const CCommunicationEventsThread& events, CGIT& git = GetGIT())
{
    IFdtCommunicationEventsPtr callback = git.GetInterface<IFdtCommunicationEvents>(events.GetProxyCookie());
    ASSERT_NE(callback, nullptr);
    IFdtCommunicationPtr communication = parent.Query<IFdtCommunication>();
    ASSERT_NE(communication, nullptr);
    const _bstr_t id(u"connect");
    const _bstr_t protocol(u"036D1498-387B-11D4-86E1-00E0987270B9");
    const _bstr_t document(u"<connect/>");
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(communication->ConnectRequest(callback, id.GetBSTR(), protocol.GetBSTR(), document.GetBSTR(), &accepted),
              S_OK);
    EXPECT_EQ(accepted, VARIANT_TRUE);
    EXPECT_TRUE(parent->HasCallback());
}

TEST(CommunicationEventsThreadTest, TheParentsCallsRunOnTheEventsThreadAndReachTheSinks)
{
    CRecordingSink sink;
    Parent parent = CStandInParentChannel::Create();
    parent->SetParentVersion(u"<version/>");
    CCommunicationEventsThread events(&sink, &sink);
    events.StartProxyThread();
    ASSERT_NE(events.GetProxyCookie(), 0u);
    ASSERT_NE(events.GetProxyThreadId(), 0u);
    const DWORD eventsThread = events.GetProxyThreadId();
    events.StartProxyThread(); // a second start keeps the running thread
    EXPECT_EQ(events.GetProxyThreadId(), eventsThread);
    Connect(parent, events);

    struct Case
    {
        const char* name;
        std::function<HRESULT()> send;
        std::vector<std::optional<std::u16string>> texts;
    };
    const Case cases[] = {
        {"OnAbort", [&] { return parent->SendAbort(u"ref-1"); }, {u"ref-1"}},
        {"OnConnectResponse",
         [&] { return parent->SendResponse(ParentEvent::ConnectResponse, u"1", u"<c/>"); },
         {u"1", u"<c/>"}},
        {"OnConnectResponse2",
         [&] { return parent->SendResponse(ParentEvent::ConnectResponse2, u"2", u"<c2/>"); },
         {u"2", u"<version/>", u"<c2/>"}},
        {"OnDisconnectResponse",
         [&] { return parent->SendResponse(ParentEvent::DisconnectResponse, u"3", u"<d/>"); },
         {u"3", u"<d/>"}},
        {"OnTransactionResponse",
         [&] { return parent->SendResponse(ParentEvent::TransactionResponse, u"4", u""); },
         {u"4", u""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), S_OK);
        const std::vector<CSinkCall> calls = sink.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().name, c.name);
        EXPECT_EQ(calls.back().texts, c.texts);
        EXPECT_EQ(calls.back().threadId, eventsThread);
    }

    parent->ReleaseCallback();
    events.StopProxyThread();
    EXPECT_EQ(events.GetProxyCookie(), 0u);
    EXPECT_EQ(events.GetProxyThreadId(), 0u);
}

TEST(CommunicationEventsThreadTest, ACallAfterTheLoopHasEndedReachesNoSink)
{
    CRecordingSink sink;
    Parent parent = CStandInParentChannel::Create();
    const LONG locks = GetThisModule().GetLockCount();
    CCommunicationEventsThread events(&sink, &sink);
    events.StartProxyThread();
    const DWORD cookie = events.GetProxyCookie();
    Connect(parent, events);

    // The loop takes the quit message before the call queued after it; the thread then
    // waits for the parent's release, serving calls without targets.
    ASSERT_TRUE(PostThreadMessageW(events.GetProxyThreadId(), WM_QUIT, 0, 0));
    EXPECT_EQ(parent->SendResponse(ParentEvent::TransactionResponse, u"late", u"<t/>"), S_OK);
    EXPECT_TRUE(sink.Calls().empty());
    EXPECT_EQ(GetGIT().GetInterface<IFdtCommunicationEvents>(cookie), nullptr) << "the proxy was revoked";

    parent->ReleaseCallback(); // ends the thread's wait
    events.StopProxyThread();
    EXPECT_TRUE(sink.Calls().empty());
    EXPECT_EQ(GetThisModule().GetLockCount(), locks) << "the proxy is gone";
}

TEST(CommunicationEventsThreadTest, AParentThatKeepsTheCallbackPastTheStopReachesNothingAndReleasesHarmlessly)
{
    CRecordingSink sink;
    Parent parent = CStandInParentChannel::Create();
    const LONG locks = GetThisModule().GetLockCount();
    {
        CCommunicationEventsThread events(&sink, &sink);
        events.StartProxyThread();
        Connect(parent, events);
        // The thread waits its bounded time for the release that does not come, then
        // closes its apartment, which releases the proxy.
        events.StopProxyThread();
    }
    EXPECT_EQ(GetThisModule().GetLockCount(), locks) << "the proxy did not outlive its thread";
    EXPECT_TRUE(parent->HasCallback());
    EXPECT_EQ(parent->SendResponse(ParentEvent::TransactionResponse, u"after", u"<t/>"), RPC_E_DISCONNECTED);
    EXPECT_EQ(parent->SendAbort(u"ref"), RPC_E_DISCONNECTED);
    parent->ReleaseCallback(); // after the thread has ended: nothing is written anywhere
    EXPECT_FALSE(parent->HasCallback());
    EXPECT_TRUE(sink.Calls().empty());
}

TEST(CommunicationEventsThreadTest, AStopOnAnApartmentThreadServesThatThreadsCallsWhileItWaits)
{
    CRecordingSink sink;
    CFrameThread frame;
    Parent parent = CStandInParentChannel::Create(&frame);
    CCommunicationEventsThread events(&sink, &sink);
    events.StartProxyThread();
    Connect(parent, events);

    CKitEvent stopped;
    std::atomic<bool> releasedDuringStop{false};
    frame.Post([&] {
        events.StopProxyThread();
        releasedDuringStop = !parent->HasCallback();
        stopped.Set();
    });
    // Runs while the stop waits only if the stop dispatches the frame's messages; the
    // release lets the events thread end without waiting its bounded time.
    frame.Post([&] { parent->ReleaseCallback(); });
    ASSERT_TRUE(stopped.Wait());
    EXPECT_TRUE(releasedDuringStop.load());
}

TEST(CommunicationEventsThreadTest, AFailedRegistrationGives544AndALaterStartSucceeds)
{
    std::atomic<bool> failing{true};
    CGIT git([&failing]() -> IGlobalInterfaceTablePtr {
        IGlobalInterfaceTable* table = nullptr;
        if (failing ||
            FAILED(CreateStdGlobalInterfaceTable(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table))))
            return nullptr;
        return IGlobalInterfaceTablePtr(table, false);
    });
    CRecordingSink sink;
    CCommunicationEventsThread events(&sink, &sink, git);
    try
    {
        events.StartProxyThread();
        ADD_FAILURE() << "the start succeeded without a table";
    }
    catch (const CBaseException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), ERR_THREAD_CREATION_FAILED);
        EXPECT_NE(std::u16string(error.GetLocation().view()).find(u"CCommunicationProvider::Initialize"),
                  std::u16string::npos);
    }
    EXPECT_EQ(events.GetProxyCookie(), 0u);
    EXPECT_EQ(events.GetProxyThreadId(), 0u) << "the thread ended and was forgotten";

    failing = false;
    events.StartProxyThread();
    ASSERT_NE(events.GetProxyCookie(), 0u);
    EXPECT_NE(git.GetInterface<IFdtCommunicationEvents>(events.GetProxyCookie()), nullptr);
    events.StopProxyThread();
}

} // namespace
