// The interfaces of the frame application that a DTM calls: its container and
// the services the container answers by QueryInterface (events, user
// interfaces, dialogs, topology, scan and view notices).
//
// All are dual (own methods from slot 7, listed in slot order). The frame lives
// in its own single-threaded apartment; a DTM thread elsewhere reaches it through
// the proxies of FdtProxies.h, which the Global Interface Table hands out.
//
//   IDtmEventsPtr events;
//   HRESULT hr = container->QueryInterface(IID_IDtmEvents, reinterpret_cast<void**>(&events));
//   if (SUCCEEDED(hr)) events->OnFunctionChanged(systemTag);
#pragma once

#include "platform/fdt/FdtInterfaceIds.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

/// The frame's container of a DTM (handed to IDtm::Environment).
struct IFdtContainer : IDispatch
{
    virtual HRESULT GetXMLSchemaPath(BSTR* schemaPath) = 0;
    virtual HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* granted) = 0;
    virtual HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* done) = 0;
    virtual HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted) = 0;

protected:
    ~IFdtContainer() = default;
};

/// Events of a DTM to its frame.
struct IDtmEvents : IDispatch
{
    virtual HRESULT OnApplicationClosed(BSTR invokeId) = 0;
    virtual HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) = 0;
    virtual HRESULT OnErrorMessage(BSTR systemTag, BSTR message) = 0;
    virtual HRESULT OnFunctionChanged(BSTR systemTag) = 0;
    virtual HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) = 0;
    virtual HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) = 0;
    virtual HRESULT OnParameterChanged(BSTR systemTag, BSTR parameterText) = 0;
    virtual HRESULT OnPreparedToRelease(BSTR systemTag) = 0;
    virtual HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) = 0;
    virtual HRESULT OnPrint(BSTR systemTag, BSTR functionCallDocument) = 0;
    virtual HRESULT OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show) = 0;
    virtual HRESULT OnScanResponse(BSTR invokeId, BSTR response) = 0;
    virtual HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) = 0;

protected:
    ~IDtmEvents() = default;
};

/// The state-transition event of newer frames.
struct IDtmEvents2 : IDispatch
{
    virtual HRESULT OnStateTransition(BSTR systemTag, BSTR transitionDocument) = 0;

protected:
    ~IDtmEvents2() = default;
};

struct IDtmAuditTrailEvents : IDispatch
{
    virtual HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR auditTrailDocument) = 0;
    virtual HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* accepted) = 0;

protected:
    ~IDtmAuditTrailEvents() = default;
};

/// Opening and closing a DTM's user-interface controls.
struct IFdtActiveX : IDispatch
{
    virtual HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCallDocument, VARIANT_BOOL* result) = 0;
    virtual HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) = 0;

protected:
    ~IFdtActiveX() = default;
};

struct IFdtDialog : IDispatch
{
    virtual HRESULT UserDialog(BSTR systemTag, BSTR userMessageDocument, BSTR* answer) = 0;

protected:
    ~IFdtDialog() = default;
};

/// The project's topology: child DTMs below a channel, and other DTMs by system tag.
struct IFdtTopology : IDispatch
{
    virtual HRESULT GetChildNodes(BSTR parentSystemTag, BSTR channelPath, BSTR* childNodes) = 0;
    virtual HRESULT CreateChild(BSTR channelPath, BSTR creationDocument, BSTR* answer) = 0;
    virtual HRESULT DeleteChild(BSTR channelPath, BSTR childSystemTag, VARIANT_BOOL* deleted) = 0;
    /// The DTM's business object; the caller queries it for what it needs and gives
    /// it back with ReleaseDtmForSystemTag.
    virtual HRESULT GetDtmForSystemTag(BSTR systemTag, IUnknown** dtm) = 0;
    virtual HRESULT ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* released) = 0;

protected:
    ~IFdtTopology() = default;
};

/// An optional frame interface for scan responses that are no topology-scan document.
struct IFrameScanEvents : IDispatch
{
    virtual HRESULT OnScanResponse(BSTR invokeId, BSTR response) = 0;

protected:
    ~IFrameScanEvents() = default;
};

/// The interface of an outside view component, reached through the container.
struct IFrameViewEvents : IDispatch
{
    virtual HRESULT ViewEvent1(BSTR first, BSTR second) = 0;
    virtual HRESULT ViewEvent2(BSTR first, BSTR second) = 0;
    virtual HRESULT ViewEvent3(BSTR first, BSTR second) = 0;
    virtual HRESULT ViewEvent4(BSTR first, BSTR second) = 0;

protected:
    ~IFrameViewEvents() = default;
};

DTM_SMARTPTR_TYPEDEF(IFdtContainer);
DTM_SMARTPTR_TYPEDEF(IDtmEvents);
DTM_SMARTPTR_TYPEDEF(IDtmEvents2);
DTM_SMARTPTR_TYPEDEF(IDtmAuditTrailEvents);
DTM_SMARTPTR_TYPEDEF(IFdtActiveX);
DTM_SMARTPTR_TYPEDEF(IFdtDialog);
DTM_SMARTPTR_TYPEDEF(IFdtTopology);
DTM_SMARTPTR_TYPEDEF(IFrameScanEvents);
DTM_SMARTPTR_TYPEDEF(IFrameViewEvents);
