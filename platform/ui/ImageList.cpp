// ImageList: unique keys in the order added.
#include "platform/ui/ImageList.h"

#include "platform/ui/ControlError.h"

#include <algorithm>

namespace ui {

ImageList::ImageList(const ControlSite& site) : Control(site, kKind) {}

ImageList::~ImageList() = default;

void ImageList::AddImage(std::u16string_view key)
{
    CheckThread();
    // Checked before anything is stored, so a refused key leaves the list unchanged.
    if (std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end())
        throw ControlError(Path() + u" already holds the image \"" + std::u16string(key) + u"\"");
    m_keys.emplace_back(key);
    // Announced once the key is in, so a reader of Keys() finds it.
    Changed(Property::Images);
}

bool ImageList::HasImage(std::u16string_view key) const
{
    CheckThread();
    return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}

const std::vector<std::u16string>& ImageList::Keys() const
{
    CheckThread();
    // The live list, not a copy: a later AddImage() may invalidate iterators into it.
    return m_keys;
}

} // namespace ui
