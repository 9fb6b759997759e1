// CKitEvent and WaitPumping: the events and waits of the test kit.
//
// Every wait of the kit has a hang guard only (kKitHangGuard): a broken design
// fails a test instead of blocking the run. A thread of a single-threaded
// apartment keeps dispatching its messages while it waits, so calls into its
// apartment still run, as in any waiting frame.
//
//   CKitEvent done;
//   frame.Post([&] { ...; done.Set(); });
//   if (!done.Wait()) ...;               // not set within the guard
#pragma once

#include "platform/win32/KernelObjects.h"
#include "platform/win32/WinTypes.h"

/// How long a kit wait may last before it counts as hung.
inline constexpr DWORD kKitHangGuard = 30000;

/// Waits for `handle` at most `milliseconds` (INFINITE: no limit). On a thread of a
/// single-threaded apartment the thread's messages are dispatched meanwhile; a
/// WM_QUIT met there is posted again for the thread's own loop and ends the wait.
/// True when the handle was signalled.
bool WaitPumping(HANDLE handle, DWORD milliseconds);

/// A manual-reset event.
class CKitEvent
{
public:
    CKitEvent();
    ~CKitEvent();
    CKitEvent(const CKitEvent&) = delete;
    CKitEvent& operator=(const CKitEvent&) = delete;

    void Set();
    void Reset();
    /// True when the event is (or becomes) set within `milliseconds`; pumps as WaitPumping.
    bool Wait(DWORD milliseconds = kKitHangGuard);
    bool IsSet();
    HANDLE Handle() const noexcept { return m_handle; }

private:
    HANDLE m_handle;
};
