// Clock: the time a form's timers run on.
//
// A clock answers its time in milliseconds and is told the form's next due time
// whenever that changes, so a real-time clock can arm one toolkit timer for it
// and call Form::FireDueTimers() when it expires. The default clock of a form,
// ManualClock, moves only when a test advances it. A clock serves one form and
// is called on that form's thread. Its time is its own: no other clock of the
// platform moves it.
#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <optional>

namespace ui {

class Form;

class DTM_PLATFORM_API Clock
{
public:
    virtual ~Clock();

    /// Milliseconds on this clock's time line; never goes back.
    virtual std::uint64_t Now() const = 0;
    /// The time `form`'s next timer falls due, none while no timer runs. Told when
    /// the clock is installed and whenever the time changes; a null form means the
    /// clock was taken off its form.
    virtual void Schedule(Form* form, std::optional<std::uint64_t> nextDue) = 0;
    /// Moves a clock that is driven by hand `milliseconds` on, firing what falls
    /// due meanwhile; true when it could. A real-time clock cannot be moved: false.
    virtual bool Advance(std::uint64_t milliseconds);
};

} // namespace ui
