// The DTM base: life cycle, forwarders, hook defaults, the decoupler's sink and
// the entry pattern.
#include "framework/dtmbase/DTMBase.h"

#include "framework/communication/Channel.h"
#include "framework/dtmbase/MessageDecoupler.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/XMLLoader.h"

#include <utility>

namespace {

// Decimal text, as SetLanguage takes the id as text; SetUp falls back on it when the language
// support answers an empty id.
constexpr const OLECHAR* kDefaultLanguage = u"1033";
// Answer of the default GetTag, so the log entries of a device class without its own tag hook
// still carry a prefix.
constexpr const OLECHAR* kNoTag = u"_tag_not_available";

} // namespace

CDTMBase::CDTMBase() = default;

CDTMBase::~CDTMBase()
{
    // The device class is gone: no tag hook to ask.
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, _bstr_t(u""), DTM_LOCATION(u"CDTMBase::~CDTMBase"), _bstr_t(), _bstr_t());
    // The own reference keeps the object alive, so one still held here was given up
    // by someone else's extra Release: releasing it again would end the object twice.
    static_cast<void>(m_ownDtm.Detach());
    // An instance ending without its release must not leave its window calling it.
    if (m_decoupler)
        std::exchange(m_decoupler, nullptr)->Discard();
    // This body runs before the members are destroyed, so a framework that m_impl still holds goes
    // afterwards. Clearing the pointer first keeps Live from handing out an object that is about
    // to end.
    m_live.store(nullptr, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Life cycle

bool CDTMBase::Initialize(HMODULE module, IDtm* ownDtm)
{
    // A raw pointer, because the decoupler deletes itself. The paths that give it up early call
    // Discard instead of delete; after an asynchronous release it ends on its own.
    auto* decoupler = new CMessageDecoupler;
    if (!decoupler->Create(this))
    {
        // Without its window the release message could never arrive.
        decoupler->Discard();
        return false;
    }
    // Stored before SetUp runs, because SetUp reads the window from m_decoupler to pass it to the
    // framework implementation.
    m_decoupler = decoupler;
    // This flag decides the outcome, not the answer of RunLogged, which is true only when the
    // whole body completed. If the framework's Initialize throws, the flag is still false and
    // creation fails. If OnSetLanguage throws, the flag is already true, so the error is logged
    // and Initialize still returns true.
    bool initialized = false;
    static_cast<void>(RunLogged([&] { SetUp(module, initialized); }));
    // Traced after SetUp rather than on entry, since ConfigureLogger runs inside SetUp.
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::Initialize"));
    if (!initialized)
    {
        // Nothing of a failed creation may run later: the framework (whose own
        // Initialize rolled back) and the window go now.
        m_live.store(nullptr, std::memory_order_release);
        m_impl.reset();
        // The member is emptied before Discard runs, so PostRelease and GetDecouplerWindow find no
        // decoupler from that moment on.
        std::exchange(m_decoupler, nullptr)->Discard();
        return false;
    }
    // Kept without a count: a counted pointer from the object to itself would keep its reference
    // count above zero for good. PostRelease turns it into a counted hold for the time the release
    // is pending.
    m_self = ownDtm;
    return true;
}

void CDTMBase::SetUp(HMODULE module, bool& initialized)
{
    // The logger comes first so that the steps below log with the device's settings.
    // ConfigureLogger is a virtual call into the device class, so Initialize may run only once
    // that class is fully constructed, not from the constructor of this base.
    ConfigureLogger();
    auto impl = std::make_unique<CDTMBaseImpl>();
    // The new implementation stays local until its Initialize has succeeded; a throw destroys it
    // and leaves m_impl null. Until the store below, Live answers null, so a forwarder of this
    // object called from within this step throws, and a notification is dropped.
    impl->Initialize(this, module, m_decoupler->GetWindow());
    m_impl = std::move(impl);
    // The release store pairs with the acquire load in Live: a worker thread that sees the pointer
    // also sees the finished initialisation behind it.
    m_live.store(m_impl.get(), std::memory_order_release);
    // The point of no return. An exception from the language steps below is logged by the catch
    // set but no longer undoes the creation.
    initialized = true;

    _bstr_t language = GetLanguageSupport()->GetLanguageId();
    if (language.view().empty())
        language = kDefaultLanguage;
    // The device hook hears of the language before the framework does; if the hook throws, the
    // framework's SetLanguage is not reached.
    OnSetLanguage(language);
    m_impl->SetLanguage(language);
}

void CDTMBase::Terminate()
{
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::Terminate"));
    // The null check makes a repeated call harmless. If the framework's Terminate throws, the rest
    // of the body is skipped, so m_impl and m_live both keep their value and stay in step.
    static_cast<void>(RunLogged([&] {
        if (!m_impl)
            return;
        m_impl->Terminate();
        // A Terminate that failed keeps the framework; the object's end takes it then.
        m_live.store(nullptr, std::memory_order_release);
        // Deleted only after m_live was cleared, so no new caller can pick up the pointer. Callers
        // that already took it are not waited for: worker threads must have stopped using the
        // forwarders by now.
        m_impl.reset();
    }));
}

void CDTMBase::SetFdtVersion(LONG version)
{
    Framework(u"CDTMBase::SetFdtVersion").SetFdtVersion(version);
}

void CDTMBase::LoadXMLSchemas()
{
    // Runs outside a catch set, so a missing framework or a failing schema load reaches the caller
    // as an exception.
    const _bstr_t path = Framework(u"CDTMBase::LoadXMLSchemas").GetSchemaPath();
    if (!path.view().empty())
        static_cast<void>(GetXMLLoader()->AddSchemasFromDirectory(path, true));
}

bool CDTMBase::PostRelease()
{
    if (!m_decoupler)
        return false;
    // Held before the message can run; a second post keeps the one hold.
    const bool held = !m_ownDtm && m_self;
    // The assignment to the smart pointer adds the reference that AsynchronousReleaseDTM later
    // gives back.
    if (held)
        m_ownDtm = m_self;
    if (m_decoupler->PostClose())
        return true;
    // Undone only by the call that took the hold. If a first post succeeded and a second one
    // fails, held is false in the second call, and the reference stays for the message that is
    // still pending.
    if (held)
        m_ownDtm = nullptr; // the caller's reference keeps the object
    return false;
}

void CDTMBase::EndWithoutRelease()
{
    // An empty Live means that the framework has already been terminated or was never set up, so
    // there is nothing left to end.
    if (!Live())
        return;
    Trace(DTM_HANDLER_LOCATION(u"CDTMBase::EndWithoutRelease"));
    // Each step has its own catch set, so a device hook that throws keeps neither the
    // communication from being dropped nor the framework from being terminated. The hook goes
    // first because it may still need the framework, which is gone after Terminate.
    static_cast<void>(RunLogged([&] { OnEndWithoutRelease(); }));
    static_cast<void>(RunLogged([&] { Framework(u"CDTMBase::EndWithoutRelease").SetCommunication(nullptr); }));
    Terminate();
}

HWND CDTMBase::GetDecouplerWindow() const
{
    return m_decoupler ? m_decoupler->GetWindow() : nullptr;
}

// ---------------------------------------------------------------------------
// The decoupler's sink

void CDTMBase::OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    // This test has to precede the cast below: only for this message is wParam known to point to a
    // _bstr_t.
    if (message != WM_DECOUPLED_MESSAGE)
        return;
    // The message owns the text and frees it; a copy outlives the call.
    const _bstr_t invokeId = *reinterpret_cast<const _bstr_t*>(wParam);
    // The close is asked for with decouple false, as this call is already the decoupled one. The
    // invoke id is captured by reference, which works because RunLogged runs the body before it
    // returns.
    static_cast<void>(RunLogged(
        [&] { static_cast<void>(Framework(u"CDTMBase::OnDecoupledMessage").CloseActiveXRequest(invokeId, false)); }));
}

