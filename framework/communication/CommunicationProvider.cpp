// CCommunicationProvider: requests, answers, the pending map and the
// connection states.
#include "framework/communication/CommunicationProvider.h"

#include "framework/communication/ApartmentWait.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/dtmbase/IFdtInterfaceAccess.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/CommunicationError.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/ProcessServices.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/win32/CurrentThread.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// One text per request goes to its handler location, its checks and its refusal error, so the
// errors raised here for a request name the same function.
constexpr const OLECHAR* kAbort = u"CCommunicationProvider::Abort";
constexpr const OLECHAR* kConnectRequest = u"CCommunicationProvider::ConnectRequest";
constexpr const OLECHAR* kDisconnectRequest = u"CCommunicationProvider::DisconnectRequest";
constexpr const OLECHAR* kTransactionRequest = u"CCommunicationProvider::TransactionRequest";
constexpr const OLECHAR* kGetSupportedProtocols = u"CCommunicationProvider::GetSupportedProtocols";

/// The reference a parent sends for "none".
constexpr const OLECHAR* kNullReference = u"00000000-0000-0000-0000-000000000000";

/// The parent version that answers of OnConnectResponse stand for.
constexpr const OLECHAR* kDefaultParentVersion =
    u"<?xml version='1.0'?>\t\t  <FDT xmlns='x-schema:FDTConnectResponseSchema.xml' "
    u"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    u"xmlns:appId='x-schema:FDTApplicationIdSchema.xml'>\t\t\t\t<ParentVersion>\t\t\t\t\t<dtmInfo:FDTVersion "
    u"major='0' minor='0' release='0' build='0' />\t\t\t\t</ParentVersion>\t\t  </FDT>";

/// A request the parent took: its call succeeded and it answered VARIANT_TRUE.
bool IsAccepted(HRESULT hr, VARIANT_BOOL accepted)
{
    // VARIANT_TRUE is -1, so a parent that answers 1 counts as refusing, as does a successful call
    // that leaves the flag at VARIANT_FALSE.
    return SUCCEEDED(hr) && accepted == VARIANT_TRUE;
}

/// The error of a request the parent did not take: 549 with the HRESULT for a
/// failed call, else 567.
[[noreturn]] void ThrowNotAccepted(const OLECHAR* function, HRESULT hr)
{
    // The HRESULT is tested first, since the parent's answer means nothing once the call itself
    // has failed. S_OK with VARIANT_FALSE therefore gives 567, and E_FAIL gives 549 whatever the
    // flag holds.
    if (FAILED(hr))
        throw CBaseException(DTM_LOCATION(function), ERR_COM_EXCEPTION, CConversions::long_to_string(hr));
    throw CBaseException(DTM_LOCATION(function), ERR_REQUEST_DENIED, g_emptyText);
}

/// One part of the parent version: an unsigned decimal that fits a version part.
int32_t ReadVersionPart(IXMLDOMNode* document, const OLECHAR* name)
{
    const ULONG value =
        CConversions::to_ulong(CXMLUtilities::GetAttributeValue(document, u"//dtmInfo:FDTVersion", name, true), 10);
    // ULONG reaches 4294967295 but a version part ends at 2147483647: that value still passes,
    // while 2147483648 throws here instead of turning negative in the cast below.
    if (value > static_cast<ULONG>(std::numeric_limits<int32_t>::max()))
        throw std::runtime_error("Value is out of range");
    return static_cast<int32_t>(value);
}

/// The version of a parent-version document; throws when it lacks the version
/// element or one of its four parts, or holds a part that is not a number.
SchemaVersion ReadParentVersion(const _bstr_t& parentVersion)
{
    // ReadVersionPart queries with the prefix dtmInfo, so the prefix bound here and the one in its
    // query must stay the same.
    CNamespaceManager namespaces;
    namespaces.AddNamespace(u"dtmInfo", u"x-schema:DTMInformationSchema.xml");
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, parentVersion, false, namespaces);
    SchemaVersion version;
    // The four parts are read before Set is entered, so a missing or bad part throws without
    // leaving a half-filled version. The default parent version yields 0, 0, 0, 0.
    version.Set(ReadVersionPart(document, u"major"), ReadVersionPart(document, u"minor"),
                ReadVersionPart(document, u"release"), ReadVersionPart(document, u"build"));
    return version;
}

/// A response document loaded without validation or prefixes.
IXMLDOMDocument2Ptr LoadResponse(const _bstr_t& document)
{
    IXMLDOMDocument2Ptr loaded;
    GetXMLLoader()->LoadFromString(loaded, document, false, GetNullNamespaceManager());
    return loaded;
}

} // namespace

CCommunicationProvider::CCommunicationProvider() : CCommunicationProvider(GetGIT()) {}

