// Label: a caption and nothing more.
#include "platform/ui/Label.h"

namespace ui {

Label::Label(const ControlSite& site) : CaptionedControl(site, kKind) {}

Label::~Label() = default;

} // namespace ui
