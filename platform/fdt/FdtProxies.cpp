// The proxies of the FDT interfaces that cross apartments, one line per method
// on the generic mechanism (InterfaceProxy.h), and their table.
//
// Texts, VARIANT_BOOLs and numbers pass as they are; interface arguments are
// wrapped by Forward. The one VARIANT passed by value (IUpdateUI::UpdateUI) is
// copied for the call, as marshalling would.
#include "platform/fdt/FdtProxies.h"

#include "platform/fdt/FdtCommunicationInterfaces.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/fdt/FdtFrameInterfaces.h"

#include "platform/com/DispatchProxy.h"

#include <array>

namespace {

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

class CFdtContainerProxy final : public CDispatchProxy<IFdtContainer>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // Each method here names the interface member to call and passes its own arguments in the same
    // order. The member pointer is what selects the target slot, so the order of the overrides in
    // this class has no effect. `schemaPath` is the caller's own address: the text the container
    // stores there belongs to the caller, who frees it.
    HRESULT GetXMLSchemaPath(BSTR* schemaPath) override
    {
        return Forward(&IFdtContainer::GetXMLSchemaPath, schemaPath);
    }
    HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* granted) override
    {
        return Forward(&IFdtContainer::LockDataSet, systemTag, granted);
    }
    HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* done) override
    {
        // LockDataSet and UnlockDataSet have the same signature, so naming the wrong one here
        // would still compile and would lock where the caller meant to unlock. After copying a
        // line, check the member name.
        return Forward(&IFdtContainer::UnlockDataSet, systemTag, done);
    }
    // Two results come back: the HRESULT, and the frame's decision in `*accepted`. An S_OK return
    // with VARIANT_FALSE is a refusal, so a caller has to look at both.
    HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted) override
    {
        return Forward(&IFdtContainer::SaveRequest, systemTag, accepted);
    }
};

// Most of these notices share a few signatures, such as one BSTR or a BSTR with a VARIANT_BOOL.
// The compiler therefore can't tell a wrong member pointer from the right one, and the name in
// each Forward call has to be compared with the method around it.
class CDtmEventsProxy final : public CDispatchProxy<IDtmEvents>
{
public:
    using CDispatchProxy::CDispatchProxy;
    HRESULT OnApplicationClosed(BSTR invokeId) override { return Forward(&IDtmEvents::OnApplicationClosed, invokeId); }
    HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) override
    {
        return Forward(&IDtmEvents::OnDownloadFinished, invokeId, success);
    }
    HRESULT OnErrorMessage(BSTR systemTag, BSTR message) override
    {
        return Forward(&IDtmEvents::OnErrorMessage, systemTag, message);
    }
    HRESULT OnFunctionChanged(BSTR systemTag) override { return Forward(&IDtmEvents::OnFunctionChanged, systemTag); }
    HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) override
    {
        return Forward(&IDtmEvents::OnInvokedFunctionFinished, invokeId, success);
    }
    HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) override
    {
        return Forward(&IDtmEvents::OnOnlineStateChanged, systemTag, online);
    }
    HRESULT OnParameterChanged(BSTR systemTag, BSTR parameterText) override
    {
        return Forward(&IDtmEvents::OnParameterChanged, systemTag, parameterText);
    }
    HRESULT OnPreparedToRelease(BSTR systemTag) override
    {
        return Forward(&IDtmEvents::OnPreparedToRelease, systemTag);
    }
    HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) override
    {
        // This differs from OnPreparedToRelease only in its name. They report the end of two
        // separate steps of IDtm, PrepareToReleaseCommunication and PrepareToRelease, so mixing
        // them up would tell the frame that the wrong step had finished.
        return Forward(&IDtmEvents::OnPreparedToReleaseCommunication, systemTag);
    }
    HRESULT OnPrint(BSTR systemTag, BSTR functionCallDocument) override
    {
        return Forward(&IDtmEvents::OnPrint, systemTag, functionCallDocument);
    }
    // SHORT and VARIANT_BOOL are both 16-bit integers in COM, so swapping the last two arguments
    // would compile. A call with 40 and VARIANT_TRUE (-1) would then arrive as -1 percent with a
    // show flag of 40.
    HRESULT OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show) override
    {
        return Forward(&IDtmEvents::OnProgress, systemTag, title, percent, show);
    }
    // IFrameScanEvents has a method with the same name and signature. The qualified member pointer
    // ties this one to IDtmEvents, and the two proxies are reached under different interface ids.
    HRESULT OnScanResponse(BSTR invokeId, BSTR response) override
    {
        return Forward(&IDtmEvents::OnScanResponse, invokeId, response);
    }
    HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) override
    {
        return Forward(&IDtmEvents::OnUploadFinished, invokeId, success);
    }
};

