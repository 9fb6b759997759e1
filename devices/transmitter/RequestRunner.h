// CRequestRunner: the queue and the one thread on which a device class runs its
// user-interface requests, one after another in the order they came in.
//
// The frame's apartment thread submits; at most kMaxWaiting requests wait
// besides the one running, and a request the runner cannot take is refused
// with an exception, so the caller answers nothing for it. Every request taken
// is handed to the handler exactly once, on the runner's thread, which starts
// with the first request and does not enter COM: it is in the implicit
// multi-threaded apartment, where the HART waits are plain waits. Stop refuses
// new requests, drops those still waiting (they get no answer) and waits for
// the running one; the owner calls it before anything the handler uses goes
// (pumping when it is the apartment the handler's calls run on).
//
//   CRequestRunner m_requests{[this](const UIRequest& r) { Dispatch(r); }};
//   m_requests.Submit(std::make_unique<UIRequest>(std::move(request)));   // 544 when refused
//   m_requests.Stop(true);                                                 // in the destructor
#pragma once

#include "devices/transmitter/UIRequest.h"

#include "framework/foundation/WorkerQueue.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class CRequestRunner
{
public:
    /// The requests that may wait besides the one running.
    static constexpr std::size_t kMaxWaiting = 32;

    using Handler = std::function<void(const UIRequest&)>;

    /// `handler` runs every request; it should not throw (what it throws is dropped).
    explicit CRequestRunner(Handler handler);
    /// Stops without pumping, if the owner has not stopped the runner already.
    ~CRequestRunner();
    CRequestRunner(const CRequestRunner&) = delete;
    CRequestRunner& operator=(const CRequestRunner&) = delete;

    /// Queues `request` and starts the thread with the first one. Throws, the
    /// request then dropped, CBaseException 544 when the runner was stopped or
    /// kMaxWaiting requests already wait, std::runtime_error when the thread
    /// cannot start.
    void Submit(std::unique_ptr<UIRequest> request);

    /// From now on refuses every request, deletes those that wait, and returns
    /// when the running one has ended; with `pumpMessages` the calling thread
    /// keeps dispatching its messages while a request is under way (an idle
    /// thread ends without). Any thread but the runner's.
    void Stop(bool pumpMessages);

    /// The requests taken that have not started yet.
    std::size_t Waiting() const;
    /// The id of the thread that ran the latest request; 0 before the first.
    DWORD ThreadId() const noexcept { return m_threadId.load(); }

private:
    void Run(UIRequest* request);

    Handler m_handler;
    Threading::CWorkerQueue<CRequestRunner, UIRequest> m_queue{true, 0};
    mutable std::mutex m_lock;
    std::size_t m_waiting = 0; // guarded by m_lock
    bool m_stopped = false;    // guarded by m_lock
    bool m_running = false;    // guarded by m_lock: the handler runs
    std::atomic<DWORD> m_threadId{0};
};
