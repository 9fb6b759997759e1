// DeviceLock: the one lock of a device library, held by every exchange with
// the device (a user-interface request from before its tag is read until its
// answer is queued, an upload, a download, the command worker's connect), so
// that the instances of one library never talk to their devices at once.
//
// A recursive critical section made on first use as a function-local static:
// initialised once, thread-safely, and deleted when the library unloads. The
// library is built with hidden visibility, so each device library has its own.
// No instance initialises or deletes it. Any thread.
//
//   CAutoLock lock(&DeviceLock());
#pragma once

#include "platform/win32/CriticalSection.h"

/// The library's lock; made on the first call.
CRITICAL_SECTION& DeviceLock();
