// The stand-in parent channel on an apartment thread: acceptance per
// request kind, the response plans (none, once, twice; inside the call or later;
// another invoke id or event; the second connect event), OnAbort on demand,
// protocols and sequences.
#include "host/FrameThread.h"
#include "host/StandInCommunicationEvents.h"
#include "host/StandInParentChannel.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const _bstr_t kProtocol(u"036D1498-387B-11D4-86E1-00E0987270B9");

class StandInParentChannel : public ::testing::Test
{
protected:
    // Both objects are checked before they are queried, and a failure here keeps the test body
    // from running with null interfaces.
    void SetUp() override
    {
        ASSERT_TRUE(m_parent && m_events);
        m_callback = m_events.Query<IFdtCommunicationEvents>();
        m_communication = m_parent.Query<IFdtCommunication>();
        ASSERT_NE(m_callback, nullptr);
        ASSERT_NE(m_communication, nullptr);
    }
    // The interface pointers hold references of their own, so they are let go before the objects
    // and before the live objects are counted.
    void TearDown() override
    {
        m_callback = nullptr;
        m_communication = nullptr;
        m_parent.Reset();
        m_events.Reset();
        EXPECT_EQ(CKitObject::LiveObjects(), 0);
    }

    /// A request through `communication` with `callback` (the fixture's proxies when null).
    HRESULT Request(ParentRequest kind, const char16_t* invokeId, VARIANT_BOOL* accepted,
                    IFdtCommunication* communication = nullptr, IFdtCommunicationEvents* callback = nullptr)
    {
        if (!communication)
            communication = m_communication;
        if (!callback)
            callback = m_callback;
        // Both strings stay alive until the request has returned, so the raw BSTR pointers passed
        // below remain valid.
        const _bstr_t id(invokeId);
        const _bstr_t document(u"<request/>");
        switch (kind)
        {
        case ParentRequest::Connect:
            return communication->ConnectRequest(callback, id.GetBSTR(), kProtocol.GetBSTR(), document.GetBSTR(),
                                                 accepted);
        case ParentRequest::Disconnect:
            return communication->DisconnectRequest(id.GetBSTR(), document.GetBSTR(), accepted);
        case ParentRequest::Transaction:
            return communication->TransactionRequest(id.GetBSTR(), document.GetBSTR(), accepted);
        }
        // Reached only for a value that is none of the three kinds.
        return E_FAIL;
    }

    // Two threads, so that the thread id in the log tells whether an event really arrived on the
    // receiver's thread instead of running on the sender's.
    CFrameThread m_eventsThread;
    CFrameThread m_parentThread;
    CFrameObjectRef<CStandInParentChannel> m_parent = CStandInParentChannel::Create(&m_parentThread);
    CFrameObjectRef<CStandInCommunicationEvents> m_events = CStandInCommunicationEvents::Create(m_eventsThread);
    IFdtCommunicationEventsPtr m_callback;
    IFdtCommunicationPtr m_communication;
};

// Builds the answer from the request it belongs to: r1 with the fixture's document gives "answer
// r1 <request/>", so a mixed-up request shows in the text.
std::u16string Echo(const CParentRequest& request)
{
    return u"answer " + request.invokeId + u" " + request.document;
}

