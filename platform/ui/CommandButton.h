// CommandButton: a push button; a user's click runs its Click handler only while
// the button is enabled and shown and nothing else of the form runs.
#pragma once

#include "platform/ui/CaptionedControl.h"

#include <functional>

namespace ui {

class DTM_PLATFORM_API CommandButton final : public CaptionedControl
{
public:
    static constexpr ControlKind kKind = ControlKind::CommandButton;
    explicit CommandButton(const ControlSite& site);
    ~CommandButton() override;

    void OnClick(std::function<void()> handler);
    /// The user clicks the button: false, running nothing, while it is not shown or
    /// disabled, or the form is busy.
    bool UserClick();

private:
    std::function<void()> m_onClick;
};

} // namespace ui
