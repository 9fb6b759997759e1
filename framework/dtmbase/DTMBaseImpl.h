// CDTMBaseImpl: the framework's implementation object behind one DTM instance.
//
// The DTM base creates one per instance, initialises it and forwards four of
// its interfaces to it: the notices to the frame (IDTMNotification), the
// requests of the frame (IContainerServices), the frame's and the parent
// channel's interfaces for any thread (IFdtInterfaceAccess) and the
// instance's state and status (IDTMStatus). It owns the instance's framework
// objects (state machine, persistence manager, device type, function manager,
// user-interface manager, user information, online-state observer, FDT-version
// extender, channel dictionary) and keeps the frame's container and the
// parent channel only as Global Interface Table cookies.
//
//   auto impl = std::make_unique<CDTMBaseImpl>();
//   impl->Initialize(owner, module, decoupler->GetWindow());   // throws; undoes itself first
//   impl->SetContainer(container);                             // IDtm::Environment, on the frame's thread
//   impl->SetState(DTMState::NewEnabled, false, u"");
//   ...
//   impl->Terminate();
#pragma once

#include "framework/communication/LinkedDTMListImpl.h"
#include "framework/documents/DeviceType.h"
#include "framework/documents/FdtVersionExtender.h"
#include "framework/dtmbase/DTMParameterDocumentImpl.h"
#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/dtmbase/FunctionManagerImpl.h"
#include "framework/dtmbase/IContainerServices.h"
#include "framework/dtmbase/IDTMBaseCallback.h"
#include "framework/dtmbase/IDTMNotification.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/dtmbase/IFdtInterfaceAccess.h"
#include "framework/dtmbase/OnlineStateObserver.h"
#include "framework/dtmbase/PersistenceManager.h"
#include "framework/dtmbase/UIManager.h"
#include "framework/foundation/UserInfo.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtChannel.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"
#include "platform/fdt/FdtFrameInterfaces.h"
#include "platform/fdt/SatelliteInterfaces.h"
#include "platform/win32/WinTypes.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// Construction, Initialize, Terminate, destruction and the configuration
/// setters run on the frame's apartment thread. The status, the notices, the
/// requests and the interface getters may run on any thread: the flags and the
/// data-set state are atomics (a setter exchanges, so one change gives one
/// notice); the texts and the extender sit under one small lock, handed out as
/// copies; no lock is held while the owner, the frame or a control is called.
class CDTMBaseImpl : public IDTMNotification, public IContainerServices, public IFdtInterfaceAccess, public IDTMStatus
{
public:
    /// State Up, no frame interfaces, no dictionary, no extender.
    CDTMBaseImpl();
    /// Traces, drops the extender and revokes a parent channel still kept; the
    /// members go in reverse order.
    ~CDTMBaseImpl() override;
    CDTMBaseImpl(const CDTMBaseImpl&) = delete;
    CDTMBaseImpl& operator=(const CDTMBaseImpl&) = delete;

    // --- Life cycle and configuration (the frame's thread) ---------------------

    /// Counts the instance, keeps the owner and the decoupler window, creates the
    /// channel dictionary (534 "CChannelDictionary" when the satellite's class is
    /// not registered), initialises the persistence manager, the function manager,
    /// the user-interface manager (its worker starts) and the online-state
    /// observer, and installs the FDT 1.2 extender. On any failure it runs
    /// Terminate before the exception leaves; the caller then deletes the object.
    void Initialize(IDTMBaseCallback* owner, HMODULE module, HWND decouplerWindow);
    /// Unregisters the observers, revokes the container, uncounts the instance
    /// (the last one of the library resets the schema cache and clears the
    /// language), warns of an open GetDTMForSystemTag balance and releases the
    /// dictionary. More calls than Initialize only warn.
    void Terminate();

    /// 0 FDT 1.2, 1 FDT 1.2.1; any other value warns and falls back to FDT 1.2. The
    /// version in use already changes nothing.
    void SetFdtVersion(LONG version);
    /// Keeps `container` (null: none) as a table cookie and its schema path when
    /// the frame answers one.
    void SetContainer(IFdtContainer* container);
    /// Keeps the parent channel (null: none) as a table cookie.
    void SetCommunication(IFdtCommunication* communication);
    /// The frame's user information; a refused document leaves as CBaseException.
    void SetUserInfo(const _bstr_t& userInformation);
    /// Takes over `deviceType`'s document and element.
    void SetDeviceType(const CDeviceType& deviceType);
    void SetSystemTag(const _bstr_t& systemTag);
    void SetInformationXML(const _bstr_t& information);
    void SetLanguage(const _bstr_t& languageId);
    _bstr_t GetSchemaPath();

