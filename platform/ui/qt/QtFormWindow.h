// QtFormWindow: a top-level Qt window that mirrors one ui::Form.
//
// It makes one widget per model control at its geometry (15 twips per pixel
// at 96 dpi) inside the widget of its container (the window, a frame, a page of
// a tab control) and observes the form: every change reaches the widget with
// its signals blocked, and only a user's action on a widget reaches the model,
// through the control's User... method (QtControlWidgets.h). The window is as
// large as the controls on the form itself reach. Show installs a QtClock and
// QtMessageBoxes into the form (unless told to keep the form's own, as tests
// that move a manual clock do) and shows the window.
//
// Threads: the form's thread, which must be the QApplication's (the main
// thread). The window must not outlive the form.
//
//   ui::qt::QtFormWindow window(control.Form());
//   window.Show();
//   window.RunUntilClosed();              // Qt's loop; a QtEventLoopBridge serves the queue
//   window.SaveScreenshot(u"screenshots/info-empty.png");
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/FormObserver.h"

#include <QSize>

#include <map>
#include <memory>
#include <string_view>
#include <utility>

class QButtonGroup;
class QEventLoop;
class QWidget;

namespace ui {
class Form;
} // namespace ui

namespace ui::qt {

class ControlMirror;

class QtFormWindow final : private ui::FormObserver
{
public:
    enum class Services
    {
        Install, // a QtClock and QtMessageBoxes
        Keep,    // the form's own (a test's manual clock and scripted boxes)
    };

    explicit QtFormWindow(ui::Form& form);
    ~QtFormWindow();
    QtFormWindow(const QtFormWindow&) = delete;
    QtFormWindow& operator=(const QtFormWindow&) = delete;

    ui::Form& Form() const noexcept { return m_form; }
    QWidget& Window() const noexcept;
    /// The widget of `control`; null for a control that shows nothing (timers, image lists).
    QWidget* WidgetOf(const ui::Control& control) const;
    /// The window's size in pixels at 96 dpi.
    QSize FormSize() const;

    void Show(Services services = Services::Install);
    bool IsOpen() const;
    /// Runs Qt's loop until the window is closed (at once when it is not open).
    void RunUntilClosed();
    void Close();
    /// What the window shows (QWidget::render) as PNG, making the folders of `path`;
    /// false when it could not be written.
    bool SaveScreenshot(std::u16string_view path) const;

private:
    class WindowWidget;

    void ControlChanged(ui::Control& control, ui::Property property) override;
    /// The mirror of `control`, made (with its containers') on first use; null for one without a widget.
    ControlMirror* MirrorOf(ui::Control& control);
    QWidget* ParentOf(ui::Control& control);
    void Closed();
    void Resize();

    ui::Form& m_form;
    std::unique_ptr<WindowWidget> m_window;
    std::map<const ui::Control*, std::unique_ptr<ControlMirror>> m_mirrors;
    std::map<std::pair<const ui::Control*, int>, QButtonGroup*> m_groups; // by container and page; owned by the window
    QEventLoop* m_loop = nullptr;                                         // RunUntilClosed's, while it runs
    bool m_open = false;
};

} // namespace ui::qt
