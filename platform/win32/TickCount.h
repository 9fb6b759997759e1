// GetTickCount: milliseconds of a monotonic clock in 32 bits, wrapping every 49.7 days.
//
// Code that measures time takes the unsigned difference of two counts, which
// stays correct across the wrap. The test seam places the counter just before
// the wrap, so that such code can be tested across it without waiting.
//
//   const DWORD start = GetTickCount();
//   ...
//   if (GetTickCount() - start >= timeout) ...
#pragma once

#include "platform/com/ComTypes.h"

/// Milliseconds of the monotonic clock, modulo 2^32.
DTM_PLATFORM_API DWORD GetTickCount();

/// Test seam: from now on the counter reads 2^32 - `millisecondsBeforeWrap` and wraps
/// after that many milliseconds. It keeps running at the normal pace.
DTM_PLATFORM_API void SetTickCountBeforeWrapForTesting(DWORD millisecondsBeforeWrap);
/// Test seam: the counter reads the clock again without offset.
DTM_PLATFORM_API void ResetTickCountForTesting();