TEST_F(StandInParentChannel, AcceptedRequestsAreAnsweredAsTheirPlanSays)
{
    struct Row
    {
        const char* name;
        ParentRequest kind;
        CResponsePlan plan;
        const char* event; // the event the answers arrive with
        int answers;
        // Differs from the request's id only where the plan names another one; the text still
        // carries the id of the request.
        const char16_t* answeredUnder;
        bool insideCall;
    };
    const Row rows[] = {
        {"connect, once inside the call",
         ParentRequest::Connect,
         {.count = 1, .text = Echo, .insideCall = true},
         "IFdtCommunicationEvents::OnConnectResponse",
         1,
         u"r1",
         true},
        {"transaction, twice later",
         ParentRequest::Transaction,
         {.count = 2, .text = Echo, .delay = 5},
         "IFdtCommunicationEvents::OnTransactionResponse",
         2,
         u"r2",
         false},
        {"transaction under another invoke id and event",
         ParentRequest::Transaction,
         {.count = 1, .text = Echo, .invokeId = u"other", .event = ParentEvent::DisconnectResponse},
         "IFdtCommunicationEvents::OnDisconnectResponse",
         1,
         u"other",
         false},
        {"disconnect, no answer",
         ParentRequest::Disconnect,
         {.count = 0, .text = Echo},
         "IFdtCommunicationEvents::OnDisconnectResponse",
         0,
         u"r4",
         false},
        {"connect with the second event",
         ParentRequest::Connect,
         {.count = 1, .text = Echo, .event = ParentEvent::ConnectResponse2, .insideCall = true},
         "IFdtCommunicationEvents2::OnConnectResponse2",
         1,
         u"r5",
         true},
    };
    m_parent->SetParentVersion(u"<version/>");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_events->Log().Clear();
        // Replaces the plan of this kind only, so the last connect row overrides the first one,
        // and its plan is still in force after the loop.
        m_parent->SetResponses(row.kind, row.plan);
        // Adds the row's index to the digit 1: index 0 gives r1 and index 4 gives r5. One digit is
        // enough for up to nine rows.
        const std::u16string invokeId{u'r', static_cast<char16_t>(u'1' + (&row - rows))};
        // Requested on the parent's own thread, so that an answer for later cannot run
        // before the request has returned.
        std::uint64_t returned = 0;
        m_parentThread.Invoke([&] {
            // The fixture's pointers were obtained on the test thread, and an interface pointer
            // belongs to the apartment it was obtained in, so the parent's thread queries its own.
            const IFdtCommunicationPtr communication = m_parent.Query<IFdtCommunication>();
            const IFdtCommunicationEventsPtr callback = m_events.Query<IFdtCommunicationEvents>();
            VARIANT_BOOL accepted = VARIANT_FALSE;
            EXPECT_EQ(Request(row.kind, invokeId.c_str(), &accepted, communication, callback), S_OK);
            // Taken while the parent's thread is still busy with this function, so an answer for
            // later necessarily gets a higher number than this.
            returned = CCallLog::NextOrder();
            EXPECT_EQ(accepted, VARIANT_TRUE);
        });
        // Also needed for the row without an answer: zero events mean something only once nothing
        // is pending.
        m_parentThread.Drain();

        const std::vector<CCall> answers = m_events->Log().Calls(row.event);
        // The count over all methods equals the count of the expected one only if no other event
        // was fired.
        EXPECT_EQ(m_events->Log().Calls().size(), answers.size()) << "no answer with another event";
        ASSERT_EQ(answers.size(), static_cast<size_t>(row.answers));
        for (const CCall& answer : answers)
        {
            EXPECT_EQ(answer.Text(0), row.answeredUnder);
            // The text is looked up as the last argument because the second connect event carries
            // the version in between, at index 1.
            EXPECT_EQ(answer.Text(answer.Arguments().size() - 1), u"answer " + invokeId + u" <request/>");
            EXPECT_EQ(answer.ThreadId(), m_eventsThread.ThreadId());
            EXPECT_EQ(answer.Order() < returned, row.insideCall);
        }
        if (row.plan.event == ParentEvent::ConnectResponse2)
        {
            EXPECT_EQ(answers.at(0).Text(1), u"<version/>");
        }
    }

    // Without IFdtCommunicationEvents2 the second event falls back to the first.
    m_events->Log().Clear();
    // The connect plan of the last row still asks for the second event and answers inside the
    // call, so the log can be checked without a Drain.
    m_events->Gate().SetOffered(IID_IFdtCommunicationEvents2, false);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(Request(ParentRequest::Connect, u"r6", &accepted), S_OK);
    EXPECT_EQ(m_events->Log().Calls("IFdtCommunicationEvents::OnConnectResponse").size(), 1u);
    EXPECT_TRUE(m_events->Log().Calls("IFdtCommunicationEvents2::OnConnectResponse2").empty());
}

