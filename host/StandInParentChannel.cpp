// The stand-in parent channel: recorded requests, scripted acceptance and the
// response plans.
#include "host/StandInParentChannel.h"

#include "host/FrameThread.h"

#include <vector>

namespace {

using Arg = CCallArgument;

std::u16string TextOf(BSTR text)
{
    return std::u16string(BstrView(text));
}

} // namespace

// Connect maps to the plain ConnectResponse, so OnConnectResponse2 goes out only when a plan or a
// SendResponse call names it.
ParentEvent OwnEventOf(ParentRequest kind)
{
    switch (kind)
    {
    case ParentRequest::Connect: return ParentEvent::ConnectResponse;
    case ParentRequest::Disconnect: return ParentEvent::DisconnectResponse;
    case ParentRequest::Transaction: return ParentEvent::TransactionResponse;
    }
    return ParentEvent::ConnectResponse;
}

// OwnEvent gives an empty name because it stands for no event until OwnEventOf turns a request
// kind into one.
const char* EventName(ParentEvent event)
{
    switch (event)
    {
    case ParentEvent::OwnEvent: return "";
    case ParentEvent::ConnectResponse: return "IFdtCommunicationEvents::OnConnectResponse";
    case ParentEvent::ConnectResponse2: return "IFdtCommunicationEvents2::OnConnectResponse2";
    case ParentEvent::DisconnectResponse: return "IFdtCommunicationEvents::OnDisconnectResponse";
    case ParentEvent::TransactionResponse: return "IFdtCommunicationEvents::OnTransactionResponse";
    }
    return "";
}

// These names must match the strings passed to Handle and Record below, so a new request method
// needs its entry here too. The array is static because the returned span only points at it.
std::span<const std::string_view> CStandInParentChannel::AnsweredMethods()
{
    static constexpr std::string_view kMethods[] = {
        "IFdtCommunication::Abort",
        "IFdtCommunication::ConnectRequest",
        "IFdtCommunication::DisconnectRequest",
        "IFdtCommunication::GetSupportedProtocols",
        "IFdtCommunication::SequenceBegin",
        "IFdtCommunication::SequenceEnd",
        "IFdtCommunication::SequenceStart",
        "IFdtCommunication::TransactionRequest",
    };
    return kMethods;
}

// ATL calls this after the last Release, before the destructor. There is no hop through OnHome, so
// that Release has to happen on the parent's thread. A posted answer holds a reference to this
// object, so none is still waiting here.
void CStandInParentChannel::FinalRelease()
{
    m_callback = nullptr;
    m_hasCallback = false;
}

// Replaces the whole plan of the kind for requests accepted from now on. Answers already posted
// keep the event, invoke id and text they were made with.
void CStandInParentChannel::SetResponses(ParentRequest kind, CResponsePlan plan)
{
    std::lock_guard lock(m_settingsLock);
    m_plans[kind] = std::move(plan);
}

void CStandInParentChannel::SetSupportedProtocols(std::u16string protocols)
{
    std::lock_guard lock(m_settingsLock);
    m_protocols = std::move(protocols);
}

// Read at delivery, not at the request, so a change also reaches posted answers that are still
// waiting.
void CStandInParentChannel::SetParentVersion(std::u16string parentVersion)
{
    std::lock_guard lock(m_settingsLock);
    m_parentVersion = std::move(parentVersion);
}

bool CStandInParentChannel::HasCallback() const
{
    return m_hasCallback.load();
}

// Callers capture locals by reference and read the result afterwards, so the function must have
// finished when this returns. Before Bind there is no home thread and it runs on the calling one.
void CStandInParentChannel::OnHome(const std::function<void()>& function)
{
    CFrameThread* home = m_calls.Home();
    if (!home || home->IsCurrent())
        function();
    else
        home->Invoke(function);
}

HRESULT CStandInParentChannel::SendAbort(const std::u16string& communicationReference)
{
    HRESULT hr = E_FAIL;
    // The callback is tested inside the function because m_callback may be touched only on the
    // parent's thread; without one, hr stays E_FAIL.
    OnHome([&] {
        if (m_callback)
            hr = m_callback->OnAbort(_bstr_t(communicationReference).GetBSTR());
    });
    return hr;
}

