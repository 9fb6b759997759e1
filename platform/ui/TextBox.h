// TextBox: a one-line text field.
//
// Its text ends at the first U+0000, as a Win32 edit box shows it: what a view
// puts there is what the user sees and what a writer reads back. A locked box is
// read-only for the user; code still sets its text.
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <string_view>

namespace ui {

class DTM_PLATFORM_API TextBox final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::TextBox;
    explicit TextBox(const ControlSite& site);
    ~TextBox() override;

    const std::u16string& Text() const;
    /// Keeps `text` up to its first U+0000.
    void SetText(std::u16string_view text);
    bool Locked() const;
    void SetLocked(bool locked);
    Colour BackColour() const;
    void SetBackColour(Colour colour);

    /// The user types `text` over the box's text: refused while the box is not
    /// shown, disabled or locked, or the form is busy.
    bool UserType(std::u16string_view text);

private:
    std::u16string m_text;
    bool m_locked = false;
    Colour m_backColour = SystemWindowColour;
};

} // namespace ui
