// QtWindowHost: a form's window host on Qt (ui::WindowHost, see UiWindow.h).
//
// ShowWindow makes the QApplication when there is none (the main thread only;
// EnsureApplication), joins the thread's queue with Qt's loop
// (QtEventLoopBridge) and shows a QtFormWindow with the Qt clock and boxes. It
// answers false, changing nothing, when Qt cannot be used here: the form then
// keeps working headless. Used on the form's thread; must not outlive the form.
//
//   std::unique_ptr<ui::WindowHost> host = ui::qt::MakeQtWindowHost(form);
//   if (host->ShowWindow()) host->RunUntilClosed();
#pragma once

#include "platform/ui/UiWindow.h"

#include <memory>

namespace ui {
class Form;
} // namespace ui

namespace ui::qt {

std::unique_ptr<ui::WindowHost> MakeQtWindowHost(ui::Form& form);

} // namespace ui::qt
