// Kernel objects: the process-wide handle table, events and waits.
//
// Every HANDLE names one entry of one process-wide table (events and thread
// handles). A wait for several handles gives the lowest index that is
// signalled and consumes only that one auto-reset event; a manual-reset event
// stays signalled until reset, a thread handle is signalled once the thread
// has ended. All waits use one waiter-registration scheme, so a wait for "any
// of N" also works across object kinds and with the message queue
// (MsgWaitForMultipleObjects, MessageQueue.h).
//
//   HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
//   HANDLE handles[] = {pause, work, stop};
//   DWORD result = WaitForMultipleObjects(3, handles, FALSE, INFINITE);   // WAIT_OBJECT_0 + index
//   CloseHandle(stop);
#pragma once

#include "platform/win32/WinTypes.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
/// Defined for callers that test it; no wait here ever answers it (there are no mutexes).
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

/// Removes `handle` from the table. The object lives on while a wait or a running
/// thread still uses it: closing a running thread's handle detaches the thread.
/// FALSE and ERROR_INVALID_HANDLE for an unknown handle.
DTM_PLATFORM_API BOOL CloseHandle(HANDLE handle);

/// A new unnamed event. `security` must be null and `name` null (named events do not
/// exist here: null and ERROR_INVALID_PARAMETER).
DTM_PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    return CreateEventW(security, manualReset, initialState, name);
}
/// Signals the event; FALSE and ERROR_INVALID_HANDLE when `event` is not an event.
DTM_PLATFORM_API BOOL SetEvent(HANDLE event);
/// Makes the event non-signalled; FALSE and ERROR_INVALID_HANDLE when `event` is not an event.
DTM_PLATFORM_API BOOL ResetEvent(HANDLE event);

/// WAIT_OBJECT_0 when `handle` is (or becomes) signalled within `milliseconds`
/// (INFINITE: no limit, 0: only a test), consuming an auto-reset event; WAIT_TIMEOUT
/// otherwise; WAIT_FAILED (ERROR_INVALID_HANDLE) for a handle that is not in the table.
DTM_PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
/// Waits until any of the `count` handles is signalled: WAIT_OBJECT_0 + the lowest
/// signalled index, consuming only that handle if it is an auto-reset event.
/// WAIT_TIMEOUT when the time is used up. WAIT_FAILED for an invalid handle
/// (ERROR_INVALID_HANDLE), a count of 0 or above MAXIMUM_WAIT_OBJECTS, null handles,
/// or `waitAll` TRUE (ERROR_INVALID_PARAMETER; the system never waits for all).
DTM_PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
