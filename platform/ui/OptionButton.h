// OptionButton: one of a group of choices; the group is the button's container
// (the form, a frame or a page of a tab control). Checking one unchecks the
// others of its group; none checked is allowed.
#pragma once

#include "platform/ui/Control.h"

#include <string>

namespace ui {

class DTM_PLATFORM_API OptionButton final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::OptionButton;
    explicit OptionButton(const ControlSite& site);
    ~OptionButton() override;

    const std::u16string& Caption() const;
    void SetCaption(std::u16string caption);
    bool Checked() const;
    /// Checking unchecks the other buttons of the same container.
    void SetChecked(bool checked);

    /// The user checks the button: refused while it is not shown or disabled, or
    /// the form is busy.
    bool UserCheck();

private:
    std::u16string m_caption;
    bool m_checked = false;
};

} // namespace ui
