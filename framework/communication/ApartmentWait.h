// ApartmentWait: the waits of the communication classes, which keep an
// apartment thread's calls flowing.
//
// A thread of a single-threaded apartment waits with message pumping
// (Threading::WaitWithMessagePump), so that the objects living in its apartment
// keep taking the calls other threads make while it waits, among them those a
// parent channel living there needs in order to answer; any other thread (the
// request threads, in the implicit multi-threaded apartment) waits plainly
// (WaitForMultipleObjects). Any thread may call.
//
//   const HANDLE handles[] = {stopEvent, responseEvent};
//   DWORD result = ApartmentWait(2, handles, 20000);   // WAIT_OBJECT_0 + index, WAIT_TIMEOUT, WAIT_FAILED
#pragma once

#include "framework/foundation/AutoLock.h"

#include "platform/win32/WinTypes.h"

/// Waits for any of the `count` handles at most `milliseconds` (INFINITE: no limit),
/// as the banner says; the result is that of WaitForMultipleObjects.
DWORD ApartmentWait(DWORD count, const HANDLE* handles, DWORD milliseconds);

/// Enters `section`. A thread of a single-threaded apartment keeps taking calls
/// while the section is held elsewhere: its holder may be calling into this
/// very apartment (a state report to the frame) and would otherwise never leave.
void ApartmentEnterCriticalSection(CRITICAL_SECTION* section);

/// A CAutoLock that enters its section by ApartmentEnterCriticalSection.
class CApartmentLock : public CAutoLock
{
public:
    explicit CApartmentLock(CRITICAL_SECTION* section) : CAutoLock(Enter(section), Held{}) {}

private:
    static CRITICAL_SECTION* Enter(CRITICAL_SECTION* section)
    {
        ApartmentEnterCriticalSection(section);
        return section;
    }
};
