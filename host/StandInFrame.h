// CStandInFrame: the frame application as a DTM sees it, for tests and the
// command-line frame. One object offers the container and the eight services a
// DTM asks the container for.
//
// It lives on a frame thread (CFrameThread); DTM threads elsewhere reach it
// through the proxies. Every call is recorded in its log under
// "Interface::Method" and answered by its script (CCallScript), else by its own
// answer: requests S_OK and VARIANT_TRUE, events S_OK, the configured texts for
// GetXMLSchemaPath, UserDialog and GetChildNodes (empty until set), an empty text
// for CreateChild, and for GetDtmForSystemTag the DTM registered under the tag
// (E_FAIL when none is). A scripted answer to GetDtmForSystemTag decides the
// HRESULT; the registered DTM is handed out only with a success. Each of the
// nine interfaces can be switched off or its query made to fail (Gate()).
//
//   CFrameObjectRef<CStandInFrame> frame = CStandInFrame::Create(frameThread);
//   frame->SetSchemaPath(u"/schemas");
//   frame->Gate().SetOffered(IID_IDtmEvents2, false);
//   frame->Script().Queue("IFdtContainer::LockDataSet", {.flag = VARIANT_FALSE});
//   IFdtContainerPtr container = frame.Query<IFdtContainer>();
#pragma once

#include "host/KitObject.h"
#include "host/ScriptedCalls.h"

#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtFrameInterfaces.h"

#include <map>
#include <mutex>
#include <string>

// IDtmEvents and IFrameScanEvents both have OnScanResponse(BSTR, BSTR); these two
// bases give each its own body.
class CDtmEventsFace : public IDispatchImpl<IDtmEvents>
{
public:
    HRESULT OnScanResponse(BSTR invokeId, BSTR response) final { return DtmEventsScanResponse(invokeId, response); }

protected:
    ~CDtmEventsFace() = default;
    virtual HRESULT DtmEventsScanResponse(BSTR invokeId, BSTR response) = 0;
};

class CFrameScanEventsFace : public IDispatchImpl<IFrameScanEvents>
{
public:
    HRESULT OnScanResponse(BSTR invokeId, BSTR response) final { return FrameScanResponse(invokeId, response); }

protected:
    ~CFrameScanEventsFace() = default;
    virtual HRESULT FrameScanResponse(BSTR invokeId, BSTR response) = 0;
};

