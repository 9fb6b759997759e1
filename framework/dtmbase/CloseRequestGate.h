// CCloseRequestGate: the one way a decoupled close request reaches the frame
// services of its user-interface manager, closed for good when the manager
// shuts down or ends.
//
// The manager and every close request it starts share one gate (a shared
// pointer each). A request runs its frame call inside the gate; once the gate
// is closed a request does nothing, so a thread that starts late never calls
// into a DTM that is gone. Closing waits until no request is inside while
// dispatching the closing thread's messages: the frame call of a request
// inside is marshalled into that thread's apartment.
//
//   auto gate = std::make_shared<CCloseRequestGate>(services);
//   gate->RunInside([&](IContainerServices& entered) { entered.CloseActiveXRequest(invokeId, false); });
//   gate->Close();   // no request is inside afterwards, and none gets in
#pragma once

#include "framework/dtmbase/IContainerServices.h"

#include "platform/win32/CriticalSection.h"
#include "platform/win32/WinTypes.h"

#include <functional>

/// Any thread may run work inside; the owner closes it, on its apartment thread.
class CCloseRequestGate
{
public:
    /// An open gate to `services` (borrowed until the gate is closed). Throws
    /// std::runtime_error when its event cannot be made.
    explicit CCloseRequestGate(IContainerServices* services);
    virtual ~CCloseRequestGate();
    CCloseRequestGate(const CCloseRequestGate&) = delete;
    CCloseRequestGate& operator=(const CCloseRequestGate&) = delete;

    /// Runs `work` with the services, holding no lock, and answers true; false,
    /// without running it, when the gate is closed or has no services. The place
    /// inside is given up also when `work` throws.
    bool RunInside(const std::function<void(IContainerServices&)>& work);
    bool IsOpen();
    /// Lets nobody in any more and returns once nobody is inside, dispatching the
    /// calling thread's messages meanwhile. A second call only waits.
    void Close();

private:
    IContainerServices* Enter();
    void Leave();

    CRITICAL_SECTION m_cs;
    IContainerServices* m_services; // not owned; guarded by m_cs
    bool m_closed = false;          // guarded by m_cs
    LONG m_inside = 0;              // guarded by m_cs
    HANDLE m_nobodyInside;          // manual reset; set exactly while m_inside is 0
};
