// GetTickCount: milliseconds of a monotonic clock in 32 bits, wrapping every 49.7 days.
//
// Code that measures time takes the unsigned difference of two counts, which
// stays correct across the wrap. The time-outs of WaitForSingleObject,
// WaitForMultipleObjects and MsgWaitForMultipleObjects are measured on this
// clock, so a wait and the counts around it agree.
//
// Test seams: one places the counter just before the wrap, so that such code
// can be tested across it without waiting; the test clock moves the counter
// forward at once and makes every timed wait re-check its time-out, so that a
// 20-second time-out can end without 20 seconds passing. Hang guards of tests
// measure on GetRealTickCountForTesting, which the test clock does not move.
//
//   const DWORD start = GetTickCount();
//   ...
//   if (GetTickCount() - start >= timeout) ...
//
//   WaitUntilThreadWaitsForTesting(worker.Id(), kHangGuard);   // the worker is in its 20000 ms wait
//   AdvanceTickCountForTesting(20000);                         // which ends now with WAIT_TIMEOUT
//   const DWORD id = WaitUntilSomeThreadWaitsForTesting(20000, kHangGuard);   // whose thread is unknown
#pragma once

#include "platform/com/ComTypes.h"

/// Milliseconds of the monotonic clock, modulo 2^32, plus what the test clock added.
DTM_PLATFORM_API DWORD GetTickCount();

/// Test seam: from now on the counter reads 2^32 - `millisecondsBeforeWrap` and wraps
/// after that many milliseconds. It keeps running at the normal pace. Waits do not
/// notice: their time-outs run on as they were.
DTM_PLATFORM_API void SetTickCountBeforeWrapForTesting(DWORD millisecondsBeforeWrap);
/// Test seam: the counter reads the monotonic clock again, without the offset of the
/// wrap seam and without what the test clock added. Waits do not notice.
DTM_PLATFORM_API void ResetTickCountForTesting();

/// Test seam, the test clock: moves the counter forward by `milliseconds` at once, for
/// GetTickCount and for the time-outs of every wait (running or later). Every wait with
/// a time-out that is running re-checks it; the call returns once each has done so, so
/// a wait whose time-out is used up has decided on WAIT_TIMEOUT by then (and one that
/// is still running afterwards has time left). Waits without a time-out (INFINITE),
/// Sleep and the message loop's GetMessageW are not affected.
DTM_PLATFORM_API void AdvanceTickCountForTesting(DWORD milliseconds);

/// Test seam: the monotonic clock's milliseconds without what the test clock added,
/// modulo 2^32: real time, for the hang guards of tests.
DTM_PLATFORM_API DWORD GetRealTickCountForTesting();

/// Test seam: waits up to `milliseconds` of real time (INFINITE: no limit; 0: only a
/// look) until thread `threadId` is blocked in a wait with a time-out (WaitForSingleObject,
/// WaitForMultipleObjects or MsgWaitForMultipleObjects with neither 0 nor INFINITE).
/// TRUE when it is: the test clock can now end that wait. The phase step of tests that
/// move the clock while another thread waits.
DTM_PLATFORM_API BOOL WaitUntilThreadWaitsForTesting(DWORD threadId, DWORD milliseconds);
/// Test seam: waits up to `milliseconds` of real time (INFINITE: no limit; 0: only a
/// look) until some thread is blocked in a wait asked to time out after `timeout`
/// milliseconds (neither 0 nor INFINITE), with time left; answers that thread's id,
/// 0 when there is none. For a thread the test does not know, such as a library's
/// worker, waiting by a time-out the test does know.
DTM_PLATFORM_API DWORD WaitUntilSomeThreadWaitsForTesting(DWORD timeout, DWORD milliseconds);
