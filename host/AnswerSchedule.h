// CAnswerSchedule: the time-ordered queue of what a stand-in parent channel has
// still to send, served on the channel's home thread.
//
// A task runs on the home thread once its delay has passed on the platform's
// clock (GetTickCount), after every task due earlier and every task due at the
// same time that was added before it; without delays that is the order of
// adding. A task that dispatches messages while it calls out (a call into
// another apartment) lets the next due task start inside that wait: a request
// made meanwhile on the home thread, whose caller waits there for its answer,
// would otherwise never be answered. Tasks still start in order, so a receiver
// that serves its calls one at a time sees them in order. A timer thread wakes the home thread through a
// message window when a delayed task falls due, so the home thread keeps serving
// its queue meanwhile. Tasks carry a key by which the unrun ones can be dropped.
//
// Start and Stop run on the home thread; Add and Drop on any thread.
//
//   schedule.Start(GetUnknown());                       // on the home thread
//   schedule.Add(connectionId, 500, [=] { ... });       // runs there 500 ms later
//   schedule.Drop(connectionId);                        // unless dropped before
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

class CAnswerSchedule
{
public:
    using Task = std::function<void()>;

    CAnswerSchedule();
    ~CAnswerSchedule();
    CAnswerSchedule(const CAnswerSchedule&) = delete;
    CAnswerSchedule& operator=(const CAnswerSchedule&) = delete;

    /// Makes the calling thread (an apartment with a message loop) the home of the
    /// tasks and starts the timer; false when that fails. `owner`, the COM object
    /// that holds the schedule, is kept alive while tasks run (its last release may
    /// come from a task).
    bool Start(IUnknown* owner);
    /// On the home thread: ends the timer and destroys every unrun task there.
    void Stop();
    /// Runs `task` on the home thread `delay` milliseconds from now.
    void Add(std::uint64_t key, DWORD delay, Task task);
    /// Destroys the unrun tasks of `key` (on the calling thread).
    void Drop(std::uint64_t key);
    /// The timer thread, which waits for the next delayed task (for the test clock's
    /// WaitUntilThreadWaitsForTesting); 0 before Start.
    DWORD TimerThreadId() const noexcept { return m_timerThreadId; }

private:
    struct CItem
    {
        std::uint64_t key = 0;
        Task task;
    };

    static unsigned TimerMain(void* self);
    static LRESULT WindowProc(HWND self, UINT message, WPARAM wParam, LPARAM lParam);
    void TimerLoop();
    /// Runs the due tasks, oldest first; on the home thread.
    void RunDue();
    std::uint64_t NowLocked() const;
    /// Moves the waiting tasks that are due to the ready ones; true when any moved.
    bool PromoteLocked();

    const DWORD m_start;         // the clock's reading that counts as 0
    IUnknown* m_owner = nullptr; // not referenced: it holds the schedule
    HWND m_window = nullptr;
    HANDLE m_thread = nullptr;
    DWORD m_timerThreadId = 0;
    HANDLE m_changed = nullptr; // auto-reset: the waiting tasks changed
    HANDLE m_stop = nullptr;    // manual-reset: the timer ends

    std::mutex m_lock;
    std::multimap<std::uint64_t, CItem> m_waiting; // guarded by m_lock: by due time
    std::deque<CItem> m_ready;                     // guarded by m_lock: due, in order
};
