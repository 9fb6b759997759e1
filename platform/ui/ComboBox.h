// ComboBox: a drop-down list; the user can only pick one of its items.
//
// ListIndex is the selected item from 0, -1 for none; Text() is the selected
// item or "". The selection handler runs on every successful selection, by code
// or by the user, also of the item already selected (a view that selects a unit
// family refills the unit list every time); clearing the list or the selection
// runs none. A selection from code inside a running handler runs the selection
// handler at once; a failure of it ends only the selection handler.
//
//   units.Clear();
//   for (auto& name : names) units.AddItem(name);
//   family.SetText(u"Temperature");          // selects it and runs family's handler
#pragma once

#include "platform/ui/Control.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class DTM_PLATFORM_API ComboBox final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::ComboBox;
    explicit ComboBox(const ControlSite& site);
    ~ComboBox() override;

    void AddItem(std::u16string_view item);
    /// Removes every item; no item is selected afterwards and no handler runs.
    void Clear();
    int ItemCount() const;
    /// ControlError for an index that names no item.
    const std::u16string& Item(int index) const;
    const std::vector<std::u16string>& Items() const;

    int ListIndex() const;
    /// Selects item `index` and runs the selection handler; -1 selects nothing and
    /// runs none. ControlError, keeping the selection, for any other index.
    void SetListIndex(int index);
    /// The selected item; "" when none is.
    std::u16string Text() const;
    /// Selects the first item exactly equal to `text` (case-sensitive) and runs the
    /// selection handler. ControlError, keeping the selection, when no item is.
    void SetText(std::u16string_view text);

    Colour BackColour() const;
    void SetBackColour(Colour colour);

    void OnSelect(std::function<void()> handler);

    /// The user picks item `index`: refused while the list is not shown or disabled,
    /// or the form is busy. ControlError for an index that names no item.
    bool UserSelect(int index);

private:
    void Select(int index);
    void CheckItem(int index) const;

    std::vector<std::u16string> m_items;
    int m_listIndex = -1;
    Colour m_backColour = SystemWindowColour;
    std::function<void()> m_onSelect;
};

} // namespace ui
