// OptionButton: exclusive within its container.
#include "platform/ui/OptionButton.h"

#include "platform/ui/Form.h"

namespace ui {

// Keeps a group exclusive by walking the owner's controls: checking a button clears the other
// option buttons that share its container and tab. Checks from code and from the user both go
// through SetChecked.
OptionButton::OptionButton(const ControlSite& site) : CaptionedControl(site, kKind) {}

OptionButton::~OptionButton() = default;

bool OptionButton::Checked() const
{
    CheckThread();
    return m_checked;
}

void OptionButton::SetChecked(bool checked)
{
    Assign(m_checked, checked, Property::Checked);
    if (!checked)
        return;
    for (Control* control : Owner().Controls())
    {
        if (control == this || control->Kind() != kKind || control->Container() != Container() ||
            control->Tab() != Tab())
            continue;
        // The nested call passes false and returns before this loop, so the recursion stops one
        // level down.
        static_cast<OptionButton*>(control)->SetChecked(false);
    }
}

bool OptionButton::UserCheck()
{
    CheckThread();
    return RunUserAction(u"Click", [&] { SetChecked(true); });
}

} // namespace ui
