// GetCurrentThreadId through the kernel's thread id, read once per thread.
#include "platform/win32/CurrentThread.h"

#include <sys/syscall.h>
#include <unistd.h>

DWORD GetCurrentThreadId()
{
    thread_local const DWORD t_id = static_cast<DWORD>(::syscall(SYS_gettid));
    return t_id;
}
