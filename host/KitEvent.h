// CKitEvent, WaitPumping and CKitTimeLimit: the events, waits and time limits
// of the test kit.
//
// Every wait of the kit has a hang guard only (kKitHangGuard): a broken design
// fails a test instead of blocking the run. The guards measure real time, so a
// test that moves the test clock (AdvanceTickCountForTesting) never ends one. A
// thread of a single-threaded apartment keeps dispatching its messages while it
// waits in WaitPumping, so calls into its apartment still run, as in any waiting
// frame.
//
//   CKitEvent done;
//   frame.Post([&] { ...; done.Set(); });
//   if (!done.Wait()) ...;               // not set within the guard
#pragma once

#include "platform/win32/KernelObjects.h"
#include "platform/win32/WinTypes.h"

/// How long a kit wait may last before it counts as hung.
inline constexpr DWORD kKitHangGuard = 30000;

/// A time limit on the real clock, which the test clock does not move.
class CKitTimeLimit
{
public:
    /// Starts now; INFINITE is no limit.
    explicit CKitTimeLimit(DWORD milliseconds);

    /// The milliseconds left: INFINITE without limit, 0 once used up.
    DWORD Left() const;

private:
    DWORD m_start;
    DWORD m_milliseconds;
};

/// Waits for `handle` at most `milliseconds` of real time (INFINITE: no limit). On a
/// thread of a single-threaded apartment the thread's messages are dispatched
/// meanwhile; a WM_QUIT met there is posted again for the thread's own loop and ends
/// the wait. True when the handle was signalled.
bool WaitPumping(HANDLE handle, DWORD milliseconds);
/// Waits for `handle` at most `milliseconds` of real time without dispatching
/// anything, also on an apartment thread. True when the handle was signalled.
bool WaitWithoutPumping(HANDLE handle, DWORD milliseconds);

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
