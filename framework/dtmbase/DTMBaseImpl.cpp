// The framework implementation: construction, life cycle, configuration, the
// channel dictionary, the library notifications, the interface getters and the
// status of the instance. The requests and notices of the frame are in
// ContainerServices.cpp and FrameNotifications.cpp.
#include "framework/dtmbase/DTMBaseImpl.h"

#include "framework/dtmbase/DTMBase.h"

#include "framework/dtmbase/StateTracker.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/FdtEnums.h"
#include "framework/foundation/GIT.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/fdt/FdtChannelInterfaces.h"

#include <utility>

namespace {

/// The instances of this library between Initialize and Terminate.
constinit std::atomic<ULONG> g_initializedInstances{0};
/// The DTMs obtained from the frame by system tag minus those given back.
constinit std::atomic<LONG> g_dtmForSystemTagBalance{0};

constexpr const OLECHAR* kNoOwnerTag = u"_tag_not_available";

/// A new channel dictionary of the satellite library; null when its class cannot be made.
IChannelDictionaryPtr CreateChannelDictionary()
{
    return XMLDomCalls::CreateRunningObject<IChannelDictionary>(CLSID_ChannelDictionary);
}

/// Replaces the table registration in `cookie` by one of `object` (null: none).
void KeepInTable(std::atomic<DWORD>& cookie, IUnknown* object, REFIID iid)
{
    // The cookie is taken out in one atomic step, so two callers cannot both revoke the same
    // registration. It stays 0 until the new registration succeeds; if RegisterInterface throws,
    // no revoked cookie is left behind.
    const DWORD previous = cookie.exchange(0);
    if (previous != 0)
        GetGIT().RevokeInterface(previous);
    if (object)
        cookie = GetGIT().RegisterInterface(object, iid);
}

} // namespace

// ---------------------------------------------------------------------------
// Life cycle

CDTMBaseImpl::CDTMBaseImpl() = default;

CDTMBaseImpl::~CDTMBaseImpl()
{
    // The trace asks the owner for its tag, so the owner must still be alive when this object is
    // destroyed. The container registration is not revoked here: that is Terminate's work.
    LogEntry(LOG_LEVEL_LIBRARY_TRACE, DTM_LOCATION(u"CDTMBaseImpl::~CDTMBaseImpl"), _bstr_t());
    {
        // The extender was built with a pointer to this object, so the object's own reference to
        // it goes while the other members still exist.
        std::lock_guard lock(m_textLock);
        m_extender.reset();
    }
    // A parent channel the frame never released would stay in the table for good.
    KeepInTable(m_communicationCookie, nullptr, IID_IFdtCommunication);
}

// Static because the constructor hands it to m_linkedDTMs as its document factory, before any
// instance state is set up.
std::unique_ptr<CDTMParameterDocument> CDTMBaseImpl::NewParameterDocument()
{
    auto document = std::make_unique<CDTMParameterDocumentImpl>();
    document->Initialize(nullptr, _bstr_t(u""));
    return document;
}

ULONG CDTMBaseImpl::GetInitializedInstances()
{
    return g_initializedInstances.load();
}

LONG CDTMBaseImpl::GetDTMForSystemTagBalance()
{
    return g_dtmForSystemTagBalance.load();
}

// The balance is signed because more DTMs may be given back than were obtained, which takes it
// below zero.
void CDTMBaseImpl::ChangeDTMForSystemTagBalance(LONG change)
{
    g_dtmForSystemTagBalance.fetch_add(change);
}

void CDTMBaseImpl::Initialize(IDTMBaseCallback* owner, HMODULE module, HWND decouplerWindow)
{
    // Counted before anything can fail, because the Terminate in the handler takes one off again.
    // Counting after InitializeMembers would make a failed start remove another instance's count.
    g_initializedInstances.fetch_add(1);
    try
    {
        InitializeMembers(owner, module, decouplerWindow);
    }
    catch (...)
    {
        // Undo what was done (the count, the observer, the container, the dictionary);
        // the caller deletes the object, whose managers stop their threads.
        Terminate();
        // The caller gets the original exception. Terminate has by then run on a partly built
        // object: if the dictionary could not be made, the observer is terminated without ever
        // having been initialised, so its Terminate must cope with that.
        throw;
    }
}

