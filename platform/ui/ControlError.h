// ControlError: a control of a form was used in a way the form cannot serve.
//
// Thrown by the form and its controls for a name or index that names no control,
// a control of another kind, an item, node, tab or panel that does not exist, a
// text a drop-down list does not hold, or a picture file that cannot be read. The
// state of the control stays as it was. Inside a handler the failure ends the
// handler silently (Form); callers that expect it catch it.
//
//   try { form.Get<Shape>(u"ShapeDiagnosis", 19); }
//   catch (const ui::ControlError& error) { ... error.Text() ... }
#pragma once

#include "platform/PlatformApi.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace ui {

class DTM_PLATFORM_API ControlError : public std::runtime_error
{
public:
    explicit ControlError(std::u16string_view text);
    ~ControlError() override;

    /// The text the error was made with.
    std::u16string Text() const;
};

} // namespace ui
