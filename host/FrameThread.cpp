// The frame thread: its loop, its posting window and the hold.
#include "host/FrameThread.h"

#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"
#include "platform/win32/TickCount.h"

#include <memory>

namespace {

constexpr UINT kRunPosted = WM_APP + 0x311; // lParam: a heap std::function, owned by the message

using Task = std::function<void()>;

} // namespace

CFrameThread::CFrameThread()
{
    unsigned id = 0;
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CFrameThread::ThreadMain, this, 0, &id));
    m_threadId = id;
    if (m_thread)
        m_ready.Wait();
}

CFrameThread::~CFrameThread()
{
    if (!m_thread)
        return;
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
    static_cast<CFrameThread*>(self)->Loop();
    return 0;
}

void CFrameThread::Loop()
{
    if (FAILED(CoInitialize(nullptr)))
    {
        m_ready.Set();
        return;
    }
    m_apartment = CApartmentRef::Current();
    m_window =
        CreateWindowWithThunk(0, nullptr, 0, HWND_MESSAGE, nullptr, &CFrameThread::WindowProc, this, nullptr, nullptr);
    m_ready.Set();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    {
        std::lock_guard lock(m_postLock);
        m_loopEnded = true;
    }
    // Every accepted post is queued by now: drop them here, on their own thread.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.hwnd == m_window && msg.message == kRunPosted)
        {
            delete reinterpret_cast<Task*>(msg.lParam);
            --m_unfinishedPosts;
        }
    DestroyWindow(m_window);
    CoUninitialize();
}

LRESULT CFrameThread::WindowProc(HWND self, UINT message, WPARAM, LPARAM lParam)
{
    if (message != kRunPosted)
        return 0;
    {
        const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lParam));
        (*task)();
    }
    --reinterpret_cast<CFrameThread*>(self)->m_unfinishedPosts;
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
    std::lock_guard lock(m_postLock);
    if (m_loopEnded || !m_window)
        return;
    ++m_unfinishedPosts;
    if (PostMessageW(m_window, kRunPosted, 0, reinterpret_cast<LPARAM>(task.get())))
        task.release();
    else
        --m_unfinishedPosts;
}

void CFrameThread::PostDelayed(DWORD milliseconds, std::function<void()> function)
{
    Post([milliseconds, function = std::move(function)] {
        // Serves what is queued first, then whatever arrives until the time is up.
        const DWORD start = GetTickCount();
        for (;;)
        {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                if (msg.message == WM_QUIT)
                {
                    PostQuitMessage(static_cast<int>(msg.wParam));
                    return; // the thread ends: the function is dropped
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            const DWORD spent = GetTickCount() - start;
            if (spent >= milliseconds)
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - spent, QS_ALLINPUT);
        }
        function();
    });
}

void CFrameThread::Drain()
{
    const auto dispatchQueued = [] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    if (IsCurrent())
    {
        dispatchQueued();
        return;
    }
    // A posted function that waits (a delayed one) serves these calls nested, so
    // go on until it has finished too.
    while (Invoke(dispatchQueued) && m_unfinishedPosts.load() > 0)
        Sleep(0);
}

void CFrameThread::HoldWithoutPumping()
{
    if (IsCurrent())
        return; // the thread cannot wait for itself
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