void CDTMBaseImpl::InitializeMembers(IDTMBaseCallback* owner, HMODULE module, HWND decouplerWindow)
{
    m_decouplerWindow = decouplerWindow;
    // Set before the first step that can throw, so that the entries Terminate logs after a failure
    // already carry the owner's tag.
    m_owner = owner;
    m_linkedDTMs.SetContainerServices(this);
    SelfRegistration(module);
    m_channelDictionary = nullptr;
    m_channelDictionary = CreateChannelDictionary();
    if (!m_channelDictionary)
        throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::Initialize"), ERR_COM_OBJECT_CREATION_FAILED,
                             u"CChannelDictionary");
    // The persistence manager keeps working with the address of m_deviceType, which is why
    // SetDeviceType copies into that member and never replaces the object.
    m_persistenceManager.Init(this, this, this, owner, &m_deviceType);
    // Only a DTM base fills the document; another owner (a plain callback) leaves it unfilled.
    m_parameterDocument.Initialize(dynamic_cast<CDTMBase*>(owner), _bstr_t(u""));
    // The function manager receives the address of the user-interface manager one step before that
    // manager is initialised, so its own Initialize must not expect the manager to be running.
    m_functionManager.Initialize(this, this, &m_uiManager, owner);
    m_uiManager.Initialize(this, this);
    // Comes after the user-interface manager because the observer is given it as a target and may
    // be called as soon as it is attached to the state tracker.
    m_onlineObserver.Initialize(m_stateMachine.GetStateTracker(), this, this, &m_uiManager);
    std::lock_guard lock(m_textLock);
    // The extender is constructed while m_textLock is held. That mutex is not recursive, so the
    // constructor must not call back into a getter that takes it, such as GetSystemTag or
    // GetFdtVersion.
    m_extender = std::make_shared<CFdtVersionExtender_1_2>(this);
}

void CDTMBaseImpl::SelfRegistration(HMODULE module)
{
    // The handle serves only as a switch: null skips the probe, and no other use is made of it.
    if (!module)
        return;
    // Whether the satellite's class can be made; when not, Initialize fails with 534.
    static_cast<void>(CreateChannelDictionary());
}

void CDTMBaseImpl::Terminate()
{
    LogEntry(LOG_LEVEL_LIBRARY_TRACE, DTM_LOCATION(u"CDTMBaseImpl::Terminate"), _bstr_t());
    // The observer goes first, while the container and the state tracker it works with are still
    // in place.
    m_onlineObserver.Terminate();
    SetContainer(nullptr);
    m_stateMachine.GetStateTracker()->UnregisterAll();

    ULONG instances = g_initializedInstances.load();
    // Lowers the count only while it is above zero; a plain subtraction at 0 would wrap to the
    // largest ULONG. Afterwards `instances` holds the count before this call: 3 means two remain,
    // 1 means this was the last, 0 means nothing was taken off. A failed exchange reloads
    // `instances` and tries again.
    while (instances != 0 && !g_initializedInstances.compare_exchange_weak(instances, instances - 1))
    {}
    if (instances == 0)
    {
        LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::Terminate"),
                 u"Imbalance between Initialize and Terminate detected!");
    }
    else if (instances == 1)
    {
        // The library's last instance has ended.
        GetXMLLoader()->ResetSchemaCache();
        // Both caches are shared by the library's instances, so they are cleared only when the
        // count falls from 1 to 0.
        GetLanguageSupport()->Clear();
    }
    // The balance belongs to the whole library. With two instances, ending one while the other
    // still holds a DTM by system tag also logs this warning.
    if (g_dtmForSystemTagBalance.load() != 0)
        LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::Terminate"),
                 u"Imbalance between GetDTMForSystemTag and ReleaseDTMForSystemTag detected!");
    // m_owner is left set, so entries logged after this point, the destructor's among them, still
    // call the owner's tag hook.
    m_channelDictionary = nullptr;
}

