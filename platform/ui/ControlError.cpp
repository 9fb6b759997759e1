// ControlError: the text is kept as UTF-8, the form of what().
#include "platform/ui/ControlError.h"

#include "platform/com/Utf.h"

namespace ui {

ControlError::ControlError(std::u16string_view text) : std::runtime_error(Utf16ToUtf8(text)) {}

ControlError::~ControlError() = default;

std::u16string ControlError::Text() const
{
    return Utf8ToUtf16(what());
}

} // namespace ui
