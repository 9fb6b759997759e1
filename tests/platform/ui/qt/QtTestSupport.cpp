// The Qt test programs' QApplication, loop spins and sanitizer suppressions.
#include "tests/platform/ui/qt/QtTestSupport.h"

#include "platform/ui/qt/QtApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

// fontconfig keeps a one-time allocation of its configuration until the process
// ends; that is the only leak suppressed. Every other one, Qt's included, is
// reported. The runtime asks for this text itself.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Qt is not built with the thread sanitizer, and its raster engine fills large
// areas on threads of its own pool, synchronised in ways the sanitizer cannot see.
// The memory calls of those uninstrumented libraries are not checked; every access
// of our own code still is, whatever loop it runs in.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

void QtTest::SetUpTestSuite()
{
    // Qt wants a private runtime folder; one of the test program's own when none is set.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        static QTemporaryDir runtime;
        if (runtime.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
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