void CDTMBase::AsynchronousReleaseDTM()
{
    // The frame is told before Terminate, because SignalPreparedToRelease silently does nothing
    // once the framework is gone. The catch set ends here, so a failing signal still leads on to
    // Terminate and to the release of the own reference.
    static_cast<void>(RunLogged([&] {
        Trace(DTM_HANDLER_LOCATION(u"CDTMBase::AsynchronousReleaseDTM"));
        SignalPreparedToRelease();
    }));
    // Terminate logs its own failures, so control reaches the steps below in that case too. Detach
    // then empties m_ownDtm before the Release, so a destructor running inside that call finds no
    // hold left. Nothing may touch a member after it.
    Terminate();
    // The decoupler deletes itself once this call returns.
    m_decoupler = nullptr;
    // Last step: the object may end inside the Release.
    if (IDtm* own = m_ownDtm.Detach())
        own->Release();
}

// ---------------------------------------------------------------------------
// Access and the entry pattern

CDTMBaseImpl& CDTMBase::Framework(const OLECHAR* function, const char* file, int line)
{
    // Loaded once into a local, so the null test and the returned reference concern the same
    // pointer even if m_live is cleared in between.
    CDTMBaseImpl* impl = Live();
    if (!impl)
        throw CBaseException(FormatLocation(function, file, line), ERR_CLASS_NOT_INITIALIZED, u"");
    return *impl;
}