// The same `git` goes to m_events, which registers the proxy in it, and to m_git, from which
// GetCallback fetches it: a cookie is valid only in the table that issued it. The provider is both
// of the proxy's sinks, hence `this` twice.
CCommunicationProvider::CCommunicationProvider(CGIT& git) : m_events(this, this, git), m_git(git)
{
    // Where both locks are needed, the state lock is entered first and the pending lock second;
    // the reverse order on another thread could dead-lock. Critical sections are re-entrant, which
    // the nested calls below rely on, for example EnterState under a caller that already holds the
    // state lock.
    InitializeCriticalSection(&m_stateLock);
    InitializeCriticalSection(&m_pendingLock);
}

CCommunicationProvider::~CCommunicationProvider()
{
    // Once joined, the events thread calls nothing here any more.
    m_events.StopProxyThread();
    // The event handlers enter both locks, so these may go only after the stop above has ended the
    // events thread.
    DeleteCriticalSection(&m_pendingLock);
    DeleteCriticalSection(&m_stateLock);
}

// ---------------------------------------------------------------------------
// Life cycle

void CCommunicationProvider::Initialize(IDTMStatus* status, IFdtInterfaceAccess* access)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CCommunicationProvider::Initialize"), [&] {
        if (!status)
            throw CBaseException(DTM_LOCATION(u"CCommunicationProvider::Initialize"), ERR_INVALID_ARGUMENT,
                                 u"poDTMStatus == NULL");
        // Without an explicit access object the status object is asked whether it implements that
        // interface too. The cast gives null when it does not, and the next check then throws.
        if (!access)
            access = dynamic_cast<IFdtInterfaceAccess*>(status);
        if (!access)
            throw CBaseException(DTM_LOCATION(u"CCommunicationProvider::Initialize"), ERR_INVALID_ARGUMENT,
                                 g_emptyText);
        // A running thread is kept; a thread that cannot start leaves the provider inactive.
        m_events.StartProxyThread();
        // The lock is taken only now because starting the thread can wait for up to 10000 ms.
        // Status, access and the active flag then change under one hold, so whoever sees m_active
        // set under this lock also finds a status that is not null.
        CApartmentLock lock(&m_stateLock);
        m_status = status;
        m_interfaceAccess = access;
        m_responses.Enable(true);
        m_active = true;
    });
}

// Clearing m_active comes first: from then on CheckRequestLocked refuses requests and RunEvent
// drops events, while the rest is wound down. A second call finds the flag cleared and returns.
// The events thread keeps running until the destructor, so a later Initialize finds it ready.
void CCommunicationProvider::Terminate()
{
    {
        // This hold must end before AbortConnection. The critical section counts entries, so with
        // an outer one still open, the Unlock there would not free the lock for the parent's
        // callbacks.
        CApartmentLock lock(&m_stateLock);
        if (!m_active)
            return;
        m_active = false;
    }
    AbortConnection();
    // A connect under way holds no reference, so nothing above settled it.
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CCommunicationProvider::Terminate"), GetLogPrefix(), [&] {
        // AbortConnection returns early when there is no reference, which is the case while a
        // connect is still waiting for its answer. The state is tested under the lock because that
        // answer may just have settled it.
        CApartmentLock lock(&m_stateLock);
        if (m_connectionState == ConnectionState::Connecting)
            SetDisconnected();
    });
    m_responses.Enable(false);
    // The map is emptied before the queue is cleared, so that no record still in the map can be
    // answered into the cleared queue.
    DeleteAllPending();
    m_responses.Clear();
    {
        // The status is dropped only after the state changes above, which report through it. From
        // here on EnterState leaves the DTM alone and GetLogPrefix returns an empty text.
        CApartmentLock lock(&m_stateLock);
        m_status = nullptr;
    }
    DropKeptParents();
    EndOptimize();
}

// Ends the connection on the provider's own account: it builds the abort document itself from the
// stored reference and does nothing without one. Errors are logged, not thrown, so Terminate can
// go on with its remaining steps.
void CCommunicationProvider::AbortConnection()
{
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CCommunicationProvider::AbortConnection"), GetLogPrefix(), [&] {
        CApartmentLock lock(&m_stateLock);
        if (m_communicationReference.length() == 0)
            return;
        // The attribute is quoted with apostrophes, so an unescaped one in the reference, as in
        // a'b, would end the value early and break the document. The text must be built before
        // SetDisconnected clears the reference.
        const _bstr_t document = _bstr_t(u"<?xml version='1.0' ?>") + u"<FDT>" + u"\t<Abort communicationReference='" +
                                 CStringUtilities::EscapeAttributeValue(m_communicationReference) + u"' />" + u"</FDT>";
        // The waiters' records are queued as cancelled before the parent is called, so they do not
        // depend on how long that call takes.
        CancelAllPending();
        // Without a parent only the call is left out; the provider still goes to Disconnected.
        const IFdtCommunicationPtr parent = m_interfaceAccess ? m_interfaceAccess->GetFdtCommunication() : nullptr;
        lock.Unlock();
        if (parent)
            (void)parent->Abort(document.GetBSTR());
        // The lock was released for the parent's call, since the parent may send events meanwhile
        // whose handlers need it. It is taken again for the state change.
        CApartmentLock again(&m_stateLock);
        SetDisconnected();
    });
}

