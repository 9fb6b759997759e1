// Threads: _beginthreadex with waitable thread handles, exit codes, Sleep and
// the count of running threads.
//
// A thread started here gets a handle in the process-wide handle table that is
// signalled once the thread has ended, after its apartment, message queue and
// windows have been closed. The caller owns the handle; closing it while the
// thread runs detaches the thread. The thread id is the one GetCurrentThreadId
// answers inside the thread.
//
//   unsigned id = 0;
//   HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Entry, this, 0, &id));
//   if (thread == nullptr) ...;            // errno tells why
//   WaitForSingleObject(thread, INFINITE);
//   CloseHandle(thread);
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

/// The entry of a thread; its result is the thread's exit code.
using _beginthreadex_proc_type = unsigned (*)(void* argument);

/// Starts `start(argument)` on a new thread at once and answers its handle (0 when no
/// thread could be started; errno is then EAGAIN, or EINVAL for a null start or
/// non-zero `initFlag`). `security` must be null; `stackSize` 0 is the default stack.
/// `*threadId` (when given) receives the new thread's id before the call returns.
DTM_PLATFORM_API std::uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start,
                                               void* argument, unsigned initFlag, unsigned* threadId);

/// The exit code a running thread reports.
inline constexpr DWORD STILL_ACTIVE = 259;
/// The thread's exit code, STILL_ACTIVE while it runs. FALSE and ERROR_INVALID_HANDLE
/// when `thread` is not a thread handle.
DTM_PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

/// Suspends the calling thread; 0 only gives up the rest of its time slice.
DTM_PLATFORM_API void Sleep(DWORD milliseconds);

/// The threads started by _beginthreadex in this process that have not ended yet
/// (whose handles are not signalled). For the leak checks of tests.
DTM_PLATFORM_API DWORD GetRunningThreadCount();
