// Label: its caption.
#include "platform/ui/Label.h"

#include <utility>

namespace ui {

Label::Label(const ControlSite& site) : Control(site, kKind) {}

Label::~Label() = default;

const std::u16string& Label::Caption() const
{
    CheckThread();
    return m_caption;
}

void Label::SetCaption(std::u16string caption)
{
    Assign(m_caption, std::move(caption), Property::Caption);
}

} // namespace ui
