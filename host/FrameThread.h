// CFrameThread: a thread in a single-threaded apartment of its own with a
// message loop, standing in for the frame application's apartment thread (and
// for any other apartment a test needs: a parent channel's, a DTM's events
// thread).
//
// The loop serves the windows made on the thread (each DTM's decoupler), the
// calls other apartments make into it, the functions posted to it, and the
// delayed functions once they are due: it dispatches every queued message, then
// runs the earliest due delayed function, and waits (MsgWaitForMultipleObjects)
// for the next message or the next due time (due times run on GetTickCount, so
// the test clock brings them closer too). Invoke runs a function there and
// waits; Post queues one; PostDelayed keeps one until its time; Drain runs
// everything queued so far. HoldWithoutPumping blocks the thread without
// dispatching anything until Resume, which shows the dead-locks a pumping-free
// frame would have. The destructor resumes the thread, ends its loop and waits
// for it; posted and delayed functions still pending then are dropped on the
// thread without running.
//
//
// An adopting frame thread (CFrameThread(CFrameThread::adoptCallingThread))
// makes the calling thread the apartment instead of starting one, since Qt's
// widgets, and so a shown control and its form, must live on the main thread.
// Its queue is served by whatever loop that thread runs: the kit's loop
// (RunUntilQuit, until Quit), Qt's loop joined with the queue, or a pumping
// wait. Invoke, Post and Drain work from other threads as before; delayed
// functions run only in the kit's loop. It is destroyed on its own thread, which
// leaves the apartment then; pending functions are dropped unrun.
//
//   CFrameThread frame;
//   frame.Invoke([&] { container = CStandInFrame::Create(frame); });
//   frame.HoldWithoutPumping();   // calls into the frame now wait
//   frame.Resume();
#pragma once

#include "host/KitEvent.h"

#include "platform/com/Apartment.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <map>
#include <mutex>

class CFrameThread
{
public:
    struct AdoptCallingThread
    {};
    static constexpr AdoptCallingThread adoptCallingThread{};

    /// Starts the thread and waits until its apartment is open.
    CFrameThread();
    /// Opens the frame's apartment on the calling thread (CoInitialize there).
    explicit CFrameThread(AdoptCallingThread);
    ~CFrameThread();
    CFrameThread(const CFrameThread&) = delete;
    CFrameThread& operator=(const CFrameThread&) = delete;

    DWORD ThreadId() const noexcept { return m_threadId; }
    const CApartmentRef& Apartment() const noexcept { return m_apartment; }
    /// True on the thread itself.
    bool IsCurrent() const noexcept { return m_apartment.IsCurrent(); }

    /// Runs `function` on the thread and waits until it returned (an apartment caller
    /// keeps dispatching meanwhile); at once on the thread itself. False, without
    /// running it, once the thread's apartment is gone; false too when it threw.
    bool Invoke(const std::function<void()>& function);
    /// Runs `function` on the thread later, in the order of posting. Once the loop
    /// has ended the function is destroyed at once, on the calling thread, unrun.
    void Post(std::function<void()> function);
    /// Runs `function` on the thread, from its own loop, `milliseconds` after this
    /// call at the earliest. Delayed functions run in the order of their due times,
    /// those due at the same time in the order of posting; the loop serves its
    /// messages meanwhile (a wait nested in a message does not run them). Dropped
    /// unrun when the thread's loop ends first, or at once, on the calling thread,
    /// once it has ended.
    void PostDelayed(DWORD milliseconds, std::function<void()> function);
    /// Dispatches, on the thread, every message queued there (posted functions,
    /// window messages, calls) and those they queue in turn, until no posted function
    /// is left unfinished (a delayed one included). On the thread itself it dispatches
    /// what is queued once.
    void Drain();
    /// Makes the thread wait without dispatching anything and returns once it does
    /// (does nothing on the thread itself). The hold ends with Resume, at the latest
    /// after the hang guard.
    void HoldWithoutPumping();
    void Resume();

    /// On an adopted thread: runs the kit's loop until Quit() (or a WM_QUIT) arrives.
    void RunUntilQuit();
    /// Ends RunUntilQuit (any thread): posts WM_QUIT to the frame thread.
    void Quit();

private:
    using Task = std::function<void()>;

    static unsigned ThreadMain(void* self);
    static LRESULT WindowProc(HWND self, UINT message, WPARAM wParam, LPARAM lParam);
    /// On the frame thread: its apartment and posting window; false when it could not open.
    bool Open();
    /// On the frame thread: dispatches and runs delayed functions until WM_QUIT.
    void Serve();
    /// On the frame thread: drops what is pending and leaves the apartment.
    void Close();
    /// The earliest delayed function due now, else empty with `*wait` set to the
    /// milliseconds until the next one is due (INFINITE: none is kept).
    Task TakeDue(DWORD* wait);
    /// Milliseconds since the thread started, in 64 bits; under m_postLock.
    ULONGLONG NowLocked();
    /// Counts a posted or delayed function as unfinished, or one as finished; under m_postLock.
    void AddUnfinishedLocked();
    void FinishLocked(int count = 1);

    HANDLE m_thread = nullptr; // null for an adopted thread
    bool m_adopted = false;
    DWORD m_threadId = 0;
    CApartmentRef m_apartment; // written by the thread before m_ready is set
    HWND m_window = nullptr;   // the posting window; written before m_ready is set
    CKitEvent m_ready;
    CKitEvent m_held;
    CKitEvent m_resume;

    CKitEvent m_settled; // set while no posted or delayed function is unfinished

    std::mutex m_postLock;
    bool m_loopEnded = false;                 // guarded by m_postLock
    int m_unfinishedPosts = 0;                // guarded by m_postLock; not yet run (or dropped)
    std::multimap<ULONGLONG, Task> m_delayed; // guarded by m_postLock; by due time, then posting
    DWORD m_lastTick;                         // guarded by m_postLock
    ULONGLONG m_elapsed = 0;                  // guarded by m_postLock
};
