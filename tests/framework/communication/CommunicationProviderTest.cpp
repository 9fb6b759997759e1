// The communication provider against the kit's parent channel and a DTM over
// the real state machine: the connection transitions as scripts, the kind
// check, a bad parent version, the escaped abort document, the Busy clean-up,
// the request errors, and the threading cases (an answer inside the parent's
// call, events racing the destructor, the events thread's life).
#include "framework/communication/CommunicationProvider.h"

#include "CommunicationTestSupport.h"
#include "ProviderTestRig.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/CommunicationError.h"
#include "framework/foundation/GIT.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the provider against a scripted parent and a DTM status, and judges it by what is left
// afterwards: connection state, DTM state, held reference, wait result, kept error and number of
// pending records. The `Rig` helpers turn exceptions and wait outcomes into members, so a table
// row can pair a script with the values expected once it has run. A request registers a record,
// the parent's event completes it on the events thread, and a wait takes it out. Later tests add
// second threads, answers inside a call and destruction to that path.
constexpr const char16_t* kTag = kRigTag;
constexpr const char16_t* kReference = u"ref-1";
/// A wait that an answer ends; the time only guards against a hang.
constexpr DWORD kAnswered = 30000;

std::u16string Text(const _bstr_t& text)
{
    return std::u16string(text.view());
}

/// The provider's rig, not initialised, with requests and waits that keep their outcome.
struct Rig : CProviderRig
{
    Rig() : CProviderRig(nullptr, false) {}

    // Kept apart from the constructor so that a test can make requests before it, change the
    // parent first, or call it again after Terminate.
    void Initialize() { provider.Initialize(&status, nullptr); }

    /// Runs a request, keeping the code and details of its CBaseException.
    void Request(const std::function<void()>& request)
    {
        try
        {
            request();
        }
        catch (const CBaseException& e)
        {
            // Nothing resets these two members, so they hold the last failure of the whole script.
            // An empty `error` means that no request has thrown a CBaseException; other exceptions
            // are not caught here and fail the test.
            error = e.GetErrorCode();
            details = std::u16string(e.GetDetails().view());
        }
    }
    void Connect(const char16_t* id)
    {
        Request([&] { provider.ConnectRequest(id, kHartProtocolId, u"<connect/>"); });
    }
    void Disconnect(const char16_t* id)
    {
        Request([&] { provider.DisconnectRequest(id, u"<disconnect/>"); });
    }
    void Transaction(const char16_t* id)
    {
        Request([&] { provider.TransactionRequest(id, u"<exchange/>", false); });
    }

    /// Waits for the answer of `id` and keeps the result.
    void Wait(const char16_t* id, DWORD milliseconds = kAnswered)
    {
        // A fresh record for this wait, so that `failed` and `response` cannot carry over from an
        // earlier one.
        CCommunicationTransaction record;
        waited = provider.WaitForResponse(id, record, milliseconds);
        failed = record.IsFailed();
        response = std::u16string(record.GetResponse().view());
    }
    /// A thread blocked in the wait for `id`, whose result goes to `result`.
    std::unique_ptr<CBackgroundCall> WaitInBackground(const char16_t* id, std::atomic<WaitResult>& result,
                                                      DWORD milliseconds = kAnswered)
    {
        // `result` is captured by reference and written when the wait returns, so the caller must
        // keep it alive until the thread is joined. `id` is kept as a bare pointer and has to live
        // as long; the callers pass literals.
        return std::make_unique<CBackgroundCall>([this, id, &result, milliseconds] {
            CCommunicationTransaction record;
            result = provider.WaitForResponse(id, record, milliseconds);
        });
    }
    /// Waits for `id` on a thread of its own until the test clock has run out the time.
    void WaitTimingOut(const char16_t* id, DWORD milliseconds)
    {
        // Starts as Response, so a Timeout read after the join can only have come from the wait
        // itself.
        std::atomic<WaitResult> result{WaitResult::Response};
        const std::unique_ptr<CBackgroundCall> waiter = WaitInBackground(id, result, milliseconds);
        // Moves the test clock by exactly the time the wait was given, so 50000 ms run out without
        // the test sleeping for them.
        AdvanceTickCountForTesting(milliseconds);
        ASSERT_TRUE(waiter->Join());
        waited = result.load();
    }

