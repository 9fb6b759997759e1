// The user-interface manager: registrations, notifications and their delivery,
// the open and close requests, shutdown and destruction.
#include "framework/dtmbase/UIManager.h"

#include "framework/dtmbase/CloseRequestGate.h"
#include "framework/dtmbase/InvokeDecoupler.h"
#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/GIT.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/Threading.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"
#include "platform/xml/MsXml.h"

#include <algorithm>
#include <utility>

namespace {

// Ends a registration text that is bound to one function id; FindControl matches such texts by id
// as well as by progId.
constexpr const OLECHAR* kFunctionIdSuffix = u"=FunctionId";

// OpenFunctionUI selects the functionId attribute by its func prefix and overwrites the '0', so
// the attribute and the prefix must stay in the template.
constexpr const OLECHAR* kFunctionCallTemplate =
    u"<?xml version='1.0'?><FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
    u"xmlns:func='x-schema:DTMFunctionsSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
    u"xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' ><FDTFunctionCall func:functionId='0' /></FDT>";

/// How long CloseAll waits for the frame to close the controls.
constexpr DWORD kCloseWaitMilliseconds = 100;

/// Asks the frame, from a thread of its own, to close one control; through the
/// manager's gate, so it does nothing once the manager has shut down or ended.
class _CloseActiveXRequestFunctionObject final : public IDecoupledFunctionObject
{
public:
    // Keeps its own invoke id and a share of the gate, because Execute runs on another thread,
    // possibly after RequestClose has returned and the manager is gone.
    _CloseActiveXRequestFunctionObject(const _bstr_t& invokeId, std::shared_ptr<CCloseRequestGate> gate)
        : m_invokeId(invokeId), m_gate(std::move(gate))
    {}

    void Execute() override
    {
        // The services pointer comes from the gate and not from the manager, so no manager member
        // is touched on this thread.
        m_gate->RunInside([this](IContainerServices& services) {
            static_cast<void>(services.CloseActiveXRequest(m_invokeId, false));
        });
    }

private:
    const _bstr_t m_invokeId;
    const std::shared_ptr<CCloseRequestGate> m_gate;
};

} // namespace

// ---------------------------------------------------------------------------
// Records

void _RegisteredUserControl::Initialize(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControlPtr control)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"_RegisteredUserControl::Initialize"), [&] {
        m_invokeId = invokeId;
        m_progId = progId;
        // A null control leaves the cookie at 0, which Uninitialize takes as nothing to revoke.
        if (control)
            m_cookie = GetGIT().RegisterInterface(control, IID_IDtmActiveXControl);
    });
    // `control` goes with the call: the table holds its own reference.
}

void _RegisteredUserControl::Uninitialize()
{
    if (m_cookie == 0)
        return;
    // The cookie is cleared only after the revoke returns; if that throws, the record still holds
    // its cookie.
    GetGIT().RevokeInterface(m_cookie);
    m_cookie = 0;
}

// ---------------------------------------------------------------------------
// Life cycle

CUIManager::CUIManager() : m_worker(std::make_shared<CNotificationWorker>())
{
    // Has to happen before any method takes a CAutoLock on m_cs; the destructor deletes the
    // section as its last step.
    InitializeCriticalSection(&m_cs);
}

CUIManager::~CUIManager()
{
    // Raised first so that Notify and NotifyAll queue nothing more; after a Shutdown it is already
    // set.
    m_shuttingDown = true;
    m_worker->RemoveIf(PredicateRemoveNotification::All());
    // Gives up the manager's share of the worker, so nothing below this line may use m_worker.
    CNotificationWorker::Release(std::move(m_worker));
    if (m_closeGate)
        m_closeGate->Close();
    // Follows the release of the worker and the closing of the gate, so that by now neither new
    // deliveries nor close requests are being started for these controls.
    ReleaseRemainingControls();
    m_containerServices = nullptr;
    m_notification = nullptr;
    DeleteCriticalSection(&m_cs);
}

void CUIManager::Initialize(IContainerServices* containerServices, IDTMNotification* notification)
{
    m_containerServices = containerServices;
    m_notification = notification;
    // The gate is made once; a repeated call keeps the first one with the services pointer it was
    // built with.
    if (!m_closeGate)
        m_closeGate = std::make_shared<CCloseRequestGate>(containerServices);
    m_worker->Start();
}

void CUIManager::Shutdown()
{
    // The exchange lets exactly one caller through. Raising the flag before the queue is emptied
    // turns away later notifications, and it also silences the function-change signal of the
    // unregistrations that CloseAll brings about.
    if (m_shuttingDown.exchange(true))
        return;
    RemoveNotificationsMatching(PredicateRemoveNotification::All());
    // Runs before the gate closes and the worker stops: it calls the services directly, and the
    // unregistrations it triggers still pause and resume a running worker.
    CloseAll();
    // A close request inside calls the frame, which is this thread: wait pumping.
    if (m_closeGate)
        m_closeGate->Close();
    // The worker may be calling a control in this thread's apartment: it stops pumping.
    static_cast<void>(m_worker->Stop());
}

