// MessageBoxes: the interface's one out-of-line member, so its type lives in the platform library.
#include "platform/ui/MessageBoxes.h"

namespace ui {

MessageBoxes::~MessageBoxes() = default;

} // namespace ui