BSTR CDTMBase::NewText(const _bstr_t& text)
{
    // The length is passed explicitly, so a text with embedded null characters is copied whole.
    // The receiver owns the result and frees it with SysFreeString; the answer is null when memory
    // runs out.
    return SysAllocStringLen(text.view().data(), static_cast<UINT>(text.view().size()));
}

void CDTMBase::Trace(const CHandlerLocation& location)
{
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, LogTag(), location.GetText(), _bstr_t(), _bstr_t());
}

_bstr_t CDTMBase::LogTag()
{
    // TagOf is static and takes this object, so a tag is available without a framework as well:
    // the traces before SetUp has finished and after Terminate depend on that.
    return CDTMBaseImpl::TagOf(this);
}

bool CDTMBase::RunLogged(const std::function<void()>& body)
{
    // The tag is an argument, so the tag hook is asked before the body starts and on every call,
    // not just when something fails.
    return StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), LogTag(), body);
}

HRESULT CDTMBase::RunGuarded(const CHandlerLocation& trace, const void* out, const std::function<void()>& body)
{
    // Traced ahead of the pointer check, so a call with a null out pointer shows up in the log
    // too.
    Trace(trace);
    if (!out)
        return E_POINTER;
    // The outcome of the body is dropped and S_OK follows in either case. A failure reaches the
    // caller only through the out value, so whoever calls this must preset that value to its
    // failure answer first.
    static_cast<void>(RunLogged(body));
    return S_OK;
}

HRESULT CDTMBase::RunEntry(const CHandlerLocation& trace, VARIANT_BOOL* result, IncomingCondition condition,
                           const std::function<bool()>& work, std::optional<DTMState> state)
{
    // Preset here because RunGuarded sees the pointer only as an untyped address. A null result is
    // left alone, and RunGuarded then answers E_POINTER before the body could write through it.
    if (result)
        *result = VARIANT_FALSE;
    return RunGuarded(trace, result, [&] {
        // The returned bool is not looked at: an unmet condition stops the entry point only by
        // throwing, which skips the work and leaves VARIANT_FALSE.
        static_cast<void>(VerifyCondition(condition));
        // Work that answers false is a plain refusal: no state change and no log entry from here,
        // and the preset VARIANT_FALSE stands.
        if (!work())
            return;
        // The state changes before the result is set. With Configured as the state, work that
        // answers true leads to SetState and then VARIANT_TRUE; if SetState throws, the caller
        // gets S_OK with VARIANT_FALSE although the work itself was done.
        if (state)
            SetState(*state, false, _bstr_t(u""));
        *result = VARIANT_TRUE;
    });
}

// ---------------------------------------------------------------------------
// Accessors

CUIManager* CDTMBase::GetUIManager()
{
    // Each forwarder passes its own name, because the defaulted arguments of Framework supply just
    // the file and the line. A copied forwarder needs its text changed, or its errors name the
    // wrong function.
    return Framework(u"CDTMBase::GetUIManager").GetUIManager();
}