void CUIManager::ReleaseRemainingControls() noexcept
{
    // Works without the lock and leaves m_openControls alone, since only the destructor calls it.
    for (std::unique_ptr<_RegisteredUserControl>& record : m_controls)
    {
        GetLogger()->Log(LOG_LEVEL_WARNING, u"", DTM_LOCATION(u"CUIManager::~CUIManager"),
                         u"ActiveX control still registered at destruction", record->GetInvokeId());
        // Each revoke has its own handler, so one failure is logged and the next record still gets
        // its turn; an exception leaving this noexcept method would end the process.
        StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), _bstr_t(), [&] { record->Uninitialize(); });
        record.reset();
    }
    m_controls.clear();
}

// ---------------------------------------------------------------------------
// Registrations

void CUIManager::RegisterControl(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControlPtr control)
{
    AddControl(progId, invokeId, std::move(control));
}

void CUIManager::AddControl(const _bstr_t& progId, const _bstr_t& invokeId, IDtmActiveXControlPtr control)
{
    // The record is completed before it enters the list, so a failed table registration leaves
    // list and count untouched.
    auto record = std::make_unique<_RegisteredUserControl>();
    record->Initialize(progId, invokeId, std::move(control)); // outside the lock: the table may call the frame
    {
        CAutoLock lock(&m_cs);
        // List and count change under one lock. The push comes first: if it throws, the count has
        // not been raised.
        m_controls.push_back(std::move(record));
        ++m_openControls;
    }
    // Signalled after the lock is released, so a frame that calls back into the manager does not
    // do so under m_cs.
    if (m_notification)
        m_notification->SignalFunctionChanged();
}

void CUIManager::UnregisterControl(const _bstr_t& invokeId)
{
    RemoveControl(invokeId);
}

void CUIManager::RemoveControl(const _bstr_t& invokeId)
{
    // Declared outside the locked block so that the record outlives the lock and is destroyed
    // after it.
    std::unique_ptr<_RegisteredUserControl> record;
    {
        CAutoLock lock(&m_cs);
        const auto found = std::find_if(m_controls.begin(), m_controls.end(), [&](const auto& candidate) {
            return CStringUtilities::IsEqual(candidate->GetInvokeId(), invokeId, true);
        });
        if (found == m_controls.end())
            return;
        // Moved out before the erase, which would otherwise delete the record while its cookie and
        // invoke id are still needed.
        record = std::move(*found);
        m_controls.erase(found);
        // Still under the lock, so no notification for the control is queued meanwhile.
        RemoveNotifications(record->GetCookie());
    }
    // Revoking can release the control and the notice calls the frame, so both happen outside the
    // lock.
    DestroyControl(std::move(record));
    if (m_notification && !m_shuttingDown)
        m_notification->SignalFunctionChanged();
}

void CUIManager::DestroyControl(std::unique_ptr<_RegisteredUserControl> record)
{
    // A copy, because GetInvokeId returns a reference into the record, which is deleted before the
    // frame is told.
    const _bstr_t invokeId = record->GetInvokeId();
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), _bstr_t(), [&] { record->Uninitialize(); });
    record.reset(); // also when revoking failed: the count and the frame's notice follow in any case
    {
        CAutoLock lock(&m_cs);
        // Lowered only after the revoke. Between the erase in RemoveControl and this point the
        // list no longer holds the control but HasOpenControls still counts it, so CloseAll goes
        // on waiting.
        --m_openControls;
    }
    if (m_notification)
        m_notification->SingalApplicationClosed(invokeId);
    GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, u"", DTM_LOCATION(u"CUIManager::DestroyControl"), u"ActiveX is released",
                     u"");
}

// ---------------------------------------------------------------------------
// Look-up

_RegisteredUserControl* CUIManager::FindControl(const _bstr_t& progId, LONG functionId)
{
    // Notify already holds this lock when it calls; that works because critical sections are
    // recursive.
    CAutoLock lock(&m_cs);
    for (const std::unique_ptr<_RegisteredUserControl>& record : m_controls)
    {
        bool matches = false;
        // A comparison that throws is logged and counts as no match, and the search goes on with
        // the next record.
        StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), _bstr_t(), [&] {
            const _bstr_t& registered = record->GetProgId();
            // With progId "Prj.Ctl" and function id 7, the text "Prj.Ctl.7=FunctionId" matches and
            // "Prj.Ctl.8=FunctionId" does not; a plain "Prj.Ctl" matches whatever the id.
            if (CStringUtilities::EndsWith(registered, kFunctionIdSuffix))
                matches = registered == progId + u"." + CConversions::int_to_string(functionId) + kFunctionIdSuffix;
            else
                matches = registered == progId;
        });
        if (matches)
            return record.get();
    }
    return nullptr;
}

bool CUIManager::IsOpen(const _bstr_t& progId, LONG functionId)
{
    // Only tests for null: the lock is already released here, so the record itself must not be
    // read.
    return FindControl(progId, functionId) != nullptr;
}

bool CUIManager::HasOpenControls()
{
    CAutoLock lock(&m_cs);
    return m_openControls > 0;
}