// ---------------------------------------------------------------------------
// Requests

void CCommunicationProvider::CheckRequestLocked(const OLECHAR* function, IncomingCondition condition,
                                                bool needsReference)
{
    // This test also guards the next line: under the state lock an active provider has a status,
    // because Terminate clears m_active before it clears m_status.
    if (!m_active)
        throw CBaseException(DTM_LOCATION(function), ERR_CLASS_NOT_INITIALIZED, g_emptyText);
    // The result is not looked at, so a condition the DTM's state forbids can stop the request
    // only by an exception.
    m_status->VerifyCondition(condition);
    // Disconnect and transaction requests ask for this, as they need an open connection. Connect,
    // abort and the protocol query do not.
    if (needsReference && m_communicationReference.length() == 0)
        throw CBaseException(DTM_LOCATION(function), ERR_INVALID_COMMUNICATION_REFERENCE, g_emptyText);
}

IFdtCommunicationPtr CCommunicationProvider::GetParentLocked(const OLECHAR* function, bool keep)
{
    // A COM interface pointer belongs to the apartment that obtained it, so a kept parent is
    // looked up for the calling thread and fetched only when there is none for it. With `keep`
    // false the parent is fetched anew and not stored.
    IFdtInterfaceAccess* access = m_interfaceAccess;
    const auto fetch = [access]() -> IFdtCommunicationPtr { return access ? access->GetFdtCommunication() : nullptr; };
    IFdtCommunicationPtr parent = keep ? m_parents.ForCurrentThread(fetch) : fetch();
    if (!parent)
        throw CBaseException(DTM_LOCATION(function), ERR_INVALID_COMMUNICATION_POINTER, g_emptyText);
    return parent;
}

// After this the next request fetches its parent from the frame again. Callers must have released
// the state lock first.
void CCommunicationProvider::DropKeptParents()
{
    // Released here, with no provider lock held: each release calls the parent's apartment.
    static_cast<void>(m_parents.TakeAll());
}

IFdtCommunicationEventsPtr CCommunicationProvider::GetCallback()
{
    // The proxy lives in the events thread's apartment; the table returns a pointer usable in the
    // caller's. It therefore has to be fetched on the thread that makes the connect call, as
    // ConnectRequest does.
    const IUnknownPtr proxy = m_git.GetInterface(m_events.GetProxyCookie(), IID_IUnknown);
    return proxy ? IFdtCommunicationEventsPtr(proxy) : nullptr;
}

// A normal return means only that the parent took the request. The outcome arrives through
// OnConnectResponse or OnConnectResponse2 and is picked up with WaitForResponse under the same
// invoke id. If the parent does not take it, the state and the pending record are rolled back
// before the error is thrown.
void CCommunicationProvider::ConnectRequest(const _bstr_t& invokeId, const _bstr_t& protocolId, const _bstr_t& document)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kConnectRequest), [&] {
        // A new connection fetches its parent anew: the frame may have set another.
        DropKeptParents();
        CApartmentLock lock(&m_stateLock);
        CheckRequestLocked(kConnectRequest, IncomingCondition::IFdtCommunication_ConnectRequest, false);
        // A second connect while one is under way would leave the first unsettled.
        if (m_communicationReference.length() != 0 || m_connectionState == ConnectionState::Connecting ||
            m_connectionState == ConnectionState::Disconnecting)
            throw CBaseException(DTM_LOCATION(kConnectRequest), kErrorAlreadyConnected, g_emptyText);
        // The parent is fetched before anything changes, so a missing one throws and leaves the
        // state and the map as they were.
        const IFdtCommunicationPtr parent = GetParentLocked(kConnectRequest);
        // State and record must be in place before the parent is called: an answer is matched by
        // its invoke id, and one that finds no record is dropped.
        SetConnecting();
        RegisterPending(TransactionKind::Connect, invokeId, document, false);
        lock.Unlock();

        // The parent may answer before its call returns: no lock is held here.
        HRESULT hr = E_FAIL;
        // This stays VARIANT_FALSE if the parent reports success without writing an answer, which
        // then counts as a refusal.
        VARIANT_BOOL accepted = VARIANT_FALSE;
        // An exception is collected rather than let through, so that the rollback below runs
        // first. It is thrown afterwards.
        const CBaseException failure = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(kConnectRequest), [&] {
            const IFdtCommunicationEventsPtr callback = GetCallback();
            hr = parent->ConnectRequest(callback, invokeId.GetBSTR(), protocolId.GetBSTR(), document.GetBSTR(),
                                        &accepted);
        });

        // An accepted request is left to its response, which may already be on the
        // events thread, holding the state lock while it reports the new state to the
        // frame through this very thread: waiting for the lock here would dead-lock.
        if (!failure.HasError() && IsAccepted(hr, accepted))
            return;
        CApartmentLock again(&m_stateLock);
        // The record goes first, so a late answer to this id finds nothing and cannot connect the
        // provider. This call resets the state only while the DTM is still going online; the next
        // line does it in any case.
        CompleteTransaction(invokeId);
        SetDisconnected();
        if (failure.HasError())
            throw failure;
        ThrowNotAccepted(kConnectRequest, hr);
    });
}