CFunctionManager* CDTMBase::GetFunctionManager()
{
    return Framework(u"CDTMBase::GetFunctionManager").GetFunctionManager();
}

CPersistenceManager* CDTMBase::GetPersistenceManager()
{
    return Framework(u"CDTMBase::GetPersistenceManager").GetPersistenceManager();
}

CDeviceType* CDTMBase::GetDeviceType()
{
    return Framework(u"CDTMBase::GetDeviceType").GetDeviceType();
}

void CDTMBase::RegisterLibraryNotification(LibraryNotification event, bool enable)
{
    Framework(u"CDTMBase::RegisterLibraryNotification").RegisterLibraryNotification(event, enable);
}

// ---------------------------------------------------------------------------
// IDTMNotification: nothing without the framework

void CDTMBase::SignalParameterChanged()
{
    // Live is read once per call, so the pointer tested is the one used. A notification without a
    // framework is dropped rather than thrown, which lets device code signal during start and end
    // without a check of its own.
    if (CDTMBaseImpl* impl = Live())
        impl->SignalParameterChanged();
}

bool CDTMBase::SignalSaveRequest()
{
    CDTMBaseImpl* impl = Live();
    // A caller cannot tell a missing framework from a request that was answered with false.
    return impl && impl->SignalSaveRequest();
}

void CDTMBase::SignalFunctionChanged()
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalFunctionChanged();
}

void CDTMBase::SignalFunctionFinished(_bstr_t invokeId, bool success)
{
    // The text arrives by value and is not used again here, so it is moved on instead of copied.
    if (CDTMBaseImpl* impl = Live())
        impl->SignalFunctionFinished(std::move(invokeId), success);
}

void CDTMBase::SingalApplicationClosed(_bstr_t invokeId)
{
    // The method overrides one of IDTMNotification, so its spelling has to stay the same in the
    // interface, here and in the framework implementation.
    if (CDTMBaseImpl* impl = Live())
        impl->SingalApplicationClosed(std::move(invokeId));
}

void CDTMBase::SignalPreparedToRelease()
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalPreparedToRelease();
}

void CDTMBase::SignalScanResponse(_bstr_t invokeId, _bstr_t response)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalScanResponse(std::move(invokeId), std::move(response));
}

void CDTMBase::SignalError(_bstr_t message)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalError(std::move(message));
}

void CDTMBase::SignalOnlineStateChanged(bool online)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalOnlineStateChanged(online);
}

void CDTMBase::SignalPreparedToReleaseCommunication()
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalPreparedToReleaseCommunication();
}

void CDTMBase::SignalProgress(const _bstr_t& title, SHORT percent, bool show)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalProgress(title, percent, show);
}

void CDTMBase::SignalUploadFinished(const _bstr_t& invokeId, bool success)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalUploadFinished(invokeId, success);
}

void CDTMBase::SignalDownloadFinished(const _bstr_t& invokeId, bool success)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalDownloadFinished(invokeId, success);
}

void CDTMBase::SignalPrint(LONG functionId, bool checkPrintable)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalPrint(functionId, checkPrintable);
}

bool CDTMBase::SignalAuditTrailTransaction(bool start)
{
    CDTMBaseImpl* impl = Live();
    return impl && impl->SignalAuditTrailTransaction(start);
}

void CDTMBase::SignalAuditTrailEvent(const _bstr_t& document)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalAuditTrailEvent(document);
}

void CDTMBase::SignalViewEvent1(const _bstr_t& first, const _bstr_t& second)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalViewEvent1(first, second);
}

void CDTMBase::SignalViewEvent2(const _bstr_t& first, const _bstr_t& second)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalViewEvent2(first, second);
}

void CDTMBase::SignalViewEvent3(const _bstr_t& first, const _bstr_t& second)
{
    if (CDTMBaseImpl* impl = Live())
        impl->SignalViewEvent3(first, second);
}

// ---------------------------------------------------------------------------
// IContainerServices

