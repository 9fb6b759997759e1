// QtEventLoopBridge: joins the calling thread's message queue with Qt's event
// loop, both ways.
//
// Qt's loop serves the queue: a QSocketNotifier watches the queue's descriptor
// (GetMessageQueueDescriptor) and dispatches what is queued (posted messages,
// calls from other apartments, the hidden windows of the business objects)
// whenever Qt's loop runs on the thread: QApplication::exec, a QEventLoop, a
// modal box's exec(). The platform's waits serve Qt: the bridge installs the
// thread's foreign event pump, so every message-pumping wait
// (MsgWaitForMultipleObjects) lets Qt process its pending non-input events
// (timers, painting, deferred deletes) every 10 ms. The pump does nothing while
// the bridge itself is dispatching, so Qt and the queue never nest inside each
// other that way. WM_QUIT taken from the queue ends Qt's running loops.
//
// Threads: made, used and destroyed on one thread, the frame's apartment, where
// the QApplication lives. One bridge per thread at a time (QtWindowHost shares
// one among the windows of a thread).
//
//   ui::qt::QtEventLoopBridge bridge;      // after EnsureApplication()
//   window.RunUntilClosed();               // Qt's loop, the queue served
#pragma once

#include <QSocketNotifier>

#include <memory>

namespace ui::qt {

class QtEventLoopBridge
{
public:
    QtEventLoopBridge();
    ~QtEventLoopBridge();
    QtEventLoopBridge(const QtEventLoopBridge&) = delete;
    QtEventLoopBridge& operator=(const QtEventLoopBridge&) = delete;

    /// True when the queue's descriptor could be watched.
    bool IsJoined() const noexcept { return m_notifier != nullptr; }
    /// Dispatches the messages queued on the thread now (at most a batch; the rest
    /// keeps the descriptor readable).
    void DispatchQueue();

private:
    void Pump();

    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_dispatching = 0; // dispatches on the stack (a modal box inside one nests a loop)
    bool m_pumping = false;
};

} // namespace ui::qt
