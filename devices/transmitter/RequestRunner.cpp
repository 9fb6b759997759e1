// The device class's request queue and thread.
#include "devices/transmitter/RequestRunner.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"

#include "platform/win32/CurrentThread.h"

#include <utility>

namespace {

/// Accepts every request: what Stop drops.
class AllRequests : public Threading::CPredicateBase<UIRequest>
{
public:
    bool operator()(UIRequest* /*request*/) const override { return true; }
};

[[noreturn]] void Refuse(const _bstr_t& why)
{
    throw CBaseException(DTM_LOCATION(u"CRequestRunner::Submit"), ERR_THREAD_CREATION_FAILED, why);
}

} // namespace

CRequestRunner::CRequestRunner(Handler handler) : m_handler(std::move(handler)) {}

CRequestRunner::~CRequestRunner()
{
    Stop(false);
}

void CRequestRunner::Submit(std::unique_ptr<UIRequest> request)
{
    std::lock_guard lock(m_lock);
    if (m_stopped)
        Refuse(u"The request runner is stopped.");
    if (m_waiting >= kMaxWaiting)
        Refuse(u"The request queue is full: " + CConversions::ulong_to_string(static_cast<ULONG>(m_waiting)) +
               u" requests wait.");
    // A second start while the thread runs does nothing.
    m_queue.Start(this, &CRequestRunner::Run);
    if (!m_queue.Enqueue(request.get()))
        Refuse(u"The request thread does not run.");
    static_cast<void>(request.release()); // the queue's now
    ++m_waiting;
}

void CRequestRunner::Stop(bool pumpMessages)
{
    bool busy = false;
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
        m_waiting -= m_queue.RemoveIf(AllRequests());
        // What still counts as waiting was taken by the thread and is about to run.
        busy = m_running || m_waiting > 0;
    }
    // An idle thread ends at once: only a request under way may need this thread's
    // messages dispatched (and a pumping wait takes messages meant for its loop).
    m_queue.Stop(pumpMessages && busy);
}

std::size_t CRequestRunner::Waiting() const
{
    std::lock_guard lock(m_lock);
    return m_waiting;
}

void CRequestRunner::Run(UIRequest* request)
{
    {
        std::lock_guard lock(m_lock);
        --m_waiting;
        m_running = true;
    }
    m_threadId = GetCurrentThreadId();
    try
    {
        m_handler(*request);
    }
    catch (...)
    {
        // The thread serves the next request; the queue deletes this one.
    }
    std::lock_guard lock(m_lock);
    m_running = false;
}