bool CDTMBase::OpenActiveXRequest(const _bstr_t& functionCallDocument)
{
    // Unlike the notifications, these services owe the caller an answer, so a missing framework is
    // an exception. No catch set surrounds the call; code on a worker thread has to catch it
    // itself.
    return Framework(u"CDTMBase::OpenActiveXRequest").OpenActiveXRequest(functionCallDocument);
}

bool CDTMBase::CloseActiveXRequest(const _bstr_t& invokeId, bool decouple)
{
    return Framework(u"CDTMBase::CloseActiveXRequest").CloseActiveXRequest(invokeId, decouple);
}

bool CDTMBase::LockDataSet()
{
    return Framework(u"CDTMBase::LockDataSet").LockDataSet();
}

bool CDTMBase::UnlockDataSet()
{
    return Framework(u"CDTMBase::UnlockDataSet").UnlockDataSet();
}

IUnknownPtr CDTMBase::GetDTMForSystemTag(const _bstr_t& systemTag)
{
    return Framework(u"CDTMBase::GetDTMForSystemTag").GetDTMForSystemTag(systemTag);
}

bool CDTMBase::ReleaseDTMForSystemTag(const _bstr_t& systemTag)
{
    return Framework(u"CDTMBase::ReleaseDTMForSystemTag").ReleaseDTMForSystemTag(systemTag);
}

bool CDTMBase::IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId)
{
    return Framework(u"CDTMBase::IsProtocolRequired").IsProtocolRequired(systemTag, protocolId);
}

void CDTMBase::GetLinkedDTMs(const _bstr_t& parentSystemTag, const _bstr_t& channelPath,
                             std::vector<_bstr_t>& systemTags)
{
    Framework(u"CDTMBase::GetLinkedDTMs").GetLinkedDTMs(parentSystemTag, channelPath, systemTags);
}

_bstr_t CDTMBase::UserDialog(const _bstr_t& userMessageDocument)
{
    return Framework(u"CDTMBase::UserDialog").UserDialog(userMessageDocument);
}

void CDTMBase::GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& systemTags)
{
    Framework(u"CDTMBase::GetChildren").GetChildren(channelName, systemTags);
}

void CDTMBase::DeleteChild(const _bstr_t& channelName, const _bstr_t& childSystemTag)
{
    Framework(u"CDTMBase::DeleteChild").DeleteChild(channelName, childSystemTag);
}

_bstr_t CDTMBase::CreateChild(const _bstr_t& channelName, const _bstr_t& creationDocument)
{
    return Framework(u"CDTMBase::CreateChild").CreateChild(channelName, creationDocument);
}

// ---------------------------------------------------------------------------
// IDTMStatus

void CDTMBase::SetState(DTMState state, bool force, const _bstr_t& communicationError)
{
    // RunEntry comes through here with force false and an empty error text.
    Framework(u"CDTMBase::SetState").SetState(state, force, communicationError);
}

void CDTMBase::SetDataSetState(LONG dataSetState)
{
    Framework(u"CDTMBase::SetDataSetState").SetDataSetState(dataSetState);
}

void CDTMBase::SetIsCommunicating(bool communicating)
{
    Framework(u"CDTMBase::SetIsCommunicating").SetIsCommunicating(communicating);
}

DTMState CDTMBase::GetState()
{
    return Framework(u"CDTMBase::GetState").GetState();
}

LONG CDTMBase::GetDataSetState()
{
    return Framework(u"CDTMBase::GetDataSetState").GetDataSetState();
}

bool CDTMBase::VerifyCondition(OutgoingCondition condition)
{
    // The type of the enumeration alone picks the overload: outgoing conditions come here,
    // incoming ones go to the overload below.
    return Framework(u"CDTMBase::VerifyCondition").VerifyCondition(condition);
}

bool CDTMBase::VerifyCondition(IncomingCondition condition)
{
    // RunEntry makes this its first step inside the catch set. An entry point called before
    // Initialize therefore throws here in Framework, the error is logged, and the frame receives
    // S_OK with VARIANT_FALSE.
    return Framework(u"CDTMBase::VerifyCondition").VerifyCondition(condition);
}

bool CDTMBase::IsBusy()
{
    return Framework(u"CDTMBase::IsBusy").IsBusy();
}