void CCommunicationProvider::DisconnectRequest(const _bstr_t& invokeId, const _bstr_t& document)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kDisconnectRequest), [&] {
        CApartmentLock lock(&m_stateLock);
        CheckRequestLocked(kDisconnectRequest, IncomingCondition::IFdtCommunication_DisconnectRequest, true);
        const IFdtCommunicationPtr parent = GetParentLocked(kDisconnectRequest);
        // The reference is kept while disconnecting, because a refused or failed disconnect
        // returns to the same connection.
        SetDisconnecting();
        RegisterPending(TransactionKind::Disconnect, invokeId, document, false);
        lock.Unlock();

        HRESULT hr = E_FAIL;
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const CBaseException failure = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(kDisconnectRequest), [&] {
            hr = parent->DisconnectRequest(invokeId.GetBSTR(), document.GetBSTR(), &accepted);
        });
        // Runs before the return below, so the kept parents go whether or not the request was
        // accepted, and with no provider lock held.
        DropKeptParents();

        // An accepted request is left to its response, which may already be on the
        // events thread, holding the state lock while it reports the new state to the
        // frame through this very thread: waiting for the lock here would dead-lock.
        if (!failure.HasError() && IsAccepted(hr, accepted))
            return;
        // CompleteTransaction already returns to Connected when the DTM is still going offline.
        // The test after it covers the rest: if an abort has meanwhile set the state to Aborted,
        // restoring Connected would revive a connection that is gone.
        CApartmentLock again(&m_stateLock);
        CompleteTransaction(invokeId);
        if (m_connectionState == ConnectionState::Disconnecting)
            SetConnected();
        if (failure.HasError())
            throw failure;
        ThrowNotAccepted(kDisconnectRequest, hr);
    });
}

// Leaves the connection state alone. With `keepRegistered` the record stays in the map after an
// answer, so one request can receive several answers under the same invoke id.
void CCommunicationProvider::TransactionRequest(const _bstr_t& invokeId, const _bstr_t& document, bool keepRegistered)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kTransactionRequest), [&] {
        CApartmentLock lock(&m_stateLock);
        CheckRequestLocked(kTransactionRequest, IncomingCondition::IFdtCommunication_TransactionRequest, true);
        const IFdtCommunicationPtr parent = GetParentLocked(kTransactionRequest);
        RegisterPending(TransactionKind::Transaction, invokeId, document, keepRegistered);
        lock.Unlock();

        HRESULT hr = E_FAIL;
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const CBaseException failure = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(kTransactionRequest), [&] {
            hr = parent->TransactionRequest(invokeId.GetBSTR(), document.GetBSTR(), &accepted);
        });
        if (!failure.HasError() && IsAccepted(hr, accepted))
            return;
        // This takes the state lock itself, so none is needed here. It removes a record marked to
        // stay registered as well, and for a transaction it changes no state.
        CompleteTransaction(invokeId);
        if (failure.HasError())
            throw failure;
        ThrowNotAccepted(kTransactionRequest, hr);
    });
}

// Has no invoke id and waits for no answer: pending requests are queued as cancelled, the parent
// is told, and the provider is Disconnected afterwards even if the parent's call returns a
// failure. It needs no reference, so the check for one does not stop an abort of a connect still
// under way.
void CCommunicationProvider::Abort(const _bstr_t& document)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kAbort), [&] {
        CApartmentLock lock(&m_stateLock);
        CheckRequestLocked(kAbort, IncomingCondition::IFdtCommunication_Abort, false);
        const IFdtCommunicationPtr parent = GetParentLocked(kAbort);
        CancelAllPending();
        lock.Unlock();
        (void)parent->Abort(document.GetBSTR());
        DropKeptParents();
        CApartmentLock again(&m_stateLock);
        SetDisconnected();
    });
}

_bstr_t CCommunicationProvider::GetSupportedProtocols()
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(kGetSupportedProtocols), [&] {
        CApartmentLock lock(&m_stateLock);
        CheckRequestLocked(kGetSupportedProtocols, IncomingCondition::IFdtCommunication_GetSupportedProtocols, false);
        // The parent is not kept: this query works without a connection, so no disconnect need
        // follow that would drop it.
        const IFdtCommunicationPtr parent = GetParentLocked(kGetSupportedProtocols, false);
        lock.Unlock();
        _bstr_t protocols;
        // GetAddress hands out the wrapper's own string slot, so the text the parent allocates is
        // freed by `protocols`.
        const HRESULT hr = parent->GetSupportedProtocols(protocols.GetAddress());
        // There is no accepted flag here, so only the failed-call error 549 can come from this
        // line.
        if (FAILED(hr))
            ThrowNotAccepted(kGetSupportedProtocols, hr);
        return protocols;
    });
}

