// CCommunicationEventsThread: the communication provider's events thread, a
// single-threaded apartment of its own that owns the events proxy its parent
// channel calls back.
//
// StartProxyThread starts the thread and waits until it has made the proxy
// (CommunicationEventsProxy.h) for the owner's two sinks and registered it in
// the Global Interface Table; GetProxyCookie is then the cookie under which
// any thread gets the callback to hand the parent. The parent's calls run on
// the thread's message loop and reach the sinks there. StopProxyThread ends the
// loop, detaches the proxy from the sinks, revokes it and waits for the thread
// to end, which waits a bounded time for the parent's last release first: once
// it returns, no call reaches the sinks any more (a parent's later call fails
// with RPC_E_DISCONNECTED). The owner calls Start and Stop one at a time, never
// from the events thread; the destructor stops the thread.
//
//   CCommunicationEventsThread m_events{this, this};          // the provider's two event bases
//   m_events.StartProxyThread();                              // CBaseException 544 when it cannot start
//   IUnknownPtr callback = GetGIT().GetInterface(m_events.GetProxyCookie(), IID_IUnknown);
//   m_events.StopProxyThread();
#pragma once

#include "framework/communication/CommunicationEvents.h"

#include "framework/foundation/GIT.h"

#include "platform/win32/WinTypes.h"

#include <atomic>

class CCommunicationEventsThread
{
public:
    /// The proxy will forward to `target` and `target2` (not owned; they outlive the
    /// thread) and be registered in GetGIT().
    CCommunicationEventsThread(_IFdtCommunicationEvents* target, _IFdtCommunicationEvents2* target2);
    /// Registers the proxy in `git` instead (a test seam; `git` outlives this object).
    CCommunicationEventsThread(_IFdtCommunicationEvents* target, _IFdtCommunicationEvents2* target2, CGIT& git);
    /// StopProxyThread.
    ~CCommunicationEventsThread();
    CCommunicationEventsThread(const CCommunicationEventsThread&) = delete;
    CCommunicationEventsThread& operator=(const CCommunicationEventsThread&) = delete;

    /// Starts the events thread unless one is stored, and waits up to 10000 ms until its
    /// proxy is registered. CBaseException 544 (location CCommunicationProvider::Initialize)
    /// at once when no thread starts, when the proxy could not be made or registered (the
    /// thread has then ended; a later start tries again), or when the thread is not ready
    /// in time (it stays stored and is stopped as usual).
    void StartProxyThread();
    /// Ends the events thread as the banner says and forgets it; nothing without one.
    /// An apartment caller dispatches its messages while it waits.
    void StopProxyThread();

    /// The proxy's Global Interface Table cookie; 0 while no proxy is registered.
    DWORD GetProxyCookie() const noexcept { return m_proxyCookie.load(); }
    /// The events thread's id; 0 while none is stored.
    DWORD GetProxyThreadId() const noexcept { return m_proxyThreadId; }

private:
    /// The thread's body.
    unsigned ProxyThread();
    /// Waits for the stored thread to end and forgets it.
    void JoinProxyThread();

    _IFdtCommunicationEvents* const m_target;
    _IFdtCommunicationEvents2* const m_target2;
    CGIT& m_git;
    HANDLE m_proxyThread = nullptr; // the owner's thread only
    DWORD m_proxyThreadId = 0;      // the owner's thread only
    std::atomic<DWORD> m_proxyCookie{0};
    std::atomic<bool> m_stopRequested{false}; // set by StopProxyThread, read by the thread
    HANDLE m_proxyReady;                      // auto reset; set by the thread once it tried to register
};
