// CDTMBase: the DTM base, the framework's part of every device DTM class.
//
// One per DTM instance, the base of the device class that the business object
// embeds. It carries the seven framework interfaces through which the other
// parts reach the frame, the state, the services and the device's hooks, and
// forwards almost all of them to the framework implementation (CDTMBaseImpl)
// it creates in Initialize and deletes in Terminate. It supplies the default
// of every hook but ConfigureLogger, runs the instance's life cycle (set up in
// the business object's final construction, ended by the asynchronous release
// through its decoupler window) and offers the entry pattern the FDT entry
// points of the business object are built on. The instance holds itself from
// an accepted PrepareToRelease until the asynchronous release, so that the
// frame may let go as soon as the call returns. An instance the frame lets go
// of without that release (a frame that crashed, or one that went on after a
// refused PrepareToRelease) ends with the frame's last reference: the business
// object's FinalRelease calls EndWithoutRelease, which ends the device part's
// work, the communication and the framework first.
//
//   HRESULT CMyDtm::FinalConstruct()
//   {
//       IDtmPtr self;
//       _InternalQueryInterface(IID_IDtm, reinterpret_cast<void**>(&self));
//       return Initialize(GetModuleInstance(), self) ? S_OK : E_FAIL;
//   }
//   void CMyDtm::FinalRelease() { EndWithoutRelease(); }
//   HRESULT CMyDtm::Config(BSTR user, VARIANT_BOOL* result)
//   {
//       return RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_Config"), result, IncomingCondition::IDtm_Config,
//                       [&] { ... }, DTMState::Configured);
//   }
#pragma once

#include "framework/dtmbase/DTMBaseImpl.h"
#include "framework/dtmbase/IChannelAdministration.h"
#include "framework/dtmbase/IContainerServices.h"
#include "framework/dtmbase/IDTMBaseCallback.h"
#include "framework/dtmbase/IDTMNotification.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/dtmbase/IDecoupledMessages.h"
#include "framework/dtmbase/IFdtInterfaceAccess.h"
#include "framework/foundation/StandardCatchSet.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/win32/WinTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CMessageDecoupler;
class CXMLTagFilterBase;