    /// Connected with kReference.
    void ConnectWithReference()
    {
        parent->SetResponses(ParentRequest::Connect,
                             AnswerPlan(ResponseDocument(u"ConnectResponse", ReferenceAttribute(kReference))));
        Connect(u"connect");
        Wait(u"connect");
        // A failed ASSERT leaves only this helper, not the test that called it; the script would
        // run on and fail in its later checks.
        ASSERT_EQ(provider.GetConnectionState(), ConnectionState::Connected);
        // Forgets the wait made here, so a table row sees only the waits of its own script. "abort
        // with another reference", for one, expects no wait result at all.
        waited.reset();
    }

    /// The last change the DTM's state machine took carries the abort notice.
    bool LastChangeIsAbortNotice()
    {
        // Only the last change counts: a notice followed by another state change gives false, and
        // so does a last change to a state other than CommunicationSet.
        const std::vector<StateChange> changes = status.Changes();
        if (changes.empty() || changes.back().state != DTMState::CommunicationSet)
            return false;
        const _bstr_t notice(changes.back().details);
        // Details that are empty or hold no communication error are simply no notice; they are
        // sorted out here, before the text is loaded as XML.
        if (notice.length() == 0 || !ContainsCommunicationError(notice))
            return false;
        CNamespaceManager namespaces;
        // The XPath below uses the prefix `fdt`, which has to be bound to the namespace of the
        // notice for the element to be found.
        namespaces.AddNamespace(u"fdt", u"x-schema:FDTDataTypesSchema.xml");
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, notice, false, namespaces);
        return CXMLUtilities::GetAttributeValue(document, u"//fdt:CommunicationError", u"communicationError", true) ==
                   u"abort" &&
               CXMLUtilities::GetAttributeValue(document, u"//fdt:CommunicationError", u"tag", true) == kTag;
    }

    std::optional<WORD> error;
    std::u16string details;
    std::optional<WaitResult> waited;
    // Tells an abort from a real answer: both end the wait with WaitResult::Response, but after an
    // abort the record is marked as failed.
    bool failed = false;
    std::u16string response;
};

/// The parent's abort document of the one IFdtCommunication::Abort call.
IXMLDOMDocument2Ptr TheAbortDocument(Rig& rig)
{
    // A count other than one is reported but does not stop the helper: with several calls the
    // first document is still returned, and with none the result is null, which callers have to
    // check before using it.
    const std::vector<CCall> aborts = rig.parent->Log().Calls("IFdtCommunication::Abort");
    EXPECT_EQ(aborts.size(), 1u);
    if (aborts.empty())
        return nullptr;
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, _bstr_t(aborts.front().Text(0)), false, GetNullNamespaceManager());
    return document;
}

