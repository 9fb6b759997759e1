// The geometric and textual checks of a page on screen.
#include "tests/platform/ui/qt/QtLayoutCheck.h"

#include "tests/ui/common/TextTrace.h"

#include "platform/ui/qt/QtFormWindow.h"
#include "platform/ui/qt/QtText.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/TextBox.h"

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

using ui::qt::ToQString;

constexpr int kTextMargin = 4;   // pixels a text box or label keeps free (frame and padding)
constexpr int kButtonMargin = 8; // a push button's bevel and padding
constexpr int kComboArrow = 24;  // a combo's drop-down arrow and padding
// Neighbours may share their border lines: the form's areas are given 30 twips
// wider together than the form (navigation 3195 and pages 7530 of 10695), and
// the button bar's buttons reach into the status bar's top line. An overlap
// counts from 3 pixels on.
constexpr int kSharedBorder = 45; // twips

// Each difference is the length the two areas share on one axis, negative when there is a gap.
// Areas at 0 to 3195 and from 3165 on share 30 twips and pass; 46 would count, but only if they
// also share more than 45 on the other axis.
bool Overlap(const ui::Geometry& a, const ui::Geometry& b)
{
    const int across = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const int down = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return across > kSharedBorder && down > kSharedBorder;
}

/// Width in pixels `text` needs in `widget`'s font.
int Needed(const QWidget& widget, std::u16string_view text)
{
    return widget.fontMetrics().horizontalAdvance(ToQString(text));
}

// Texts come from the model and the width and font from the widget. Faults are appended, so those
// of earlier controls are kept; kinds not listed in the switch are not measured.
void CheckFits(const ui::Control& control, const QWidget& widget, std::string& faults)
{
    const int width = widget.width();
    const auto fault = [&](std::u16string_view text, int needed) {
        faults += Narrow(control.Path()) + ": \"" + Narrow(text) + "\" needs " + std::to_string(needed) + " px of " +
                  std::to_string(width) + "\n";
    };
    const auto check = [&](std::u16string_view text, int margin) {
        const int needed = Needed(widget, text) + margin;
        // A text that needs exactly the width still fits.
        if (needed > width)
            fault(text, needed);
    };
    switch (control.Kind())
    {
    case ui::ControlKind::Label: check(static_cast<const ui::Label&>(control).Caption(), 0); break;
    case ui::ControlKind::CommandButton:
        check(static_cast<const ui::CommandButton&>(control).Caption(), kButtonMargin);
        break;
    case ui::ControlKind::OptionButton:
        // The indicator's width is asked from the style, as it differs between styles.
        check(static_cast<const ui::OptionButton&>(control).Caption(),
              widget.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) + kButtonMargin);
        break;
    case ui::ControlKind::TextBox: check(static_cast<const ui::TextBox&>(control).Text(), kTextMargin); break;
    case ui::ControlKind::ComboBox:
        // Each item is measured, not just the selected one, because the user can pick any of them.
        for (const std::u16string& item : static_cast<const ui::ComboBox&>(control).Items())
            check(item, kComboArrow);
        break;
    default: break;
    }
}

} // namespace

// Returns one line for each fault, or an empty string when the page fits. Hidden controls are
// passed over, so a form with several pages needs one call with each page on show.
std::string CheckLayout(const ui::qt::QtFormWindow& window)
{
    ui::Form& form = window.Form();
    std::string faults;
    const QSize size = window.FormSize();
    // The window size is in pixels and the model's geometry in twips, so it is converted: 640
    // pixels become 9600 twips.
    const ui::Geometry formArea{0, 0, size.width() * ui::qt::kTwipsPerPixel, size.height() * ui::qt::kTwipsPerPixel};
    // Controls are compared only within the same container and tab, because positions count from
    // the container's corner and mean nothing across two of them. A null container stands for the
    // form itself.
    std::map<std::pair<const ui::Control*, int>, std::vector<const ui::Control*>> byContainer;
    for (const ui::Control* control : form.Controls())
    {
        const QWidget* widget = window.WidgetOf(*control);
        if (!widget || !form.IsShown(*control))
            continue;
        const ui::Geometry area = control->Container() ? control->Container()->Geometry() : formArea;
        const ui::Geometry place = control->Geometry();
        if (place.left < 0 || place.top < 0 || place.left + place.width > area.width ||
            place.top + place.height > area.height)
            faults += Narrow(control->Path()) + ": outside its container\n";
        if (widget->isEnabled() != control->Enabled() || !widget->isVisible())
            faults += Narrow(control->Path()) + ": on screen not as the model says\n";
        CheckFits(*control, *widget, faults);
        // Pictures are checked for their bounds above but stay out of the overlap test, so other
        // controls may lie on them.
        if (control->Kind() != ui::ControlKind::Picture)
            byContainer[{control->Container(), control->Tab()}].push_back(control);
    }
    for (const auto& [container, controls] : byContainer)
    {
        // The second index starts after the first, so each pair is compared once and no control
        // with itself.
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (Overlap(controls[i]->Geometry(), controls[j]->Geometry()))
                    faults += Narrow(controls[i]->Path()) + " overlaps " + Narrow(controls[j]->Path()) + "\n";
    }
    return faults;
}
