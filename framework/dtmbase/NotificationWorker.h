// CNotificationWorker: the user-interface manager's worker, which delivers the
// queued notifications to the controls one at a time, in queue order, through
// their IUpdateUI.
//
// The worker is a single-threaded apartment of its own; a delivery is a call
// into the control's apartment, normally the frame's thread. That thread can
// be nested inside the very delivery its stop would wait for (a control that
// releases the DTM from its UpdateUI): the stop then leaves the worker to end
// by itself once that delivery returns. The state the worker uses is shared,
// so a worker that outlives its manager still has it; nothing of the manager
// is used by a delivery.
//
//   auto worker = std::make_shared<CNotificationWorker>();   // owned by the manager
//   worker->Start();
//   worker->Enqueue(new _Notification(cookie, reason, text)); // refused: the caller's still
//   worker->Stop();                                          // on the frame's thread
//   CNotificationWorker::Release(std::move(worker));          // at the manager's end
#pragma once

#include "framework/foundation/WorkerQueue.h"

#include "framework/dtmbase/IDecoupledFunctionObject.h"

#include "platform/com/Bstr.h"
#include "platform/win32/WinTypes.h"

#include <atomic>
#include <memory>

/// One queued notification for the control of a cookie. Run and deleted by the
/// worker.
class _Notification final : public IDecoupledFunctionObject
{
public:
    /// `text` is shared, not copied: texts are immutable.
    _Notification(DWORD cookie, LONG reason, const _bstr_t& text);

    /// Calls IUpdateUI::UpdateUI (reason, VT_BSTR text) of the control, ignoring its
    /// result. A cookie that no longer resolves, or a control without IUpdateUI,
    /// receives nothing; a failing query other than E_NOINTERFACE raises its COM error.
    void Execute() override;

    DWORD GetCookie() const noexcept { return m_cookie; }

private:
    const DWORD m_cookie;
    const _bstr_t m_text;
    const LONG m_reason;
};

/// Selects queued notifications for removal: those of one cookie (a cookie of 0
/// selects only the notifications of controls registered without an interface),
/// or all of them.
class PredicateRemoveNotification final : public Threading::CPredicateBase<_Notification>
{
public:
    static PredicateRemoveNotification ForCookie(DWORD cookie) { return PredicateRemoveNotification(false, cookie); }
    static PredicateRemoveNotification All() { return PredicateRemoveNotification(true, 0); }

    bool operator()(_Notification* item) const override { return m_all || item->GetCookie() == m_cookie; }

private:
    PredicateRemoveNotification(bool all, DWORD cookie) : m_all(all), m_cookie(cookie) {}

    const bool m_all;
    const DWORD m_cookie;
};

/// Started, stopped and released by its owner on the owner's thread; Enqueue,
/// RemoveIf, Pause and Resume from any thread.
class CNotificationWorker final
{
public:
    /// Not started. Throws std::runtime_error when an event cannot be made.
    CNotificationWorker();
    ~CNotificationWorker();
    CNotificationWorker(const CNotificationWorker&) = delete;
    CNotificationWorker& operator=(const CNotificationWorker&) = delete;

    /// Starts the worker once. Throws std::runtime_error "CWorkerQueue: Thread creation
    /// failed!" when no thread starts.
    void Start();
    /// True from Start until Stop.
    bool IsRunning() const noexcept { return m_running; }

    /// Queues `notification`, which the worker then deletes; false, leaving it with the
    /// caller, when the worker does not run.
    bool Enqueue(_Notification* notification);
    /// Deletes the queued notifications `predicate` selects.
    void RemoveIf(const PredicateRemoveNotification& predicate);
    void Pause(bool wait);
    void Resume();

    /// From now on nothing is queued. Waits, dispatching this thread's messages, until
    /// the worker has served what is queued and ended, so a delivery into this thread's
    /// apartment gets through. A delivery under way that has not returned a little while
    /// later may be waiting for this very thread (which runs inside it): the worker is
    /// then left to end by itself once it returns. True when the worker has ended (also
    /// when it never ran); a later Stop waits again.
    bool Stop();
    /// The owner's end: Stop, and a worker left running keeps `worker` alive until it has
    /// ended. Nothing of the worker may be used afterwards.
    static void Release(std::shared_ptr<CNotificationWorker> worker);

private:
    /// The queue's handler, on the worker: runs one notification, logging its failure.
    void Deliver(_Notification* notification);

    Threading::CWorkerQueue<CNotificationWorker, _Notification> m_queue{true, 1};
    HANDLE m_idle = nullptr;            // manual reset; not set while a delivery is under way
    std::atomic<bool> m_running{false}; // set by Start, cleared by Stop
    bool m_ended = true;                // the owner's thread only: no worker thread is left
};