// The newer event has an interface id of its own, so it needs its own proxy and table entry. A
// frame without it can refuse the query while IDtmEvents goes on working.
class CDtmEvents2Proxy final : public CDispatchProxy<IDtmEvents2>
{
public:
    using CDispatchProxy::CDispatchProxy;
    HRESULT OnStateTransition(BSTR systemTag, BSTR transitionDocument) override
    {
        return Forward(&IDtmEvents2::OnStateTransition, systemTag, transitionDocument);
    }
};

class CDtmAuditTrailEventsProxy final : public CDispatchProxy<IDtmAuditTrailEvents>
{
public:
    using CDispatchProxy::CDispatchProxy;
    HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* accepted) override
    {
        return Forward(&IDtmAuditTrailEvents::OnStartTransaction, systemTag, accepted);
    }
    HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR auditTrailDocument) override
    {
        return Forward(&IDtmAuditTrailEvents::OnAuditTrailEvent, systemTag, auditTrailDocument);
    }
    HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* accepted) override
    {
        return Forward(&IDtmAuditTrailEvents::OnEndTransaction, systemTag, accepted);
    }
};

class CFdtActiveXProxy final : public CDispatchProxy<IFdtActiveX>
{
public:
    using CDispatchProxy::CDispatchProxy;
    HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCallDocument, VARIANT_BOOL* result) override
    {
        return Forward(&IFdtActiveX::OpenActiveXControlRequest, systemTag, functionCallDocument, result);
    }
    HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override
    {
        return Forward(&IFdtActiveX::CloseActiveXControlRequest, invokeId, result);
    }
};

class CFdtDialogProxy final : public CDispatchProxy<IFdtDialog>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // The answer is an out text and not a later event, so the frame must have it before this call
    // returns. The calling thread waits here for as long as that takes.
    HRESULT UserDialog(BSTR systemTag, BSTR userMessageDocument, BSTR* answer) override
    {
        return Forward(&IFdtDialog::UserDialog, systemTag, userMessageDocument, answer);
    }
};

class CFdtTopologyProxy final : public CDispatchProxy<IFdtTopology>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // `channelPath` is the second argument here but the first in CreateChild and DeleteChild. All
    // are BSTRs, so a mix-up is not caught at compile time.
    HRESULT GetChildNodes(BSTR parentSystemTag, BSTR channelPath, BSTR* childNodes) override
    {
        return Forward(&IFdtTopology::GetChildNodes, parentSystemTag, channelPath, childNodes);
    }
    HRESULT CreateChild(BSTR channelPath, BSTR creationDocument, BSTR* answer) override
    {
        return Forward(&IFdtTopology::CreateChild, channelPath, creationDocument, answer);
    }
    HRESULT DeleteChild(BSTR channelPath, BSTR childSystemTag, VARIANT_BOOL* deleted) override
    {
        return Forward(&IFdtTopology::DeleteChild, channelPath, childSystemTag, deleted);
    }
    // The one method in these proxies that hands an interface back. `dtm` can't pass through
    // untouched as a BSTR* does, because a raw pointer from the frame's apartment must not be
    // called from another one.
    HRESULT GetDtmForSystemTag(BSTR systemTag, IUnknown** dtm) override
    {
        return Forward(&IFdtTopology::GetDtmForSystemTag, systemTag, dtm);
    }
    HRESULT ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* released) override
    {
        return Forward(&IFdtTopology::ReleaseDtmForSystemTag, systemTag, released);
    }
};

