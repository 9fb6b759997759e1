// The Qt window host: application, joined loop and form window made on demand.
#include "platform/ui/qt/QtWindowHost.h"

#include "platform/ui/qt/QtApplication.h"
#include "platform/ui/qt/QtEventLoopBridge.h"
#include "platform/ui/qt/QtFormWindow.h"

#include "platform/ui/Form.h"

namespace ui::qt {

namespace {

/// The thread's one bridge, shared by the hosts shown on it.
std::shared_ptr<QtEventLoopBridge> ThreadBridge()
{
    thread_local std::weak_ptr<QtEventLoopBridge> shared;
    std::shared_ptr<QtEventLoopBridge> bridge = shared.lock();
    if (!bridge)
    {
        bridge = std::make_shared<QtEventLoopBridge>();
        shared = bridge;
    }
    return bridge;
}

class QtWindowHost final : public ui::WindowHost
{
public:
    explicit QtWindowHost(ui::Form& form) : m_form(form) {}
    ~QtWindowHost() override
    {
        m_window.reset(); // before the bridge: closing may still run Qt's events
        m_bridge.reset();
    }

    bool ShowWindow() override
    {
        m_form.CheckThread();
        if (!EnsureApplication())
            return false;
        if (!m_bridge)
            m_bridge = ThreadBridge();
        if (!m_window)
            m_window = std::make_unique<QtFormWindow>(m_form);
        m_window->Show();
        return true;
    }
    bool RunUntilClosed() override
    {
        if (!m_window || !m_window->IsOpen())
            return false;
        m_window->RunUntilClosed();
        return true;
    }
    bool CloseWindow() override
    {
        if (!m_window || !m_window->IsOpen())
            return false;
        m_window->Close();
        return true;
    }
    bool SaveScreenshot(std::u16string_view path) override { return m_window && m_window->SaveScreenshot(path); }

private:
    ui::Form& m_form;
    std::shared_ptr<QtEventLoopBridge> m_bridge; // the thread's, shared with its other hosts
    std::unique_ptr<QtFormWindow> m_window;
};

} // namespace

std::unique_ptr<ui::WindowHost> MakeQtWindowHost(ui::Form& form)
{
    return std::make_unique<QtWindowHost>(form);
}

} // namespace ui::qt