// Needs no earlier request and uses no plan. With a callback kept, OwnEvent gives E_INVALIDARG, as
// there is no request kind to resolve it from.
HRESULT CStandInParentChannel::SendResponse(ParentEvent event, const std::u16string& invokeId,
                                            const std::u16string& text)
{
    HRESULT hr = E_FAIL;
    OnHome([&] { hr = Deliver(m_callback, event, invokeId, text); });
    return hr;
}

// Posted answers hold their own reference to the callback and still go out after this.
void CStandInParentChannel::ReleaseCallback()
{
    OnHome([this] {
        m_callback = nullptr;
        m_hasCallback = false;
    });
}

std::u16string CStandInParentChannel::ParentVersion() const
{
    std::lock_guard lock(m_settingsLock);
    return m_parentVersion;
}

// ParentVersion returns a copy and drops m_settingsLock before the callback runs, so a callback
// may call the setters without deadlocking.
HRESULT CStandInParentChannel::Deliver(IFdtCommunicationEvents* callback, ParentEvent event,
                                       const std::u16string& invokeId, const std::u16string& text)
{
    return DeliverEvent(callback, event, invokeId, ParentVersion(), text);
}

namespace {

IFdtCommunicationEvents2Ptr Events2Of(IFdtCommunicationEvents* callback)
{
    IFdtCommunicationEvents2Ptr events2;
    if (callback && FAILED(callback->QueryInterface(IID_IFdtCommunicationEvents2, reinterpret_cast<void**>(&events2))))
        return nullptr;
    return events2;
}

} // namespace

// Must follow the same fallback rule as DeliverEvent. A null callback also turns ConnectResponse2
// into ConnectResponse.
ParentEvent CStandInParentChannel::ResolveEvent(IFdtCommunicationEvents* callback, ParentEvent event)
{
    if (event == ParentEvent::ConnectResponse2 && !Events2Of(callback))
        return ParentEvent::ConnectResponse;
    return event;
}

HRESULT CStandInParentChannel::DeliverEvent(IFdtCommunicationEvents* callback, ParentEvent event,
                                            const std::u16string& invokeId, const std::u16string& parentVersion,
                                            const std::u16string& text)
{
    // Tested before the event, so a null callback gives E_FAIL even for OwnEvent.
    if (!callback)
        return E_FAIL;
    const _bstr_t id(invokeId);
    const _bstr_t document(text);
    switch (event)
    {
    case ParentEvent::OwnEvent: return E_INVALIDARG;
    case ParentEvent::ConnectResponse: return callback->OnConnectResponse(id.GetBSTR(), document.GetBSTR());
    case ParentEvent::ConnectResponse2:
        if (const IFdtCommunicationEvents2Ptr events2 = Events2Of(callback))
            return events2->OnConnectResponse2(id.GetBSTR(), _bstr_t(parentVersion).GetBSTR(), document.GetBSTR());
        // The fallback drops parentVersion, since OnConnectResponse takes only the invoke id and
        // the document.
        return callback->OnConnectResponse(id.GetBSTR(), document.GetBSTR());
    case ParentEvent::DisconnectResponse: return callback->OnDisconnectResponse(id.GetBSTR(), document.GetBSTR());
    case ParentEvent::TransactionResponse: return callback->OnTransactionResponse(id.GetBSTR(), document.GetBSTR());
    }
    return E_INVALIDARG;
}

void CStandInParentChannel::Respond(IFdtCommunicationEvents* callback, const CParentRequest& request)
{
    // The plan is copied so that the lock is free while plan.text and the callback run; either may
    // call SetResponses, and std::mutex is not recursive.
    CResponsePlan plan;
    {
        std::lock_guard lock(m_settingsLock);
        const auto found = m_plans.find(request.kind);
        if (found == m_plans.end())
            return;
        plan = found->second;
    }
    // Only an unset id falls back to the request's; a set but empty one is sent as empty.
    const std::u16string invokeId = plan.invokeId.value_or(request.invokeId);
    const ParentEvent event = plan.event == ParentEvent::OwnEvent ? OwnEventOf(request.kind) : plan.event;
    for (int answer = 0; answer < plan.count; ++answer)
    {
        // Made anew for each answer and during the request, even when delivery comes later. With
        // count 2 and delay 50 the function runs twice at once, and both answers are posted with
        // 50 ms, not 50 and 100.
        const std::u16string text = plan.text ? plan.text(request) : std::u16string();
        if (plan.insideCall || !m_calls.Home())
        {
            (void)Deliver(callback, event, invokeId, text);
            continue;
        }
        // The posted answer keeps this object and the callback alive; both are
        // released on this thread.
        IFdtCommunicationPtr self(static_cast<IFdtCommunication*>(this));
        IFdtCommunicationEventsPtr kept(callback);
        m_calls.Home()->PostDelayed(
            plan.delay, [this, self, kept, event, invokeId, text] { (void)Deliver(kept, event, invokeId, text); });
    }
}

