// Frame: the container rules are the form's.
#include "platform/ui/Frame.h"

namespace ui {

Frame::Frame(const ControlSite& site) : CaptionedControl(site, kKind) {}

Frame::~Frame() = default;

Colour Frame::BackColour() const
{
    CheckThread();
    return m_backColour;
}

void Frame::SetBackColour(Colour colour)
{
    Assign(m_backColour, colour, Property::BackColour);
}

} // namespace ui
