// The framework implementation's notices to the frame (IDTMNotification).
// Until the frame's events are served here, each notice does what it does for
// a frame that offers none of them.
#include "framework/dtmbase/DTMBaseImpl.h"

void CDTMBaseImpl::SignalParameterChanged() {}

bool CDTMBaseImpl::SignalSaveRequest()
{
    return false;
}

void CDTMBaseImpl::SignalFunctionChanged() {}

void CDTMBaseImpl::SignalFunctionFinished(_bstr_t /*invokeId*/, bool /*success*/) {}

void CDTMBaseImpl::SingalApplicationClosed(_bstr_t /*invokeId*/) {}

void CDTMBaseImpl::SignalPreparedToRelease() {}

void CDTMBaseImpl::SignalScanResponse(_bstr_t /*invokeId*/, _bstr_t /*response*/) {}

void CDTMBaseImpl::SignalError(_bstr_t /*message*/) {}

void CDTMBaseImpl::SignalOnlineStateChanged(bool /*online*/) {}

void CDTMBaseImpl::SignalPreparedToReleaseCommunication() {}

void CDTMBaseImpl::SignalProgress(const _bstr_t& /*title*/, SHORT /*percent*/, bool /*show*/) {}

void CDTMBaseImpl::SignalUploadFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}

void CDTMBaseImpl::SignalDownloadFinished(const _bstr_t& /*invokeId*/, bool /*success*/) {}

void CDTMBaseImpl::SignalPrint(LONG /*functionId*/, bool /*checkPrintable*/) {}

bool CDTMBaseImpl::SignalAuditTrailTransaction(bool /*start*/)
{
    return false;
}

void CDTMBaseImpl::SignalAuditTrailEvent(const _bstr_t& /*document*/) {}

void CDTMBaseImpl::SignalViewEvent1(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}

void CDTMBaseImpl::SignalViewEvent2(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}

void CDTMBaseImpl::SignalViewEvent3(const _bstr_t& /*first*/, const _bstr_t& /*second*/) {}
