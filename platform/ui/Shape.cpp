// Shape: three colours.
#include "platform/ui/Shape.h"

namespace ui {

// Stores three independent colours. Each getter checks the calling thread before it reads, and
// each setter hands its own field to Assign together with the property that names it, so setting
// one leaves the others alone.
Shape::Shape(const ControlSite& site) : Control(site, kKind) {}

Shape::~Shape() = default;

Colour Shape::FillColour() const
{
    CheckThread();
    return m_fillColour;
}

void Shape::SetFillColour(Colour colour)
{
    Assign(m_fillColour, colour, Property::FillColour);
}

Colour Shape::BorderColour() const
{
    CheckThread();
    return m_borderColour;
}

void Shape::SetBorderColour(Colour colour)
{
    Assign(m_borderColour, colour, Property::BorderColour);
}

Colour Shape::BackColour() const
{
    CheckThread();
    return m_backColour;
}

void Shape::SetBackColour(Colour colour)
{
    Assign(m_backColour, colour, Property::BackColour);
}

} // namespace ui