void CUIManager::GetControlIds(std::vector<_bstr_t>& invokeIds)
{
    CAutoLock lock(&m_cs);
    for (const std::unique_ptr<_RegisteredUserControl>& record : m_controls)
        invokeIds.push_back(record->GetInvokeId());
}

// ---------------------------------------------------------------------------
// Notifications

void CUIManager::Notify(const _bstr_t& progId, LONG reason, const _bstr_t& text)
{
    // Held from the flag test to the queueing, so the record found stays alive and RemoveControl
    // cannot slip in between and leave a notification queued for a control that is gone.
    CAutoLock lock(&m_cs);
    if (m_shuttingDown)
        return;
    // The id -1 finds a plain registration text; one bound to a function id such as 7 is passed
    // over.
    if (const _RegisteredUserControl* record = FindControl(progId, -1))
        QueueNotification(record->GetCookie(), reason, text);
}

void CUIManager::NotifyAll(LONG reason, const _bstr_t& text)
{
    CAutoLock lock(&m_cs);
    if (m_shuttingDown)
        return;
    for (const std::unique_ptr<_RegisteredUserControl>& record : m_controls)
        QueueNotification(record->GetCookie(), reason, text);
}

void CUIManager::QueueNotification(DWORD cookie, LONG reason, const _bstr_t& text)
{
    auto notification = std::make_unique<_Notification>(cookie, reason, text);
    // Ownership passes only when Enqueue answers true; otherwise the unique_ptr deletes the
    // notification on return.
    if (m_worker->Enqueue(notification.get()))
        static_cast<void>(notification.release()); // the queue's now
}

void CUIManager::RemoveNotifications(DWORD cookie)
{
    CAutoLock lock(&m_cs);
    // RemoveControl erases the record before calling this, so removing the last control finds the
    // list empty and clears the whole queue.
    RemoveNotificationsMatching(m_controls.empty() ? PredicateRemoveNotification::All()
                                                   : PredicateRemoveNotification::ForCookie(cookie));
}

void CUIManager::RemoveNotificationsMatching(const PredicateRemoveNotification& predicate)
{
    // A stopped worker never reports paused: waiting for it would only pump messages.
    const bool running = m_worker->IsRunning();
    // Paused before the removal and resumed after it. The state was read once, so Pause and Resume
    // always pair up. RemoveControl calls this while holding m_cs, which works only as long as the
    // worker never takes that lock.
    if (running)
        m_worker->Pause(true);
    m_worker->RemoveIf(predicate);
    if (running)
        m_worker->Resume();
}

// ---------------------------------------------------------------------------
// Open and close

void CUIManager::CloseAll()
{
    if (!HasOpenControls())
    {
        GetLogger()->Log(LOG_LEVEL_LIBRARY_TRACE, u"", DTM_LOCATION(u"CUIManager::CloseAll"),
                         u"No ActiveX control is left open!", u"");
        return;
    }
    // A snapshot of the ids: an unregistration may come back inside a close request and erase from
    // m_controls, which would break a loop over the list itself.
    std::vector<_bstr_t> invokeIds;
    GetControlIds(invokeIds);
    for (const _bstr_t& invokeId : invokeIds)
    {
        // The answer is ignored, because only the falling open count shows that a control has
        // gone.
        if (m_containerServices)
            static_cast<void>(m_containerServices->CloseActiveXRequest(invokeId, false));
    }

    // The frame answers by releasing the controls, whose unregistrations come back
    // on this thread: inside the request, or while this loop dispatches.
    const DWORD start = GetTickCount();
    while (HasOpenControls())
    {
        Threading::PumpMessages();
        Sleep(10);
        // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x14 it
        // gives 36. Tested last, so the messages are dispatched at least once.
        if (GetTickCount() - start > kCloseWaitMilliseconds)
            break;
    }
}

bool CUIManager::OpenFunctionUI(IFunction* function)
{
    bool result = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), _bstr_t(), [&] {
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, kFunctionCallTemplate, false, GetNullNamespaceManager());
        const IXMLDOMNodePtr functionId = XMLDomCalls::SelectFirst(document, u"//@func:functionId");
        // Raised inside the logging handler, so a null function ends as a logged false and not as
        // an exception for the caller.
        if (!functionId || !function)
            _com_issue_error(E_POINTER);
        // Replaces the template's '0'; for a function with id 12 the document then says
        // functionId='12'.
        XMLDomCalls::Check(functionId->put_nodeValue(_variant_t(function->GetId(), VT_I4)));
        _bstr_t text;
        XMLDomCalls::Check(document->get_xml(text.GetAddress()));
        if (m_containerServices)
            result = m_containerServices->OpenActiveXRequest(text);
    });
    return result;
}

bool CUIManager::RequestClose(const _bstr_t& invokeId)
{
    // Only an early answer: the gate may still close before the new thread runs, and RunInside
    // then skips the call. A true result therefore says that the thread started, not that the
    // control closed.
    if (!m_containerServices || !m_closeGate || !m_closeGate->IsOpen())
        return false;
    CInvokeDecoupler decoupler;
    return decoupler.Invoke(std::make_unique<_CloseActiveXRequestFunctionObject>(invokeId, m_closeGate));
}