namespace {

/// The sequence operations: the state machine's check, then 531.
void RefuseSequence(IDTMStatus* status, IncomingCondition condition, const OLECHAR* function)
{
    // The state check runs first, so a call in the wrong state reports the state machine's error
    // and not 531. With no status there is nothing to check and 531 follows directly.
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(function), [&] {
        if (status)
            status->VerifyCondition(condition);
        throw CBaseException(DTM_LOCATION(function), ERR_NOT_SUPPORTED, g_emptyText);
    });
}

} // namespace

void CCommunicationProvider::SequenceBegin()
{
    RefuseSequence(GetStatus(), IncomingCondition::IFdtCommunication_SequenceBegin,
                   u"CCommunicationProvider::SequenceBegin");
}

void CCommunicationProvider::SequenceStart()
{
    RefuseSequence(GetStatus(), IncomingCondition::IFdtCommunication_SequenceStart,
                   u"CCommunicationProvider::SequenceStart");
}

void CCommunicationProvider::SequenceEnd()
{
    RefuseSequence(GetStatus(), IncomingCondition::IFdtCommunication_SequenceEnd,
                   u"CCommunicationProvider::SequenceEnd");
}

// ---------------------------------------------------------------------------
// Waiting

WaitResult CCommunicationProvider::WaitForResponse(const _bstr_t& invokeId, CCommunicationTransaction& record,
                                                   DWORD milliseconds)
{
    record.SetInvokeId(invokeId);
    // The caller may pass a record from an earlier wait; its old kind must not be mistaken for
    // part of the new answer.
    record.SetKind(TransactionKind::None);
    // On a timeout or a busy result the caller gives up on the request, so it is withdrawn below.
    // Two cases are left alone: an empty id, which names no request, and a request that stays
    // registered, for which further answers may come.
    const WaitResult result = m_responses.Wait(record, milliseconds);
    // The request is withdrawn: first out of the map, so that no answer can be
    // queued for it afterwards, then an answer queued before is dropped.
    if ((result == WaitResult::Timeout || result == WaitResult::Busy) && invokeId.length() != 0 &&
        !IsKeptRegistered(invokeId))
    {
        // This also settles the state. After a connect that timed out while the DTM was going
        // online the provider is Disconnected and can connect again; after a disconnect that timed
        // out while going offline it is Connected again.
        CompleteTransaction(invokeId);
        m_responses.Discard(invokeId);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Queries

bool CCommunicationProvider::IsActive()
{
    CApartmentLock lock(&m_stateLock);
    return m_active;
}

bool CCommunicationProvider::IsConnected()
{
    CApartmentLock lock(&m_stateLock);
    // The DTM's own state decides here, not m_connectionState. The status is tested because it is
    // null after Terminate.
    return m_active && m_status && m_status->GetState() == DTMState::Online;
}

ConnectionState CCommunicationProvider::GetConnectionState()
{
    CApartmentLock lock(&m_stateLock);
    return m_connectionState;
}

_bstr_t CCommunicationProvider::GetCurrentReference()
{
    CApartmentLock lock(&m_stateLock);
    return m_communicationReference;
}

SchemaVersion CCommunicationProvider::GetParentFdtVersion()
{
    CApartmentLock lock(&m_stateLock);
    return m_parentFdtVersion;
}

IDTMStatus* CCommunicationProvider::GetStatus()
{
    CApartmentLock lock(&m_stateLock);
    return m_status;
}

// Must not throw: it is called while the arguments of a logging handler are built, before that
// handler can catch anything. A tag that cannot be read therefore becomes an empty prefix. GetTag
// runs after GetStatus has released the lock.
_bstr_t CCommunicationProvider::GetLogPrefix()
{
    IDTMStatus* const status = GetStatus();
    if (!status)
        return _bstr_t();
    try
    {
        return status->GetTag();
    }
    catch (...)
    {
        return _bstr_t();
    }
}

void CCommunicationProvider::ResetPending()
{
    // Read before the lock is taken, so the status object is not asked for its tag while the lock
    // is held.
    const _bstr_t prefix = GetLogPrefix();
    CApartmentLock lock(&m_stateLock);
    if (m_connectionState == ConnectionState::Connecting || m_connectionState == ConnectionState::Disconnecting)
    {
        // Another connect or disconnect waits for its answer: its record stays.
        GetLogger()->Log(LOG_LEVEL_WARNING, prefix, DTM_LOCATION(u"CCommunicationProvider::ResetPending"),
                         u"Pending requests kept: a connect or disconnect is under way", g_emptyText);
        return;
    }
    // These records are dropped, not cancelled, so nothing is queued for a caller still waiting on
    // one of them.
    DeleteAllPending();
    m_responses.Clear();
}

size_t CCommunicationProvider::CountPendingForTesting()
{
    CAutoLock lock(&m_pendingLock);
    return m_pending.size();
}

// ---------------------------------------------------------------------------
// IOptimizable

void CCommunicationProvider::Optimize()
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CCommunicationProvider::Optimize"), [&] {
        IFdtInterfaceAccess* access = nullptr;
        {
            CApartmentLock lock(&m_stateLock);
            access = m_interfaceAccess;
        }
        // The frame is called with no lock held; the access pointer was copied under the lock just
        // before.
        IFdtCommunicationPtr parent = access ? access->GetFdtCommunication() : nullptr;
        CApartmentLock lock(&m_stateLock);
        if (parent != m_optimizedParent)
            std::swap(parent, m_optimizedParent); // the old one is released after the lock
        // EndOptimize reads a thread id of 0 as nothing to end, so the id is recorded even when no
        // parent was found.
        m_optimizedThreadId = GetCurrentThreadId();
        lock.Unlock();
    });
}

