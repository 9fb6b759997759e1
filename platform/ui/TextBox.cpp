// TextBox: the cut at U+0000 and the user's typing.
#include "platform/ui/TextBox.h"

namespace ui {

// Text from code and from the user both ends in SetText, which makes the cut. The lock is tested
// in UserType alone, so SetText still works on a locked box.
TextBox::TextBox(const ControlSite& site) : Control(site, kKind) {}

TextBox::~TextBox() = default;

const std::u16string& TextBox::Text() const
{
    CheckThread();
    return m_text;
}

void TextBox::SetText(std::u16string_view text)
{
    // Without a U+0000, find gives npos and substr keeps the whole text; a U+0000 at position 2
    // keeps two characters, one at 0 leaves it empty.
    Assign(m_text, std::u16string(text.substr(0, text.find(u'\0'))), Property::Text);
}

bool TextBox::Locked() const
{
    CheckThread();
    return m_locked;
}

void TextBox::SetLocked(bool locked)
{
    Assign(m_locked, locked, Property::Locked);
}

Colour TextBox::BackColour() const
{
    CheckThread();
    return m_backColour;
}

void TextBox::SetBackColour(Colour colour)
{
    Assign(m_backColour, colour, Property::BackColour);
}

bool TextBox::UserType(std::u16string_view text)
{
    CheckThread();
    if (m_locked)
        return false;
    return RunUserAction(u"Type", [&] { SetText(text); });
}

} // namespace ui
