// CFrameThread: a thread in a single-threaded apartment of its own with a
// message loop, standing in for the frame application's apartment thread (and
// for any other apartment a test needs: a parent channel's, a DTM's events
// thread).
//
// The loop (GetMessageW, DispatchMessageW) serves the windows made on the thread
// (each DTM's decoupler), the calls other apartments make into it, and the
// functions posted to it. Invoke runs a function there and waits; Post queues
// one; Drain runs everything queued so far. HoldWithoutPumping blocks the thread
// without dispatching anything until Resume, which shows the dead-locks a
// pumping-free frame would have. The destructor resumes the thread, ends its
// loop and waits for it; posted functions still queued then are dropped on the
// thread without running.
//
//   CFrameThread frame;
//   frame.Invoke([&] { container = CStandInFrame::Create(frame); });
//   frame.HoldWithoutPumping();   // calls into the frame now wait
//   frame.Resume();
#pragma once

#include "host/KitEvent.h"

#include "platform/com/Apartment.h"
#include "platform/win32/WinTypes.h"

#include <atomic>
#include <functional>
#include <mutex>

class CFrameThread
{
public:
    /// Starts the thread and waits until its apartment is open.
    CFrameThread();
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
    /// Runs `function` on the thread once `milliseconds` have passed; the thread
    /// serves its queue meanwhile (nested in the posted function), and what was
    /// queued before the wait began runs before `function`. Dropped unrun when the
    /// thread's loop ends first.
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

private:
    static unsigned ThreadMain(void* self);
    static LRESULT WindowProc(HWND self, UINT message, WPARAM wParam, LPARAM lParam);
    void Loop();

    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    CApartmentRef m_apartment; // written by the thread before m_ready is set
    HWND m_window = nullptr;   // the posting window; written before m_ready is set
    CKitEvent m_ready;
    CKitEvent m_held;
    CKitEvent m_resume;

    std::mutex m_postLock;
    bool m_loopEnded = false;              // guarded by m_postLock
    std::atomic<int> m_unfinishedPosts{0}; // posted functions not yet run (or dropped)
};