// ---------------------------------------------------------------------------
// Configuration

void CDTMBaseImpl::SetFdtVersion(LONG version)
{
    std::shared_ptr<CFdtVersionExtenderBase> extender = Extender();
    // Compares with the version really in use. With FDT 1.2 active, a request for 7 does not match
    // 0, so it warns and installs a fresh 1.2 extender, on each such call.
    if (extender && extender->GetVersion() == version)
        return;
    if (version == static_cast<LONG>(FdtVersion::Fdt1_2_1))
    {
        extender = std::make_shared<CFdtVersionExtender_1_2_1>(this);
    }
    else
    {
        if (version != static_cast<LONG>(FdtVersion::Fdt1_2))
            LogEntry(LOG_LEVEL_WARNING, DTM_LOCATION(u"CDTMBaseImpl::SetFdtVersion"),
                     u"Unknown Fdt Version, fall back to 1.2");
        extender = std::make_shared<CFdtVersionExtender_1_2>(this);
    }
    // The text is built before the move below, which leaves `extender` empty.
    _bstr_t running(u"Running in ");
    running += FdtEnums::FdtVersionToString(static_cast<FdtVersion>(extender->GetVersion()));
    {
        std::lock_guard lock(m_textLock);
        // Only the swap happens under the lock. A thread that already took a copy through Extender
        // keeps the old extender alive until it has finished with it.
        m_extender = std::move(extender);
    }
    LogEntry(LOG_LEVEL_LIBRARY_TRACE, DTM_LOCATION(u"CDTMBaseImpl::SetFdtVersion"), running);
}

CFdtVersionExtenderBase* CDTMBaseImpl::GetFdtVersionExtender()
{
    // The temporary shared pointer ends with this statement, so the result is kept alive by
    // m_extender alone. Code that may run on other threads uses Extender instead.
    return Extender().get();
}

std::shared_ptr<CFdtVersionExtenderBase> CDTMBaseImpl::Extender()
{
    std::lock_guard lock(m_textLock);
    return m_extender;
}

void CDTMBaseImpl::SetContainer(IFdtContainer* container)
{
    KeepInTable(m_containerCookie, container, IID_IFdtContainer);
    // Without a container the last schema path stays as it was; only a new container replaces it.
    if (!container)
        return;
    BSTR answer = nullptr;
    const HRESULT hr = container->GetXMLSchemaPath(&answer);
    const _bstr_t path(answer, false); // taken over in every case
    std::lock_guard lock(m_textLock);
    // A failed answer stores an empty path, so the path of an earlier container does not outlive
    // it.
    m_schemaPath = SUCCEEDED(hr) ? path : _bstr_t(u"");
}

void CDTMBaseImpl::SetCommunication(IFdtCommunication* communication)
{
    KeepInTable(m_communicationCookie, communication, IID_IFdtCommunication);
}

void CDTMBaseImpl::SetUserInfo(const _bstr_t& userInformation)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SetUserInfo"),
                              [&] { m_userInfo.LoadFromXML(userInformation); });
}

void CDTMBaseImpl::SetDeviceType(const CDeviceType& deviceType)
{
    LogEntry(LOG_LEVEL_LIBRARY_TRACE, DTM_LOCATION(u"CDTMBaseImpl::SetDeviceType"), _bstr_t());
    deviceType.CopyTo(m_deviceType);
}

void CDTMBaseImpl::SetSystemTag(const _bstr_t& systemTag)
{
    std::lock_guard lock(m_textLock);
    m_systemTag = systemTag;
}

void CDTMBaseImpl::SetInformationXML(const _bstr_t& information)
{
    std::lock_guard lock(m_textLock);
    m_information = information;
}

void CDTMBaseImpl::SetLanguage(const _bstr_t& languageId)
{
    std::lock_guard lock(m_textLock);
    m_language = languageId;
}

