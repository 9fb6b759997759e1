// CResponseQueue: the hand-over of answers between the events thread and the
// waiting thread.
#include "framework/communication/ResponseQueue.h"

#include "framework/communication/ApartmentWait.h"

#include "framework/foundation/AutoLock.h"

#include "platform/win32/KernelObjects.h"

#include <utility>

CResponseQueue::CResponseQueue()
    : m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_responseEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_waitHandles{m_stopEvent, m_responseEvent}
{
    InitializeCriticalSection(&m_lock);
}

CResponseQueue::~CResponseQueue()
{
    CloseHandle(m_responseEvent);
    m_queued.clear();
    DeleteCriticalSection(&m_lock);
    CloseHandle(m_stopEvent);
}

void CResponseQueue::Enable(bool enable)
{
    CAutoLock lock(&m_lock);
    m_enabled = enable;
    if (enable)
        ResetEvent(m_stopEvent);
    else
        SetEvent(m_stopEvent);
}

bool CResponseQueue::Push(std::unique_ptr<CCommunicationTransaction> record)
{
    if (!record)
        return false;
    CAutoLock lock(&m_lock);
    if (!m_enabled)
    {
        lock.Unlock();
        return false; // the record is freed here, after the lock
    }
    // A waiter already filled keeps its answer until its clean-up; a later one is queued.
    if (m_waiter && !m_waiterFilled && record->Matches(*m_waiter))
    {
        *m_waiter = *record;
        m_waiterFilled = true;
        SetEvent(m_responseEvent);
        lock.Unlock();
        return true; // the record is freed here, after the lock
    }
    m_queued.push_back(std::move(record));
    return true;
}

WaitResult CResponseQueue::Wait(CCommunicationTransaction& waiter, DWORD milliseconds)
{
    CAutoLock lock(&m_lock);
    // A queued answer is handed out whether or not the queue is enabled.
    if (std::unique_ptr<CCommunicationTransaction> found = TakeMatchLocked(waiter))
    {
        waiter = *found;
        lock.Unlock();
        return WaitResult::Response; // the record is freed here, after the lock
    }
    if (m_waiter)
        return WaitResult::Busy;
    m_waiter = &waiter;
    m_waiterFilled = false;
    ResetEvent(m_responseEvent);
    lock.Unlock();

    const DWORD outcome = ApartmentWait(2, m_waitHandles, milliseconds);
    if (m_waitEndedHook)
        m_waitEndedHook();

    CAutoLock cleanUp(&m_lock);
    m_waiter = nullptr;
    ResetEvent(m_responseEvent);
    const bool filled = std::exchange(m_waiterFilled, false);
    // An answer copied into the waiter is never reported lost, not even when it came
    // as the time ran out or the queue was disabled meanwhile.
    if (filled)
        return WaitResult::Response;
    if (!m_enabled)
        return WaitResult::Stopped;
    if (outcome == WAIT_OBJECT_0 + 1)
        return WaitResult::Response;
    if (outcome == WAIT_TIMEOUT)
        return WaitResult::Timeout;
    return WaitResult::Stopped;
}

void CResponseQueue::Discard(const _bstr_t& invokeId)
{
    CCommunicationTransaction pattern;
    pattern.SetInvokeId(invokeId);
    CAutoLock lock(&m_lock);
    std::unique_ptr<CCommunicationTransaction> dropped = TakeMatchLocked(pattern);
    lock.Unlock();
}

void CResponseQueue::Clear()
{
    Records dropped;
    CAutoLock lock(&m_lock);
    dropped.swap(m_queued);
    lock.Unlock();
}

void CResponseQueue::SetWaitEndedHookForTesting(std::function<void()> hook)
{
    m_waitEndedHook = std::move(hook);
}

std::unique_ptr<CCommunicationTransaction> CResponseQueue::TakeMatchLocked(const CCommunicationTransaction& waiter)
{
    for (auto it = m_queued.begin(); it != m_queued.end(); ++it)
    {
        if ((*it)->Matches(waiter))
        {
            std::unique_ptr<CCommunicationTransaction> found = std::move(*it);
            m_queued.erase(it);
            return found;
        }
    }
    return nullptr;
}
