// ResponseCodeBox: how both controls report the device's response code to a
// write (the answer of reason 3000): a code of the control's own table shows its
// text, every other code but 0 and 8 (success, success with a warning) "Device
// returned response code N!"; a modal box with the critical icon and OK, titled
// "Response Code". A missing or non-numeric code shows nothing.
//
// Called on the form's thread inside the control's update entry.
//
//   ResponseCodeBox::Show(details, form, kUIResponseCodeMessages);
#pragma once

#include "platform/ui/Form.h"

#include <span>
#include <string_view>

namespace ResponseCodeBox {

/// A response code and the text the user sees for it.
struct CodeText
{
    int code;
    std::u16string_view text;
};

/// Shows the box for the "Response Code" of `answer`, if any.
void Show(std::u16string_view answer, ui::Form& form, std::span<const CodeText> table);

} // namespace ResponseCodeBox
