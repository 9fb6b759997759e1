// The framework implementation's notices to the frame (IDTMNotification).
// Each turns one event into one frame call, fire-and-forget: an interface the
// frame does not offer makes the notice do nothing, a failed call is logged,
// and nothing reaches the sender but the two answers the frame gives.
#include "framework/dtmbase/DTMBaseImpl.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/xml/MsXml.h"

namespace {

// Compared with the parsed document's namespace to choose the road of a scan response. The empty
// result below declares the same namespace as its default, so the two texts have to stay in step.
constexpr const OLECHAR* kTopologyScanNamespace = u"x-schema:DTMTopologyScanSchema.xml";

/// The empty scan result an FDT 1.2 frame gets for a response that is none.
constexpr const OLECHAR* kEmptyTopologyScan =
    u"<?xml version='1.0'?>\t\t\t\t\t\t\t\t<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml' "
    u"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >"
    u"\t\t\t\t\t\t\t\t</TopologyScan>";

/// The registration text of the outside view component's user interface.
constexpr const OLECHAR* kViewComponent = u"VantrelUI.VantrelView";

// VARIANT_TRUE is -1, not 1. A plain conversion of a C++ true would give 1, which a comparison
// with VARIANT_TRUE, as made on the frame's answers below, takes for "not true".
constexpr VARIANT_BOOL AsVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

/// Whether `response` is a document of the topology-scan namespace; never throws.
bool IsTopologyScan(const _bstr_t& response)
{
    // The loader calls sit inside the try because a response of another format is an ordinary case
    // here: a failed parse and a foreign namespace both have to end as false, not as an error of
    // the notice.
    try
    {
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, response, false, GetNullNamespaceManager());
        GetXMLLoader()->CheckNamespace(document, kTopologyScanNamespace);
        return true;
    }
    catch (...)
    {
        return false; // not XML, or another document: it only decides the road
    }
}

} // namespace

// Common road of the notices that go through IDtmEvents. `function` names the calling notice in
// the log, while the file and line logged with it are those of this helper. `failure` is the text
// logged when the frame returns a failing HRESULT.
void CDTMBaseImpl::SendDtmEvent(const OLECHAR* function, const OLECHAR* failure,
                                const std::function<HRESULT(IDtmEvents&)>& call)
{
    // The interface lookup and the argument building inside `call` both run under this handler, so
    // an exception from GetSystemTag, for example, is logged under the notice's name and does not
    // reach the sender.
    StandardCatchSet::Log(CHandlerLocation(function, __FILE__, __LINE__), GetTag(), [&] {
        const IDtmEventsPtr events = GetDtmEvents();
        if (!events)
            return;
        const HRESULT hr = call(*events);
        if (FAILED(hr))
            LogEntry(LOG_LEVEL_ERROR, FormatLocation(function, __FILE__, __LINE__), failure,
                     CConversions::long_to_string(hr));
    });
}

void CDTMBaseImpl::SignalParameterChanged()
{
    SendDtmEvent(u"CDTMBaseImpl::SignalParameterChanged", u"OnParameterChanged failed!",
                 [&](IDtmEvents& events) { return events.OnParameterChanged(GetSystemTag(), _bstr_t(u"")); });
}

// True only when the frame was reached, the call succeeded and the answer was VARIANT_TRUE. A
// missing container, a failed call, a refusal and an exception all leave the result at its initial
// false.
bool CDTMBaseImpl::SignalSaveRequest()
{
    bool accepted = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SignalSaveRequest"), GetTag(), [&] {
        const IFdtContainerPtr container = GetFdtContainer();
        if (!container)
            return;
        // Starts as a refusal, so a frame that reports success without writing the answer is not
        // counted as having accepted.
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr = container->SaveRequest(GetSystemTag(), &answer);
        if (FAILED(hr))
            LogEntry(LOG_LEVEL_ERROR, DTM_LOCATION(u"CDTMBaseImpl::SignalSaveRequest"), u"SaveRequest failed!",
                     CConversions::long_to_string(hr));
        else if (answer != VARIANT_TRUE)
            LogEntry(LOG_LEVEL_ERROR, DTM_LOCATION(u"CDTMBaseImpl::SignalSaveRequest"),
                     u"SaveRequest was not accepted!");
        else
            accepted = true;
    });
    return accepted;
}

void CDTMBaseImpl::SignalFunctionChanged()
{
    SendDtmEvent(u"CDTMBaseImpl::SignalFunctionChanged", u"OnFunctionChanged failed!",
                 [&](IDtmEvents& events) { return events.OnFunctionChanged(GetSystemTag()); });
}

// `invokeId` is handed back to the frame so that it can match the end to the invocation.
// CFunctionActiveX::Execute reports here whether its user interface was opened, which is not the
// moment the user closes it.
void CDTMBaseImpl::SignalFunctionFinished(_bstr_t invokeId, bool success)
{
    SendDtmEvent(
        u"CDTMBaseImpl::SignalFunctionFinished", u"OnInvokedFunctionFinished failed!",
        [&](IDtmEvents& events) { return events.OnInvokedFunctionFinished(invokeId, AsVariantBool(success)); });
}

