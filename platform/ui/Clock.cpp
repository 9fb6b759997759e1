// Clock: a clock that is not driven by hand refuses to be moved.
#include "platform/ui/Clock.h"

namespace ui {

Clock::~Clock() = default;

bool Clock::Advance(std::uint64_t)
{
    return false;
}

} // namespace ui