_bstr_t CDTMBaseImpl::GetSchemaPath()
{
    std::lock_guard lock(m_textLock);
    return m_schemaPath;
}

// ---------------------------------------------------------------------------
// Channels

void CDTMBaseImpl::AddChannel(const _bstr_t& name, IFdtChannel* channel)
{
    // The assignment queries the dictionary for its administration interface; a null dictionary
    // gives a null result here.
    const IChannelDictionaryAdminPtr admin = m_channelDictionary;
    if (!admin)
        return;
    // Queries the channel for the optional configuration interface. A channel without it keeps its
    // own id but is still added under `name`.
    if (const IChannelConfigurationPtr configuration = channel)
        static_cast<void>(configuration->SetChannelId(name));
    static_cast<void>(admin->Add(name, channel));
}

void CDTMBaseImpl::RemoveAllChannels()
{
    if (const IChannelDictionaryAdminPtr admin = m_channelDictionary)
        static_cast<void>(admin->RemoveAll());
}

IFdtChannelPtr CDTMBaseImpl::FindChannelByName(const _bstr_t& name)
{
    if (!m_channelDictionary)
        _com_issue_error(E_POINTER);
    IFdtChannelPtr channel;
    // A failed lookup and a successful one that yields a null channel are both treated as not
    // found.
    if (SUCCEEDED(m_channelDictionary->Item(_variant_t(name), &channel)) && channel)
        return channel;
    throw CBaseException(DTM_LOCATION(u" CDTMBaseImpl::FindChannelByName"), ERR_CHANNEL_NOT_FOUND, _bstr_t());
}

IChannelDictionaryPtr CDTMBaseImpl::GetChannelDictionary()
{
    return m_channelDictionary;
}

// ---------------------------------------------------------------------------
// Library notifications

std::atomic<bool>* CDTMBaseImpl::LibraryNotificationEntry(LibraryNotification event)
{
    // The signed type lets the first test catch negative values. With seven entries, 6 is the last
    // valid index and 7 gives null.
    const auto index = static_cast<int32_t>(event);
    if (index < 0 || index >= static_cast<int32_t>(m_libraryNotifications.size()))
        return nullptr;
    return &m_libraryNotifications[static_cast<size_t>(index)];
}

void CDTMBaseImpl::RegisterLibraryNotification(LibraryNotification event, bool enable)
{
    std::atomic<bool>* const entry = LibraryNotificationEntry(event);
    if (!entry)
    {
        _bstr_t details(u"event=");
        details += CConversions::long_to_string(static_cast<LONG>(event));
        throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::RegisterLibraryNotification"), ERR_INVALID_ARGUMENT, details);
    }
    entry->store(enable);
}

bool CDTMBaseImpl::IsLibraryNotificationEnabled(LibraryNotification event)
{
    const std::atomic<bool>* const entry = LibraryNotificationEntry(event);
    // An unknown event counts as disabled here, whereas RegisterLibraryNotification throws for it.
    return entry && entry->load();
}