void CDTMBaseImpl::SingalApplicationClosed(_bstr_t invokeId)
{
    SendDtmEvent(u"CDTMBaseImpl::SingalApplicationClosed", u"OnApplicationClosed failed!",
                 [&](IDtmEvents& events) { return events.OnApplicationClosed(invokeId); });
}

void CDTMBaseImpl::SignalPreparedToRelease()
{
    SendDtmEvent(u"CDTMBaseImpl::SignalPreparedToRelease", u"OnPreparedToRelease failed!",
                 [&](IDtmEvents& events) { return events.OnPreparedToRelease(GetSystemTag()); });
}

void CDTMBaseImpl::SignalScanResponse(_bstr_t invokeId, _bstr_t response)
{
    const bool topologyScan = IsTopologyScan(response);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SignalScanResponse"), GetTag(), [&] {
        // Shared by the two roads that pass on the real response; the road with the empty result
        // does not use it.
        const auto logFailure = [&](HRESULT hr) {
            if (FAILED(hr))
                LogEntry(LOG_LEVEL_ERROR, DTM_LOCATION(u"CDTMBaseImpl::SignalScanResponse"), u"OnScanResponse failed!",
                         CConversions::long_to_string(hr));
        };
        if (topologyScan)
        {
            if (const IDtmEventsPtr events = GetDtmEvents())
                logFailure(events->OnScanResponse(invokeId, response));
            // Leaves even when the frame has no IDtmEvents: a topology scan must not fall through
            // to the roads meant for other documents.
            return;
        }
        // The response goes out unchanged here, whatever its format, since the topology-scan test
        // has already turned it down.
        if (const IFrameScanEventsPtr scanEvents = GetOptionalFrameInterface())
        {
            logFailure(scanEvents->OnScanResponse(invokeId, response));
            return;
        }
        // An FDT 1.2 frame gets an empty scan result; its answer is not looked at.
        if (GetFdtVersion() == static_cast<LONG>(FdtVersion::Fdt1_2))
            if (const IDtmEventsPtr events = GetDtmEvents())
                static_cast<void>(events->OnScanResponse(invokeId, _bstr_t(kEmptyTopologyScan)));
    });
}

// The message goes to the frame only. When the call fails, the log gets the failure code and not
// the message, so a sender that needs the text in the log has to write it there itself.
void CDTMBaseImpl::SignalError(_bstr_t message)
{
    SendDtmEvent(u"CDTMBaseImpl::SignalError", u"OnErrorMessage failed!",
                 [&](IDtmEvents& events) { return events.OnErrorMessage(GetSystemTag(), message); });
}

void CDTMBaseImpl::SignalOnlineStateChanged(bool online)
{
    SendDtmEvent(u"CDTMBaseImpl::SignalOnlineStateChanged", u"OnOnlineStateChanged failed!", [&](IDtmEvents& events) {
        return events.OnOnlineStateChanged(GetSystemTag(), AsVariantBool(online));
    });
}

void CDTMBaseImpl::SignalPreparedToReleaseCommunication()
{
    SendDtmEvent(u"CDTMBaseImpl::SignalPreparedToReleaseCommunication", u"OnPreparedToReleaseCommunication failed!",
                 [&](IDtmEvents& events) { return events.OnPreparedToReleaseCommunication(GetSystemTag()); });
}

void CDTMBaseImpl::SignalProgress(const _bstr_t& title, SHORT percent, bool show)
{
    SendDtmEvent(u"CDTMBaseImpl::SignalProgress", u"OnProgress failed!", [&](IDtmEvents& events) {
        return events.OnProgress(GetSystemTag(), title, percent, AsVariantBool(show));
    });
}

// Common end of upload and download, which differ only in the member `finished` and the log texts.
// The status is updated before the frame is told, so a frame that reads it back during the call
// meets the new values. An unsuccessful transfer leaves the status as it was.
void CDTMBaseImpl::SendTransferFinished(const OLECHAR* function, const OLECHAR* failure, const _bstr_t& invokeId,
                                        bool success, HRESULT (IDtmEvents::*finished)(BSTR, VARIANT_BOOL))
{
    if (success)
    {
        // A status that cannot be updated must not keep the frame waiting for the end.
        StandardCatchSet::Log(CHandlerLocation(function, __FILE__, __LINE__), GetTag(), [&] {
            // Both steps share one handler: if the first throws, the data set state is not touched
            // either.
            SetIsModifiedInDevice(false);
            SetDataSetState(static_cast<LONG>(FdtDataSetState::AllDataLoaded));
        });
    }
    // Outside the handler above, so it runs for both outcomes. `success` describes the transfer
    // alone and stays true when only the status update failed.
    SendDtmEvent(function, failure,
                 [&](IDtmEvents& events) { return (events.*finished)(invokeId, AsVariantBool(success)); });
}

