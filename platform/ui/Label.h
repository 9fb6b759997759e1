// Label: a caption on the form.
#pragma once

#include "platform/ui/Control.h"

#include <string>

namespace ui {

class DTM_PLATFORM_API Label final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::Label;
    explicit Label(const ControlSite& site);
    ~Label() override;

    const std::u16string& Caption() const;
    void SetCaption(std::u16string caption);

private:
    std::u16string m_caption;
};

} // namespace ui