void CDTMBaseImpl::LogEntry(int level, const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
{
    // Not to be called with m_textLock held: GetTag runs the owner's hook, which may call back
    // into a getter that takes the same lock.
    GetLogger()->Log(level, GetTag(), location, message, details);
}

bool CDTMBaseImpl::NotifyLibrary(LibraryNotification event)
{
    const bool enabled = IsLibraryNotificationEnabled(event);
    if (enabled && m_owner)
        m_owner->OnLibraryNotification(event);
    // The flag is read once, so the answer matches what was done above. An enabled event answers
    // true even when there is no owner to receive it.
    return enabled;
}

// ---------------------------------------------------------------------------
// IFdtInterfaceAccess

IFdtCommunicationPtr CDTMBaseImpl::GetFdtCommunication()
{
    // A COM interface pointer belongs to the apartment it was obtained in. Fetching it through the
    // table on each call gives the calling thread a pointer it may use.
    return GetGIT().GetInterface<IFdtCommunication>(m_communicationCookie.load());
}

IFdtContainerPtr CDTMBaseImpl::GetFdtContainer()
{
    return GetGIT().GetInterface<IFdtContainer>(m_containerCookie.load());
}

// Each query gives null for a missing container or E_NOINTERFACE and raises any
// other failure as its COM error.

IDtmEventsPtr CDTMBaseImpl::GetDtmEvents()
{
    // The return converts between smart pointer types, which queries the container for IDtmEvents.
    // The three getters below work the same way.
    return GetFdtContainer();
}

IDtmEvents2Ptr CDTMBaseImpl::GetDtmEvents2()
{
    return GetFdtContainer();
}

IFrameScanEventsPtr CDTMBaseImpl::GetOptionalFrameInterface()
{
    return GetFdtContainer();
}

IDtmAuditTrailEventsPtr CDTMBaseImpl::GetDtmAuditTrailEvents()
{
    return GetFdtContainer();
}

// ---------------------------------------------------------------------------
// IDTMStatus

void CDTMBaseImpl::SetState(DTMState state, bool force, const _bstr_t& communicationError)
{
    // Asking for the current state does nothing even with `force`, and `communicationError` is
    // then dropped.
    if (state == m_stateMachine.GetState())
        return;
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SetState"), [&] {
        m_stateMachine.SetState(state, force, communicationError);
        // Runs after the change, so the owner reads the new state in its handler. If the machine
        // refuses, the exception skips this line; if the owner fails here, the state has already
        // changed.
        NotifyLibrary(LibraryNotification::StateChanged);
    });
}

void CDTMBaseImpl::SendDtmInfo(const OLECHAR* attribute, const _bstr_t& value)
{
    _bstr_t notice(u"<DTMInfo ");
    notice += attribute;
    notice += u"='";
    // The value goes in unescaped, so callers must pass text without apostrophes or XML markup
    // characters. The callers here pass only converted enumeration and boolean values.
    notice += value;
    notice += u"' />";
    m_uiManager.NotifyAll(UpdateReason::DtmInfo, notice);
}

void CDTMBaseImpl::SetDataSetState(LONG dataSetState)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SetDataSetState"), [&] {
        // If two threads both set 2 while the state is 0, the first gets 0 back and goes on, the
        // second gets 2 back and returns, so the controls are told once.
        if (m_dataSetState.exchange(dataSetState) == dataSetState)
            return;
        m_persistenceManager.SetDirty();
        SendDtmInfo(u"dataSetState", FdtEnums::DataSetStateToString(static_cast<FdtDataSetState>(dataSetState)));
    });
}

void CDTMBaseImpl::SetIsModifiedInDevice(bool modified)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SetIsModifiedInDevice"), [&] {
        if (m_modifiedInDevice.exchange(modified) == modified)
            return;
        m_persistenceManager.SetDirty();
        SendDtmInfo(u"modifiedInDevice", CConversions::bool_to_string(modified));
    });
}

void CDTMBaseImpl::SetIsCommunicating(bool communicating)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::SetIsCommunicating"), [&] {
        // Unlike the data-set state and the modified flag, this one does not mark the data set
        // dirty.
        if (m_communicating.exchange(communicating) != communicating)
            SendDtmInfo(u"isCommunicating", CConversions::bool_to_string(communicating));
    });
}

void CDTMBaseImpl::CanOpenPrivateDialog(bool enabled)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::CanOpenPrivateDialog"), [&] {
        if (m_privateDialogEnabled.exchange(enabled) == enabled)
            return;
        SendDtmInfo(u"isPrivateDialogEnabled", CConversions::bool_to_string(enabled));
        SignalFunctionChanged();
    });
}

DTMState CDTMBaseImpl::GetState()
{
    return m_stateMachine.GetState();
}

LONG CDTMBaseImpl::GetDataSetState()
{
    return m_dataSetState.load();
}

