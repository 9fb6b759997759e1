// ManualClock: steps from one due time to the next.
#include "platform/ui/ManualClock.h"

#include "platform/ui/Form.h"

#include <algorithm>

namespace ui {

ManualClock::ManualClock() = default;

ManualClock::~ManualClock() = default;

void ManualClock::Schedule(Form* form, std::optional<std::uint64_t> nextDue)
{
    m_form = form;
    m_nextDue = form ? nextDue : std::nullopt;
}

bool ManualClock::Advance(std::uint64_t milliseconds)
{
    if (m_form)
        m_form->CheckThread();
    const std::uint64_t target = m_now + milliseconds;
    // Every tick re-arms its timer beyond the time it fired at, so each round moves
    // the next due time on and the loop ends.
    while (m_form && m_nextDue && *m_nextDue <= target)
    {
        m_now = std::max(m_now, *m_nextDue);
        m_form->FireDueTimers();
    }
    m_now = std::max(m_now, target);
    return true;
}

} // namespace ui
