// Frame: the container rules are the form's.
#include "platform/ui/Frame.h"

namespace ui {

Frame::Frame(const ControlSite& site) : CaptionedControl(site, kKind) {}

Frame::~Frame() = default;

} // namespace ui
