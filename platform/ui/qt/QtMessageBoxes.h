// QtMessageBoxes: the message boxes of a form shown with Qt, on QMessageBox.
//
// Show opens a modal QMessageBox over the form's window (critical, information
// or no icon; OK or Yes and No) and runs its loop until the user closes it:
// IDOK, IDYES or IDNO (a Yes/No box closed otherwise answers IDNO). While the
// box is open Qt's loop keeps serving the thread's message queue when a
// QtEventLoopBridge is installed. Installed into the form by
// QtFormWindow::Show; called on the form's thread.
#pragma once

#include "platform/ui/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

namespace ui::qt {

class QtMessageBoxes final : public ui::MessageBoxes
{
public:
    /// Boxes modal to `owner` (null: to the application).
    explicit QtMessageBoxes(QWidget* owner);
    ~QtMessageBoxes() override;

    int Show(std::u16string_view text, std::u16string_view title, MessageBoxIcon icon,
             MessageBoxButtons buttons) override;

private:
    QPointer<QWidget> m_owner; // null once the window is gone
};

} // namespace ui::qt
