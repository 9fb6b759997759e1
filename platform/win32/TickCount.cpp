// GetTickCount over the monotonic clock, with the test seam's offset.
#include "platform/win32/TickCount.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<DWORD> g_offset{0}; // added modulo 2^32 to the clock's milliseconds

DWORD ClockMilliseconds()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

} // namespace

DWORD GetTickCount()
{
    return ClockMilliseconds() + g_offset.load(std::memory_order_relaxed);
}

void SetTickCountBeforeWrapForTesting(DWORD millisecondsBeforeWrap)
{
    g_offset.store((0u - millisecondsBeforeWrap) - ClockMilliseconds(), std::memory_order_relaxed);
}

void ResetTickCountForTesting()
{
    g_offset.store(0, std::memory_order_relaxed);
}
