// QtApplication: the one QApplication of a process that shows forms with Qt.
//
// EnsureApplication creates it on the calling thread when none exists; that
// thread must be the process's main thread, the frame's apartment, where every
// form window and its control live. It answers null, creating nothing, on any
// other thread or when no display platform can be used (no QT_QPA_PLATFORM, no
// X11 or Wayland display): a control then stays headless. One made here lives
// until the process ends (it is never destroyed). A test program creates it
// once, in its first test.
//
//   if (QApplication* application = ui::qt::EnsureApplication()) { ...show a window... }
#pragma once

class QApplication;

namespace ui::qt {

/// The process's QApplication, created here when none exists; null when it cannot be.
QApplication* EnsureApplication();
/// True when Qt can open windows: a platform is named or a display is there.
bool HasDisplayPlatform();
/// True on the process's main thread.
bool IsMainThread();

} // namespace ui::qt
