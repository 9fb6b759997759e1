// Picture: a cosmetic image (header, device picture, button bar), known by the
// name of its image; a toolkit mirror draws it.
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <string_view>

namespace ui {

class DTM_PLATFORM_API Picture final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::Picture;
    explicit Picture(const ControlSite& site);
    ~Picture() override;

    const std::u16string& Image() const;
    void SetImage(std::u16string_view image);

private:
    std::u16string m_image;
};

} // namespace ui
