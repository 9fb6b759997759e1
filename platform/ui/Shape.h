// Shape: a painted indicator; its fill, border and back colours are Windows
// colours (0x00BBGGRR: 255 is red, 0x400000 dark blue).
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class DTM_PLATFORM_API Shape final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::Shape;
    explicit Shape(const ControlSite& site);
    ~Shape() override;

    Colour FillColour() const;
    void SetFillColour(Colour colour);
    Colour BorderColour() const;
    void SetBorderColour(Colour colour);
    Colour BackColour() const;
    void SetBackColour(Colour colour);

private:
    Colour m_fillColour = 0;
    Colour m_borderColour = 0;
    Colour m_backColour = SystemWindowColour;
};

} // namespace ui
