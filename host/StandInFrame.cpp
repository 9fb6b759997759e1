// The stand-in frame's methods: each records its call and answers from the
// script or with its own answer.
#include "host/StandInFrame.h"

namespace {

using Arg = CCallArgument;

// The own answer of a request.
const CAnswer kGranted{};

} // namespace

// The full names keep methods of different interfaces apart: OnScanResponse stands here twice,
// once for IDtmEvents and once for IFrameScanEvents. A name must match the one its method passes
// to Handle, and the static array must outlive the span returned.
std::span<const std::string_view> CStandInFrame::AnsweredMethods()
{
    static constexpr std::string_view kMethods[] = {
        "IDtmAuditTrailEvents::OnAuditTrailEvent",
        "IDtmAuditTrailEvents::OnEndTransaction",
        "IDtmAuditTrailEvents::OnStartTransaction",
        "IDtmEvents2::OnStateTransition",
        "IDtmEvents::OnApplicationClosed",
        "IDtmEvents::OnDownloadFinished",
        "IDtmEvents::OnErrorMessage",
        "IDtmEvents::OnFunctionChanged",
        "IDtmEvents::OnInvokedFunctionFinished",
        "IDtmEvents::OnOnlineStateChanged",
        "IDtmEvents::OnParameterChanged",
        "IDtmEvents::OnPreparedToRelease",
        "IDtmEvents::OnPreparedToReleaseCommunication",
        "IDtmEvents::OnPrint",
        "IDtmEvents::OnProgress",
        "IDtmEvents::OnScanResponse",
        "IDtmEvents::OnUploadFinished",
        "IFdtActiveX::CloseActiveXControlRequest",
        "IFdtActiveX::OpenActiveXControlRequest",
        "IFdtContainer::GetXMLSchemaPath",
        "IFdtContainer::LockDataSet",
        "IFdtContainer::SaveRequest",
        "IFdtContainer::UnlockDataSet",
        "IFdtDialog::UserDialog",
        "IFdtTopology::CreateChild",
        "IFdtTopology::DeleteChild",
        "IFdtTopology::GetChildNodes",
        "IFdtTopology::GetDtmForSystemTag",
        "IFdtTopology::ReleaseDtmForSystemTag",
        "IFrameScanEvents::OnScanResponse",
        "IFrameViewEvents::ViewEvent1",
        "IFrameViewEvents::ViewEvent2",
        "IFrameViewEvents::ViewEvent3",
        "IFrameViewEvents::ViewEvent4",
    };
    return kMethods;
}

// Lets go of the registered DTMs when the last reference to the frame is gone.
void CStandInFrame::FinalRelease()
{
    m_dtms.clear();
}

// May be called from any thread, also between calls: the next GetXMLSchemaPath answers the new
// path.
void CStandInFrame::SetSchemaPath(std::u16string path)
{
    std::lock_guard lock(m_textLock);
    m_schemaPath = std::move(path);
}

void CStandInFrame::SetUserDialogAnswer(std::u16string answer)
{
    std::lock_guard lock(m_textLock);
    m_dialogAnswer = std::move(answer);
}

// The text is kept as given and not parsed or checked against the DTMs in m_dtms, so a test has to
// keep the two in step itself.
void CStandInFrame::SetChildNodes(std::u16string childNodes)
{
    std::lock_guard lock(m_textLock);
    m_childNodes = std::move(childNodes);
}

// Registering a tag again replaces its DTM, and a null `dtm` removes the tag.
void CStandInFrame::RegisterDtm(const std::u16string& systemTag, IUnknown* dtm)
{
    // Captures the parameters by reference, so it has to finish before RegisterDtm returns.
    const auto keep = [&] {
        if (dtm)
            m_dtms[systemTag] = dtm;
        else
            m_dtms.erase(systemTag);
    };
    // m_dtms has no lock of its own; it is kept to the home thread instead, where
    // GetDtmForSystemTag reads it. With no home set, or already on that thread, the change is made
    // directly.
    if (m_calls.Home() && !m_calls.Home()->IsCurrent())
        m_calls.Home()->Invoke(keep);
    else
        keep();
}

