// GetTickCount and the clock of the waits' time-outs: the monotonic clock plus
// what the test clock added, and the offset of the wrap seam.
#include "platform/win32/TickCount.h"

#include "platform/win32/KernelInternal.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> g_advanced{0}; // milliseconds the test clock added, never taken back
std::atomic<DWORD> g_offset{0};           // added modulo 2^32 to the wait clock's milliseconds

DWORD Milliseconds(Clock::time_point time)
{
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

} // namespace

namespace platform_internal {

std::chrono::steady_clock::time_point WaitClockNow()
{
    return Clock::now() + std::chrono::milliseconds(g_advanced.load());
}

} // namespace platform_internal

DWORD GetTickCount()
{
    return Milliseconds(platform_internal::WaitClockNow()) + g_offset.load(std::memory_order_relaxed);
}

void SetTickCountBeforeWrapForTesting(DWORD millisecondsBeforeWrap)
{
    g_offset.store((0u - millisecondsBeforeWrap) - Milliseconds(platform_internal::WaitClockNow()),
                   std::memory_order_relaxed);
}

void ResetTickCountForTesting()
{
    g_offset.store(0u - static_cast<DWORD>(g_advanced.load()), std::memory_order_relaxed);
}

void AdvanceTickCountForTesting(DWORD milliseconds)
{
    // The waits read the clock under the kernel lock, which the re-check takes after
    // this store: each waiter either sees the new time or is woken to read it.
    g_advanced.fetch_add(milliseconds);
    platform_internal::RecheckTimedWaits();
}

DWORD GetRealTickCountForTesting()
{
    return Milliseconds(Clock::now());
}
