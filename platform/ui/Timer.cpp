// Timer: its countdown; the form fires it.
#include "platform/ui/Timer.h"

#include "platform/ui/Form.h"

#include <utility>

namespace ui {

// A new interval and a change of the enabled state both end in Restart, which sets or clears the
// due time and tells the owner that the schedule changed.
Timer::Timer(const ControlSite& site) : Control(site, kKind, false) {}

Timer::~Timer() = default;

DWORD Timer::Interval() const
{
    CheckThread();
    return m_interval;
}

void Timer::SetInterval(DWORD milliseconds)
{
    Assign(m_interval, milliseconds, Property::Interval);
    Restart();
}

bool Timer::IsRunning() const
{
    return Enabled() && m_interval > 0;
}

std::optional<std::uint64_t> Timer::DueTime() const
{
    CheckThread();
    return m_due;
}

void Timer::OnTimer(std::function<void()> handler)
{
    CheckThread();
    m_onTimer = std::move(handler);
}

void Timer::EnabledChanged()
{
    Restart();
}

void Timer::Restart()
{
    if (IsRunning())
    {
        // Counts from the present time, not from the old due time: at 500 with an interval of 1200
        // the tick falls due at 1700.
        m_due = Owner().Now() + m_interval;
    }
    else
    {
        m_due.reset();
        m_held = false; // a stopped timer loses the tick it had pending
    }
    Owner().ScheduleChanged();
}

} // namespace ui
