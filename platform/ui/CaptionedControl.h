// CaptionedControl: the base of the controls that show a caption (frames,
// labels, option and command buttons).
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <string_view>

namespace ui {

class DTM_PLATFORM_API CaptionedControl : public Control
{
public:
    ~CaptionedControl() override;

    const std::u16string& Caption() const;
    void SetCaption(std::u16string_view caption);

protected:
    using Control::Control;

private:
    std::u16string m_caption;
};

} // namespace ui
