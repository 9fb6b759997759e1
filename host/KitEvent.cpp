// The kit's waits on the real clock: plain for threads outside an apartment,
// dispatching for apartment threads.
#include "host/KitEvent.h"

#include "platform/com/Apartment.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/TickCount.h"

// Makes each wait last its full real time even when a platform wait wakes early: WaitGuarded asks
// a CKitTimeLimit what is left on each pass and waits again until the handle is signalled or the
// limit is used up. WaitPumping dispatches messages only when the calling thread has a current
// apartment. CKitEvent::Wait goes through it, on an event handle that the object owns and closes.
CKitTimeLimit::CKitTimeLimit(DWORD milliseconds) : m_start(GetRealTickCountForTesting()), m_milliseconds(milliseconds)
{}

DWORD CKitTimeLimit::Left() const
{
    if (m_milliseconds == INFINITE)
        return INFINITE;
    // Unsigned subtraction survives a wrap of the tick count: a start of 0xFFFFFFF0 and a reading
    // of 0x10 give 32.
    const DWORD spent = GetRealTickCountForTesting() - m_start;
    return spent >= m_milliseconds ? 0 : m_milliseconds - spent;
}

namespace {

// Each platform wait may end early when the test clock moves; the real limit
// decides whether the kit's wait goes on.
bool WaitGuarded(HANDLE handle, DWORD milliseconds, bool pump)
{
    const CKitTimeLimit limit(milliseconds);
    for (;;)
    {
        const DWORD left = limit.Left();
        const DWORD result =
            pump ? MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT) : WaitForSingleObject(handle, left);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result == WAIT_TIMEOUT)
        {
            // A timeout with real time left was an early wake, so the loop waits for the rest.
            if (left == 0 || limit.Left() == 0)
                return false;
            continue;
        }
        if (!pump || result != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        // The queue is emptied because the next wait wakes only for new input.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                // Posted again so that the thread's own loop still sees the quit.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

} // namespace

bool WaitPumping(HANDLE handle, DWORD milliseconds)
{
    return WaitGuarded(handle, milliseconds, !CApartmentRef::Current().IsNull());
}

bool WaitWithoutPumping(HANDLE handle, DWORD milliseconds)
{
    return WaitGuarded(handle, milliseconds, false);
}

CKitEvent::CKitEvent() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CKitEvent::~CKitEvent()
{
    CloseHandle(m_handle);
}

void CKitEvent::Set()
{
    SetEvent(m_handle);
}

void CKitEvent::Reset()
{
    ResetEvent(m_handle);
}

bool CKitEvent::Wait(DWORD milliseconds)
{
    return WaitPumping(m_handle, milliseconds);
}

bool CKitEvent::IsSet()
{
    return WaitForSingleObject(m_handle, 0) == WAIT_OBJECT_0;
}
