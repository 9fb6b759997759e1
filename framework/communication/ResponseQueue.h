// CResponseQueue: where the events thread hands a completed request to the
// thread that waits for it.
//
// Push delivers an answer: into the record of the one thread blocked in Wait
// when the answer matches it (CCommunicationTransaction::Matches), otherwise to
// the list of answers nobody waited for yet, which a later Wait searches first.
// Enable (false) refuses further pushes and wakes the waiter with Stopped.
// Every operation may be called on any thread; one thread at a time waits (a
// second gets Busy at once). The waiting thread keeps dispatching its messages
// when it is an apartment thread (ApartmentWait.h). The lock is the last in
// the provider's lock order: the queue calls nothing out while it holds it, and
// frees records only after releasing it.
//
//   responses.Push(std::move(answered));                      // events thread
//   CCommunicationTransaction record;                          // request thread
//   record.SetInvokeId(invokeId);
//   if (responses.Wait(record, 20000) == WaitResult::Response) use(record.GetResponse());
#pragma once

#include "framework/communication/CommunicationTransaction.h"

#include "platform/com/Bstr.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <list>
#include <memory>

/// How a Wait ended.
enum class WaitResult
{
    Timeout = 0,  ///< no answer within the time
    Stopped = 1,  ///< the queue is (or became) disabled, or the wait failed
    Busy = 2,     ///< another thread waits already; nothing changed
    Response = 3, ///< the waiter holds the answer
};

class CResponseQueue
{
public:
    /// Enabled and empty.
    CResponseQueue();
    /// Frees the answers still queued.
    ~CResponseQueue();
    CResponseQueue(const CResponseQueue&) = delete;
    CResponseQueue& operator=(const CResponseQueue&) = delete;

    /// Enables or disables the queue. Disabled, pushes are refused and waits without a
    /// queued answer end with Stopped (a waiting thread at once).
    void Enable(bool enable);

    /// Delivers an answer (copied into the waiting record, or queued); false for null
    /// and, freeing the record, while the queue is disabled.
    bool Push(std::unique_ptr<CCommunicationTransaction> record);

    /// Waits up to `milliseconds` (INFINITE: no limit) for an answer matching `waiter`
    /// and copies it into `waiter`. A queued answer is taken first, also while the queue
    /// is disabled (Response at once); else Busy when another thread waits, else the
    /// wait. An answer that fills the waiter gives Response, even one that arrives as
    /// the time runs out.
    WaitResult Wait(CCommunicationTransaction& waiter, DWORD milliseconds);

    /// Drops the oldest queued answer with this invoke id (any answer for an empty one).
    void Discard(const _bstr_t& invokeId);
    /// Drops every queued answer.
    void Clear();

    /// Test seam: runs on the waiting thread between the end of a wait and its
    /// clean-up, when an answer may still fill the waiter. Set while no thread waits.
    void SetWaitEndedHookForTesting(std::function<void()> hook);

private:
    using Records = std::list<std::unique_ptr<CCommunicationTransaction>>;

    /// The first queued answer matching `waiter`, taken out of the list; null when none.
    std::unique_ptr<CCommunicationTransaction> TakeMatchLocked(const CCommunicationTransaction& waiter);

    HANDLE m_stopEvent;      // manual reset; signalled while disabled
    CRITICAL_SECTION m_lock; // guards the fields below
    Records m_queued;        // guarded by m_lock; oldest first
    bool m_enabled = true;   // guarded by m_lock
    // guarded by m_lock: the record of the thread in Wait, from its start to its
    // clean-up; filled once an answer was copied into it
    CCommunicationTransaction* m_waiter = nullptr;
    bool m_waiterFilled = false;
    HANDLE m_responseEvent; // manual reset; signalled when an answer filled the waiter
    HANDLE m_waitHandles[2];
    std::function<void()> m_waitEndedHook;
};
