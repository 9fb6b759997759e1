// ImageList: the keys of the images a tree shows beside its nodes. The model
// keeps only the keys; a toolkit mirror draws a picture for each.
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

class DTM_PLATFORM_API ImageList final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::ImageList;
    explicit ImageList(const ControlSite& site);
    ~ImageList() override;

    /// ControlError for a key already in the list.
    void AddImage(std::u16string_view key);
    bool HasImage(std::u16string_view key) const;
    const std::vector<std::u16string>& Keys() const;

private:
    std::vector<std::u16string> m_keys;
};

} // namespace ui
