// CStandInParentChannel: the parent channel of a DTM (the channel of its HART
// communication DTM), offering IFdtCommunication on an apartment thread of its
// own or on a CFrameThread the caller names.
//
// Every request is recorded (thread, invoke id, protocol id, document) and
// answered by the script: accepted (S_OK, VARIANT_TRUE) unless refused
// (VARIANT_FALSE) or failed (an HRESULT); the sequence calls answer
// VARIANT_FALSE, GetSupportedProtocols the configured text. An accepted
// request is answered through the callback of ConnectRequest as its kind's
// response plan says: not at all, once or twice; with a text that a test
// function makes from the request; under the request's invoke id or another;
// with the kind's own event or another (OnConnectResponse2 when asked and the
// callback offers IFdtCommunicationEvents2, else OnConnectResponse); inside the
// request call, or later from the parent's thread after a delay. The parent
// keeps the last callback until ReleaseCallback or its own end (also past the
// end of the DTM's events thread) and sends OnAbort on demand. It parses no
// document.
//
//   auto parent = CStandInParentChannel::Create();            // on its own thread
//   parent->SetResponses(ParentRequest::Connect,
//                        {.count = 1, .text = [](const CParentRequest&) { return std::u16string(u"<FDT/>"); }});
//   IFdtCommunicationPtr communication = parent.Query<IFdtCommunication>();
#pragma once

#include "host/KitObject.h"
#include "host/ScriptedCalls.h"

#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

enum class ParentRequest
{
    Connect,
    Disconnect,
    Transaction,
};

/// The event that carries an answer.
enum class ParentEvent
{
    OwnEvent, // the request kind's own response event
    ConnectResponse,
    ConnectResponse2,
    DisconnectResponse,
    TransactionResponse,
};

/// The event that answers a request of `kind`.
ParentEvent OwnEventOf(ParentRequest kind);
/// The "Interface::Method" name of the event, as the kit's call logs write it.
const char* EventName(ParentEvent event);

/// A request as the response plan sees it.
struct CParentRequest
{
    ParentRequest kind = ParentRequest::Connect;
    std::u16string invokeId;
    std::u16string protocolId; // empty but for a connect request
    std::u16string document;
};

/// How the parent answers the accepted requests of one kind.
struct CResponsePlan
{
    /// Answers per request: 0, 1 or 2.
    int count = 0;
    /// Makes the answer document from the request; none gives an empty text.
    std::function<std::u16string(const CParentRequest&)> text = nullptr;
    /// The invoke id to answer under instead of the request's.
    std::optional<std::u16string> invokeId = std::nullopt;
    ParentEvent event = ParentEvent::OwnEvent;
    /// Answer inside the request call (before it returns); otherwise later, from
    /// the parent's thread, `delay` milliseconds after the request.
    bool insideCall = false;
    DWORD delay = 0;
};

class CStandInParentChannel : public CComObjectRootEx<CComSingleThreadModel>,
                              public CKitObject,
                              public IDispatchImpl<IFdtCommunication>
{
public:
    /// On `home`, or on a thread of its own (which the handle ends) when null.
    static CFrameObjectRef<CStandInParentChannel> Create(CFrameThread* home = nullptr)
    {
        return CFrameObjectRef<CStandInParentChannel>::Create(home);
    }

    BEGIN_COM_MAP(CStandInParentChannel)
    COM_INTERFACE_ENTRY2(IDispatch, IFdtCommunication)
    KIT_GATED_INTERFACE_ENTRY(IFdtCommunication)
    END_COM_MAP()

    void Bind(CFrameThread& home) { m_calls.SetHome(home); }
    void FinalRelease();
    virtual ~CStandInParentChannel() = default;

    CCallLog& Log() noexcept { return m_calls.Log(); }
    CCallScript& Script() noexcept { return m_calls.Script(); }
    CQueryGate& Gate() noexcept { return m_gate; }

    void SetResponses(ParentRequest kind, CResponsePlan plan);
    void SetSupportedProtocols(std::u16string protocols);
    /// The parent-version document of OnConnectResponse2 (empty until set).
    void SetParentVersion(std::u16string parentVersion);

    /// True while a callback is kept.
    virtual bool HasCallback() const;
    /// Calls the kept callback's OnAbort on the parent's thread; its HRESULT, E_FAIL
    /// when no callback is kept.
    [[nodiscard]] virtual HRESULT SendAbort(const std::u16string& communicationReference);
    /// Sends one answer through the kept callback on the parent's thread; its
    /// HRESULT, E_FAIL when no callback is kept.
    [[nodiscard]] virtual HRESULT SendResponse(ParentEvent event, const std::u16string& invokeId,
                                               const std::u16string& text);
    /// Releases the kept callback on the parent's thread.
    virtual void ReleaseCallback();

    // IFdtCommunication
    HRESULT Abort(BSTR document) override;
    HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                           VARIANT_BOOL* accepted) override;
    HRESULT DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT GetSupportedProtocols(BSTR* protocols) override;
    HRESULT SequenceBegin(BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT SequenceStart(BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT SequenceEnd(BSTR document, VARIANT_BOOL* accepted) override;

protected:
    /// The event a call of `event` on `callback` reaches: OnConnectResponse in place of
    /// OnConnectResponse2 when the callback does not offer IFdtCommunicationEvents2.
    static ParentEvent ResolveEvent(IFdtCommunicationEvents* callback, ParentEvent event);
    /// Calls `event` of `callback` (OnConnectResponse2 with `parentVersion` when the
    /// callback offers IFdtCommunicationEvents2, else OnConnectResponse); its HRESULT,
    /// E_FAIL without a callback, E_INVALIDARG for OwnEvent.
    [[nodiscard]] static HRESULT DeliverEvent(IFdtCommunicationEvents* callback, ParentEvent event,
                                              const std::u16string& invokeId, const std::u16string& parentVersion,
                                              const std::u16string& text);
    /// Runs `function` on the parent's thread (at once when already there).
    void OnHome(const std::function<void()>& function);
    std::u16string ParentVersion() const;

    /// The methods the object records and answers (and so may be scripted).
    static std::span<const std::string_view> AnsweredMethods();

    CScriptedCalls m_calls{AnsweredMethods()};

private:
    /// The answers of an accepted request, through `callback`.
    void Respond(IFdtCommunicationEvents* callback, const CParentRequest& request);
    /// One answer; runs on the parent's thread.
    [[nodiscard]] HRESULT Deliver(IFdtCommunicationEvents* callback, ParentEvent event, const std::u16string& invokeId,
                                  const std::u16string& text);
    [[nodiscard]] HRESULT Request(const char* method, ParentRequest kind, BSTR invokeId, BSTR document,
                                  VARIANT_BOOL* accepted);

    CQueryGate m_gate;
    mutable std::mutex m_settingsLock;
    std::map<ParentRequest, CResponsePlan> m_plans; // guarded by m_settingsLock
    std::u16string m_protocols;                     // guarded by m_settingsLock
    std::u16string m_parentVersion;                 // guarded by m_settingsLock
    IFdtCommunicationEventsPtr m_callback;          // the parent's thread only
    std::atomic<bool> m_hasCallback{false};         // mirrors m_callback for other threads
};
