// Frame: a container of controls; the pages of a form are frames shown one at a
// time, hiding one hides all it holds. Its back colour fills what it shows.
#pragma once

#include "platform/ui/CaptionedControl.h"

namespace ui {

class DTM_PLATFORM_API Frame final : public CaptionedControl
{
public:
    static constexpr ControlKind kKind = ControlKind::Frame;
    explicit Frame(const ControlSite& site);
    ~Frame() override;

    /// SystemButtonFaceColour until set.
    Colour BackColour() const;
    void SetBackColour(Colour colour);

private:
    Colour m_backColour = SystemButtonFaceColour;
};

} // namespace ui