TEST(CommunicationProviderTest, ConnectionTransitions)
{
    struct Case
    {
        const char* name;
        std::function<void(Rig&)> script;
        ConnectionState connection;
        DTMState dtm;
        // The defaults from here on describe a script that holds no reference at the end, waits
        // for nothing, throws nothing and causes no abort notice. A row spells out its values only
        // up to the last one that differs.
        const char16_t* reference = u"";
        std::optional<WaitResult> waited = std::nullopt;
        bool failed = false;
        std::optional<WORD> error = std::nullopt;
        const char16_t* details = u"";
        bool abortNotice = false;
    };
    const Case cases[] = {
        {"connect answered with a reference",
         [](Rig& r) {
             r.parent->SetResponses(ParentRequest::Connect,
                                    AnswerPlan(ResponseDocument(u"ConnectResponse", ReferenceAttribute(u"ref-7"))));
             r.Connect(u"c");
             r.Wait(u"c");
         },
         ConnectionState::Connected, DTMState::Online, u"ref-7", WaitResult::Response},
        {"connect answered with a prefixed reference",
         [](Rig& r) {
             // Here the attribute stands in the FDT data types namespace under a prefix, while the
             // row before has it without one. The provider has to find the reference in both
             // forms.
             r.parent->SetResponses(ParentRequest::Connect,
                                    AnswerPlan(u"<FDT xmlns:fftypes='x-schema:FDTDataTypesSchema.xml'><ConnectResponse "
                                               u"fftypes:communicationReference='ref-8'/></FDT>"));
             r.Connect(u"c");
             r.Wait(u"c");
         },
         ConnectionState::Connected, DTMState::Online, u"ref-8", WaitResult::Response},
        {"connect answered with the all-zero reference",
         [](Rig& r) {
             // An answer with this reference is treated like one without any: the wait gets its
             // Response, yet no connection comes about and the reference stays empty.
             r.parent->SetResponses(
                 ParentRequest::Connect,
                 AnswerPlan(ResponseDocument(u"ConnectResponse",
                                             ReferenceAttribute(u"00000000-0000-0000-0000-000000000000"))));
             r.Connect(u"c");
             r.Wait(u"c");
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet, u"", WaitResult::Response},
        {"connect answered without a reference",
         [](Rig& r) {
             // The wait still ends with Response, because an answer did arrive. A caller therefore
             // has to look at the connection state as well as at the wait result.
             r.parent->SetResponses(ParentRequest::Connect, AnswerPlan(ResponseDocument(u"ConnectResponse")));
             r.Connect(u"c");
             r.Wait(u"c");
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet, u"", WaitResult::Response},
        {"connect refused",
         [](Rig& r) {
             // The call itself succeeds, but the parent does not accept the request. That gives
             // ERR_REQUEST_DENIED, whereas a failed HRESULT in the next row gives
             // ERR_COM_EXCEPTION.
             r.parent->Script().Queue("IFdtCommunication::ConnectRequest", {.flag = VARIANT_FALSE});
             r.Connect(u"c");
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet, u"", std::nullopt, false, ERR_REQUEST_DENIED},
        {"connect failed",
         [](Rig& r) {
             // The details carry the HRESULT as a signed decimal number: E_FAIL is 0x80004005,
             // which reads as -2147467259 in 32 bits.
             r.parent->Script().Queue("IFdtCommunication::ConnectRequest", {.hr = E_FAIL});
             r.Connect(u"c");
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet, u"", std::nullopt, false, ERR_COM_EXCEPTION,
         u"-2147467259"},
        {"connect wait times out while GoingOnline, the late answer is ignored",
         [](Rig& r) {
             // No answer is planned for this connect, so it stays open until the wait runs out.
             // The time-out takes the state back to Disconnected and withdraws the record; the
             // answer sent afterwards is accepted with S_OK but finds nothing to complete, so its
             // reference is not taken over.
             r.Connect(u"c");
             r.WaitTimingOut(u"c", 50000);
             EXPECT_EQ(r.parent->SendResponse(ParentEvent::ConnectResponse, u"c",
                                              ResponseDocument(u"ConnectResponse", ReferenceAttribute(kReference))),
                       S_OK);
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet, u"", WaitResult::Timeout},
        {"disconnect answered",
         [](Rig& r) {
             r.ConnectWithReference();
             r.parent->SetResponses(ParentRequest::Disconnect, AnswerPlan(ResponseDocument(u"DisconnectResponse")));
             r.Disconnect(u"d");
             r.Wait(u"d");
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet, u"", WaitResult::Response},
        {"disconnect answered with a communication error",
         [](Rig& r) {
             r.ConnectWithReference();
             // A communication error in answer to a disconnect means the connection still stands,
             // so both the reference and the Online state are kept.
             r.parent->SetResponses(ParentRequest::Disconnect, AnswerPlan(kCommunicationErrorDocument));
             r.Disconnect(u"d");
             r.Wait(u"d");
         },
         ConnectionState::Connected, DTMState::Online, kReference, WaitResult::Response},
        {"disconnect refused",
         [](Rig& r) {
             r.ConnectWithReference();
             r.parent->Script().Queue("IFdtCommunication::DisconnectRequest", {.flag = VARIANT_FALSE});
             r.Disconnect(u"d");
         },
         ConnectionState::Connected, DTMState::Online, kReference, std::nullopt, false, ERR_REQUEST_DENIED},
        {"disconnect wait times out",
         [](Rig& r) {
             r.ConnectWithReference();
             // Left unanswered on purpose. Unlike a connect that times out, a disconnect that
             // times out changes nothing: the provider stays Connected with its reference, and
             // only the record is gone.
             r.Disconnect(u"d");
             r.WaitTimingOut(u"d", 20000);
         },
         ConnectionState::Connected, DTMState::Online, kReference, WaitResult::Timeout},
        {"abort with the held reference during a transaction",
         [](Rig& r) {
             r.ConnectWithReference();
             r.Transaction(u"t");
             // The abort completes the pending transaction as failed, so the wait that follows
             // returns at once instead of running into its time limit.
             EXPECT_EQ(r.parent->SendAbort(kReference), S_OK);
             r.Wait(u"t");
         },
         ConnectionState::Aborted, DTMState::CommunicationSet, u"", WaitResult::Response, true, std::nullopt, u"",
         true},
        {"abort with another reference",
         [](Rig& r) {
             r.ConnectWithReference();
             EXPECT_EQ(r.parent->SendAbort(u"ref-2"), S_OK);
         },
         ConnectionState::Connected, DTMState::Online, kReference},
        {"abort while inactive",
         [](Rig& r) {
             r.ConnectWithReference();
             r.provider.Terminate();
             EXPECT_EQ(r.parent->SendAbort(u""), S_OK); // would match the empty reference if active
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet},
        {"empty abort while connecting without reference",
         [](Rig& r) {
             // No reference is held yet, so the empty one in the abort matches the current one.
             // The open connect ends as failed, just as a transaction does when its connection is
             // aborted.
             r.Connect(u"c");
             EXPECT_EQ(r.parent->SendAbort(u""), S_OK);
             r.Wait(u"c");
         },
         ConnectionState::Aborted, DTMState::CommunicationSet, u"", WaitResult::Response, true, std::nullopt, u"",
         true},
        {"connect with a reference held",
         [](Rig& r) {
             r.ConnectWithReference();
             r.Connect(u"c2");
         },
         ConnectionState::Connected, DTMState::Online, kReference, std::nullopt, false, kErrorAlreadyConnected},
        {"connect while connecting, the first connect completes",
         [](Rig& r) {
             r.Connect(u"c1");
             // The second connect must be turned away without touching the record or state of the
             // first. The answer to `c1` then still connects, while `error` keeps the refusal of
             // `c2`.
             r.Connect(u"c2");
             EXPECT_EQ(r.parent->SendResponse(ParentEvent::ConnectResponse, u"c1",
                                              ResponseDocument(u"ConnectResponse", ReferenceAttribute(kReference))),
                       S_OK);
             r.Wait(u"c1");
         },
         ConnectionState::Connected, DTMState::Online, kReference, WaitResult::Response, false, kErrorAlreadyConnected},
        {"terminate with a reference",
         [](Rig& r) {
             r.ConnectWithReference();
             r.provider.Terminate();
             const IXMLDOMDocument2Ptr abort = TheAbortDocument(r);
             // Inside a lambda this ASSERT ends only the script; the checks after the script still
             // run for the row.
             ASSERT_NE(abort, nullptr);
             EXPECT_EQ(Text(CXMLUtilities::GetAttributeValue(abort, u"/FDT/Abort", u"communicationReference", true)),
                       kReference);
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet},
        {"terminate during a connect",
         [](Rig& r) {
             // Nobody waits for this request, so Terminate itself has to remove its record; the
             // count of pending records at the end of the loop checks that.
             r.Connect(u"c");
             r.provider.Terminate();
         },
         ConnectionState::Disconnected, DTMState::CommunicationSet},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so no state, scripted result or kept error passes from one case
        // to the next.
        Rig rig;
        rig.Initialize();
        c.script(rig);
        EXPECT_EQ(rig.provider.GetConnectionState(), c.connection);
        EXPECT_EQ(rig.status.GetState(), c.dtm);
        EXPECT_EQ(Text(rig.provider.GetCurrentReference()), c.reference);
        EXPECT_EQ(rig.waited, c.waited);
        EXPECT_EQ(rig.failed, c.failed);
        EXPECT_EQ(rig.error, c.error);
        EXPECT_EQ(rig.details, c.details);
        EXPECT_EQ(rig.LastChangeIsAbortNotice(), c.abortNotice);
        EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u) << "a record was left behind";
    }
}

TEST(CommunicationProviderTest, AnEventNamingARequestOfAnotherKindLeavesItPending)
{
    Rig rig;
    rig.Initialize();
    rig.ConnectWithReference();
    rig.Transaction(u"t");

    // The id `t` is registered, but as a transaction. If the provider matched by id alone, this
    // answer would replace the held reference with `ref-2` and use up the record.
    EXPECT_EQ(rig.parent->SendResponse(ParentEvent::ConnectResponse, u"t",
                                       ResponseDocument(u"ConnectResponse", ReferenceAttribute(u"ref-2"))),
              S_OK);
    EXPECT_EQ(rig.parent->SendResponse(ParentEvent::DisconnectResponse, u"t", ResponseDocument(u"DisconnectResponse")),
              S_OK);
    EXPECT_EQ(rig.provider.GetConnectionState(), ConnectionState::Connected);
    EXPECT_EQ(Text(rig.provider.GetCurrentReference()), kReference);
    EXPECT_EQ(rig.provider.CountPendingForTesting(), 1u);

    // Only the event of the right kind completes the record, and the answer's text reaches the
    // waiter unchanged.
    EXPECT_EQ(rig.parent->SendResponse(ParentEvent::TransactionResponse, u"t", u"<answer/>"), S_OK);
    rig.Wait(u"t");
    EXPECT_EQ(rig.waited, WaitResult::Response);
    EXPECT_EQ(rig.response, u"<answer/>");
    EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u);
}

TEST(CommunicationProviderTest, TheParentVersionOfAConnectAnswer)
{
    struct Case
    {
        const char* name;
        std::u16string parentVersion;
        ConnectionState connection;
        int32_t major, minor, release, build;
    };
    const std::u16string root = u"<FDT xmlns:dtmInfo='x-schema:DTMInformationSchema.xml'><ParentVersion>";
    const Case cases[] = {
        {"a version", root + u"<dtmInfo:FDTVersion major='1' minor='2' release='1' build='7'/></ParentVersion></FDT>",
         ConnectionState::Connected, 1, 2, 1, 7},
        {"no version element", root + u"</ParentVersion></FDT>", ConnectionState::Disconnected, 0, 0, 0, 0},
        {"a part missing", root + u"<dtmInfo:FDTVersion major='1' minor='2' release='1'/></ParentVersion></FDT>",
         ConnectionState::Disconnected, 0, 0, 0, 0},
        {"a part that is no number",
         root + u"<dtmInfo:FDTVersion major='1' minor='x' release='1' build='0'/></ParentVersion></FDT>",
         ConnectionState::Disconnected, 0, 0, 0, 0},
        {"a part beyond the range",
         root + u"<dtmInfo:FDTVersion major='4294967295' minor='2' release='1' build='0'/></ParentVersion></FDT>",
         ConnectionState::Disconnected, 0, 0, 0, 0},
        {"no document", u"<FDT", ConnectionState::Disconnected, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Initialize();
        rig.parent->SetParentVersion(c.parentVersion);
        // The connect answer itself is good and carries a reference, so a row that ends
        // Disconnected does so because of the version alone. ConnectResponse2 is the event that
        // brings a version along.
        rig.parent->SetResponses(ParentRequest::Connect,
                                 AnswerPlan(ResponseDocument(u"ConnectResponse", ReferenceAttribute(kReference)),
                                            ParentEvent::ConnectResponse2));
        rig.Connect(u"c");
        // A broken provider leaves the record registered: this wait would then run out.
        rig.Wait(u"c", 50000);
        // A bad version neither fails the record nor leaves the waiter hanging; it only keeps the
        // connection from being made.
        EXPECT_EQ(rig.waited, WaitResult::Response);
        EXPECT_FALSE(rig.failed);
        EXPECT_EQ(rig.provider.GetConnectionState(), c.connection);
        const SchemaVersion version = rig.provider.GetParentFdtVersion();
        EXPECT_EQ(version.Compare(c.major, c.minor, c.release, c.build), 0);
        EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u);
    }
}

TEST(CommunicationProviderTest, TheAbortDocumentCarriesAnyReferenceUnchanged)
{
    // Holds both kinds of quotes as well as `&`, `<` and `>`, so putting it between quotes of
    // either kind without escaping would break the abort document or change the value.
    const std::u16string reference = u"a'b&c<d>e\"f";
    Rig rig;
    rig.Initialize();
    rig.parent->SetResponses(
        ParentRequest::Connect,
        AnswerPlan(ResponseDocument(u"ConnectResponse", u" communicationReference=\"a'b&amp;c&lt;d&gt;e&quot;f\"")));
    rig.Connect(u"c");
    rig.Wait(u"c");
    // Makes sure the provider holds the unescaped text before Terminate writes it out again;
    // otherwise a mistake in reading could be taken for one in writing.
    ASSERT_EQ(Text(rig.provider.GetCurrentReference()), reference);

    rig.provider.Terminate();
    const IXMLDOMDocument2Ptr abort = TheAbortDocument(rig);
    ASSERT_NE(abort, nullptr);
    EXPECT_EQ(Text(CXMLUtilities::GetAttributeValue(abort, u"/FDT/Abort", u"communicationReference", true)), reference);
    IXMLDOMElementPtr root;
    ASSERT_EQ(abort->get_documentElement(&root), S_OK);
    _bstr_t rootNamespace;
    ASSERT_EQ(root->get_namespaceURI(rootNamespace.GetAddress()), S_OK);
    EXPECT_EQ(rootNamespace.length(), 0u);
}

TEST(CommunicationProviderTest, ASecondWaiterGetsBusyAndLeavesNothingBehind)
{
    Rig rig;
    rig.Initialize();
    rig.ConnectWithReference();
    rig.Transaction(u"first");
    // Starts as Timeout, so the Response expected at the end proves that the first wait really was
    // answered.
    std::atomic<WaitResult> first{WaitResult::Timeout};
    const std::unique_ptr<CBackgroundCall> waiter = rig.WaitInBackground(u"first", first);

    rig.Transaction(u"second");
    // The first wait is still blocked, so this one comes back with Busy instead of queuing up.
    // Busy also withdraws the request `second`, which leaves only `first` pending.
    rig.Wait(u"second");
    EXPECT_EQ(rig.waited, WaitResult::Busy);
    EXPECT_EQ(rig.provider.CountPendingForTesting(), 1u) << "the second request was withdrawn";

    // The parent answers both later: the second answer finds no request.
    EXPECT_EQ(rig.parent->SendResponse(ParentEvent::TransactionResponse, u"second", u"<late/>"), S_OK);
    EXPECT_EQ(rig.parent->SendResponse(ParentEvent::TransactionResponse, u"first", u"<first/>"), S_OK);
    ASSERT_TRUE(waiter->Join());
    EXPECT_EQ(first.load(), WaitResult::Response);
    EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u);
    CCommunicationTransaction any;
    // With a time of 0 this is a poll that does not block.
    EXPECT_EQ(rig.provider.WaitForResponse(u"", any, 0), WaitResult::Timeout) << "an answer was left queued";
}

TEST(CommunicationProviderTest, RequestErrors)
{
    struct Case
    {
        const char* name;
        bool initialize;
        std::function<void(Rig&)> prepare;
        std::function<void(CCommunicationProvider&)> request;
        WORD error;
    };
    const auto connect = [](CCommunicationProvider& p) { p.ConnectRequest(u"c", kHartProtocolId, u"<c/>"); };
    const auto disconnect = [](CCommunicationProvider& p) { p.DisconnectRequest(u"d", u"<d/>"); };
    const auto transaction = [](CCommunicationProvider& p) { p.TransactionRequest(u"t", u"<t/>", false); };
    const auto abort = [](CCommunicationProvider& p) { p.Abort(u"<a/>"); };
    const auto protocols = [](CCommunicationProvider& p) { (void)p.GetSupportedProtocols(); };
    const auto nothing = [](Rig&) {};
    // Takes the parent away from an already initialized provider, so the request has to notice the
    // missing pointer itself.
    const auto noParent = [](Rig& r) { r.status.SetCommunication(nullptr); };
    const auto configured = [](Rig& r) { r.status.PlaceIn(DTMState::Configured); };
    // The rows also fix the order of the checks. SequenceBegin is not supported even before
    // Initialize, but SequenceEnd in the state Configured is rejected by the state machine first.
    const Case cases[] = {
        {"connect before initialize", false, nothing, connect, ERR_CLASS_NOT_INITIALIZED},
        {"transaction before initialize", false, nothing, transaction, ERR_CLASS_NOT_INITIALIZED},
        {"abort before initialize", false, nothing, abort, ERR_CLASS_NOT_INITIALIZED},
        {"protocols before initialize", false, nothing, protocols, ERR_CLASS_NOT_INITIALIZED},
        {"connect refused by the state machine", true, configured, connect, ERR_REJECTED_BY_STATE_MACHINE},
        {"disconnect without reference", true, nothing, disconnect, ERR_INVALID_COMMUNICATION_REFERENCE},
        {"transaction without reference", true, nothing, transaction, ERR_INVALID_COMMUNICATION_REFERENCE},
        {"connect without parent", true, noParent, connect, ERR_INVALID_COMMUNICATION_POINTER},
        {"abort without parent", true, noParent, abort, ERR_INVALID_COMMUNICATION_POINTER},
        {"sequence begin", false, nothing, [](CCommunicationProvider& p) { p.SequenceBegin(); }, ERR_NOT_SUPPORTED},
        {"sequence start", true, nothing, [](CCommunicationProvider& p) { p.SequenceStart(); }, ERR_NOT_SUPPORTED},
        {"sequence end", true, configured, [](CCommunicationProvider& p) { p.SequenceEnd(); },
         ERR_REJECTED_BY_STATE_MACHINE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.initialize)
            rig.Initialize();
        // Runs after Initialize, so the provider starts up in the rig's normal state and meets the
        // changed status only when the request is made.
        c.prepare(rig);
        rig.Request([&] { c.request(rig.provider); });
        EXPECT_EQ(rig.error, c.error);
        EXPECT_EQ(rig.provider.GetConnectionState(), ConnectionState::Disconnected);
        EXPECT_EQ(rig.provider.CountPendingForTesting(), 0u);
        // These errors are all found before the parent is involved; a request that reached it and
        // failed afterwards would leave an entry in the log.
        EXPECT_TRUE(rig.parent->Log().Calls().empty()) << "the parent was called";
    }
}

TEST(CommunicationProviderTest, SupportedProtocolsArePassedThrough)
{
    Rig rig;
    rig.Initialize();
    rig.parent->SetSupportedProtocols(u"<Protocols><Protocol id='hart'/></Protocols>");
    EXPECT_EQ(Text(rig.provider.GetSupportedProtocols()), u"<Protocols><Protocol id='hart'/></Protocols>");

    // Replaces the outcome of the next call, so the same request that has just succeeded now fails
    // with the parent's HRESULT.
    rig.parent->Script().Queue("IFdtCommunication::GetSupportedProtocols", {.hr = E_FAIL});
    rig.Request([&] { (void)rig.provider.GetSupportedProtocols(); });
    EXPECT_EQ(rig.error, ERR_COM_EXCEPTION);
    EXPECT_EQ(rig.details, u"-2147467259");
}

TEST(CommunicationProviderTest, InitializeNeedsAStatusAndAnInterfaceAccess)
{
    // One provider serves both rows, so the second also shows that a refused Initialize does not
    // stop a further attempt from being checked afresh.
    CCommunicationProvider provider;
    FakeDTMStatus statusWithoutAccess;
    struct Case
    {
        const char* name;
        IDTMStatus* status;
        const char16_t* details;
    };
    // Both rows give the same error code; only the details tell the missing status from the
    // missing interface access.
    const Case cases[] = {
        {"no status", nullptr, u"poDTMStatus == NULL"},
        {"a status without interface access", &statusWithoutAccess, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            provider.Initialize(c.status, nullptr);
            ADD_FAILURE() << "initialized";
        }
        catch (const CBaseException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), ERR_INVALID_ARGUMENT);
            EXPECT_EQ(Text(e.GetDetails()), c.details);
        }
        EXPECT_FALSE(provider.IsActive());
    }
}

TEST(CommunicationProviderTest, AFailedEventsProxyGives544AndLeavesTheProviderInactive)
{
    // The factory yields no table, so the events proxy cannot be registered and the start of its
    // thread fails, which Initialize passes on as an exception.
    CGIT noTable([]() -> IGlobalInterfaceTablePtr { return nullptr; });
    StateMachineDTMStatus status;
    status.PlaceIn(DTMState::CommunicationSet);
    CCommunicationProvider provider(noTable);
    try
    {
        provider.Initialize(&status, nullptr);
        ADD_FAILURE() << "initialized without a proxy";
    }
    catch (const CBaseException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), ERR_THREAD_CREATION_FAILED);
    }
    EXPECT_FALSE(provider.IsActive());
}

TEST(CommunicationProviderTest, AnAnswerInsideTheParentsCallFindsItsRecord)
{
    Rig rig;
    rig.Initialize();
    CResponsePlan plan = AnswerPlan(ResponseDocument(u"ConnectResponse", ReferenceAttribute(kReference)));
    // The answer arrives before ConnectRequest returns, so the provider has to register the record
    // before it calls the parent; registered later, the answer would find nothing.
    plan.insideCall = true;
    rig.parent->SetResponses(ParentRequest::Connect, plan);
    // Were a provider lock held during the call, the answer would wait for it and
    // the call for the answer, until the kit's guard.
    rig.Connect(u"c");
    EXPECT_EQ(rig.error, std::nullopt);
    EXPECT_EQ(rig.provider.GetConnectionState(), ConnectionState::Connected) << "answered before the call returned";
    // With a time of 0 the wait cannot block: it succeeds only because the answer is already
    // stored in the record.
    rig.Wait(u"c", 0);
    EXPECT_EQ(rig.waited, WaitResult::Response);
}

TEST(CommunicationProviderTest, EventsDuringTheDestructionReachNoFreedProvider)
{
    CFrameThread parentHome;
    StateMachineDTMStatus status;
    status.PlaceIn(DTMState::CommunicationSet);
    ParentRef parent = CStandInParentChannel::Create(&parentHome);
    status.SetCommunication(parent.Query<IFdtCommunication>());
    // Held by pointer so that another thread can run the destructor while the parent's thread is
    // sending.
    auto provider = std::make_unique<CCommunicationProvider>();
    provider->Initialize(&status, nullptr);
    provider->ConnectRequest(u"c", kHartProtocolId, u"<connect/>"); // the parent keeps the callback

    // The parent's thread sends events while another thread destroys the active
    // provider, then releases the callback so that the events thread can end.
    CKitEvent sent;
    parentHome.Post([&] {
        // Twenty-five rounds of two events make 50 calls spread over the destruction. Their
        // results are ignored, since a call may arrive before, during or after the provider
        // detaches.
        for (int round = 0; round < 25; ++round)
        {
            (void)parent->SendResponse(ParentEvent::TransactionResponse, u"t", u"<t/>");
            (void)parent->SendAbort(u"");
        }
        parent->ReleaseCallback();
        sent.Set();
    });
    TestThread destroyer([&] { provider.reset(); });
    ASSERT_TRUE(destroyer.Join());
    // The posted work refers to locals of this test, so it has to be finished before they go out
    // of scope.
    ASSERT_TRUE(sent.Wait());
    EXPECT_EQ(parent->SendAbort(u""), E_FAIL) << "the callback was released";
    status.SetCommunication(nullptr);
}

TEST(CommunicationProviderTest, TerminateEndsWaitsAndCanBeRepeated)
{
    Rig rig;
    rig.Initialize();
    rig.ConnectWithReference();
    rig.Transaction(u"t");
    std::atomic<WaitResult> result{WaitResult::Timeout};
    // Waits for an id that was never requested, so no answer could end this wait; only Terminate
    // can.
    const std::unique_ptr<CBackgroundCall> waiter = rig.WaitInBackground(u"other", result);

    rig.provider.Terminate();
    ASSERT_TRUE(waiter->Join());
    EXPECT_EQ(result.load(), WaitResult::Stopped);
    EXPECT_FALSE(rig.provider.IsActive());

    // Counted between the two calls, so the second Terminate must add neither a state change nor
    // another abort to the parent.
    const size_t changes = rig.status.Changes().size();
    rig.provider.Terminate();
    EXPECT_EQ(rig.parent->Log().Calls("IFdtCommunication::Abort").size(), 1u);
    EXPECT_EQ(rig.status.Changes().size(), changes);
    rig.Wait(u"t", 0);
    EXPECT_EQ(rig.waited, WaitResult::Stopped) << "the cancelled transaction was freed, not kept";
}

TEST(CommunicationProviderTest, InitializeAfterTerminateReusesTheEventsThread)
{
    Rig rig;
    rig.Initialize();
    rig.ConnectWithReference();
    // The last change is the one to Online, made while the connect answer was handled, so its
    // thread id is that of the events thread.
    const DWORD eventsThread = rig.status.Changes().back().threadId;
    EXPECT_NE(eventsThread, GetCurrentThreadId()) << "the answer ran on the events thread";
    rig.provider.Terminate();

    rig.Initialize();
    EXPECT_TRUE(rig.provider.IsActive());
    // Works only if Terminate dropped the old reference, because a connect with a reference still
    // held is refused as already connected.
    rig.ConnectWithReference();
    EXPECT_EQ(rig.status.Changes().back().state, DTMState::Online);
    EXPECT_EQ(rig.status.Changes().back().threadId, eventsThread);
}

} // namespace
