// The frame thread: its loop, its posting window and the hold.
#include "host/FrameThread.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"
#include "platform/win32/TickCount.h"

#include <algorithm>
#include <memory>

namespace {

// Runs functions on one COM apartment thread, either started here or adopted from the caller.
// Posted functions travel as heap objects in window messages and run in WindowProc; delayed ones
// wait in a map ordered by due time, and Serve runs them one at a time between rounds of
// dispatching. Both kinds share one count of unfinished functions under m_postLock, and an event
// set at zero lets Drain sleep until they are done. Open must succeed before anything can be
// queued, and Close refuses new work before it drops the old.
constexpr UINT kRunPosted = WM_APP + 0x311; // lParam: a heap std::function, owned by the message

} // namespace

CFrameThread::CFrameThread() : m_lastTick(GetTickCount())
{
    unsigned id = 0;
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CFrameThread::ThreadMain, this, 0, &id));
    m_threadId = id;
    if (m_thread)
        m_ready.Wait();
}

CFrameThread::CFrameThread(AdoptCallingThread)
    : m_adopted(true), m_threadId(GetCurrentThreadId()), m_lastTick(GetTickCount())
{
    Open();
}

CFrameThread::~CFrameThread()
{
    if (m_adopted)
    {
        Resume();
        // A failed Open leaves the apartment null, and Close would then call CoUninitialize
        // without a matching CoInitialize.
        if (!m_apartment.IsNull())
            Close();
        return;
    }
    if (!m_thread)
        return;
    // A held thread reads no messages, so it has to be let go before it can see the WM_QUIT.
    Resume();
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    if (!WaitWithoutPumping(m_thread, kKitHangGuard))
    {
        // Stuck in a call that cannot complete: fail the calls so that it ends.
        DisconnectApartmentForTesting(m_threadId);
        WaitForSingleObject(m_thread, INFINITE);
    }
    CloseHandle(m_thread);
}

unsigned CFrameThread::ThreadMain(void* self)
{
    CFrameThread& frame = *static_cast<CFrameThread*>(self);
    if (frame.Open())
    {
        frame.Serve();
        frame.Close();
    }
    return 0;
}

bool CFrameThread::Open()
{
    if (FAILED(CoInitialize(nullptr)))
    {
        // Set on failure too, since the constructor is waiting for it; m_window stays null, which
        // makes later posts drop their function.
        m_ready.Set();
        return false;
    }
    m_apartment = CApartmentRef::Current();
    m_window =
        CreateWindowWithThunk(0, nullptr, 0, HWND_MESSAGE, nullptr, &CFrameThread::WindowProc, this, nullptr, nullptr);
    m_settled.Set();
    m_ready.Set();
    return true;
}

void CFrameThread::Serve()
{
    MSG msg;
    for (;;)
    {
        bool quit = false;
        while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            quit = msg.message == WM_QUIT;
            if (!quit)
            {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (quit)
            break;
        // One due function at a time, so that what it queues is served before the next.
        DWORD wait = INFINITE;
        Task due = TakeDue(&wait);
        if (!due)
        {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
            continue;
        }
        due();
        due = nullptr; // what it keeps is released before it counts as finished
        std::lock_guard lock(m_postLock);
        FinishLocked();
    }
}

void CFrameThread::Close()
{
    MSG msg;
    std::multimap<ULONGLONG, Task> dropped;
    {
        // Taken out under the lock but destroyed after it: a captured object's destructor may call
        // Post, which takes the same lock.
        std::lock_guard lock(m_postLock);
        m_loopEnded = true;
        dropped.swap(m_delayed);
    }
    // Every accepted post is queued by now: drop them here, on their own thread.
    int droppedCount = static_cast<int>(dropped.size());
    dropped.clear();
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.hwnd == m_window && msg.message == kRunPosted)
        {
            delete reinterpret_cast<Task*>(msg.lParam);
            ++droppedCount;
        }
    {
        std::lock_guard lock(m_postLock);
        FinishLocked(droppedCount);
    }
    // Only after the queue is emptied: destroying the window discards its messages, and the tasks
    // they own would leak.
    DestroyWindow(m_window);
    CoUninitialize();
}

