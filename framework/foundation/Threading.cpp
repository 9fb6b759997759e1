// Thread start and the message-pumping waits of namespace Threading.
#include "framework/foundation/Threading.h"

#include "platform/win32/TickCount.h"

#include <optional>

namespace Threading {

unsigned ThreadEntry(void* block)
{
    return static_cast<CThreadStart*>(block)->TakeAndRun();
}

namespace detail {

std::pair<HANDLE, unsigned> StartThreadWith(CThreadStart* block)
{
    unsigned id = 0;
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, &ThreadEntry, block, 0, &id);
    if (thread == 0)
    {
        // No thread owns the block: it is ours to free.
        delete block;
        return {nullptr, 0};
    }
    return {reinterpret_cast<HANDLE>(thread), id};
}

} // namespace detail

namespace {

// Keyboard and mouse messages are user input, which must not act on a window while
// the thread waits.
bool IsDroppedInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

} // namespace

namespace {

/// Posts a WM_QUIT taken out of the queue again once the pumping call is done: the
/// thread's own loop must still see it, or that loop never ends.
class CQuitKeeper
{
public:
    CQuitKeeper() = default;
    CQuitKeeper(const CQuitKeeper&) = delete;
    CQuitKeeper& operator=(const CQuitKeeper&) = delete;
    ~CQuitKeeper()
    {
        if (m_quit)
            PostQuitMessage(static_cast<int>(*m_quit));
    }

    /// Dispatches every queued message but user input; a WM_QUIT is kept.
    void Pump()
    {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                m_quit = msg.wParam;
                continue;
            }
            if (IsDroppedInput(msg.message))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

private:
    std::optional<WPARAM> m_quit;
};

} // namespace

void PumpMessages()
{
    CQuitKeeper().Pump();
}

DWORD WaitWithMessagePump(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    CQuitKeeper pump;
    const DWORD start = GetTickCount();
    DWORD remaining = milliseconds;
    for (;;)
    {
        const DWORD result = MsgWaitForMultipleObjects(count, handles, waitAll, remaining, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + count)
            return result;

        pump.Pump();
        if (milliseconds == INFINITE)
            continue;

        // Unsigned difference: right across the wrap of the 32-bit tick counter.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            return WAIT_TIMEOUT;
        remaining = milliseconds - elapsed;
    }
}

bool WaitForObjectWithMessagePump(HANDLE handle, DWORD milliseconds)
{
    return WaitWithMessagePump(1, &handle, FALSE, milliseconds) == WAIT_OBJECT_0;
}

} // namespace Threading