/// The business object's apartment thread runs construction, Initialize, the
/// entry points and the release. The forwarders of IDTMStatus, IDTMNotification,
/// IContainerServices and IFdtInterfaceAccess may also run on worker threads
/// while the instance is initialised (their safety is the framework
/// implementation's). Before Initialize and after Terminate the notification
/// forwarders do nothing; every other forwarder and accessor throws 528.
class CDTMBase : public IDTMNotification,
                 public IContainerServices,
                 public IDTMStatus,
                 public IDTMBaseCallback,
                 public IFdtInterfaceAccess,
                 public IChannelAdministration,
                 public IDecoupledMessages
{
public:
    CDTMBase();
    /// Traces; a framework implementation still held (only after a failed
    /// Terminate) goes with the object. The own reference is never released here.
    ~CDTMBase() override;
    CDTMBase(const CDTMBase&) = delete;
    CDTMBase& operator=(const CDTMBase&) = delete;

    // --- IDTMNotification: forwarded; nothing (false) without the framework ------

    void SignalParameterChanged() override;
    bool SignalSaveRequest() override;
    void SignalFunctionChanged() override;
    void SignalFunctionFinished(_bstr_t invokeId, bool success) override;
    void SingalApplicationClosed(_bstr_t invokeId) override;
    void SignalPreparedToRelease() override;
    void SignalScanResponse(_bstr_t invokeId, _bstr_t response) override;
    void SignalError(_bstr_t message) override;
    void SignalOnlineStateChanged(bool online) override;
    void SignalPreparedToReleaseCommunication() override;
    void SignalProgress(const _bstr_t& title, SHORT percent, bool show) override;
    void SignalUploadFinished(const _bstr_t& invokeId, bool success) override;
    void SignalDownloadFinished(const _bstr_t& invokeId, bool success) override;
    void SignalPrint(LONG functionId, bool checkPrintable) override;
    bool SignalAuditTrailTransaction(bool start) override;
    void SignalAuditTrailEvent(const _bstr_t& document) override;
    void SignalViewEvent1(const _bstr_t& first, const _bstr_t& second) override;
    void SignalViewEvent2(const _bstr_t& first, const _bstr_t& second) override;
    void SignalViewEvent3(const _bstr_t& first, const _bstr_t& second) override;

    // --- Life cycle -----------------------------------------------------------

    /// Sets the instance up in the business object's final construction: the
    /// decoupler window on the calling thread, the logger, the framework
    /// implementation and the language. True once the framework implementation is
    /// initialised (a failed language step is only logged); the instance then knows
    /// `ownDtm` (uncounted: it is held only while its release is pending). False
    /// leaves nothing behind: no window, no framework, no reference.
    virtual bool Initialize(HMODULE module, IDtm* ownDtm);
    /// Terminates and deletes the framework implementation; a second call only traces.
    virtual void Terminate();
    /// The business object's FinalRelease (its thread): for an instance whose
    /// framework is still there, the frame let go without the release: the device
    /// part's OnEndWithoutRelease, the parent channel dropped and Terminate, failures
    /// logged; the frame is not told. Nothing after the asynchronous release.
    void EndWithoutRelease();
    /// 0 FDT 1.2, 1 FDT 1.2.1.
    virtual void SetFdtVersion(LONG version);
    /// Adds the schemas of the frame's schema directory (when it named one).
    virtual void LoadXMLSchemas();

    // --- IContainerServices: forwarded ---------------------------------------

    bool OpenActiveXRequest(const _bstr_t& functionCallDocument) override;
    bool CloseActiveXRequest(const _bstr_t& invokeId, bool decouple) override;
    bool LockDataSet() override;
    bool UnlockDataSet() override;
    IUnknownPtr GetDTMForSystemTag(const _bstr_t& systemTag) override;
    bool ReleaseDTMForSystemTag(const _bstr_t& systemTag) override;
    bool IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId) override;
    void GetLinkedDTMs(const _bstr_t& parentSystemTag, const _bstr_t& channelPath,
                       std::vector<_bstr_t>& systemTags) override;
    _bstr_t UserDialog(const _bstr_t& userMessageDocument) override;
    void GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& systemTags) override;
    void DeleteChild(const _bstr_t& channelName, const _bstr_t& childSystemTag) override;
    _bstr_t CreateChild(const _bstr_t& channelName, const _bstr_t& creationDocument) override;

    // --- IDTMStatus: forwarded but for the tag and the version (hooks below) ----

    void SetState(DTMState state, bool force, const _bstr_t& communicationError) override;
    void SetDataSetState(LONG dataSetState) override;
    void SetIsCommunicating(bool communicating) override;
    DTMState GetState() override;
    LONG GetDataSetState() override;
    bool VerifyCondition(OutgoingCondition condition) override;
    bool VerifyCondition(IncomingCondition condition) override;
    bool IsBusy() override;
    void SetBusy(bool busy) override;
    _bstr_t GetSystemTag() override;
    bool IsPrivateDialogEnabled() override;
    void CanOpenPrivateDialog(bool enabled) override;
    LONG GetFdtVersion() override;
    _bstr_t GetAuxiliaryText() override;
    bool SetAuxiliaryText(const _bstr_t& text) override;
    void SetIsModifiedInDevice(bool modified) override;
    bool GetIsModifiedInDevice() override;
    _bstr_t GetLanguage() override;

    // --- IDTMBaseCallback: the defaults (ConfigureLogger stays for the device) --
    // GetTag and GetVersionInfo also answer IDTMStatus. The tag hook runs on any
    // thread that logs for the instance, so an override must be thread-safe.

    void OnSetLanguage(const _bstr_t& languageId) override;
    bool IsDeviceTypeSupported(const CDeviceType& deviceType) override;
    _bstr_t GetVersionInfo() override;
    void FillInformationDocument(CDTMInformationDocument* document) override;
    _bstr_t GetInformationXML() override;
    CLSID GetClassID() override;
    void OnDeviceTypeAccepted(const CDeviceType& deviceType) override;
    _bstr_t GetTag() override;
    bool OnSetCommunication() override;
    bool OnPrepareToReleaseCommunication(bool& signalsLater) override;
    bool OnReleaseCommunication() override;
    bool OnPrepareToRelease() override;
    bool OnPrepareToDelete() override;
    /// The end of an instance the frame let go of without its release (see
    /// EndWithoutRelease), before the framework goes: stop the device part's
    /// threads and end its connection as the release of communication would. Nothing
    /// by default.
    virtual void OnEndWithoutRelease();
    bool OnInvokeFunction(LONG functionId, const _bstr_t& invokeId, _bstr_t& result, bool& handled) override;
    void FillParameterDocument(CDTMParameterDocument* document) override;
    bool SetParameters(CDTMParameterDocument* document) override;
    void Hook18(const _bstr_t& first, const _bstr_t& second, const _bstr_t& third) override;
    void OnLibraryNotification(LibraryNotification event) override;
    void UpdateFunctionsDocument(IXMLDOMDocument2Ptr document, FdtOperationPhase phase) override;
    void GetItem(const _bstr_t& name, VARIANT& value) override;
    bool SetItem(const _bstr_t& name, const VARIANT& value) override;
    void OnChildParameterChanged(const _bstr_t& systemTag) override;
    bool Hook24(const _bstr_t& argument) override;
    bool Hook25(const _bstr_t& argument) override;
    _bstr_t Hook26(const _bstr_t& first, const _bstr_t& second) override;

    // --- IFdtInterfaceAccess: forwarded (GetFdtContainer serves both interfaces) --

    IFdtCommunicationPtr GetFdtCommunication() override;
    IFdtContainerPtr GetFdtContainer() override;
    IDtmEventsPtr GetDtmEvents() override;
    IDtmEvents2Ptr GetDtmEvents2() override;
    IFrameScanEventsPtr GetOptionalFrameInterface() override;
    IDtmAuditTrailEventsPtr GetDtmAuditTrailEvents() override;

    // --- IChannelAdministration ----------------------------------------------

    void AddChannel(const _bstr_t& name, IFdtChannel* channel) override;
    /// A new CChannel whose owner is `owner` (its status, notifications, container
    /// services and persistence manager); null when it cannot be made.
    IFdtChannelPtr CreateChannel(LONG interfaceFlags, CDTMBase* owner, IChannelCommunicationHandler* communication,
                                 IChannelSubTopologyHandler* subTopology, LONG cookie) override;
    IChannelDictionaryPtr GetChannelDictionary() override;
    void RemoveAllChannels() override;

    // --- IDecoupledMessages (the decoupler window's thread) --------------------

    /// A decoupled close request asks the frame to close the user interface of the
    /// invoke id; other messages are ignored. Failures are logged.
    void OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Tells the frame, terminates and drops the own reference, which may end the
    /// object; failures are logged and the reference is dropped all the same.
    void AsynchronousReleaseDTM() override;

    // --- Entry points of IDtm (the business object's methods call them) --------
    // Each traces, answers E_POINTER for a null out pointer, checks its condition
    // and answers S_OK; a failure is logged and answered with VARIANT_FALSE.

    HRESULT _Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result);
    /// A device type the device part refuses is reported to the frame, not thrown.
    HRESULT _InitNew(BSTR deviceTypeDocument, VARIANT_BOOL* result);
    HRESULT _Config(BSTR userInformation, VARIANT_BOOL* result);
    /// A device part that refuses or fails leaves the instance Configured without a parent.
    HRESULT _SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result);
    /// Zombie, and the asynchronous release once the thread dispatches again.
    HRESULT _PrepareToRelease(VARIANT_BOOL* result);
    HRESULT _PrepareToReleaseCommunication(VARIANT_BOOL* result);
    HRESULT _ReleaseCommunication(VARIANT_BOOL* result);
    HRESULT _PrepareToDelete(VARIANT_BOOL* result);
    HRESULT _SetLanguage(LONG languageId, VARIANT_BOOL* result);
    /// The functions document of the phase, filtered for the FDT version only when it
    /// does not validate; null when none was reached.
    HRESULT _GetFunctions(BSTR operationPhase, BSTR* functionsDocument);
    HRESULT _InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result);
    HRESULT _PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result);
    /// The information document: the device's own text, else the document it fills.
    /// Failures reach the caller.
    _bstr_t BuildInformationXML();

    // --- Entry points of IDtmParameter, IDtmActiveXInformation, IDtmInformation, IFdtEvents

    /// The parameter document filled from the DTM, filtered for the FDT version only
    /// when it does not validate; empty when none was reached.
    HRESULT _GetParameters(BSTR parameterPath, BSTR* parameterDocument);
    /// Hands the frame's document to the device part under the data-set lock
    /// (observers may not); VARIANT_TRUE only when the device part accepted it, and
    /// then the data set is validModified and a save is asked for. A refused lock
    /// answers VARIANT_FALSE silently; a failure is also sent to the frame as two
    /// error messages.
    HRESULT _SetParameters(BSTR parameterPath, BSTR parameterDocument, VARIANT_BOOL* result);

    /// The class id of the called function's control, 36 characters; empty after a
    /// logged failure.
    HRESULT _GetActiveXGuid(BSTR functionCall, BSTR* classId);
    /// The ProgID of the called function's control; empty after a logged failure.
    HRESULT _GetActiveXProgId(BSTR functionCall, BSTR* progId);
    /// The information document, filtered for the FDT version only when it does not
    /// validate; empty when none was reached.
    HRESULT _GetInformation(BSTR* informationDocument);
    /// The device part hears of a child's change; in every state.
    HRESULT _OnChildParameterChanged(BSTR systemTag);
    /// Traced only.
    HRESULT _OnParameterChanged(BSTR systemTag, BSTR parameterText);
    /// The frame locked the data set elsewhere: the DTM's own locks are refused until
    /// the unlock notice.
    HRESULT _OnLockDataSet(BSTR systemTag, BSTR lockText);
    /// Ends the blocking; always answers VARIANT_FALSE.
    HRESULT _OnUnlockDataSet(BSTR systemTag, BSTR unlockText, VARIANT_BOOL* result);

    // --- Entry points of IDTMBaseServices (the user-interface controls) ----------
    // None checks a state; a flag counts only when it is VARIANT_TRUE. Failures
    // are logged: the log-variant ones answer S_OK with FALSE, the others the
    // HRESULT of the error they raise (0x80040000 + code).

    /// Asks the frame, from a thread of its own, to close the control of the id.
    HRESULT _CloseRequest(BSTR invokeId);
    /// The language's text of `key` ("##" + key when it has none).
    HRESULT _GetText(BSTR key, BSTR* text);
    HRESULT _LockDataSet(VARIANT_BOOL* granted);
    HRESULT _UnlockDataSet(VARIANT_BOOL* done);
    /// The version hook's text; null when it is empty.
    HRESULT _GetVersionInfo(BSTR* versionText);
    /// One DTMInfo element with state, data-set state, tag, device name, user level
    /// and the two flags; "<DTMInfo/>" after a failure.
    HRESULT _GetDTMInfo(BSTR* dtmInfoDocument);
    HRESULT _GetItem(BSTR name, VARIANT* value);
    HRESULT _SetItem(BSTR name, VARIANT value, VARIANT_BOOL* accepted);
    /// Registers the control; with `lockDataSet` the answer is the lock's.
    HRESULT _RegisterActiveXControl(BSTR progIdText, BSTR invokeId, IDtmActiveXControl* control,
                                    VARIANT_BOOL lockDataSet, VARIANT_BOOL* result);
    /// Unregisters the control; with `unlockDataSet` the answer is the unlock's.
    HRESULT _UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockDataSet, VARIANT_BOOL* result);

    // --- Entry points of IPersistStreamInit ------------------------------------
    // Each traces and answers E_FAIL after a logged failure (IsDirty: S_OK, dirty).

    /// The persistence overload.
    HRESULT _InitNew();
    HRESULT _Load(IStream* stream);
    HRESULT _Save(IStream* stream, BOOL clearDirty);
    /// E_POINTER for a null `classId`.
    HRESULT _GetClassID(CLSID* classId);
    /// E_POINTER for a null `size`; the high half is always 0.
    HRESULT _GetSizeMax(ULARGE_INTEGER* size);
    HRESULT _IsDirty();

    // --- Accessors (528 without the framework) --------------------------------

    CUIManager* GetUIManager();
    CFunctionManager* GetFunctionManager();
    CPersistenceManager* GetPersistenceManager();
    CDeviceType* GetDeviceType();
    void RegisterLibraryNotification(LibraryNotification event, bool enable);