// Takes the member by reference on purpose: the caller only names it, and the copy is made here
// under m_textLock. A by-value parameter would copy the text before the lock is taken.
CAnswer CStandInFrame::OwnText(const std::u16string& text)
{
    std::lock_guard lock(m_textLock);
    return CAnswer{.text = text};
}

// IFdtContainer

HRESULT CStandInFrame::GetXMLSchemaPath(BSTR* schemaPath)
{
    // OwnText has released m_textLock by the time Handle runs, so a script's action may call
    // SetSchemaPath; the new path then shows in the next answer.
    return WriteText(m_calls.Handle("IFdtContainer::GetXMLSchemaPath", {}, OwnText(m_schemaPath)), schemaPath);
}

// Granted for whatever tag is given, and no lock is remembered: a second LockDataSet for the same
// tag is granted too. A test that needs a refusal has to script it.
HRESULT CStandInFrame::LockDataSet(BSTR systemTag, VARIANT_BOOL* granted)
{
    return WriteFlag(m_calls.Handle("IFdtContainer::LockDataSet", {Arg::Text(systemTag)}, kGranted), granted);
}

HRESULT CStandInFrame::UnlockDataSet(BSTR systemTag, VARIANT_BOOL* done)
{
    return WriteFlag(m_calls.Handle("IFdtContainer::UnlockDataSet", {Arg::Text(systemTag)}, kGranted), done);
}

// Only accepts the request; nothing is saved.
HRESULT CStandInFrame::SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted)
{
    return WriteFlag(m_calls.Handle("IFdtContainer::SaveRequest", {Arg::Text(systemTag)}, kGranted), accepted);
}

// IDtmEvents

HRESULT CStandInFrame::OnApplicationClosed(BSTR invokeId)
{
    // This and the other events without an out parameter return the HRESULT of the answer and
    // ignore its flag and text.
    return m_calls.Handle("IDtmEvents::OnApplicationClosed", {Arg::Text(invokeId)}).hr;
}

HRESULT CStandInFrame::OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success)
{
    // The flag is recorded as a number: VARIANT_TRUE appears as -1 and VARIANT_FALSE as 0. The
    // same holds for the other events with a VARIANT_BOOL argument.
    return m_calls.Handle("IDtmEvents::OnDownloadFinished", {Arg::Text(invokeId), Arg::Number(success)}).hr;
}

HRESULT CStandInFrame::OnErrorMessage(BSTR systemTag, BSTR message)
{
    return m_calls.Handle("IDtmEvents::OnErrorMessage", {Arg::Text(systemTag), Arg::Text(message)}).hr;
}

// The argument is a system tag here, whereas the "finished" events carry an invoke id; both are
// recorded as plain text, so only the position and the method name tell them apart.
HRESULT CStandInFrame::OnFunctionChanged(BSTR systemTag)
{
    return m_calls.Handle("IDtmEvents::OnFunctionChanged", {Arg::Text(systemTag)}).hr;
}

HRESULT CStandInFrame::OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success)
{
    return m_calls.Handle("IDtmEvents::OnInvokedFunctionFinished", {Arg::Text(invokeId), Arg::Number(success)}).hr;
}

HRESULT CStandInFrame::OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online)
{
    return m_calls.Handle("IDtmEvents::OnOnlineStateChanged", {Arg::Text(systemTag), Arg::Number(online)}).hr;
}

HRESULT CStandInFrame::OnParameterChanged(BSTR systemTag, BSTR parameterText)
{
    return m_calls.Handle("IDtmEvents::OnParameterChanged", {Arg::Text(systemTag), Arg::Text(parameterText)}).hr;
}

// Only recorded: the DTM stays registered in m_dtms until RegisterDtm removes it or the frame
// ends.
HRESULT CStandInFrame::OnPreparedToRelease(BSTR systemTag)
{
    return m_calls.Handle("IDtmEvents::OnPreparedToRelease", {Arg::Text(systemTag)}).hr;
}

