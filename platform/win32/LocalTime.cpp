// GetLocalTime over the system's real-time clock and time zone, or over the
// source a test installed.
#include "platform/win32/LocalTime.h"

#include <time.h>

#include <memory>
#include <mutex>
#include <utility>

namespace {

using TimeSource = std::function<SYSTEMTIME()>;

struct SourceSlot
{
    std::mutex mutex;
    std::shared_ptr<const TimeSource> source; // guarded by mutex; null: the real clock
};

// Never destroyed, so a time stamp taken while the process exits stays valid.
SourceSlot& Slot()
{
    static SourceSlot* slot = new SourceSlot;
    return *slot;
}

std::shared_ptr<const TimeSource> CurrentSource()
{
    SourceSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return slot.source;
}

SYSTEMTIME RealLocalTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    // A leap second is shown as the last second of its minute.
    time.wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
    return time;
}

} // namespace

void GetLocalTime(LPSYSTEMTIME time)
{
    if (!time)
        return;
    // The source runs outside the lock, so a slow or re-entrant source blocks nobody.
    if (auto source = CurrentSource())
        *time = (*source)();
    else
        *time = RealLocalTime();
}

void SetLocalTimeSourceForTesting(std::function<SYSTEMTIME()> source)
{
    auto installed = source ? std::make_shared<const TimeSource>(std::move(source)) : nullptr;
    SourceSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    std::swap(slot.source, installed); // the old source is dropped outside the lock
}

void ResetLocalTimeSourceForTesting()
{
    SetLocalTimeSourceForTesting(nullptr);
}
