// Label: a caption on the form.
#pragma once

#include "platform/ui/CaptionedControl.h"

namespace ui {

class DTM_PLATFORM_API Label final : public CaptionedControl
{
public:
    static constexpr ControlKind kKind = ControlKind::Label;
    explicit Label(const ControlSite& site);
    ~Label() override;
};

} // namespace ui
