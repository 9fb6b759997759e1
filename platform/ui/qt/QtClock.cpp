// The real-time form clock on a single-shot QTimer.
#include "platform/ui/qt/QtClock.h"

#include "platform/ui/Form.h"

#include <algorithm>
#include <limits>

namespace ui::qt {

QtClock::QtClock()
{
    m_elapsed.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (!m_form)
            return;
        Form* form = m_form;
        form->FireDueTimers(); // tells Schedule each next due time it sets
        // A timer that expired a little early fired nothing and changed nothing: arm again.
        if (m_form == form && !m_timer.isActive())
            Schedule(form, form->NextDue());
    });
}

QtClock::~QtClock() = default;

std::uint64_t QtClock::Now() const
{
    return static_cast<std::uint64_t>(m_elapsed.elapsed());
}

void QtClock::Schedule(Form* form, std::optional<std::uint64_t> nextDue)
{
    m_form = form;
    if (!form || !nextDue)
    {
        m_timer.stop();
        return;
    }
    const std::uint64_t now = Now();
    const std::uint64_t wait = *nextDue > now ? *nextDue - now : 0;
    m_timer.start(static_cast<int>(std::min<std::uint64_t>(wait, std::numeric_limits<int>::max())));
}

} // namespace ui::qt
