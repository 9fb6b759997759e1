// The FDT communication between a DTM and its parent channel: the requests the
// DTM sends (IFdtCommunication) and the callback through which the parent
// answers them (IFdtCommunicationEvents, IFdtCommunicationEvents2).
//
// Requests return at once; a result of VARIANT_TRUE means the parent took the
// request, whose answer arrives later through the callback passed to
// ConnectRequest, under the request's invoke id. The callback lives in the
// DTM's events apartment and the parent in its own: both are reached through
// proxies (FdtProxies.cpp) across apartments.
//
//   VARIANT_BOOL accepted = VARIANT_FALSE;
//   HRESULT hr = parent->ConnectRequest(events, invokeId, protocolId, document, &accepted);
#pragma once

#include "platform/fdt/FdtInterfaceIds.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

/// Answers of the parent channel to one DTM's requests.
struct IFdtCommunicationEvents : IDispatch
{
    /// The parent lost the connection named by the reference.
    virtual HRESULT OnAbort(BSTR communicationReference) = 0;
    virtual HRESULT OnConnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) = 0;

protected:
    ~IFdtCommunicationEvents() = default;
};

/// The connect answer of newer parents, which also names the parent's FDT version.
struct IFdtCommunicationEvents2 : IDispatch
{
    virtual HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) = 0;

protected:
    ~IFdtCommunicationEvents2() = default;
};

/// The communication a channel offers the DTMs below it.
struct IFdtCommunication : IDispatch
{
    virtual HRESULT Abort(BSTR document) = 0;
    /// `callback` receives the answers of this and every later request of the connection.
    virtual HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                                   VARIANT_BOOL* accepted) = 0;
    virtual HRESULT DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT GetSupportedProtocols(BSTR* protocols) = 0;
    virtual HRESULT SequenceBegin(BSTR document, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT SequenceStart(BSTR document, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT SequenceEnd(BSTR document, VARIANT_BOOL* accepted) = 0;

protected:
    ~IFdtCommunication() = default;
};

DTM_SMARTPTR_TYPEDEF(IFdtCommunicationEvents);
DTM_SMARTPTR_TYPEDEF(IFdtCommunicationEvents2);
DTM_SMARTPTR_TYPEDEF(IFdtCommunication);