class CFrameScanEventsProxy final : public CDispatchProxy<IFrameScanEvents>
{
public:
    using CDispatchProxy::CDispatchProxy;
    HRESULT OnScanResponse(BSTR invokeId, BSTR response) override
    {
        return Forward(&IFrameScanEvents::OnScanResponse, invokeId, response);
    }
};

class CFrameViewEventsProxy final : public CDispatchProxy<IFrameViewEvents>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // The four view events differ only in the number in their names, so that number must match in
    // the method and in its member pointer.
    HRESULT ViewEvent1(BSTR first, BSTR second) override
    {
        return Forward(&IFrameViewEvents::ViewEvent1, first, second);
    }
    HRESULT ViewEvent2(BSTR first, BSTR second) override
    {
        return Forward(&IFrameViewEvents::ViewEvent2, first, second);
    }
    HRESULT ViewEvent3(BSTR first, BSTR second) override
    {
        return Forward(&IFrameViewEvents::ViewEvent3, first, second);
    }
    HRESULT ViewEvent4(BSTR first, BSTR second) override
    {
        return Forward(&IFrameViewEvents::ViewEvent4, first, second);
    }
};

// ---------------------------------------------------------------------------
// Communication
// ---------------------------------------------------------------------------

class CFdtCommunicationProxy final : public CDispatchProxy<IFdtCommunication>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // Abort has no invoke id and no accepted flag, so the HRESULT is all the caller learns from
    // the call itself.
    HRESULT Abort(BSTR document) override { return Forward(&IFdtCommunication::Abort, document); }
    // `callback` is the argument that needs wrapping: the parent keeps it and calls it later from
    // its own apartment. That path back depends on the IFdtCommunicationEvents entry in the table
    // below. The other requests carry only texts and flags, since their answers use the callback
    // given here.
    HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                           VARIANT_BOOL* accepted) override
    {
        return Forward(&IFdtCommunication::ConnectRequest, callback, invokeId, protocolId, document, accepted);
    }
    HRESULT DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override
    {
        return Forward(&IFdtCommunication::DisconnectRequest, invokeId, document, accepted);
    }
    HRESULT TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override
    {
        return Forward(&IFdtCommunication::TransactionRequest, invokeId, document, accepted);
    }
    HRESULT GetSupportedProtocols(BSTR* protocols) override
    {
        return Forward(&IFdtCommunication::GetSupportedProtocols, protocols);
    }
    HRESULT SequenceBegin(BSTR document, VARIANT_BOOL* accepted) override
    {
        return Forward(&IFdtCommunication::SequenceBegin, document, accepted);
    }
    HRESULT SequenceStart(BSTR document, VARIANT_BOOL* accepted) override
    {
        return Forward(&IFdtCommunication::SequenceStart, document, accepted);
    }
    HRESULT SequenceEnd(BSTR document, VARIANT_BOOL* accepted) override
    {
        return Forward(&IFdtCommunication::SequenceEnd, document, accepted);
    }
};

class CFdtCommunicationEventsProxy final : public CDispatchProxy<IFdtCommunicationEvents>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // An abort answers no request, so it carries the connection's reference where the three
    // responses carry an invoke id.
    HRESULT OnAbort(BSTR communicationReference) override
    {
        return Forward(&IFdtCommunicationEvents::OnAbort, communicationReference);
    }
    HRESULT OnConnectResponse(BSTR invokeId, BSTR response) override
    {
        return Forward(&IFdtCommunicationEvents::OnConnectResponse, invokeId, response);
    }
    HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) override
    {
        return Forward(&IFdtCommunicationEvents::OnDisconnectResponse, invokeId, response);
    }
    HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) override
    {
        return Forward(&IFdtCommunicationEvents::OnTransactionResponse, invokeId, response);
    }
};

class CFdtCommunicationEvents2Proxy final : public CDispatchProxy<IFdtCommunicationEvents2>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // All three arguments are BSTRs, and the version stands between the invoke id and the
    // response. Changing their order would compile and deliver the version as the response
    // document.
    HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) override
    {
        return Forward(&IFdtCommunicationEvents2::OnConnectResponse2, invokeId, parentVersion, response);
    }
};

// ---------------------------------------------------------------------------
// User-interface control and child DTMs
// ---------------------------------------------------------------------------

