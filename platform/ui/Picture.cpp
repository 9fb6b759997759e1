// Picture: its image name.
#include "platform/ui/Picture.h"

#include <utility>

namespace ui {

Picture::Picture(const ControlSite& site) : Control(site, kKind) {}

Picture::~Picture() = default;

const std::u16string& Picture::Image() const
{
    CheckThread();
    return m_image;
}

void Picture::SetImage(std::u16string image)
{
    Assign(m_image, std::move(image), Property::Image);
}

} // namespace ui
