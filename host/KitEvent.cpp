// The kit's waits: plain for threads outside an apartment, dispatching for
// apartment threads.
#include "host/KitEvent.h"

#include "platform/com/Apartment.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/TickCount.h"

bool WaitPumping(HANDLE handle, DWORD milliseconds)
{
    if (CApartmentRef::Current().IsNull())
        return WaitForSingleObject(handle, milliseconds) == WAIT_OBJECT_0;
    const DWORD start = GetTickCount();
    for (;;)
    {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE)
        {
            const DWORD spent = GetTickCount() - start;
            left = spent >= milliseconds ? 0 : milliseconds - spent;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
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