void CCommunicationProvider::EndOptimize()
{
    // Declared before the lock, so that it is destroyed after it on any way out. Moving the
    // pointer out leaves the member null, and a second call finds nothing to release.
    IFdtCommunicationPtr kept;
    CApartmentLock lock(&m_stateLock);
    if (m_optimizedParent || m_optimizedThreadId != 0)
    {
        kept = std::move(m_optimizedParent);
        m_optimizedThreadId = 0;
    }
    lock.Unlock();
    // `kept` is released here, with no lock held.
}

// ---------------------------------------------------------------------------
// Events

void CCommunicationProvider::RunEvent(const CHandlerLocation& location, const std::function<void()>& body)
{
    const _bstr_t prefix = GetLogPrefix();
    StandardCatchSet::Log(location, prefix, [&] {
        if (!IsActive())
        {
            GetLogger()->Log(LOG_LEVEL_WARNING, prefix, location.GetText(), u"Event dropped: the provider is inactive",
                             g_emptyText);
            return;
        }
        body();
    });
}

void CCommunicationProvider::OnAbort(BSTR communicationReference)
{
    // The parent owns the string it passes. `true` makes the wrapper copy it; `false` would take
    // it over and free it a second time. The other events do the same.
    RunEvent(DTM_HANDLER_LOCATION(u"CCommunicationProvider::OnAbort"),
             [&] { HandleAbort(_bstr_t(communicationReference, true)); });
}

void CCommunicationProvider::OnConnectResponse(BSTR invokeId, BSTR response)
{
    RunEvent(DTM_HANDLER_LOCATION(u"CCommunicationProvider::OnConnectResponse"),
             [&] { HandleConnectResponse(_bstr_t(invokeId, true), _bstr_t(response, true)); });
}

void CCommunicationProvider::OnDisconnectResponse(BSTR invokeId, BSTR response)
{
    RunEvent(DTM_HANDLER_LOCATION(u"CCommunicationProvider::OnDisconnectResponse"),
             [&] { HandleDisconnectResponse(_bstr_t(invokeId, true), _bstr_t(response, true)); });
}

void CCommunicationProvider::OnTransactionResponse(BSTR invokeId, BSTR response)
{
    RunEvent(DTM_HANDLER_LOCATION(u"CCommunicationProvider::OnTransactionResponse"),
             [&] { HandleTransactionResponse(_bstr_t(invokeId, true), _bstr_t(response, true)); });
}

void CCommunicationProvider::OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response)
{
    RunEvent(DTM_HANDLER_LOCATION(u"CCommunicationProvider::OnConnectResponse2"), [&] {
        HandleConnectResponse2(_bstr_t(invokeId, true), _bstr_t(parentVersion, true), _bstr_t(response, true));
    });
}

void CCommunicationProvider::HandleAbort(const _bstr_t& communicationReference)
{
    const _bstr_t tag = GetLogPrefix();
    CAutoLock lock(&m_stateLock);
    // An abort for another connection is ignored: with B2 as the current reference, an abort
    // naming A1 changes nothing.
    if (communicationReference != m_communicationReference)
        return;
    // State change and cancellation happen under one hold of the lock, so a waiter released by the
    // cancellation that then asks for the state gets Aborted, not Connected.
    SetAborted(tag);
    CancelAllPending();
}

void CCommunicationProvider::HandleConnectResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    HandleConnectResponse2(invokeId, kDefaultParentVersion, response);
}