TEST_F(StandInParentChannel, RefusedAndFailedRequestsAreNotAnswered)
{
    // The plan would answer at once, so an empty log can only come from the refusal and the
    // failure queued next.
    m_parent->SetResponses(ParentRequest::Transaction, {.count = 1, .text = Echo, .insideCall = true});
    m_parent->Script().Queue("IFdtCommunication::TransactionRequest", {.flag = VARIANT_FALSE});
    m_parent->Script().Queue("IFdtCommunication::TransactionRequest", {.hr = E_FAIL, .flag = VARIANT_FALSE});
    // Starts as accepted, so the refusal must have been written by the call.
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(Request(ParentRequest::Transaction, u"t1", &accepted), S_OK);
    EXPECT_EQ(accepted, VARIANT_FALSE);
    EXPECT_EQ(Request(ParentRequest::Transaction, u"t2", &accepted), E_FAIL);
    // Gives an answer that was wrongly posted for later the chance to show up in the log.
    m_parentThread.Drain();
    EXPECT_TRUE(m_events->Log().Calls().empty());

    const std::vector<CCall> requests = m_parent->Log().Calls("IFdtCommunication::TransactionRequest");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Text(0), u"t1");
    EXPECT_EQ(requests[0].Text(1), u"<request/>");
    EXPECT_EQ(requests[0].ThreadId(), m_parentThread.ThreadId());
}

TEST_F(StandInParentChannel, TheKeptCallbackGetsOnAbortOnDemand)
{
    EXPECT_EQ(m_parent->SendAbort(u"ref"), E_FAIL) << "no callback yet";
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(Request(ParentRequest::Connect, u"c1", &accepted), S_OK);
    // The callback is argument 0 and the invoke id argument 1, which puts the protocol at index 2.
    const CCall connect = m_parent->Log().Calls("IFdtCommunication::ConnectRequest").at(0);
    EXPECT_EQ(connect.Text(2), kProtocol.view());
    EXPECT_TRUE(m_parent->HasCallback());

    EXPECT_EQ(m_parent->SendAbort(u"ref"), S_OK);
    const std::vector<CCall> aborts = m_events->Log().Calls("IFdtCommunicationEvents::OnAbort");
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].Text(0), u"ref");
    EXPECT_EQ(aborts[0].ThreadId(), m_eventsThread.ThreadId());
    // No transaction was requested in this test: a response on demand needs the kept callback but
    // no matching request.
    EXPECT_EQ(m_parent->SendResponse(ParentEvent::TransactionResponse, u"late", u"<late/>"), S_OK);
    EXPECT_EQ(m_events->Log().Calls("IFdtCommunicationEvents::OnTransactionResponse").at(0).Text(0), u"late");

    // Afterwards the channel is back in its first state, and an abort fails just as it did before
    // the connect.
    m_parent->ReleaseCallback();
    EXPECT_FALSE(m_parent->HasCallback());
    EXPECT_EQ(m_parent->SendAbort(u"ref"), E_FAIL);
}

TEST_F(StandInParentChannel, ProtocolsAreConfiguredAndSequencesRefused)
{
    m_parent->SetSupportedProtocols(u"<protocols/>");
    _bstr_t protocols;
    EXPECT_EQ(m_communication->GetSupportedProtocols(protocols.GetAddress()), S_OK);
    EXPECT_EQ(protocols.view(), u"<protocols/>");
    using Sequence = HRESULT (IFdtCommunication::*)(BSTR, VARIANT_BOOL*);
    // The three methods share one signature, so one loop covers them. Each refuses through the
    // flag and not the HRESULT, so a caller that tests only for S_OK would take the sequence as
    // accepted.
    for (const Sequence sequence :
         {&IFdtCommunication::SequenceBegin, &IFdtCommunication::SequenceStart, &IFdtCommunication::SequenceEnd})
    {
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ((m_communication->*sequence)(kEmptyText.GetBSTR(), &accepted), S_OK);
        EXPECT_EQ(accepted, VARIANT_FALSE);
    }
}

} // namespace
