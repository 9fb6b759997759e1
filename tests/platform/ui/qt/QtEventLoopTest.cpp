// The frame thread's queue joined with Qt's loop, on the adopted main thread:
// posts and calls from other threads are served while Qt's loop runs (the
// window's, a modal box's), Qt's timers run while the thread sits in a pumping
// wait, and the form's timers keep real time through QtClock.
//
// Other threads move in phases on events; every wait has a hang guard only.
#include "platform/ui/qt/QtEventLoopBridge.h"
#include "platform/ui/qt/QtFormWindow.h"

#include "tests/platform/ui/qt/QtTestSupport.h"

#include "framework/foundation/Threading.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"

#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class QtEventLoopTest : public QtTest
{
protected:
    CFrameThread frame{CFrameThread::adoptCallingThread};
    ui::qt::QtEventLoopBridge bridge;
    ui::Form form{u"UserCntrl"};
    ui::CommandButton& write = form.Add<ui::CommandButton>(u"cmdWriteParameter");

    void SetUp() override
    {
        QtTest::SetUp();
        ASSERT_TRUE(frame.IsCurrent());
        ASSERT_TRUE(bridge.IsJoined());
        write.SetGeometry({0, 0, 1500, 450});
        write.SetCaption(u"Write");
    }
};

TEST_F(QtEventLoopTest, APostFromAnotherThreadIsDispatchedWhileTheWindowsLoopRuns)
{
    ui::qt::QtFormWindow window(form);
    window.Show();
    bool ran = false;
    std::thread poster([&] {
        frame.Post([&] {
            ran = true;
            window.Close();
        });
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { window.Close(); });
    guard.start(kQtHangGuard);
    window.RunUntilClosed();
    poster.join();
    EXPECT_TRUE(ran) << "the post was served by Qt's loop";
    EXPECT_TRUE(guard.isActive()) << "closed by the post, not by the hang guard";
}

TEST_F(QtEventLoopTest, AQtTimerFiresWhileTheThreadSitsInAPumpingWait)
{
    CKitEvent fired;
    QTimer::singleShot(20, [&] { fired.Set(); });
    EXPECT_TRUE(Threading::WaitForObjectWithMessagePump(fired.Handle(), kQtHangGuard));
}

TEST_F(QtEventLoopTest, AFormTimerKeepsFiringInRealTimeThroughTheQtClock)
{
    ui::Timer& poll = form.Add<ui::Timer>(u"TimerObserve");
    ui::qt::QtFormWindow window(form);
    window.Show(); // installs the QtClock
    int ticks = 0;
    poll.OnTimer([&] {
        if (++ticks == 5)
            window.Close();
    });
    poll.SetInterval(50);
    poll.SetEnabled(true);
    QTimer::singleShot(kQtHangGuard, [&] { window.Close(); });
    window.RunUntilClosed();
    EXPECT_EQ(ticks, 5);
    EXPECT_TRUE(poll.IsRunning());
}

TEST_F(QtEventLoopTest, AMessageBoxServesCallsIntoTheFrameApartmentAndTheNoticeRunsAfterIt)
{
    ui::qt::QtFormWindow window(form);
    window.Show(); // installs the QtMessageBoxes
    std::vector<std::string> log;
    int answer = 0;
    write.OnClick([&] {
        answer = form.MessageBox(u"Do you want to reset the device?", u"Device Reset", ui::MessageBoxIcon::None,
                                 ui::MessageBoxButtons::YesNo);
        log.push_back("box answered");
    });

    CKitEvent boxOpen;
    std::atomic<bool> called{false};
    bool ranAtOnce = true;
    std::thread caller([&] {
        if (!boxOpen.Wait())
            return;
        // A call into the frame apartment; its thread sits in the box's loop.
        EXPECT_TRUE(frame.Invoke([&] { ranAtOnce = form.Run([&] { log.push_back("notice"); }, u"UpdateUI"); }));
        called = true;
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxOpen.Set();
        if (called)
            box->button(QMessageBox::Yes)->click();
    });
    watch.start(10);
    QTimer::singleShot(kQtHangGuard, [&] {
        boxOpen.Set();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });

    EXPECT_TRUE(write.UserClick());
    caller.join();
    EXPECT_TRUE(called) << "the call completed while the box was open";
    EXPECT_FALSE(ranAtOnce);
    EXPECT_EQ(answer, ui::IDYES);
    EXPECT_EQ(log, (std::vector<std::string>{"box answered", "notice"}));
}

} // namespace
