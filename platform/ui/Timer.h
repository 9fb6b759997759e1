// Timer: raises its Timer event every interval while it is enabled.
//
// An interval of 0 never fires. Assigning the interval of an enabled timer
// restarts its countdown, also with the same value; enabling a disabled timer
// starts it; enabling an enabled one changes nothing; disabling stops it. A
// handler may change its own interval or disable itself (a one-shot timer). Time
// comes from the form's clock; a tick that falls due while a handler runs fires
// once afterwards, if the timer still runs (held ticks coalesce to one). A timer
// starts disabled with interval 0.
//
//   timer.OnTimer([&] { timer.SetEnabled(false); ... });   // one shot
//   timer.SetInterval(1200);
//   timer.SetEnabled(true);
#pragma once

#include "platform/ui/Control.h"

#include "platform/com/ComTypes.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace ui {

class DTM_PLATFORM_API Timer final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::Timer;
    explicit Timer(const ControlSite& site);
    ~Timer() override;

    DWORD Interval() const;
    /// Restarts the countdown of an enabled timer, also for the interval it had.
    void SetInterval(DWORD milliseconds);
    /// True while enabled with an interval above 0.
    bool IsRunning() const;
    /// The clock time of the next tick; none while the timer does not run.
    std::optional<std::uint64_t> DueTime() const;

    void OnTimer(std::function<void()> handler);

private:
    friend class Form;

    void EnabledChanged() override;
    void Restart();

    DWORD m_interval = 0;
    std::optional<std::uint64_t> m_due; // the clock time of the next tick while running
    bool m_held = false;                // a tick fell due while the form was busy
    std::function<void()> m_onTimer;
};

} // namespace ui
