// The process's QApplication, made on demand on the main thread.
#include "platform/ui/qt/QtApplication.h"

#include <QApplication>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace ui::qt {

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool HasDisplayPlatform()
{
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool IsMainThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

QApplication* EnsureApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    if (QCoreApplication::instance() || !IsMainThread() || !HasDisplayPlatform())
        return nullptr;
    // QApplication keeps references to its arguments for its whole life.
    static int argc = 1;
    static char name[] = "dtm";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone. It stays
    // reachable from here, so leak checkers do not count it.
    static QApplication* application = new QApplication(argc, argv);
    return application;
}

} // namespace ui::qt
