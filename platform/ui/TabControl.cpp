// TabControl: pages, the current page and Click.
#include "platform/ui/TabControl.h"

#include "platform/ui/ControlError.h"

#include "platform/win32/CrtText.h"

#include <utility>

namespace ui {

// Keeps the page captions in a vector whose positions are the page indexes, plus the current
// index. Captions are only appended, so an index once given out stays valid. SetCurrentTab leaves
// the Click handler alone, while UserSelectTab changes the page and runs it inside RunUserAction.
TabControl::TabControl(const ControlSite& site) : Control(site, kKind) {}

TabControl::~TabControl() = default;

int TabControl::AddTab(std::u16string_view caption)
{
    CheckThread();
    m_captions.emplace_back(caption);
    Changed(Property::Tabs);
    // Holds for the first page only, since later assignments take an index that CheckTab has
    // passed.
    if (m_current < 0)
        Assign(m_current, 0, Property::CurrentTab);
    return static_cast<int>(m_captions.size()) - 1;
}

int TabControl::TabCount() const
{
    CheckThread();
    return static_cast<int>(m_captions.size());
}

const std::u16string& TabControl::TabCaption(int index) const
{
    CheckThread();
    CheckTab(index);
    return m_captions[static_cast<std::size_t>(index)];
}

int TabControl::CurrentTab() const
{
    CheckThread();
    return m_current;
}

void TabControl::SetCurrentTab(int index)
{
    CheckThread();
    CheckTab(index);
    Assign(m_current, index, Property::CurrentTab);
}

void TabControl::OnClick(std::function<void()> handler)
{
    CheckThread();
    m_onClick = std::move(handler);
}

bool TabControl::UserSelectTab(int index)
{
    CheckThread();
    CheckTab(index);
    const std::function<void()> handler = m_onClick; // the handler may replace itself
    return RunUserAction(u"Click", [&] {
        if (index == m_current)
            return;
        // Assigned before the handler runs, so a handler that asks for CurrentTab() sees the new
        // page.
        Assign(m_current, index, Property::CurrentTab);
        if (handler)
            handler();
    });
}

void TabControl::CheckTab(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_captions.size()))
        throw ControlError(Path() + u" has no tab " + FormatInt32(index));
}

} // namespace ui
