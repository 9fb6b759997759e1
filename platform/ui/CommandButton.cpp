// CommandButton: caption and Click.
#include "platform/ui/CommandButton.h"

#include <utility>

namespace ui {

CommandButton::CommandButton(const ControlSite& site) : CaptionedControl(site, kKind) {}

CommandButton::~CommandButton() = default;

void CommandButton::OnClick(std::function<void()> handler)
{
    CheckThread();
    m_onClick = std::move(handler);
}

bool CommandButton::UserClick()
{
    CheckThread();
    const std::function<void()> handler = m_onClick; // the handler may replace itself
    return RunUserAction(u"Click", [&] {
        if (handler)
            handler();
    });
}

} // namespace ui