void CDTMBaseImpl::SignalUploadFinished(const _bstr_t& invokeId, bool success)
{
    SendTransferFinished(u"CDTMBaseImpl::SignalUploadFinished", u"OnUploadFinished failed!", invokeId, success,
                         &IDtmEvents::OnUploadFinished);
}

void CDTMBaseImpl::SignalDownloadFinished(const _bstr_t& invokeId, bool success)
{
    SendTransferFinished(u"CDTMBaseImpl::SignalDownloadFinished", u"OnDownloadFinished failed!", invokeId, success,
                         &IDtmEvents::OnDownloadFinished);
}

void CDTMBaseImpl::SignalPrint(LONG functionId, bool checkPrintable)
{
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SignalPrint"), GetTag(), [&] {
        // Built first: a function the manager refuses is logged even without IDtmEvents.
        const _bstr_t functionCall = m_functionManager.CreatePrintFunctionCall(
            functionId, checkPrintable, FdtOperationPhase::NotSupported, kNoStandardFunction);
        // SendDtmEvent has its own handler, so the outer one serves the building of the function
        // call; when that throws, nothing is sent.
        SendDtmEvent(u"CDTMBaseImpl::SignalPrint", u"OnPrint failed!",
                     [&](IDtmEvents& events) { return events.OnPrint(GetSystemTag(), functionCall); });
    });
}

// One body for both ends of a transaction; `start` picks the frame call and the log text. As with
// SignalSaveRequest, every road short of a clear yes returns false.
bool CDTMBaseImpl::SignalAuditTrailTransaction(bool start)
{
    bool accepted = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SignalAuditTrailTransaction"), GetTag(), [&] {
        const IDtmAuditTrailEventsPtr auditTrail = GetDtmAuditTrailEvents();
        if (!auditTrail)
            return;
        VARIANT_BOOL answer = VARIANT_FALSE;
        const _bstr_t systemTag = GetSystemTag();
        const HRESULT hr = start ? auditTrail->OnStartTransaction(systemTag, &answer)
                                 : auditTrail->OnEndTransaction(systemTag, &answer);
        // A refusal and a failed call are logged with the same text and told apart by the code:
        // S_OK with VARIANT_FALSE gives "OnStartTransaction failed!" with the success code.
        accepted = SUCCEEDED(hr) && answer == VARIANT_TRUE;
        if (!accepted)
            LogEntry(LOG_LEVEL_ERROR, DTM_LOCATION(u"CDTMBaseImpl::SignalAuditTrailTransaction"),
                     start ? u"OnStartTransaction failed!" : u"OnEndTransaction failed!",
                     CConversions::long_to_string(hr));
    });
    return accepted;
}

void CDTMBaseImpl::SignalAuditTrailEvent(const _bstr_t& document)
{
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SignalAuditTrailEvent"), GetTag(), [&] {
        // Runs before the interface is looked up, so a document is checked even for a frame
        // without audit trail events. An exception here ends the notice before the frame is
        // called.
        GetXMLLoader()->Validate(u"CDTMBaseImpl::SignalAuditTrailEvent", document, true);
        if (const IDtmAuditTrailEventsPtr auditTrail = GetDtmAuditTrailEvents())
            static_cast<void>(auditTrail->OnAuditTrailEvent(GetSystemTag(), document));
    });
}

// `operation` selects the member of the view interface, so the three view notices share the
// lookup, the handler and the second notice to the user interface.
void CDTMBaseImpl::SendViewEvent(const OLECHAR* function, HRESULT (IFrameViewEvents::*operation)(BSTR, BSTR),
                                 const _bstr_t& first, const _bstr_t& second)
{
    StandardCatchSet::Log(CHandlerLocation(function, __FILE__, __LINE__), GetTag(), [&] {
        const IFrameViewEventsPtr view = GetFdtContainer();
        if (!view)
            return;
        // The result is dropped on purpose of order: the user interface below is notified whatever
        // the frame returned, but not when the frame lacks the view interface. It receives only
        // `second`.
        static_cast<void>((view.GetInterfacePtr()->*operation)(first, second));
        m_uiManager.Notify(kViewComponent, UpdateReason::ViewNotice, second);
    });
}

void CDTMBaseImpl::SignalViewEvent1(const _bstr_t& first, const _bstr_t& second)
{
    SendViewEvent(u"CDTMBaseImpl::SignalViewEvent1", &IFrameViewEvents::ViewEvent1, first, second);
}

void CDTMBaseImpl::SignalViewEvent2(const _bstr_t& first, const _bstr_t& second)
{
    SendViewEvent(u"CDTMBaseImpl::SignalViewEvent2", &IFrameViewEvents::ViewEvent4, first, second);
}

void CDTMBaseImpl::SignalViewEvent3(const _bstr_t& first, const _bstr_t& second)
{
    SendViewEvent(u"CDTMBaseImpl::SignalViewEvent3", &IFrameViewEvents::ViewEvent3, first, second);
}
