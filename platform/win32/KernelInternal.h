// Inside the platform library only: the one lock and waiter scheme behind every
// wait, the per-thread message queues and the thread-end clean-up.
//
// Every waitable thing (event, thread, message queue) is a Waitable whose state
// is guarded by KernelLock(). A waiting thread registers one Waiter with each
// object it waits for; a change of state wakes the registered waiters, and each
// re-checks the objects in index order under the lock. That gives "the lowest
// signalled index wins and only that auto-reset event is consumed" for any mix
// of objects. Time-outs are measured on the wait clock (TickCount.cpp), which the
// test clock moves forward; a wait with a time-out is also known by its thread,
// so the test clock can wake it. Lock order: the window table's lock, then
// KernelLock().
#pragma once

#include "platform/win32/MessageQueue.h"
#include "platform/win32/WinTypes.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform_internal {

/// The lock of every kernel object's state, the handle table and the message queues.
std::mutex& KernelLock();

struct Waiter
{
    std::condition_variable wake;
};

class Waitable
{
public:
    virtual ~Waitable() = default;
    /// Under KernelLock().
    virtual bool IsSignalled() const = 0;
    /// Under KernelLock(), after a wait was satisfied by this object.
    virtual void Consume() {}

    void AddWaiter(Waiter* waiter) { m_waiters.push_back(waiter); }
    void RemoveWaiter(Waiter* waiter);
    /// Under KernelLock(): wakes every registered waiter to re-check.
    void WakeWaiters();

private:
    std::vector<Waiter*> m_waiters; // guarded by KernelLock()
};

/// A new handle for `object` in the process-wide table.
HANDLE AddHandle(std::shared_ptr<Waitable> object);
/// The object of `handle`, null when unknown. Under KernelLock().
std::shared_ptr<Waitable> FindHandleLocked(HANDLE handle);

/// The clock of every time-out: the monotonic clock plus what the test clock added
/// (GetTickCount reads it too, in milliseconds). Any thread.
std::chrono::steady_clock::time_point WaitClockNow();
/// After the test clock moved: wakes every wait with a time-out and returns once each
/// has re-checked it on the wait clock (or has ended). Takes KernelLock().
void RecheckTimedWaits();

/// Under `lock` (of KernelLock()): WAIT_OBJECT_0 + the lowest signalled index of
/// `objects` (consuming it), WAIT_OBJECT_0 + objects.size() when `input` is signalled,
/// WAIT_TIMEOUT when `milliseconds` pass first on the wait clock.
DWORD WaitAnyLocked(std::unique_lock<std::mutex>& lock, std::span<Waitable* const> objects, Waitable* input,
                    DWORD milliseconds);

/// Resolves the handles for a wait; WAIT_FAILED (with the last error set) when one is
/// unknown or the arguments are refused, else 0.
DWORD ResolveHandlesLocked(DWORD count, const HANDLE* handles, BOOL waitAll,
                           std::vector<std::shared_ptr<Waitable>>& objects);

class MessageQueue;

/// The calling thread's queue, created on first use.
std::shared_ptr<MessageQueue> CurrentThreadQueue();
/// Appends to thread `threadId`'s queue, moving `msg` in; false, with `msg` left to the
/// caller, when that thread has none. Takes KernelLock().
bool PostToThread(DWORD threadId, MSG&& msg);
/// Takes the queued messages of `window` out of thread `threadId`'s queue. Takes
/// KernelLock(); the caller destroys them (their payloads) after leaving its locks.
[[nodiscard]] std::vector<MSG> DropWindowMessages(DWORD threadId, HWND window);

/// Calls the procedure of a window owned by the calling thread (0 when it is gone),
/// offering `payload` to it as the dispatched message's (GetDispatchedMessagePayload).
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            CMessagePayload* payload = nullptr);
/// Dispatches a queued window message, whose payload the caller holds, on the calling thread.
LRESULT DispatchToWindow(const MSG& msg, CMessagePayload* payload);
/// Removes the windows of an ending thread, without messages.
void RemoveThreadWindows(DWORD threadId);

/// Thread end: closes the thread's apartment (platform/com), then removes its windows
/// and its queue. Idempotent; also run from thread-local destructors for threads
/// started elsewhere.
void EndThreadApartment() noexcept;
void EndThreadMessaging() noexcept;

} // namespace platform_internal
