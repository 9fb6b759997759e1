// FormObserver: told every change of a form's controls.
//
// The form calls ControlChanged on its own thread right after the change, once
// per property changed; assigning a value a control already has tells nothing.
// A toolkit mirror is one observer; tests may attach a recorder.
//
//   struct Recorder : ui::FormObserver
//   {
//       void ControlChanged(ui::Control& control, ui::Property property) override { ... }
//   };
//   form.AddObserver(recorder);
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class FormObserver
{
public:
    virtual void ControlChanged(Control& control, Property property) = 0;

protected:
    ~FormObserver() = default;
};

} // namespace ui
