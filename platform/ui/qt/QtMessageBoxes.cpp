// Modal QMessageBox boxes for a form.
#include "platform/ui/qt/QtMessageBoxes.h"

#include "platform/ui/qt/QtText.h"

#include <QMessageBox>

namespace ui::qt {

QtMessageBoxes::QtMessageBoxes(QWidget* owner) : m_owner(owner) {}

QtMessageBoxes::~QtMessageBoxes() = default;

int QtMessageBoxes::Show(std::u16string_view text, std::u16string_view title, MessageBoxIcon icon,
                         MessageBoxButtons buttons)
{
    // Stays in force for None and for any value the switch does not list.
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    switch (icon)
    {
    case MessageBoxIcon::None: break;
    case MessageBoxIcon::Critical: shown = QMessageBox::Critical; break;
    case MessageBoxIcon::Information: shown = QMessageBox::Information; break;
    }
    const bool yesNo = buttons == MessageBoxButtons::YesNo;
    QMessageBox box(shown, ToQString(title), ToQString(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_owner.data());
    // By default Qt guesses the format, and a text containing something like "<b>" could be shown
    // as markup instead of literally.
    box.setTextFormat(Qt::PlainText);
    // With an owner only its window and that window's parents are blocked. Once the owner is
    // destroyed m_owner reads null, and the box blocks the whole application.
    box.setWindowModality(m_owner ? Qt::WindowModal : Qt::ApplicationModal);
    const int chosen = box.exec();
    // An OK box has one answer however it was closed, so the result of exec() is ignored.
    if (!yesNo)
        return IDOK;
    return chosen == QMessageBox::Yes ? IDYES : IDNO;
}

} // namespace ui::qt