    // --- Channels (the frame's thread) -----------------------------------------

    /// Gives `channel` the id `name` when it is configurable and keeps it under
    /// `name`; nothing without a dictionary.
    void AddChannel(const _bstr_t& name, IFdtChannel* channel);
    void RemoveAllChannels();
    /// The channel kept under `name`; 582 when none is. The COM error E_POINTER
    /// without a dictionary.
    IFdtChannelPtr FindChannelByName(const _bstr_t& name);
    /// Null before Initialize and after Terminate.
    IChannelDictionaryPtr GetChannelDictionary();

    // --- Library notifications (any thread) ------------------------------------

    /// Enables or disables the delivery of `event`; an event outside 0 to 6 throws
    /// 551 with the details "event=" and its number.
    void RegisterLibraryNotification(LibraryNotification event, bool enable);
    /// False for an event outside 0 to 6.
    bool IsLibraryNotificationEnabled(LibraryNotification event);
    /// Sends `event` to the owner when it is enabled; answers whether it is. The
    /// owner's failure passes to the caller.
    bool NotifyLibrary(LibraryNotification event);

    // --- The members (no checks) -----------------------------------------------

    CUIManager* GetUIManager() { return &m_uiManager; }
    CFunctionManager* GetFunctionManager() { return &m_functionManager; }
    CDTMStateMachine* GetStateMachine() { return &m_stateMachine; }
    CPersistenceManager* GetPersistenceManager() { return &m_persistenceManager; }
    CDeviceType* GetDeviceType() { return &m_deviceType; }
    /// The instance's parameter document, filled from the DTM for each request.
    CDTMParameterDocument* GetParameterDocument() { return &m_parameterDocument; }
    /// A parameter document without owner holding the default template.
    static std::unique_ptr<CDTMParameterDocument> NewParameterDocument();
    /// The DTMs linked below one of the DTM's channels; empty until refreshed.
    CLinkedDTMList& GetLinkedDTMList() { return m_linkedDTMs; }
    CUserInfo* GetUserInfo() { return &m_userInfo; }
    /// The extender in use; valid until the next SetFdtVersion (frame's thread).
    CFdtVersionExtenderBase* GetFdtVersionExtender();

    /// The instances of this library between Initialize and Terminate.
    static ULONG GetInitializedInstances();
    /// The DTMs obtained from the frame by system tag and not given back, in this library.
    static LONG GetDTMForSystemTagBalance();

    // --- IDTMNotification ------------------------------------------------------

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

    // --- IContainerServices ----------------------------------------------------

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

    // --- IFdtInterfaceAccess (also IContainerServices::GetFdtContainer) ---------

    IFdtCommunicationPtr GetFdtCommunication() override;
    IFdtContainerPtr GetFdtContainer() override;
    IDtmEventsPtr GetDtmEvents() override;
    IDtmEvents2Ptr GetDtmEvents2() override;
    IFrameScanEventsPtr GetOptionalFrameInterface() override;
    IDtmAuditTrailEventsPtr GetDtmAuditTrailEvents() override;

    // --- IDTMStatus ------------------------------------------------------------

    /// The current state changes nothing; otherwise the machine changes (518 when
    /// refused), its observers run and library notification 1 follows.
    void SetState(DTMState state, bool force, const _bstr_t& communicationError) override;
    /// On a change: the data set is dirty and every control hears the new state.
    void SetDataSetState(LONG dataSetState) override;
    void SetIsCommunicating(bool communicating) override;
    DTMState GetState() override;
    LONG GetDataSetState() override;
    /// Without an extender the call counts as allowed (FDT 1.2).
    bool VerifyCondition(OutgoingCondition condition) override;
    bool VerifyCondition(IncomingCondition condition) override;
    bool IsBusy() override;
    void SetBusy(bool busy) override;
    /// The owner's tag; "_tag_not_available" without an owner.
    _bstr_t GetTag() override;
    /// `owner`'s tag hook as a log prefix: "_tag_not_available" without an owner or
    /// when the hook throws (its failure logged under that prefix), so that a
    /// failing hook never fails the entry it labels.
    static _bstr_t TagOf(IDTMBaseCallback* owner);
    _bstr_t GetSystemTag() override;
    _bstr_t GetVersionInfo() override;
    bool IsPrivateDialogEnabled() override;
    /// On a change: every control hears it, then the frame hears that the functions changed.
    void CanOpenPrivateDialog(bool enabled) override;
    LONG GetFdtVersion() override;
    _bstr_t GetAuxiliaryText() override;
    bool SetAuxiliaryText(const _bstr_t& text) override;
    void SetIsModifiedInDevice(bool modified) override;
    bool GetIsModifiedInDevice() override;
    _bstr_t GetLanguage() override;

private:
    /// Probes the satellite's class; registration is an installation step, so
    /// nothing is loaded or registered here.
    void SelfRegistration(HMODULE module);
    /// Initialize's steps after the count.
    void InitializeMembers(IDTMBaseCallback* owner, HMODULE module, HWND decouplerWindow);
    /// The extender in use, kept alive for the caller; null before Initialize.
    std::shared_ptr<CFdtVersionExtenderBase> Extender();
    /// Queues "<DTMInfo " + attribute + "='" + value + "' />" for every control.
    void SendDtmInfo(const OLECHAR* attribute, const _bstr_t& value);
    /// The entry of `event`; null outside 0 to 6.
    std::atomic<bool>* LibraryNotificationEntry(LibraryNotification event);
    /// One log entry with the DTM's tag as prefix.
    void LogEntry(int level, const _bstr_t& location, const _bstr_t& message, const _bstr_t& details = _bstr_t());