class CDtmActiveXControlProxy final : public CDispatchProxy<IDtmActiveXControl>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // `dtm` crosses as a plain IUnknown and is wrapped on the way. The control's later queries on
    // it then start from a pointer that is valid in the control's apartment.
    HRESULT Init(BSTR invokeId, BSTR functionCallDocument, IUnknown* dtm, VARIANT_BOOL* result) override
    {
        return Forward(&IDtmActiveXControl::Init, invokeId, functionCallDocument, dtm, result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override
    {
        return Forward(&IDtmActiveXControl::PrepareToRelease, result);
    }
};

class CUpdateUIProxy final : public CDispatchProxy<IUpdateUI>
{
public:
    using CDispatchProxy::CDispatchProxy;
    // For UpdateUI(600, details) with a VT_BSTR, the number passes as it is and the string is
    // duplicated. The callee reads the duplicate, and the caller's `details` stays unchanged and
    // remains the caller's to clear.
    HRESULT UpdateUI(LONG reason, VARIANT details) override
    {
        // The callee gets a copy of its own, freed here after the call.
        _variant_t copy;
        // VariantCopy clears its destination first, so `copy` must already be a valid VARIANT; its
        // constructor makes it VT_EMPTY. A string is duplicated and an interface pointer gains a
        // reference.
        const HRESULT hr = VariantCopy(&copy, &details);
        // If the copy fails, for example for lack of memory, the control is not called and the
        // caller gets that error.
        if (FAILED(hr))
            return hr;
        // The cast passes the plain VARIANT base, the type UpdateUI declares. Passing it by value
        // copies only the structure, so `copy` remains the sole owner and frees the string once. A
        // callee that needs the text after returning must make its own copy.
        return Forward(&IUpdateUI::UpdateUI, reason, static_cast<VARIANT&>(copy));
    }
};

// The only interface from FdtDtmInterfaces.h with a proxy in this table.
class CDtmParameterProxy final : public CDispatchProxy<IDtmParameter>
{
public:
    using CDispatchProxy::CDispatchProxy;
    HRESULT GetParameters(BSTR parameterPath, BSTR* parameterDocument) override
    {
        return Forward(&IDtmParameter::GetParameters, parameterPath, parameterDocument);
    }
    HRESULT SetParameters(BSTR parameterPath, BSTR parameterDocument, VARIANT_BOOL* result) override
    {
        return Forward(&IDtmParameter::SetParameters, parameterPath, parameterDocument, result);
    }
};

// Builds one table row from a proxy class alone. The id comes from the class's own InterfaceType,
// so the id and the factory beside it can't name different interfaces.
template <class Proxy>
constexpr InterfaceProxyClass Entry()
{
    return {uuidof<typename Proxy::InterfaceType>(), &CreateInterfaceProxy<Proxy>};
}

// The element type and the size, 15 here, are deduced from the entries, so a new proxy needs just
// one more line. A proxy class left out still compiles, but its interface is then missing from the
// table. Being constexpr, the table is ready before any dynamic initialisation runs.
constexpr std::array kFdtProxies = {
    Entry<CFdtContainerProxy>(),
    Entry<CDtmEventsProxy>(),
    Entry<CDtmEvents2Proxy>(),
    Entry<CDtmAuditTrailEventsProxy>(),
    Entry<CFdtActiveXProxy>(),
    Entry<CFdtDialogProxy>(),
    Entry<CFdtTopologyProxy>(),
    Entry<CFrameScanEventsProxy>(),
    Entry<CFrameViewEventsProxy>(),
    Entry<CFdtCommunicationProxy>(),
    Entry<CFdtCommunicationEventsProxy>(),
    Entry<CFdtCommunicationEvents2Proxy>(),
    Entry<CDtmActiveXControlProxy>(),
    Entry<CUpdateUIProxy>(),
    Entry<CDtmParameterProxy>(),
};

} // namespace

// The only name this source exports, since the proxy classes and the table are in the unnamed
// namespace. The span points into the static table and copies nothing, so it stays valid as long
// as the module containing it is loaded.
std::span<const InterfaceProxyClass> FdtInterfaceProxies() noexcept
{
    return kFdtProxies;
}