void CCommunicationProvider::HandleConnectResponse2(const _bstr_t& invokeId, const _bstr_t& parentVersion,
                                                    const _bstr_t& response)
{
    SchemaVersion version;
    const bool versionRead =
        StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CCommunicationProvider::HandleConnectResponse2"), GetLogPrefix(),
                              [&] { version = ReadParentVersion(parentVersion); });
    if (versionRead)
    {
        CAutoLock lock(&m_stateLock);
        // Stored before the record is queued, so whoever receives the answer can already read the
        // version that came with it.
        m_parentFdtVersion = version;
    }
    // A connect is answered once: the record leaves the map, and a second answer with the same id
    // stops here. So does an answer to a connect withdrawn after a timeout, which must not change
    // the state any more.
    std::unique_ptr<CCommunicationTransaction> record = TakeAnswered(invokeId, TransactionKind::Connect, false);
    if (!record)
        return;
    // An unreadable parent version takes no connection: the waiter learns of it at once.
    _bstr_t reference;
    // GetCommunicationReference returns true when there is no reference. When the version could
    // not be read, the response is not searched at all.
    const bool noReference = !versionRead || GetCommunicationReference(response, reference);
    {
        CAutoLock lock(&m_stateLock);
        if (noReference)
        {
            SetDisconnected();
        }
        else
        {
            // SetConnected does not touch the reference, so it is filled in right after, under the
            // same lock: no other thread can see Connected without its reference.
            SetConnected();
            m_communicationReference = reference;
        }
    }
    // Queued last and outside the lock, so a waiter that wakes up finds the new state and
    // reference in place.
    record->SetResponse(response);
    m_responses.Push(std::move(record));
}

bool CCommunicationProvider::HandleDisconnectResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    std::unique_ptr<CCommunicationTransaction> record = TakeAnswered(invokeId, TransactionKind::Disconnect, false);
    if (!record)
        return false;
    // The document is parsed before the lock is taken. One that cannot be read counts as failed,
    // so the connection is then kept.
    const bool failed = HasCommunicationError(response);
    {
        CAutoLock lock(&m_stateLock);
        // Without an error the connection ends. With one it goes back to Connected, but only from
        // Disconnecting, so an abort that came in between stands.
        if (!failed)
            SetDisconnected();
        else if (m_connectionState == ConnectionState::Disconnecting)
            SetConnected();
    }
    record->SetResponse(response);
    return m_responses.Push(std::move(record));
}

bool CCommunicationProvider::HandleTransactionResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    // Here a record may stay registered. TakeAnswered then hands out a copy, and the response set
    // below does not touch the one in the map.
    std::unique_ptr<CCommunicationTransaction> record = TakeAnswered(invokeId, TransactionKind::Transaction, true);
    if (!record)
        return false;
    record->SetResponse(response);
    return m_responses.Push(std::move(record));
}

// ---------------------------------------------------------------------------
// Response documents

bool CCommunicationProvider::HasCommunicationError(const _bstr_t& document)
{
    // Starts as true so that a document that fails to load, whose exception is only logged, counts
    // as an error. An absent or empty communicationError attribute means none.
    bool error = true;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CCommunicationProvider::HasCommunicationError"), GetLogPrefix(), [&] {
        const IXMLDOMDocument2Ptr loaded = LoadResponse(document);
        error = CXMLUtilities::GetNodeValue(loaded, u"//@communicationError", false).length() != 0;
    });
    return error;
}

bool CCommunicationProvider::GetCommunicationReference(const _bstr_t& document, _bstr_t& reference)
{
    reference = _bstr_t();
    // Returns true for no reference, which is also the result when loading fails. An all-zero
    // reference is treated like a missing one: the function returns true and `reference` stays
    // empty. A value such as 5 is stored and gives false.
    bool none = true;
    StandardCatchSet::Log(
        DTM_HANDLER_LOCATION(u"CCommunicationProvider::GetCommunicationReference"), GetLogPrefix(), [&] {
            const IXMLDOMDocument2Ptr loaded = LoadResponse(document);
            _bstr_t value = CXMLUtilities::GetNodeValue(loaded, u"//@communicationReference", false);
            if (value.length() == 0)
                value = CXMLUtilities::GetNodeValue(loaded, u"//@fftypes:communicationReference", false);
            if (value.length() != 0 && value != kNullReference)
            {
                reference = value;
                none = false;
            }
        });
    return none;
}

// ---------------------------------------------------------------------------
// Pending map

void CCommunicationProvider::RegisterPending(TransactionKind kind, const _bstr_t& invokeId, const _bstr_t& request,
                                             bool keepRegistered)
{
    auto record = std::make_unique<CCommunicationTransaction>(kind, invokeId, request, keepRegistered);
    CAutoLock lock(&m_pendingLock);
    // A record already stored under this id is replaced, so an invoke id must not be reused while
    // its request is open.
    m_pending[invokeId] = std::move(record);
}

std::unique_ptr<CCommunicationTransaction> CCommunicationProvider::TakePending(const _bstr_t& invokeId, bool allowKeep)
{
    CAutoLock lock(&m_pendingLock);
    const auto found = m_pending.find(invokeId);
    if (found == m_pending.end())
        return nullptr;
    // A request that stays registered is handed out as a copy and its original remains for the
    // next answer. Callers that pass false remove it regardless.
    if (allowKeep && found->second->IsKeepRegistered())
        return std::make_unique<CCommunicationTransaction>(*found->second);
    std::unique_ptr<CCommunicationTransaction> record = std::move(found->second);
    m_pending.erase(found);
    return record;
}

