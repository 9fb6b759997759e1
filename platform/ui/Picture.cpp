// Picture: its image name.
#include "platform/ui/Picture.h"

namespace ui {

// Holds one image name: reads check the calling thread first, writes go through Assign under
// Property::Image.
Picture::Picture(const ControlSite& site) : Control(site, kKind) {}

Picture::~Picture() = default;

const std::u16string& Picture::Image() const
{
    CheckThread();
    return m_image;
}

void Picture::SetImage(std::u16string_view image)
{
    Assign(m_image, image, Property::Image);
}

} // namespace ui
