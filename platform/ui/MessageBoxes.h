// MessageBoxes: the service that shows a form's modal message boxes.
//
// Show blocks until the user closes the box and answers the button chosen. The
// form calls it (Form::MessageBox), so that nothing else of the form runs while
// the box is open. Tests install a ScriptedMessageBoxes; a toolkit installs
// one that shows a real box.
//
//   if (form.MessageBox(u"Do you want to reset the device?", u"Device Reset", ui::MessageBoxIcon::None,
//                       ui::MessageBoxButtons::YesNo) == ui::IDYES) ...
#pragma once

#include "platform/PlatformApi.h"

#include <string_view>

namespace ui {

enum class MessageBoxIcon
{
    None,
    Critical,
    Information,
};

enum class MessageBoxButtons
{
    Ok,
    YesNo,
};

/// The answers, with the values of the original platform.
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class DTM_PLATFORM_API MessageBoxes
{
public:
    virtual ~MessageBoxes();

    /// Shows the box and waits until it is closed: IDOK for an OK box, IDYES or
    /// IDNO for a Yes/No box.
    virtual int Show(std::u16string_view text, std::u16string_view title, MessageBoxIcon icon,
                     MessageBoxButtons buttons) = 0;
};

} // namespace ui
