// The user-interface manager's worker: the notification, its delivery, and the
// stop that never waits for a delivery its own thread runs inside.
#include "framework/dtmbase/NotificationWorker.h"

#include "framework/foundation/GIT.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/Threading.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/win32/KernelObjects.h"

#include <stdexcept>

namespace {

/// How long a stop waits for a delivery under way before it takes the delivery to be
/// waiting for the stopping thread itself.
constexpr DWORD kDeliveryWaitMilliseconds = 250;

} // namespace

_Notification::_Notification(DWORD cookie, LONG reason, const _bstr_t& text)
    : m_cookie(cookie), m_text(text), m_reason(reason)
{}

void _Notification::Execute()
{
    // The control's IUpdateUI straight from the table: one call into its apartment.
    IUpdateUIPtr update;
    const HRESULT hr = GetGIT().QueryInterface(m_cookie, update);
    if (hr == E_INVALIDARG || hr == E_NOINTERFACE)
        return; // the cookie no longer resolves, or the control has no IUpdateUI
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!update)
        return;
    const _variant_t details(m_text);
    static_cast<void>(update->UpdateUI(m_reason, details));
}

CNotificationWorker::CNotificationWorker()
{
    m_idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!m_idle)
        throw std::runtime_error("CNotificationWorker: Event creation failed!");
}

CNotificationWorker::~CNotificationWorker()
{
    CloseHandle(m_idle);
}

void CNotificationWorker::Start()
{
    if (m_running)
        return;
    m_queue.Start(this, &CNotificationWorker::Deliver);
    m_running = true;
    m_ended = false;
}

bool CNotificationWorker::Enqueue(_Notification* notification)
{
    return m_queue.Enqueue(notification);
}

void CNotificationWorker::RemoveIf(const PredicateRemoveNotification& predicate)
{
    m_queue.RemoveIf(predicate);
}

void CNotificationWorker::Pause(bool wait)
{
    m_queue.Pause(wait);
}

void CNotificationWorker::Resume()
{
    m_queue.Resume();
}

bool CNotificationWorker::Stop()
{
    if (m_ended)
        return true;
    m_running = false;
    m_queue.RequestStop();
    // With no delivery under way this thread runs inside none, and the worker's next
    // one, if any, is served by the pumping wait. One under way that does not return
    // while this thread dispatches may be the call this thread is nested in.
    if (!Threading::WaitForObjectWithMessagePump(m_idle, kDeliveryWaitMilliseconds))
        return false;
    m_queue.Stop(true);
    m_ended = true;
    return true;
}

void CNotificationWorker::Release(std::shared_ptr<CNotificationWorker> worker)
{
    if (!worker || worker->Stop())
        return;
    CNotificationWorker& self = *worker;
    self.m_queue.Abandon(std::move(worker));
}

void CNotificationWorker::Deliver(_Notification* notification)
{
    if (!notification)
        return;
    ResetEvent(m_idle);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), _bstr_t(), [&] { notification->Execute(); });
    SetEvent(m_idle);
}
