// ComboBox: items, the selection and its handler.
#include "platform/ui/ComboBox.h"

#include "platform/ui/ControlError.h"

#include "platform/win32/CrtText.h"

#include <algorithm>
#include <utility>

namespace ui {

ComboBox::ComboBox(const ControlSite& site) : Control(site, kKind) {}

ComboBox::~ComboBox() = default;

void ComboBox::AddItem(std::u16string_view item)
{
    CheckThread();
    m_items.emplace_back(item);
    // Reported without a comparison, since an append is always a change. Existing positions stay
    // the same, so the selection still names the same item.
    Changed(Property::Items);
}

void ComboBox::Clear()
{
    CheckThread();
    // An empty list has no selection to reset either, because an index is stored only after
    // CheckItem has accepted it.
    if (m_items.empty())
        return;
    m_items.clear();
    Changed(Property::Items);
    Assign(m_listIndex, -1, Property::ListIndex);
}

int ComboBox::ItemCount() const
{
    CheckThread();
    return static_cast<int>(m_items.size());
}

// The reference points into the item vector, so copy the text if it must outlive the next AddItem
// or Clear.
const std::u16string& ComboBox::Item(int index) const
{
    CheckThread();
    CheckItem(index);
    return m_items[static_cast<std::size_t>(index)];
}

const std::vector<std::u16string>& ComboBox::Items() const
{
    CheckThread();
    return m_items;
}

int ComboBox::ListIndex() const
{
    CheckThread();
    return m_listIndex;
}

void ComboBox::SetListIndex(int index)
{
    CheckThread();
    // -1 must be handled before CheckItem, which would refuse it, and it bypasses Select so that
    // no handler runs.
    if (index == -1)
    {
        Assign(m_listIndex, -1, Property::ListIndex);
        return;
    }
    CheckItem(index);
    Select(index);
}

std::u16string ComboBox::Text() const
{
    CheckThread();
    return m_listIndex < 0 ? std::u16string() : m_items[static_cast<std::size_t>(m_listIndex)];
}

void ComboBox::SetText(std::u16string_view text)
{
    CheckThread();
    // With duplicates the first one wins: for items A, B, B the text B selects index 1.
    const auto found = std::find(m_items.begin(), m_items.end(), text);
    if (found == m_items.end())
        throw ControlError(Path() + u" holds no item \"" + std::u16string(text) + u"\"");
    Select(static_cast<int>(found - m_items.begin()));
}

Colour ComboBox::BackColour() const
{
    CheckThread();
    return m_backColour;
}

void ComboBox::SetBackColour(Colour colour)
{
    Assign(m_backColour, colour, Property::BackColour);
}

void ComboBox::OnSelect(std::function<void()> handler)
{
    CheckThread();
    m_onSelect = std::move(handler);
}

// The index is checked before the form is asked, so a bad one throws even when the action would be
// refused. The assignment sits inside the action, so a refusal leaves the selection untouched.
bool ComboBox::UserSelect(int index)
{
    CheckThread();
    CheckItem(index);
    return RunUserAction(u"Click", [&] {
        Assign(m_listIndex, index, Property::ListIndex);
        const std::function<void()> handler = m_onSelect; // the handler may replace itself
        if (handler)
            handler();
    });
}

// Expects an index that has already been checked. Assign skips the notice when the index is
// unchanged, but the handler runs regardless.
void ComboBox::Select(int index)
{
    Assign(m_listIndex, index, Property::ListIndex);
    const std::function<void()> handler = m_onSelect; // the handler may replace itself
    if (handler)
        RaiseFromCode(u"Click", handler);
}

void ComboBox::CheckItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        throw ControlError(Path() + u" has no item " + FormatInt32(index));
}

} // namespace ui
