// OptionButton: one of a group of choices; the group is the button's container
// (the form, a frame or a page of a tab control). Checking one unchecks the
// others of its group; none checked is allowed.
#pragma once

#include "platform/ui/CaptionedControl.h"

namespace ui {

class DTM_PLATFORM_API OptionButton final : public CaptionedControl
{
public:
    static constexpr ControlKind kKind = ControlKind::OptionButton;
    explicit OptionButton(const ControlSite& site);
    ~OptionButton() override;

    bool Checked() const;
    /// Checking unchecks the other buttons of the same container.
    void SetChecked(bool checked);

    /// The user checks the button: refused while it is not shown or disabled, or
    /// the form is busy.
    bool UserCheck();

private:
    bool m_checked = false;
};

} // namespace ui