protected:
    /// The framework implementation for the entry points; 528 with the location of
    /// `function` at the caller's line when there is none. (The caller's file and
    /// line come from the builtins both compilers have: clang 14 cannot build
    /// std::source_location with this standard library.)
    CDTMBaseImpl& Framework(const OLECHAR* function, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    /// Posts the release message to the decoupler window (IDtm::PrepareToRelease),
    /// and the instance holds itself until the asynchronous release; false without a
    /// window (no hold then).
    bool PostRelease();
    /// The decoupler window; null before Initialize and once the release began.
    HWND GetDecouplerWindow() const;

    /// A new BSTR of `text` for an out text, zero-length (not null) when it is empty.
    static BSTR NewText(const _bstr_t& text);
    /// The level-5 trace of `location` with the tag as prefix.
    void Trace(const CHandlerLocation& location);
    /// The tag for a log prefix: the tag hook's answer, or "_tag_not_available"
    /// (the failure logged) when the hook throws.
    _bstr_t LogTag();

    /// Validates `document` against the schemas the loader holds; a document that
    /// fails is rewritten by `filter` of the FDT version's tag filter and validated
    /// again under `label`, whose failure is thrown.
    void ValidateForFrame(_bstr_t& document, void (CXMLTagFilterBase::*filter)(_bstr_t&) const, const _bstr_t& label);
    /// The ActiveX entry points: `find` of the function manager for the call, after
    /// the condition; the text (empty after a failure) handed out after the catch set.
    HRESULT AnswerControl(const CHandlerLocation& trace, BSTR functionCall, BSTR* answer,
                          _bstr_t (CFunctionManager::*find)(const _bstr_t&));
    /// One level-1 entry of a collected failure with the tag as prefix.
    void LogCollected(const CBaseException& error);
    /// `body` inside the log-variant catch set with the tag as prefix; true when it
    /// completed.
    bool RunLogged(const std::function<void()>& body);
    /// The frame of every entry point: the trace of `trace`; E_POINTER for a null
    /// `out` with nothing else done; otherwise `body` in RunLogged, and S_OK.
    HRESULT RunGuarded(const CHandlerLocation& trace, const void* out, const std::function<void()>& body);
    /// The Boolean entry point: `*result` preset to VARIANT_FALSE; in the catch set
    /// the check of `condition`, then `work`; when the work answers true, the change
    /// to `state` (when given) and VARIANT_TRUE as the last step.
    HRESULT RunEntry(const CHandlerLocation& trace, VARIANT_BOOL* result, IncomingCondition condition,
                     const std::function<bool()>& work, std::optional<DTMState> state = std::nullopt);

private:
    /// The framework implementation, or null before Initialize and after Terminate.
    CDTMBaseImpl* Live() const noexcept { return m_live.load(std::memory_order_acquire); }
    /// Initialize's steps inside the catch set; true once the framework is initialised.
    void SetUp(HMODULE module, bool& initialized);

    std::unique_ptr<CDTMBaseImpl> m_impl;       // the frame's thread only; mirrored by m_live
    IDtm* m_self = nullptr;                     // the own IDtm from a successful Initialize on; not counted
    IDtmPtr m_ownDtm;                           // the instance's hold on itself while its release is pending
    CMessageDecoupler* m_decoupler = nullptr;   // deletes itself; null once the release began
    std::atomic<CDTMBaseImpl*> m_live{nullptr}; // m_impl for any thread
};