bool CDTMBaseImpl::VerifyCondition(OutgoingCondition condition)
{
    // The local copy keeps the extender alive through the check and the text, even if
    // SetFdtVersion replaces it meanwhile. The method answers true or throws; it does not return
    // false.
    const std::shared_ptr<CFdtVersionExtenderBase> extender = Extender();
    if (!extender || extender->IsFrameCallAllowed(condition))
        return true;
    _bstr_t details = extender->GetConditionText(condition);
    details += u" [State:";
    details += CDTMStateMachine::GetStateText(GetState());
    details += u"]";
    throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::VerifyCondition (outgoing)"), ERR_REJECTED_BY_STATE_MACHINE,
                         details);
}

bool CDTMBaseImpl::VerifyCondition(IncomingCondition condition)
{
    // Incoming calls are judged by the state machine directly, so the FDT version in use plays no
    // part, unlike in the outgoing check.
    if (m_stateMachine.IsConditionAllowed(condition))
        return true;
    _bstr_t details = CDTMStateMachine::GetConditionText(condition);
    details += u" [State:";
    // The state is read again for the message, so if another thread changes it after the check,
    // the text names the newer state.
    details += CDTMStateMachine::GetStateText(GetState());
    details += u"]";
    throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::VerifyCondition"), ERR_REJECTED_BY_STATE_MACHINE, details);
}

bool CDTMBaseImpl::IsBusy()
{
    return m_busy.load();
}

void CDTMBaseImpl::SetBusy(bool busy)
{
    m_busy = busy;
}

_bstr_t CDTMBaseImpl::GetTag()
{
    return TagOf(m_owner);
}

_bstr_t CDTMBaseImpl::TagOf(IDTMBaseCallback* owner)
{
    const _bstr_t fallback(kNoOwnerTag);
    // Preset so that a hook that throws leaves the fallback in place. The failure is logged with
    // this fixed prefix and not through LogEntry, which would call the failing hook again.
    _bstr_t tag = fallback;
    if (owner)
        static_cast<void>(StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CDTMBaseImpl::GetTag"), fallback,
                                                [&] { tag = owner->GetTag(); }));
    return tag;
}

_bstr_t CDTMBaseImpl::GetSystemTag()
{
    std::lock_guard lock(m_textLock);
    return m_systemTag;
}

_bstr_t CDTMBaseImpl::GetVersionInfo()
{
    // Here a missing owner is an error, while GetTag answers with a substitute text.
    if (!m_owner)
        throw CBaseException(DTM_LOCATION(u"CDTMBaseImpl::GetVersionInfo"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
    return m_owner->GetVersionInfo();
}

bool CDTMBaseImpl::IsPrivateDialogEnabled()
{
    return m_privateDialogEnabled.load();
}

LONG CDTMBaseImpl::GetFdtVersion()
{
    const std::shared_ptr<CFdtVersionExtenderBase> extender = Extender();
    return extender ? extender->GetVersion() : static_cast<LONG>(FdtVersion::Fdt1_2);
}

_bstr_t CDTMBaseImpl::GetAuxiliaryText()
{
    std::lock_guard lock(m_textLock);
    return m_auxiliaryText;
}

bool CDTMBaseImpl::SetAuxiliaryText(const _bstr_t& text)
{
    {
        std::lock_guard lock(m_textLock);
        m_auxiliaryText = text;
    }
    // Sent after the lock is released, because the owner may read the text back in its handler and
    // the mutex is not recursive. Setting an equal text notifies too, and the result tells whether
    // the notification is enabled, not whether the text changed.
    return NotifyLibrary(LibraryNotification::AuxiliaryTextChanged);
}

bool CDTMBaseImpl::GetIsModifiedInDevice()
{
    return m_modifiedInDevice.load();
}

_bstr_t CDTMBaseImpl::GetLanguage()
{
    std::lock_guard lock(m_textLock);
    // The copy is made before the guard unlocks. Until the first SetLanguage it is a null _bstr_t,
    // while the schema path and the auxiliary text start as empty strings.
    return m_language;
}
