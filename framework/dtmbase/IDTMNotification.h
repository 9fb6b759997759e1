// IDTMNotification: the notices one DTM instance sends to the frame
// application that hosts it.
//
// Each operation turns one event of the instance (the data set should be saved,
// a function finished, a user interface closed, an upload finished, progress,
// an error text, ...) into one call of a frame interface. The framework
// implementation implements it and the DTM base forwards its own operations to
// it; the framework's services and the device part call it through the pointer
// they were given. The notices are fire-and-forget: a frame that does not offer
// the interface makes a notice do nothing, a failed frame call is logged and
// swallowed, and only the save request and the audit-trail transaction answer.
//
//   notification->SignalProgress(u"Shutdown ... Please wait...", 40, true);
//   if (!notification->SignalSaveRequest()) ...;   // the frame did not accept
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

/// Abstract; the slot order below is part of the contract. Any thread that has
/// entered COM may call any operation at any time: each takes the frame interface
/// it needs for the call only. Callers borrow the pointer for as long as the
/// instance lives.
class IDTMNotification
{
public:
    virtual ~IDTMNotification() = default;

    /// IDtmEvents::OnParameterChanged (tag, an empty text).
    virtual void SignalParameterChanged() = 0;
    /// IFdtContainer::SaveRequest (tag); true only when the frame answered VARIANT_TRUE.
    virtual bool SignalSaveRequest() = 0;
    /// IDtmEvents::OnFunctionChanged (tag).
    virtual void SignalFunctionChanged() = 0;
    /// IDtmEvents::OnInvokedFunctionFinished (invoke id, success).
    virtual void SignalFunctionFinished(_bstr_t invokeId, bool success) = 0;
    /// IDtmEvents::OnApplicationClosed (invoke id). The name is the system's own.
    virtual void SingalApplicationClosed(_bstr_t invokeId) = 0;
    /// IDtmEvents::OnPreparedToRelease (tag).
    virtual void SignalPreparedToRelease() = 0;
    /// A topology-scan response: IDtmEvents::OnScanResponse, or the frame's optional
    /// scan interface, or the empty scan document under FDT 1.2.
    virtual void SignalScanResponse(_bstr_t invokeId, _bstr_t response) = 0;
    /// IDtmEvents::OnErrorMessage (tag, message).
    virtual void SignalError(_bstr_t message) = 0;
    /// IDtmEvents::OnOnlineStateChanged (tag, online).
    virtual void SignalOnlineStateChanged(bool online) = 0;
    /// IDtmEvents::OnPreparedToReleaseCommunication (tag).
    virtual void SignalPreparedToReleaseCommunication() = 0;
    /// IDtmEvents::OnProgress (tag, title, percent, show).
    virtual void SignalProgress(const _bstr_t& title, SHORT percent, bool show) = 0;
    /// On success the data set is marked loaded first; then IDtmEvents::OnUploadFinished.
    /// Only the status updates may throw.
    virtual void SignalUploadFinished(const _bstr_t& invokeId, bool success) = 0;
    /// As SignalUploadFinished, with IDtmEvents::OnDownloadFinished.
    virtual void SignalDownloadFinished(const _bstr_t& invokeId, bool success) = 0;
    /// IDtmEvents::OnPrint (tag, the print function-call document of `functionId`).
    /// Frame thread only, unlike the others: it reads the function manager's document,
    /// which has no lock.
    virtual void SignalPrint(LONG functionId, bool checkPrintable) = 0;
    /// IDtmAuditTrailEvents OnStartTransaction (start) or OnEndTransaction (tag); true
    /// only when the frame answered VARIANT_TRUE.
    virtual bool SignalAuditTrailTransaction(bool start) = 0;
    /// The validated document to IDtmAuditTrailEvents' event operation (tag, document).
    virtual void SignalAuditTrailEvent(const _bstr_t& document) = 0;
    /// The outside view component's first, fourth and third operations, each followed by
    /// the view notice of `second` to its user interface.
    virtual void SignalViewEvent1(const _bstr_t& first, const _bstr_t& second) = 0;
    virtual void SignalViewEvent2(const _bstr_t& first, const _bstr_t& second) = 0;
    virtual void SignalViewEvent3(const _bstr_t& first, const _bstr_t& second) = 0;
};
