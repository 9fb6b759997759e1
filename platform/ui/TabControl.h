// TabControl: pages with captions, one of them current; controls lie on its
// pages (Place(tabs, page)) and are shown only while their page is current.
// Changing the current page from code runs nothing; a user's change of page sets
// it and runs Click.
#pragma once

#include "platform/ui/Control.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class DTM_PLATFORM_API TabControl final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::TabControl;
    explicit TabControl(const ControlSite& site);
    ~TabControl() override;

    /// Adds a page and answers its index (from 0). The first page becomes current.
    int AddTab(std::u16string_view caption);
    int TabCount() const;
    /// ControlError for an index that names no page.
    const std::u16string& TabCaption(int index) const;

    /// The current page; -1 while there is none.
    int CurrentTab() const;
    /// Makes page `index` current without running Click. ControlError for an index
    /// that names no page.
    void SetCurrentTab(int index);

    void OnClick(std::function<void()> handler);
    /// The user selects page `index`: refused while the control is not shown or
    /// disabled, or the form is busy; the current page selected again changes
    /// nothing and runs nothing. ControlError for an index that names no page.
    bool UserSelectTab(int index);

private:
    void CheckTab(int index) const;

    std::vector<std::u16string> m_captions;
    int m_current = -1;
    std::function<void()> m_onClick;
};

} // namespace ui
