// Frame: a container of controls; the pages of a form are frames shown one at a
// time, hiding one hides all it holds.
#pragma once

#include "platform/ui/Control.h"

#include <string>

namespace ui {

class DTM_PLATFORM_API Frame final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::Frame;
    explicit Frame(const ControlSite& site);
    ~Frame() override;

    const std::u16string& Caption() const;
    void SetCaption(std::u16string caption);

private:
    std::u16string m_caption;
};

} // namespace ui