HRESULT CStandInFrame::OnPreparedToReleaseCommunication(BSTR systemTag)
{
    return m_calls.Handle("IDtmEvents::OnPreparedToReleaseCommunication", {Arg::Text(systemTag)}).hr;
}

HRESULT CStandInFrame::OnPrint(BSTR systemTag, BSTR functionCallDocument)
{
    return m_calls.Handle("IDtmEvents::OnPrint", {Arg::Text(systemTag), Arg::Text(functionCallDocument)}).hr;
}

// `percent` is recorded as it comes, with no check of its range, so a test sees a value such as
// 101 or -1 unchanged.
HRESULT CStandInFrame::OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show)
{
    return m_calls
        .Handle("IDtmEvents::OnProgress",
                {Arg::Text(systemTag), Arg::Text(title), Arg::Number(percent), Arg::Number(show)})
        .hr;
}

// Has the same parameters as FrameScanResponse but records under the IDtmEvents name. The separate
// C++ names let the log show through which interface a scan response came.
HRESULT CStandInFrame::DtmEventsScanResponse(BSTR invokeId, BSTR response)
{
    return m_calls.Handle("IDtmEvents::OnScanResponse", {Arg::Text(invokeId), Arg::Text(response)}).hr;
}

HRESULT CStandInFrame::OnUploadFinished(BSTR invokeId, VARIANT_BOOL success)
{
    return m_calls.Handle("IDtmEvents::OnUploadFinished", {Arg::Text(invokeId), Arg::Number(success)}).hr;
}

// IDtmEvents2 and IDtmAuditTrailEvents

HRESULT CStandInFrame::OnStateTransition(BSTR systemTag, BSTR transitionDocument)
{
    return m_calls.Handle("IDtmEvents2::OnStateTransition", {Arg::Text(systemTag), Arg::Text(transitionDocument)}).hr;
}

// No transaction is tracked: starts may nest and an end may come without a start, and each is
// still accepted. The order has to be checked from the log.
HRESULT CStandInFrame::OnStartTransaction(BSTR systemTag, VARIANT_BOOL* accepted)
{
    return WriteFlag(m_calls.Handle("IDtmAuditTrailEvents::OnStartTransaction", {Arg::Text(systemTag)}, kGranted),
                     accepted);
}

HRESULT CStandInFrame::OnAuditTrailEvent(BSTR systemTag, BSTR auditTrailDocument)
{
    return m_calls
        .Handle("IDtmAuditTrailEvents::OnAuditTrailEvent", {Arg::Text(systemTag), Arg::Text(auditTrailDocument)})
        .hr;
}

HRESULT CStandInFrame::OnEndTransaction(BSTR systemTag, VARIANT_BOOL* accepted)
{
    return WriteFlag(m_calls.Handle("IDtmAuditTrailEvents::OnEndTransaction", {Arg::Text(systemTag)}, kGranted),
                     accepted);
}

// IFdtActiveX and IFdtDialog

HRESULT CStandInFrame::OpenActiveXControlRequest(BSTR systemTag, BSTR functionCallDocument, VARIANT_BOOL* result)
{
    return WriteFlag(m_calls.Handle("IFdtActiveX::OpenActiveXControlRequest",
                                    {Arg::Text(systemTag), Arg::Text(functionCallDocument)}, kGranted),
                     result);
}

HRESULT CStandInFrame::CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result)
{
    return WriteFlag(m_calls.Handle("IFdtActiveX::CloseActiveXControlRequest", {Arg::Text(invokeId)}, kGranted),
                     result);
}

// Shows nothing and does not wait for a user: the answer is the text last given to
// SetUserDialogAnswer, whatever the message asks.
HRESULT CStandInFrame::UserDialog(BSTR systemTag, BSTR userMessageDocument, BSTR* answer)
{
    return WriteText(m_calls.Handle("IFdtDialog::UserDialog", {Arg::Text(systemTag), Arg::Text(userMessageDocument)},
                                    OwnText(m_dialogAnswer)),
                     answer);
}

// IFdtTopology

