// The window of a form: widgets made from the model and kept in step with it.
#include "platform/ui/qt/QtFormWindow.h"

#include "platform/ui/qt/QtClock.h"
#include "platform/ui/qt/QtControlWidgets.h"
#include "platform/ui/qt/QtMessageBoxes.h"
#include "platform/ui/qt/QtText.h"

#include "platform/ui/Form.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace ui::qt {

/// The top-level widget; it tells its window when the user or code closes it.
class QtFormWindow::WindowWidget final : public QWidget
{
public:
    explicit WindowWidget(QtFormWindow& owner) : m_owner(owner) {}

protected:
    // Qt delivers this event before it hides the widget, so isVisible() is still true when Closed
    // runs. Clearing m_open there is what makes IsOpen false at once, whether the user or Close()
    // started it.
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        m_owner.Closed();
    }

private:
    QtFormWindow& m_owner;
};

QtFormWindow::QtFormWindow(ui::Form& form) : m_form(form), m_window(std::make_unique<WindowWidget>(*this))
{
    m_form.CheckThread();
    m_window->setWindowTitle(ToQString(m_form.Name()));
    // The order of Controls() does not matter: a control listed before its container has the
    // container's mirror made first through ParentOf, and the later visit finds it in the map.
    for (ui::Control* control : m_form.Controls())
        MirrorOf(*control);
    Resize();
    // Observing starts only once the mirrors and the size exist, so ControlChanged does not meet a
    // half-built window.
    m_form.AddObserver(*this);
}

QtFormWindow::~QtFormWindow()
{
    // Stops notifications first, since ControlChanged would look up and add mirrors while they are
    // being torn down.
    m_form.RemoveObserver(*this);
    if (m_loop)
        m_loop->quit();
    // The mirrors hold bare pointers to widgets that the window deletes, so they go before it.
    m_mirrors.clear();
    m_window.reset(); // its widgets with it
}

QWidget& QtFormWindow::Window() const noexcept
{
    return *m_window;
}

QWidget* QtFormWindow::WidgetOf(const ui::Control& control) const
{
    const auto found = m_mirrors.find(&control);
    // An entry can hold a null mirror, kept for a kind that shows nothing, so finding the key is
    // not enough.
    return found != m_mirrors.end() && found->second ? found->second->Widget() : nullptr;
}

QSize QtFormWindow::FormSize() const
{
    int right = 0;
    int bottom = 0;
    for (const ui::Control* control : m_form.Controls())
    {
        // Controls inside a frame or tab page do not stretch the window.
        if (control->Container())
            continue;
        const ui::Geometry geometry = control->Geometry();
        right = std::max(right, geometry.left + geometry.width);
        bottom = std::max(bottom, geometry.top + geometry.height);
    }
    // The division comes after the maximum and drops the remainder: a control at left 300 with
    // width 4510 reaches 4810 twips, which gives 320 pixels. A form without controls gives 0 by 0.
    return {right / kTwipsPerPixel, bottom / kTwipsPerPixel};
}

void QtFormWindow::Show(Services services)
{
    if (services == Services::Install)
    {
        // Each call with Install puts a fresh clock and fresh boxes into the form, also when the
        // window is already shown.
        m_form.SetClock(std::make_shared<QtClock>());
        m_form.SetMessageBoxes(std::make_shared<QtMessageBoxes>(m_window.get()));
    }
    m_open = true;
    m_window->show();
}

bool QtFormWindow::IsOpen() const
{
    return m_open && m_window->isVisible();
}

void QtFormWindow::RunUntilClosed()
{
    // A nested call returns at once, because m_loop can hold only one loop, the one Closed and the
    // destructor quit.
    if (!IsOpen() || m_loop)
        return;
    QEventLoop loop;
    // Points at a local, so it is valid only while exec() runs and is cleared right after.
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void QtFormWindow::Close()
{
    m_window->close();
}

bool QtFormWindow::SaveScreenshot(std::u16string_view path) const
{
    const QString file = ToQString(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Rendered straight into the format the PNG writer takes, so that no conversion
    // (which Qt spreads over its thread pool for large images) is needed.
    QImage image(m_window->size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without the fill, whatever the widgets do not paint would
    // be noise.
    image.fill(Qt::transparent);
    m_window->render(&image);
    return image.save(file, "PNG");
}

void QtFormWindow::ControlChanged(ui::Control& control, ui::Property property)
{
    // A control added to the form after construction gets its widget here, on its first change.
    if (ControlMirror* mirror = MirrorOf(control))
        mirror->Sync(property);
    if (property == Property::Geometry && !control.Container())
        Resize();
}

ControlMirror* QtFormWindow::MirrorOf(ui::Control& control)
{
    const auto found = m_mirrors.find(&control);
    // A stored null counts as found, so MakeMirror is not tried again for a timer at each change.
    if (found != m_mirrors.end())
        return found->second.get();
    QWidget* parent = ParentOf(control);
    QButtonGroup* group = nullptr;
    if (control.Kind() == ControlKind::OptionButton)
    {
        // The reference into the map lets the new group be stored in place. Options on pages 0 and
        // 1 of one tab control have different keys and so different groups; a null container
        // stands for the form itself.
        QButtonGroup*& kept = m_groups[{control.Container(), control.Tab()}];
        if (!kept)
        {
            kept = new QButtonGroup(m_window.get());
            kept->setExclusive(false); // the model keeps the exclusivity
        }
        group = kept;
    }
    std::unique_ptr<ControlMirror> mirror = MakeMirror(control, parent, group);
    ControlMirror* made = mirror.get();
    m_mirrors.emplace(&control, std::move(mirror));
    return made;
}

QWidget* QtFormWindow::ParentOf(ui::Control& control)
{
    if (!control.Container())
        return m_window.get();
    ControlMirror* container = MirrorOf(*control.Container());
    // When the container has no mirror, the control falls back to the window itself.
    return container ? container->ChildParent(control.Tab()) : m_window.get();
}

void QtFormWindow::Closed()
{
    m_open = false;
    if (m_loop)
        m_loop->quit();
}

void QtFormWindow::Resize()
{
    const QSize size = FormSize();
    // An empty size, such as 0 pixels from a reach of 14 twips, leaves the window's present size
    // alone.
    if (!size.isEmpty())
        m_window->setFixedSize(size);
}

} // namespace ui::qt