CFrameThread::Task CFrameThread::TakeDue(DWORD* wait)
{
    std::lock_guard lock(m_postLock);
    *wait = INFINITE;
    if (m_delayed.empty())
        return {};
    const auto first = m_delayed.begin();
    const ULONGLONG now = NowLocked();
    // Due at 5000 with now at 4200 gives a wait of 800; a function due exactly now runs. The cap
    // keeps a long wait from being truncated or read as INFINITE.
    if (first->first > now)
    {
        *wait = static_cast<DWORD>(std::min<ULONGLONG>(first->first - now, INFINITE - 1));
        return {};
    }
    Task due = std::move(first->second);
    m_delayed.erase(first);
    return due;
}

ULONGLONG CFrameThread::NowLocked()
{
    const DWORD tick = GetTickCount();
    // From 0xFFFFFFF0 to 0x10 the difference is 0x20, so 32 ms are added. A gap of 2^32 ms or more
    // between two calls would lose whole wraps.
    m_elapsed += tick - m_lastTick; // unsigned: right across the 32-bit wrap
    m_lastTick = tick;
    return m_elapsed;
}

void CFrameThread::AddUnfinishedLocked()
{
    if (m_unfinishedPosts++ == 0)
        m_settled.Reset();
}

void CFrameThread::FinishLocked(int count)
{
    m_unfinishedPosts -= count;
    if (m_unfinishedPosts == 0)
        m_settled.Set();
}

LRESULT CFrameThread::WindowProc(HWND self, UINT message, WPARAM, LPARAM lParam)
{
    if (message != kRunPosted)
        return 0;
    {
        // Owns the task, and the block ends before the count drops, so that captured objects are
        // gone by the time Drain returns.
        const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lParam));
        (*task)();
    }
    // The window's thunk passes the object given at creation in place of the handle.
    auto* frame = reinterpret_cast<CFrameThread*>(self);
    std::lock_guard lock(frame->m_postLock);
    frame->FinishLocked();
    return 0;
}

bool CFrameThread::Invoke(const std::function<void()>& function)
{
    if (m_apartment.IsNull())
        return false;
    return CallInApartment(m_apartment, [&function]() -> HRESULT {
               function();
               return S_OK;
           }) == S_OK;
}

void CFrameThread::Post(std::function<void()> function)
{
    auto task = std::make_unique<Task>(std::move(function));
    // Declared after the task, so an early return releases the lock before the task is destroyed.
    std::lock_guard lock(m_postLock);
    if (m_loopEnded || !m_window)
        return;
    if (!PostMessageW(m_window, kRunPosted, 0, reinterpret_cast<LPARAM>(task.get())))
        return;
    task.release();
    // Counting after the post is in time, because WindowProc needs this lock to count the task as
    // finished.
    AddUnfinishedLocked();
}

void CFrameThread::PostDelayed(DWORD milliseconds, std::function<void()> function)
{
    std::unique_lock lock(m_postLock);
    if (m_loopEnded || !m_window)
    {
        lock.unlock();
        function = nullptr; // dropped here, outside the lock
        return;
    }
    m_delayed.emplace(NowLocked() + milliseconds, std::move(function));
    AddUnfinishedLocked();
    // Wakes the loop, which may be waiting for a later due time.
    PostMessageW(m_window, WM_NULL, 0, 0);
}

void CFrameThread::Drain()
{
    const auto dispatchQueued = [] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                // Put back for the loop further out, which would otherwise miss the quit and go
                // on.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    // Waiting for m_settled here would block the very thread that has to set it.
    if (IsCurrent())
    {
        dispatchQueued();
        return;
    }
    // What the posted and delayed functions queue in turn is dispatched by the next round.
    while (Invoke(dispatchQueued))
    {
        {
            std::lock_guard lock(m_postLock);
            if (m_unfinishedPosts == 0)
                return;
        }
        if (!m_settled.Wait())
            return;
    }
}

void CFrameThread::HoldWithoutPumping()
{
    if (IsCurrent())
        return; // the thread cannot wait for itself
    // Cleared before posting, so that an earlier Resume cannot end the new hold at once.
    m_resume.Reset();
    m_held.Reset();
    Post([this] {
        m_held.Set();
        WaitWithoutPumping(m_resume.Handle(), kKitHangGuard);
        m_held.Reset();
    });
    WaitWithoutPumping(m_held.Handle(), kKitHangGuard);
}

void CFrameThread::Resume()
{
    m_resume.Set();
}

void CFrameThread::RunUntilQuit()
{
    if (IsCurrent())
        Serve();
}

void CFrameThread::Quit()
{
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
}