HRESULT CStandInFrame::GetChildNodes(BSTR parentSystemTag, BSTR channelPath, BSTR* childNodes)
{
    return WriteText(m_calls.Handle("IFdtTopology::GetChildNodes", {Arg::Text(parentSystemTag), Arg::Text(channelPath)},
                                    OwnText(m_childNodes)),
                     childNodes);
}

// The own answer is an empty text and no DTM is added to m_dtms. A test that wants a usable child
// scripts the answer and calls RegisterDtm.
HRESULT CStandInFrame::CreateChild(BSTR channelPath, BSTR creationDocument, BSTR* answer)
{
    return WriteText(m_calls.Handle("IFdtTopology::CreateChild", {Arg::Text(channelPath), Arg::Text(creationDocument)},
                                    CAnswer{.text = u""}),
                     answer);
}

// Answers VARIANT_TRUE without touching m_dtms, so GetDtmForSystemTag still finds the child
// afterwards.
HRESULT CStandInFrame::DeleteChild(BSTR channelPath, BSTR childSystemTag, VARIANT_BOOL* deleted)
{
    return WriteFlag(
        m_calls.Handle("IFdtTopology::DeleteChild", {Arg::Text(channelPath), Arg::Text(childSystemTag)}, kGranted),
        deleted);
}

HRESULT CStandInFrame::GetDtmForSystemTag(BSTR systemTag, IUnknown** dtm)
{
    const auto found = m_dtms.find(std::u16string(BstrView(systemTag)));
    IUnknown* registered = found == m_dtms.end() ? nullptr : found->second.GetInterfacePtr();
    // The own answer depends on the lookup: S_OK for a registered tag, E_FAIL for an unknown one.
    // A script overrides only the HRESULT, not the DTM: a scripted failure hides a registered DTM,
    // and a scripted S_OK for an unknown tag returns success with a null pointer.
    const CAnswer answer = m_calls.Handle("IFdtTopology::GetDtmForSystemTag", {Arg::Text(systemTag)},
                                          CAnswer{.hr = registered ? S_OK : E_FAIL});
    // Checked after Handle, so that the call is in the log even when the caller passes no place
    // for the result.
    if (!dtm)
        return E_POINTER;
    *dtm = SUCCEEDED(answer.hr) ? registered : nullptr;
    // This reference belongs to the caller, who must release it; the map keeps its own.
    if (*dtm)
        (*dtm)->AddRef();
    return answer.hr;
}

// Releases nothing: the map entry stays and the tag can be fetched again. The caller still has to
// release the pointer it got from GetDtmForSystemTag.
HRESULT CStandInFrame::ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* released)
{
    return WriteFlag(m_calls.Handle("IFdtTopology::ReleaseDtmForSystemTag", {Arg::Text(systemTag)}, kGranted),
                     released);
}

// IFrameScanEvents and IFrameViewEvents

HRESULT CStandInFrame::FrameScanResponse(BSTR invokeId, BSTR response)
{
    return m_calls.Handle("IFrameScanEvents::OnScanResponse", {Arg::Text(invokeId), Arg::Text(response)}).hr;
}

// The four view events differ only in the name they record under; both texts are logged in the
// order given and not interpreted.
HRESULT CStandInFrame::ViewEvent1(BSTR first, BSTR second)
{
    return m_calls.Handle("IFrameViewEvents::ViewEvent1", {Arg::Text(first), Arg::Text(second)}).hr;
}

HRESULT CStandInFrame::ViewEvent2(BSTR first, BSTR second)
{
    return m_calls.Handle("IFrameViewEvents::ViewEvent2", {Arg::Text(first), Arg::Text(second)}).hr;
}

HRESULT CStandInFrame::ViewEvent3(BSTR first, BSTR second)
{
    return m_calls.Handle("IFrameViewEvents::ViewEvent3", {Arg::Text(first), Arg::Text(second)}).hr;
}

HRESULT CStandInFrame::ViewEvent4(BSTR first, BSTR second)
{
    return m_calls.Handle("IFrameViewEvents::ViewEvent4", {Arg::Text(first), Arg::Text(second)}).hr;
}