class CStandInFrame : public CComObjectRootEx<CComSingleThreadModel>,
                      public CKitObject,
                      public IDispatchImpl<IFdtContainer>,
                      public CDtmEventsFace,
                      public IDispatchImpl<IDtmEvents2>,
                      public IDispatchImpl<IDtmAuditTrailEvents>,
                      public IDispatchImpl<IFdtActiveX>,
                      public IDispatchImpl<IFdtDialog>,
                      public IDispatchImpl<IFdtTopology>,
                      public CFrameScanEventsFace,
                      public IDispatchImpl<IFrameViewEvents>
{
public:
    static CFrameObjectRef<CStandInFrame> Create(CFrameThread& home)
    {
        return CFrameObjectRef<CStandInFrame>::Create(&home);
    }

    BEGIN_COM_MAP(CStandInFrame)
    COM_INTERFACE_ENTRY2(IDispatch, IFdtContainer)
    KIT_GATED_INTERFACE_ENTRY(IFdtContainer)
    KIT_GATED_INTERFACE_ENTRY(IDtmEvents)
    KIT_GATED_INTERFACE_ENTRY(IDtmEvents2)
    KIT_GATED_INTERFACE_ENTRY(IDtmAuditTrailEvents)
    KIT_GATED_INTERFACE_ENTRY(IFdtActiveX)
    KIT_GATED_INTERFACE_ENTRY(IFdtDialog)
    KIT_GATED_INTERFACE_ENTRY(IFdtTopology)
    KIT_GATED_INTERFACE_ENTRY(IFrameScanEvents)
    KIT_GATED_INTERFACE_ENTRY(IFrameViewEvents)
    END_COM_MAP()

    /// Called once by Create, on the home thread.
    void Bind(CFrameThread& home) { m_calls.SetHome(home); }
    void FinalRelease();

    CCallLog& Log() noexcept { return m_calls.Log(); }
    CCallScript& Script() noexcept { return m_calls.Script(); }
    CQueryGate& Gate() noexcept { return m_gate; }

    /// The own answers of GetXMLSchemaPath, UserDialog and GetChildNodes.
    void SetSchemaPath(std::u16string path);
    void SetUserDialogAnswer(std::u16string answer);
    void SetChildNodes(std::u16string childNodes);
    /// Keeps `dtm` (an object usable on the frame thread; null removes the entry) as the
    /// answer of GetDtmForSystemTag for `systemTag`. Runs on the frame thread.
    void RegisterDtm(const std::u16string& systemTag, IUnknown* dtm);

    // IFdtContainer
    HRESULT GetXMLSchemaPath(BSTR* schemaPath) override;
    HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* granted) override;
    HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* done) override;
    HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted) override;
    // IDtmEvents
    HRESULT OnApplicationClosed(BSTR invokeId) override;
    HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) override;
    HRESULT OnErrorMessage(BSTR systemTag, BSTR message) override;
    HRESULT OnFunctionChanged(BSTR systemTag) override;
    HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) override;
    HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) override;
    HRESULT OnParameterChanged(BSTR systemTag, BSTR parameterText) override;
    HRESULT OnPreparedToRelease(BSTR systemTag) override;
    HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) override;
    HRESULT OnPrint(BSTR systemTag, BSTR functionCallDocument) override;
    HRESULT OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show) override;
    HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) override;
    // IDtmEvents2
    HRESULT OnStateTransition(BSTR systemTag, BSTR transitionDocument) override;
    // IDtmAuditTrailEvents
    HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* accepted) override;
    HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR auditTrailDocument) override;
    HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* accepted) override;
    // IFdtActiveX
    HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCallDocument, VARIANT_BOOL* result) override;
    HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override;
    // IFdtDialog
    HRESULT UserDialog(BSTR systemTag, BSTR userMessageDocument, BSTR* answer) override;
    // IFdtTopology
    HRESULT GetChildNodes(BSTR parentSystemTag, BSTR channelPath, BSTR* childNodes) override;
    HRESULT CreateChild(BSTR channelPath, BSTR creationDocument, BSTR* answer) override;
    HRESULT DeleteChild(BSTR channelPath, BSTR childSystemTag, VARIANT_BOOL* deleted) override;
    HRESULT GetDtmForSystemTag(BSTR systemTag, IUnknown** dtm) override;
    HRESULT ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* released) override;
    // IFrameViewEvents
    HRESULT ViewEvent1(BSTR first, BSTR second) override;
    HRESULT ViewEvent2(BSTR first, BSTR second) override;
    HRESULT ViewEvent3(BSTR first, BSTR second) override;
    HRESULT ViewEvent4(BSTR first, BSTR second) override;

protected:
    // IDtmEvents::OnScanResponse and IFrameScanEvents::OnScanResponse
    HRESULT DtmEventsScanResponse(BSTR invokeId, BSTR response) override;
    HRESULT FrameScanResponse(BSTR invokeId, BSTR response) override;

private:
    CAnswer OwnText(const std::u16string& text);

    /// The methods the object records and answers (and so may be scripted).
    static std::span<const std::string_view> AnsweredMethods();

    CScriptedCalls m_calls{AnsweredMethods()};
    CQueryGate m_gate;
    std::mutex m_textLock;
    std::u16string m_schemaPath;                  // guarded by m_textLock
    std::u16string m_dialogAnswer;                // guarded by m_textLock
    std::u16string m_childNodes;                  // guarded by m_textLock
    std::map<std::u16string, IUnknownPtr> m_dtms; // frame thread only
};