// Only recorded and answered: the kept callback stays and no OnAbort is sent.
HRESULT CStandInParentChannel::Abort(BSTR document)
{
    return m_calls.Handle("IFdtCommunication::Abort", {Arg::Text(document)}).hr;
}

HRESULT CStandInParentChannel::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                              BSTR document, VARIANT_BOOL* accepted)
{
    const CCall call =
        m_calls.Record("IFdtCommunication::ConnectRequest",
                       {Arg::Object(callback), Arg::Text(invokeId), Arg::Text(protocolId), Arg::Text(document)});
    // Comes before the null check, so a call without an `accepted` pointer is still recorded and
    // answered by the script.
    const CAnswer answer = m_calls.Answer(call);
    if (!accepted)
        return E_POINTER;
    *accepted = answer.flag;
    // A refused or failed connect leaves the callback of an earlier one in place.
    if (SUCCEEDED(answer.hr) && answer.flag == VARIANT_TRUE)
    {
        // Stored before Respond, so that a callback answered inside this call can already send a
        // transaction or disconnect request and get its answers.
        m_callback = callback;
        m_hasCallback = callback != nullptr;
        Respond(callback, {ParentRequest::Connect, TextOf(invokeId), TextOf(protocolId), TextOf(document)});
    }
    return answer.hr;
}

HRESULT CStandInParentChannel::Request(const char* method, ParentRequest kind, BSTR invokeId, BSTR document,
                                       VARIANT_BOOL* accepted)
{
    const CAnswer answer = m_calls.Handle(method, {Arg::Text(invokeId), Arg::Text(document)});
    if (!accepted)
        return E_POINTER;
    *accepted = answer.flag;
    // VARIANT_TRUE is -1, so a scripted flag of 1 reaches the caller but triggers no answers.
    // Before any accepted connect m_callback is null: the request is still accepted, but each
    // delivery ends in E_FAIL, which Respond discards.
    if (SUCCEEDED(answer.hr) && answer.flag == VARIANT_TRUE)
        Respond(m_callback, {kind, TextOf(invokeId), std::u16string(), TextOf(document)});
    return answer.hr;
}

HRESULT CStandInParentChannel::DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted)
{
    return Request("IFdtCommunication::DisconnectRequest", ParentRequest::Disconnect, invokeId, document, accepted);
}

HRESULT CStandInParentChannel::TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted)
{
    return Request("IFdtCommunication::TransactionRequest", ParentRequest::Transaction, invokeId, document, accepted);
}

HRESULT CStandInParentChannel::GetSupportedProtocols(BSTR* protocols)
{
    // The configured text is copied under the lock and passed as the own answer, which counts only
    // when the script has none.
    CAnswer own;
    {
        std::lock_guard lock(m_settingsLock);
        own.text = m_protocols;
    }
    return WriteText(m_calls.Handle("IFdtCommunication::GetSupportedProtocols", {}, own), protocols);
}

// The own answer is passed explicitly because the default one would accept. A script can still
// grant the call, but no response plan follows from it.
HRESULT CStandInParentChannel::SequenceBegin(BSTR document, VARIANT_BOOL* accepted)
{
    return WriteFlag(
        m_calls.Handle("IFdtCommunication::SequenceBegin", {Arg::Text(document)}, CAnswer{.flag = VARIANT_FALSE}),
        accepted);
}

HRESULT CStandInParentChannel::SequenceStart(BSTR document, VARIANT_BOOL* accepted)
{
    return WriteFlag(
        m_calls.Handle("IFdtCommunication::SequenceStart", {Arg::Text(document)}, CAnswer{.flag = VARIANT_FALSE}),
        accepted);
}

HRESULT CStandInParentChannel::SequenceEnd(BSTR document, VARIANT_BOOL* accepted)
{
    return WriteFlag(
        m_calls.Handle("IFdtCommunication::SequenceEnd", {Arg::Text(document)}, CAnswer{.flag = VARIANT_FALSE}),
        accepted);
}
