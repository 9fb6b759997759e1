// SYSTEMTIME and the local wall clock, with a seam for tests.
//
// GetLocalTime reads the local time to the millisecond. Tests that need an
// exact time stamp replace the clock for the whole process and restore it:
//
//   SetLocalTimeSourceForTesting([] { return SYSTEMTIME{2024, 3, 6, 2, 9, 5, 3, 7}; });
//   ...
//   ResetLocalTimeSourceForTesting();
#pragma once

#include "platform/com/ComTypes.h"

#include <functional>

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;     // 1 = January
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;       // 1 to 31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

/// Fills `time` with the current local time (or the test source's time).
DTM_PLATFORM_API void GetLocalTime(LPSYSTEMTIME time);

/// Makes GetLocalTime answer `source()` on every thread until reset. The source
/// may be called from any thread, also concurrently; it must not call SetLocalTimeSourceForTesting.
DTM_PLATFORM_API void SetLocalTimeSourceForTesting(std::function<SYSTEMTIME()> source);
/// Returns GetLocalTime to the real clock.
DTM_PLATFORM_API void ResetLocalTimeSourceForTesting();
