// ManualClock: a form's clock that moves only when a test advances it.
//
// Advance(ms) fires every tick that falls due within those milliseconds, in the
// order of their due times (ties in the order the timers were added), each tick
// seeing the clock at its own due time, so a timer due several times within one
// advance fires each time. Time starts at 0. Nothing fires while nobody advances
// it. Called on its form's thread only (ThreadError otherwise).
//
//   form.Clock().Advance(1200);   // TimerInit fires at 1200
#pragma once

#include "platform/ui/Clock.h"

namespace ui {

class DTM_PLATFORM_API ManualClock final : public Clock
{
public:
    ManualClock();
    ~ManualClock() override;

    std::uint64_t Now() const override { return m_now; }
    void Schedule(Form* form, std::optional<std::uint64_t> nextDue) override;
    /// Always true. A handler that advances the clock from within a tick (a box's
    /// scripted action) moves it on further; the outer advance then ends at the
    /// later of the two times.
    bool Advance(std::uint64_t milliseconds) override;

private:
    std::uint64_t m_now = 0;
    Form* m_form = nullptr;
    std::optional<std::uint64_t> m_nextDue;
};

} // namespace ui