void CDTMBase::SetBusy(bool busy)
{
    Framework(u"CDTMBase::SetBusy").SetBusy(busy);
}

_bstr_t CDTMBase::GetSystemTag()
{
    return Framework(u"CDTMBase::GetSystemTag").GetSystemTag();
}

bool CDTMBase::IsPrivateDialogEnabled()
{
    return Framework(u"CDTMBase::IsPrivateDialogEnabled").IsPrivateDialogEnabled();
}

void CDTMBase::CanOpenPrivateDialog(bool enabled)
{
    Framework(u"CDTMBase::CanOpenPrivateDialog").CanOpenPrivateDialog(enabled);
}

LONG CDTMBase::GetFdtVersion()
{
    return Framework(u"CDTMBase::GetFdtVersion").GetFdtVersion();
}

_bstr_t CDTMBase::GetAuxiliaryText()
{
    return Framework(u"CDTMBase::GetAuxiliaryText").GetAuxiliaryText();
}

bool CDTMBase::SetAuxiliaryText(const _bstr_t& text)
{
    return Framework(u"CDTMBase::SetAuxiliaryText").SetAuxiliaryText(text);
}

void CDTMBase::SetIsModifiedInDevice(bool modified)
{
    Framework(u"CDTMBase::SetIsModifiedInDevice").SetIsModifiedInDevice(modified);
}

bool CDTMBase::GetIsModifiedInDevice()
{
    return Framework(u"CDTMBase::GetIsModifiedInDevice").GetIsModifiedInDevice();
}

_bstr_t CDTMBase::GetLanguage()
{
    return Framework(u"CDTMBase::GetLanguage").GetLanguage();
}

// ---------------------------------------------------------------------------
// IDTMBaseCallback defaults

void CDTMBase::OnSetLanguage(const _bstr_t& /*languageId*/) {}

bool CDTMBase::IsDeviceTypeSupported(const CDeviceType& /*deviceType*/)
{
    // Refuses every device type, so a device class has to override this before it can accept one.
    return false;
}

_bstr_t CDTMBase::GetVersionInfo()
{
    return _bstr_t(u"");
}

void CDTMBase::FillInformationDocument(CDTMInformationDocument* /*document*/) {}

_bstr_t CDTMBase::GetInformationXML()
{
    // Empty means that the device has no text of its own, which leaves the information document to
    // FillInformationDocument.
    return _bstr_t(u"");
}

CLSID CDTMBase::GetClassID()
{
    // The braces zero all members; a plain local variable would return indeterminate bytes.
    return CLSID{};
}

void CDTMBase::OnDeviceTypeAccepted(const CDeviceType& /*deviceType*/) {}

_bstr_t CDTMBase::GetTag()
{
    return _bstr_t(kNoTag);
}

bool CDTMBase::OnSetCommunication()
{
    // True is consent. The hooks for communication, release and deletion share this default, so a
    // device class overrides only those where it has work to do or reasons to refuse.
    return true;
}

bool CDTMBase::OnPrepareToReleaseCommunication(bool& /*signalsLater*/)
{
    // The flag is left untouched, so the value the caller preset stays in force.
    return true;
}

bool CDTMBase::OnReleaseCommunication()
{
    return true;
}

bool CDTMBase::OnPrepareToRelease()
{
    return true;
}

bool CDTMBase::OnPrepareToDelete()
{
    return true;
}

void CDTMBase::OnEndWithoutRelease() {}

bool CDTMBase::OnInvokeFunction(LONG /*functionId*/, const _bstr_t& /*invokeId*/, _bstr_t& /*result*/, bool& handled)
{
    // Tells a function unknown to the device from one that was handled and failed; the return
    // value is false in both cases.
    handled = false;
    return false;
}

void CDTMBase::FillParameterDocument(CDTMParameterDocument* /*document*/) {}

bool CDTMBase::SetParameters(CDTMParameterDocument* /*document*/)
{
    // Not accepted by default, so a device class without this override never has the frame's
    // parameters taken over.
    return false;
}

void CDTMBase::Hook18(const _bstr_t& /*first*/, const _bstr_t& /*second*/, const _bstr_t& /*third*/) {}