    // Requests (ContainerServices.cpp)
    /// Adds `change` to the library's balance of DTMs got and given back by system tag.
    static void ChangeDTMForSystemTagBalance(LONG change);
    /// LockDataSet (`lock`) or UnlockDataSet.
    bool ChangeDataSetLock(bool lock);
    /// The path of the channel named `channelName` for a topology call, after the
    /// outgoing check and with the frame's topology in `topology`: 540 without it,
    /// 582 for an unknown name, 583 when the channel gives no path.
    _bstr_t ChildChannelPath(const _bstr_t& channelName, IFdtTopologyPtr& topology);

    // Notices (FrameNotifications.cpp)
    /// The common pattern: `call` on the frame's IDtmEvents when it offers one; a
    /// failed HRESULT is logged with `failure`. Never throws.
    void SendDtmEvent(const OLECHAR* function, const OLECHAR* failure, const std::function<HRESULT(IDtmEvents&)>& call);
    /// Upload or download finished: on success the status first, then the frame.
    void SendTransferFinished(const OLECHAR* function, const OLECHAR* failure, const _bstr_t& invokeId, bool success,
                              HRESULT (IDtmEvents::*finished)(BSTR, VARIANT_BOOL));
    /// `operation` of the frame's view interface, then the view notice of `second`.
    void SendViewEvent(const OLECHAR* function, HRESULT (IFrameViewEvents::*operation)(BSTR, BSTR),
                       const _bstr_t& first, const _bstr_t& second);

    std::atomic<DWORD> m_containerCookie{0};
    std::atomic<DWORD> m_communicationCookie{0};
    CPersistenceManager m_persistenceManager;
    CDeviceType m_deviceType;
    CDTMParameterDocumentImpl m_parameterDocument; // the frame's thread only
    CFunctionManagerImpl m_functionManager;
    CDTMStateMachine m_stateMachine;
    _bstr_t m_systemTag;                  // guarded by m_textLock
    _bstr_t m_information = _bstr_t(u""); // guarded by m_textLock
    std::atomic<bool> m_privateDialogEnabled{false};
    CUIManager m_uiManager;
    CUserInfo m_userInfo;
    IChannelDictionaryPtr m_channelDictionary; // the frame's thread only
    std::atomic<bool> m_busy{false};
    IDTMBaseCallback* m_owner = nullptr; // not owned; set by Initialize
    std::array<std::atomic<bool>, 7> m_libraryNotifications{};
    CLinkedDTMListImpl m_linkedDTMs{&NewParameterDocument}; // the frame's thread only
    _bstr_t m_schemaPath = _bstr_t(u"");                    // guarded by m_textLock
    std::atomic<LONG> m_dataSetState{0};
    std::atomic<bool> m_communicating{false};
    std::shared_ptr<CFdtVersionExtenderBase> m_extender; // guarded by m_textLock
    _bstr_t m_auxiliaryText = _bstr_t(u"");              // guarded by m_textLock
    std::atomic<bool> m_modifiedInDevice{false};
    COnlineStateObserver m_onlineObserver;
    _bstr_t m_language;               // guarded by m_textLock
    HWND m_decouplerWindow = nullptr; // the DTM base's decoupler; posted to, never owned
    std::mutex m_textLock;
};
