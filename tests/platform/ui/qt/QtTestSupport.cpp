// The Qt test programs' QApplication, loop spins and sanitizer suppressions.
#include "tests/platform/ui/qt/QtTestSupport.h"

#include "platform/ui/qt/QtApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

// Qt and fontconfig make one-time allocations they keep until the process ends
// (font caches, the platform plugin, thread-local data of Qt's own). Only those
// are suppressed; a leak with a frame of our own code is reported. The runtime
// asks for these texts itself.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Widgets.so\n"
           "leak:libqoffscreen.so\n";
}

void QtTest::SetUpTestSuite()
{
    ASSERT_NE(ui::qt::EnsureApplication(), nullptr) << "QT_QPA_PLATFORM=offscreen is set by the test's environment";
}

void QtTest::SetUp()
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
}

bool SpinUntil(const std::function<bool()>& done, int guardMilliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done())
    {
        if (elapsed.elapsed() > guardMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void SpinFor(int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
