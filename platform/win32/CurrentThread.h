// The identity of the calling thread.
//
// GetCurrentThreadId is the kernel's id of the thread, the number log entries
// show after "TID=" and a debugger or `ps -L` shows for the thread.
#pragma once

#include "platform/com/ComTypes.h"

/// The kernel id of the calling thread; unique among living threads of the system.
DTM_PLATFORM_API DWORD GetCurrentThreadId();