void CDTMBase::OnLibraryNotification(LibraryNotification /*event*/) {}

void CDTMBase::UpdateFunctionsDocument(IXMLDOMDocument2Ptr /*document*/, FdtOperationPhase /*phase*/) {}

// Leaves the variant as the caller passed it, so the caller must have initialised it beforehand.
void CDTMBase::GetItem(const _bstr_t& /*name*/, VARIANT& /*value*/) {}

bool CDTMBase::SetItem(const _bstr_t& /*name*/, const VARIANT& /*value*/)
{
    return true;
}

void CDTMBase::OnChildParameterChanged(const _bstr_t& /*systemTag*/) {}

bool CDTMBase::Hook24(const _bstr_t& /*argument*/)
{
    return true;
}

bool CDTMBase::Hook25(const _bstr_t& /*argument*/)
{
    return true;
}

_bstr_t CDTMBase::Hook26(const _bstr_t& /*first*/, const _bstr_t& /*second*/)
{
    return _bstr_t(u"");
}

// ---------------------------------------------------------------------------
// IFdtInterfaceAccess

IFdtCommunicationPtr CDTMBase::GetFdtCommunication()
{
    // Handed out as a smart pointer with a reference of its own, so the interface stays valid for
    // the caller even if EndWithoutRelease drops the framework's communication meanwhile.
    return Framework(u"CDTMBase::GetFdtCommunication").GetFdtCommunication();
}

IFdtContainerPtr CDTMBase::GetFdtContainer()
{
    return Framework(u"CDTMBase::GetFdtContainer").GetFdtContainer();
}

IDtmEventsPtr CDTMBase::GetDtmEvents()
{
    return Framework(u"CDTMBase::GetDtmEvents").GetDtmEvents();
}

IDtmEvents2Ptr CDTMBase::GetDtmEvents2()
{
    return Framework(u"CDTMBase::GetDtmEvents2").GetDtmEvents2();
}

IFrameScanEventsPtr CDTMBase::GetOptionalFrameInterface()
{
    return Framework(u"CDTMBase::GetOptionalFrameInterface").GetOptionalFrameInterface();
}

IDtmAuditTrailEventsPtr CDTMBase::GetDtmAuditTrailEvents()
{
    return Framework(u"CDTMBase::GetDtmAuditTrailEvents").GetDtmAuditTrailEvents();
}

// ---------------------------------------------------------------------------
// IChannelAdministration

void CDTMBase::AddChannel(const _bstr_t& name, IFdtChannel* channel)
{
    Framework(u"CDTMBase::AddChannel").AddChannel(name, channel);
}

IFdtChannelPtr CDTMBase::CreateChannel(LONG interfaceFlags, CDTMBase* owner,
                                       IChannelCommunicationHandler* communication,
                                       IChannelSubTopologyHandler* subTopology, LONG cookie)
{
    // Stays without status, services and the other links when owner is null. The framework of this
    // object is not used at all, so a channel can be made before Initialize.
    ChannelOwner channelOwner;
    if (owner)
    {
        // One object, three base classes: each assignment converts to the matching interface
        // pointer. These are plain pointers, as is the one in the lambda below, so the owner must
        // outlive any use the channel makes of them.
        channelOwner.status = owner;
        channelOwner.notification = owner;
        channelOwner.services = owner;
        // Asked for when the channel uses it: the owner may not be initialised yet.
        channelOwner.persistence = [owner] { return owner->GetPersistenceManager(); };
        channelOwner.newDocument = &CDTMBaseImpl::NewParameterDocument;
    }
    // The owner is handed over by move, as it is not needed here afterwards.
    return CChannel::Create(interfaceFlags, std::move(channelOwner), communication, subTopology, cookie);
}

IChannelDictionaryPtr CDTMBase::GetChannelDictionary()
{
    return Framework(u"CDTMBase::GetChannelDictionary").GetChannelDictionary();
}

void CDTMBase::RemoveAllChannels()
{
    Framework(u"CDTMBase::RemoveAllChannels").RemoveAllChannels();
}
