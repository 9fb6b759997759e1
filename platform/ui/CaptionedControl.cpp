// CaptionedControl: the caption and its change notice.
#include "platform/ui/CaptionedControl.h"

namespace ui {

CaptionedControl::~CaptionedControl() = default;

const std::u16string& CaptionedControl::Caption() const
{
    CheckThread();
    return m_caption;
}

void CaptionedControl::SetCaption(std::u16string_view caption)
{
    Assign(m_caption, caption, Property::Caption);
}

} // namespace ui