std::unique_ptr<CCommunicationTransaction> CCommunicationProvider::TakeAnswered(const _bstr_t& invokeId,
                                                                                TransactionKind kind, bool allowKeep)
{
    {
        // Kind check and removal share one hold of the lock, so nobody can take the record in
        // between; TakePending simply enters the lock again. The scope ends before the warning
        // because GetLogPrefix takes the state lock, which must not be entered after this one.
        CAutoLock lock(&m_pendingLock);
        const auto found = m_pending.find(invokeId);
        if (found == m_pending.end())
            return nullptr;
        if (found->second->GetKind() == kind)
            return TakePending(invokeId, allowKeep);
    }
    // An event of one kind never settles a request of another.
    GetLogger()->Log(LOG_LEVEL_WARNING, GetLogPrefix(), DTM_LOCATION(u"CCommunicationProvider::TakeAnswered"),
                     u"Answer dropped: its invoke id names a request of another kind", invokeId);
    return nullptr;
}

void CCommunicationProvider::CancelAllPending()
{
    CAutoLock lock(&m_pendingLock);
    for (auto& [invokeId, record] : m_pending)
    {
        // The record is marked before it is queued, so a waiter can tell the cancellation from an
        // answer.
        record->Cancel();
        m_responses.Push(std::move(record));
    }
    // The moves above leave null records in the map. They are removed before the lock is released,
    // so no lookup can meet one.
    m_pending.clear();
}

void CCommunicationProvider::DeleteAllPending()
{
    // Declared before the lock, so the records are destroyed after it is released. Unlike
    // CancelAllPending, this queues nothing for waiters.
    PendingMap dropped;
    CAutoLock lock(&m_pendingLock);
    dropped.swap(m_pending);
}

bool CCommunicationProvider::IsKeptRegistered(const _bstr_t& invokeId)
{
    CAutoLock lock(&m_pendingLock);
    const auto found = m_pending.find(invokeId);
    // An id that is no longer in the map counts as not kept, so WaitForResponse still discards an
    // answer queued for it just after the wait ended.
    return found != m_pending.end() && found->second->IsKeepRegistered();
}

void CCommunicationProvider::CompleteTransaction(const _bstr_t& invokeId)
{
    // The state lock first: the state entry below changes what it guards.
    CApartmentLock state(&m_stateLock);
    CAutoLock lock(&m_pendingLock);
    // False removes a record marked to stay registered too, since the request is over.
    const std::unique_ptr<CCommunicationTransaction> record = TakePending(invokeId, false);
    if (!record || !m_status)
        return;
    // The DTM's state decides whether there is anything to undo. If it has already left
    // GoingOnline or GoingOffline, an answer or an abort has settled the connection, and this call
    // only removes the record.
    const DTMState dtmState = m_status->GetState();
    if (record->GetKind() == TransactionKind::Connect && dtmState == DTMState::GoingOnline)
        SetDisconnected();
    else if (record->GetKind() == TransactionKind::Disconnect && dtmState == DTMState::GoingOffline)
        SetConnected();
}

// ---------------------------------------------------------------------------
// Connection states

void CCommunicationProvider::EnterState(ConnectionState state, DTMState dtmState, const _bstr_t& details,
                                        bool clearReference)
{
    // The lock stays held while the DTM is told, and that can call into the frame. This is why an
    // accepted connect or disconnect request returns without taking the lock again.
    CAutoLock lock(&m_stateLock);
    // After Terminate the DTM's state is no longer the provider's to change.
    if (m_status)
        m_status->SetState(dtmState, false, details);
    // Set after the DTM has taken the new state: if SetState throws, the connection state and the
    // reference stay as they were.
    m_connectionState = state;
    if (clearReference)
        m_communicationReference = _bstr_t();
}

void CCommunicationProvider::SetConnected()
{
    EnterState(ConnectionState::Connected, DTMState::Online, g_emptyText, false);
}

void CCommunicationProvider::SetConnecting()
{
    EnterState(ConnectionState::Connecting, DTMState::GoingOnline, g_emptyText, false);
}

void CCommunicationProvider::SetDisconnecting()
{
    EnterState(ConnectionState::Disconnecting, DTMState::GoingOffline, g_emptyText, false);
}

void CCommunicationProvider::SetDisconnected()
{
    // Also clears the reference, which ConnectRequest requires to be empty before it starts a new
    // connection.
    EnterState(ConnectionState::Disconnected, DTMState::CommunicationSet, g_emptyText, true);
}

void CCommunicationProvider::SetAborted(const _bstr_t& tag)
{
    _bstr_t notice;
    BuildCommunicationErrorDocument(notice, FdtCommunicationError::Abort, tag, g_emptyText, g_emptyText, g_emptyText);
    // The DTM gets the same state as after a plain disconnect, but with the abort notice as
    // details. The reference is cleared as well, so ConnectRequest's own test lets a new connect
    // start from Aborted.
    EnterState(ConnectionState::Aborted, DTMState::CommunicationSet, notice, true);
}
