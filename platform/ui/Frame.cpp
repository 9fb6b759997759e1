// Frame: a caption; the container rules are the form's.
#include "platform/ui/Frame.h"

#include <utility>

namespace ui {

Frame::Frame(const ControlSite& site) : Control(site, kKind) {}

Frame::~Frame() = default;

const std::u16string& Frame::Caption() const
{
    CheckThread();
    return m_caption;
}

void Frame::SetCaption(std::u16string caption)
{
    Assign(m_caption, std::move(caption), Property::Caption);
}

} // namespace ui
