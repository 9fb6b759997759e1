// QtClock: the real-time clock of a form shown with Qt.
//
// It answers milliseconds of a monotonic clock and arms one single-shot QTimer
// at each next due time the form tells it; when that timer expires it calls
// Form::FireDueTimers(), so the form keeps its own timer rules (held ticks
// while a handler runs, restarts, one-shot timers). Installed into the form by
// QtFormWindow::Show; used on the form's thread, inside a Qt event loop (Qt's
// own, a modal box's, or a message-pumping wait joined by QtEventLoopBridge).
//
//   form.SetClock(std::make_shared<ui::qt::QtClock>());
#pragma once

#include "platform/ui/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <optional>

namespace ui::qt {

class QtClock final : public ui::Clock
{
public:
    QtClock();
    ~QtClock() override;

    std::uint64_t Now() const override;
    void Schedule(Form* form, std::optional<std::uint64_t> nextDue) override;

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;         // single shot, armed for the next due time
    Form* m_form = nullptr; // the form served; null once taken off it
};

} // namespace ui::qt
