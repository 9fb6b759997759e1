// The queue served from Qt's loop, and Qt served from the platform's waits.
#include "platform/ui/qt/QtEventLoopBridge.h"

#include "platform/win32/MessageQueue.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace ui::qt {

namespace {

constexpr int kBatch = 256; // messages per activation, so that Qt's own events are not starved

} // namespace

QtEventLoopBridge::QtEventLoopBridge()
{
    const int descriptor = GetMessageQueueDescriptor();
    if (descriptor >= 0)
    {
        m_notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(descriptor), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { DispatchQueue(); });
    }
    SetForeignEventPump([this] { Pump(); });
}

QtEventLoopBridge::~QtEventLoopBridge()
{
    SetForeignEventPump({});
}

void QtEventLoopBridge::DispatchQueue()
{
    ++m_dispatching;
    MSG msg;
    bool quit = false;
    for (int taken = 0; taken < kBatch && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++taken)
    {
        if (msg.message == WM_QUIT)
        {
            quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // After the dispatch: a post that came meanwhile, or what the batch left, keeps it readable.
    ClearMessageQueueDescriptor();
    --m_dispatching;
    if (quit)
        QCoreApplication::exit(static_cast<int>(msg.wParam));
}

void QtEventLoopBridge::Pump()
{
    if (m_dispatching > 0 || m_pumping)
        return;
    m_pumping = true;
    // The wait that called the pump serves the queue itself.
    if (m_notifier)
        m_notifier->setEnabled(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_notifier)
        m_notifier->setEnabled(true);
    m_pumping = false;
}

} // namespace ui::qt
