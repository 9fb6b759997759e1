// Threading::CWorkerQueue: a first-in-first-out queue of item pointers served by
// one worker thread, which hands each item to a member function of the queue's
// owner; with pause, resume, stop and selective removal (Threading::CPredicateBase).
//
// The owner starts and stops the queue (never from the worker itself); Enqueue,
// Pause, Resume and RemoveIf may be called on any thread. The worker serves pause
// requests before work and queued work before a stop, so Stop returns after every
// queued item has been handled, in order, on the worker thread. A worker made to
// initialise COM lives in a single-threaded apartment of its own: a thread of an
// apartment that the handler calls into must stop it with message pumping. An owner
// that cannot wait for its worker (the worker waits for the owner's thread) asks it
// to stop and abandons it: the worker then keeps the queue alive until it has ended.
//
//   Threading::CWorkerQueue<CNotificationWorker, _Notification> m_queue{true, 1};
//   m_queue.Start(this, &CNotificationWorker::Deliver);
//   if (!m_queue.Enqueue(notification)) delete notification;   // refused: still ours
//   m_queue.Stop(false);
#pragma once

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>

namespace Threading {

/// A test over one queued item, for CWorkerQueue::RemoveIf. The base accepts nothing.
template <class Item>
class CPredicateBase
{
public:
    virtual ~CPredicateBase() = default;
    /// True when `item` is to be removed.
    virtual bool operator()(Item* /*item*/) const { return false; }
};

template <class T, class Item>
class CWorkerQueue
{
public:
    /// `deleteItems`: the queue owns queued items and deletes each after its handler ran
    /// or when RemoveIf removes it. `initializeCom`: 1 makes the worker enter a
    /// single-threaded apartment; any non-zero value makes it leave COM when it ends.
    /// Throws std::runtime_error, having released what it made, when an event cannot be created.
    CWorkerQueue(bool deleteItems, LONG initializeCom);
    /// Closes the events and deletes the locks. It neither stops the worker nor deletes
    /// queued items: the owner calls Stop first.
    virtual ~CWorkerQueue();

    CWorkerQueue(const CWorkerQueue&) = delete;
    CWorkerQueue& operator=(const CWorkerQueue&) = delete;

    /// Starts the worker, which calls `(owner->*handler)(item)` for every item, when no
    /// worker exists; a second start while one exists does nothing. Throws
    /// std::runtime_error "CWorkerQueue: Thread creation failed!" when no thread starts
    /// (the queue then stays usable for another start).
    template <class R>
    void Start(T* owner, R (T::*handler)(Item*));

    /// Appends `item` and wakes the worker when the queue was empty (which also cancels or
    /// ends a pause). False when no worker runs: the caller then keeps the item.
    bool Enqueue(Item* item);

    /// The oldest item, or null (also while no worker exists). Called by the worker.
    virtual Item* Dequeue();

    /// Asks the worker to pause after the item in hand. With `wait`, pumps the calling
    /// thread's messages until the worker has paused or about 100 ms have passed.
    void Pause(bool wait);
    /// Releases a paused worker (and cancels a pause not yet taken).
    void Resume();

    /// Ends the worker after it has handled every queued item and returns when its thread
    /// has ended; from the start of the call new items are refused. With `pumpMessages`
    /// the calling thread keeps dispatching its messages while it waits, so a handler's
    /// calls into the caller's apartment get through. The queue can be started again.
    void Stop(bool pumpMessages);

    /// Asks the worker to end once it has handled every queued item and returns at once;
    /// from the start of the call new items are refused. Stop or Abandon completes it.
    void RequestStop();

    /// Ends the worker without waiting for it: as RequestStop, and the thread is left to
    /// end by itself (its handle closed). Until it has ended the worker holds `keepAlive`,
    /// which must own this queue (and the handler's owner), so nothing it uses is freed
    /// under it; its last act drops it. Neither Start nor Stop may follow.
    void Abandon(std::shared_ptr<void> keepAlive);

    /// Deletes the queued items that `predicate` accepts, keeping the order of the others,
    /// and returns how many it deleted; a queue that does not delete items removes none.
    std::size_t RemoveIf(const CPredicateBase<Item>& predicate);

private:
    bool HasThread() const
    {
        const HANDLE thread = m_thread.load();
        return thread != nullptr && thread != INVALID_HANDLE_VALUE;
    }
    bool IsPaused();
    unsigned WorkerProcedure();
    void LogWaitFailure(DWORD result);
    void ReleaseEvents();

    std::list<Item*> m_items;                           // guarded by m_csQueue
    T* m_owner = nullptr;                               // set by Start, read by the worker
    std::function<void(T*, Item*)> m_handler;           // set by Start, cleared by Stop, read by the worker
    CRITICAL_SECTION m_csQueue;                         // guards m_items
    CRITICAL_SECTION m_csControl;                       // guards starting, stopping and the admission of items
    std::atomic<HANDLE> m_thread{INVALID_HANDLE_VALUE}; // written under m_csControl (by Stop after the worker ended)
    unsigned m_threadId = 0;                            // written by Start and Stop
    HANDLE m_stopEvent = nullptr;                       // manual reset
    HANDLE m_workEvent = nullptr;                       // manual reset; set while items may be waiting
    HANDLE m_pauseEvent = nullptr;                      // auto reset
    HANDLE m_resumeEvent = nullptr;                     // auto reset
    std::atomic<bool> m_running{false};                 // items are admitted only while true
    const bool m_deleteItems;
    std::atomic<bool> m_paused{false}; // written by the worker
    const LONG m_initializeCom;
    std::shared_ptr<void> m_keepAlive; // guarded by m_csControl; set by Abandon, taken by the ending worker
    bool m_abandoned = false;          // guarded by m_csControl; the ending worker closes its own handle
    bool m_ending = false;             // guarded by m_csControl; the worker touches the queue no more
};

// ---------------------------------------------------------------------------

template <class T, class Item>
CWorkerQueue<T, Item>::CWorkerQueue(bool deleteItems, LONG initializeCom)
    : m_deleteItems(deleteItems), m_initializeCom(initializeCom)
{
    InitializeCriticalSection(&m_csQueue);
    InitializeCriticalSection(&m_csControl);
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_workEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_pauseEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_resumeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_stopEvent || !m_workEvent || !m_pauseEvent || !m_resumeEvent)
    {
        ReleaseEvents();
        DeleteCriticalSection(&m_csControl);
        DeleteCriticalSection(&m_csQueue);
        throw std::runtime_error("CWorkerQueue: Event creation failed!");
    }
}

template <class T, class Item>
CWorkerQueue<T, Item>::~CWorkerQueue()
{
    ReleaseEvents();
    DeleteCriticalSection(&m_csControl);
    DeleteCriticalSection(&m_csQueue);
}

template <class T, class Item>
void CWorkerQueue<T, Item>::ReleaseEvents()
{
    for (HANDLE* event : {&m_resumeEvent, &m_pauseEvent, &m_workEvent, &m_stopEvent})
    {
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
}

template <class T, class Item>
template <class R>
void CWorkerQueue<T, Item>::Start(T* owner, R (T::*handler)(Item*))
{
    CAutoLock lock(&m_csControl);
    if (HasThread())
        return;
    m_owner = owner;
    m_handler = [handler](T* target, Item* item) { (target->*handler)(item); };
    const auto [thread, id] = StartThread(this, &CWorkerQueue::WorkerProcedure);
    m_thread = thread;
    m_threadId = id;
    if (!HasThread())
        throw std::runtime_error("CWorkerQueue: Thread creation failed!");
    m_running = true;
    m_paused = false;
    m_abandoned = false;
    m_ending = false;
}

template <class T, class Item>
bool CWorkerQueue<T, Item>::Enqueue(Item* item)
{
    CAutoLock control(&m_csControl);
    if (!m_running || !HasThread())
        return false;
    CAutoLock queue(&m_csQueue);
    m_items.push_back(item);
    if (m_items.size() == 1)
    {
        queue.Unlock();
        ResetEvent(m_pauseEvent);
        SetEvent(m_resumeEvent);
        SetEvent(m_workEvent);
    }
    return true;
}

template <class T, class Item>
Item* CWorkerQueue<T, Item>::Dequeue()
{
    if (!HasThread())
        return nullptr;
    CAutoLock queue(&m_csQueue);
    Item* item = nullptr;
    if (!m_items.empty())
    {
        item = m_items.front();
        m_items.pop_front();
    }
    if (m_items.empty())
        ResetEvent(m_workEvent);
    return item;
}

template <class T, class Item>
bool CWorkerQueue<T, Item>::IsPaused()
{
    CAutoLock control(&m_csControl);
    return m_paused;
}

template <class T, class Item>
void CWorkerQueue<T, Item>::Pause(bool wait)
{
    ResetEvent(m_resumeEvent);
    SetEvent(m_pauseEvent);
    if (!wait)
        return;

    // Bounded: the worker may be busy with a long item, and this thread may be the
    // apartment that item is calling into, so it pumps and gives up after about 100 ms.
    const DWORD start = GetTickCount();
    if (IsPaused())
        return;
    for (;;)
    {
        PumpMessages();
        Sleep(10);
        const DWORD elapsed = GetTickCount() - start;
        if (IsPaused() || elapsed > 100)
            return;
    }
}

template <class T, class Item>
void CWorkerQueue<T, Item>::Resume()
{
    ResetEvent(m_pauseEvent);
    SetEvent(m_resumeEvent);
}

template <class T, class Item>
void CWorkerQueue<T, Item>::RequestStop()
{
    CAutoLock control(&m_csControl);
    if (!HasThread())
        return;
    m_running = false;
    control.Unlock();

    ResetEvent(m_pauseEvent);
    SetEvent(m_resumeEvent);
    SetEvent(m_workEvent);
    SetEvent(m_stopEvent);
}

template <class T, class Item>
void CWorkerQueue<T, Item>::Abandon(std::shared_ptr<void> keepAlive)
{
    RequestStop();
    CAutoLock control(&m_csControl);
    if (!HasThread())
        return;
    if (m_ending)
    {
        // The worker is past its last use of the queue: only its handle is left.
        CloseHandle(m_thread.load());
        m_thread = INVALID_HANDLE_VALUE;
        m_threadId = 0;
        return;
    }
    // The worker still serves what is queued and closes its handle as it ends.
    m_abandoned = true;
    m_keepAlive = std::move(keepAlive);
}

template <class T, class Item>
void CWorkerQueue<T, Item>::Stop(bool pumpMessages)
{
    if (HasThread())
    {
        RequestStop();
        HANDLE thread = m_thread.load();
        if (pumpMessages)
            WaitWithMessagePump(1, &thread, FALSE, INFINITE);
        else
            WaitForSingleObject(thread, INFINITE);

        ResetEvent(m_stopEvent);
        CloseHandle(thread);
        m_thread = INVALID_HANDLE_VALUE;
        m_threadId = 0;
    }
    m_handler = nullptr;
}

template <class T, class Item>
std::size_t CWorkerQueue<T, Item>::RemoveIf(const CPredicateBase<Item>& predicate)
{
    CAutoLock queue(&m_csQueue);
    if (!m_deleteItems)
        return 0;
    std::size_t removed = 0;
    for (auto it = m_items.begin(); it != m_items.end();)
    {
        if (predicate(*it))
        {
            delete *it;
            it = m_items.erase(it);
            ++removed;
        }
        else
        {
            ++it;
        }
    }
    return removed;
}

template <class T, class Item>
unsigned CWorkerQueue<T, Item>::WorkerProcedure()
{
    if (m_initializeCom == 1)
        static_cast<void>(CoInitialize(nullptr));

    const HANDLE events[] = {m_pauseEvent, m_workEvent, m_stopEvent};
    for (bool serving = true; serving;)
    {
        const DWORD result = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0)
        {
            m_paused = true;
            const DWORD resumed = WaitForSingleObject(m_resumeEvent, INFINITE);
            m_paused = false;
            if (resumed != WAIT_OBJECT_0)
            {
                LogWaitFailure(resumed);
                serving = false;
            }
        }
        else if (result == WAIT_OBJECT_0 + 1)
        {
            if (Item* item = Dequeue())
            {
                m_handler(m_owner, item);
                if (m_deleteItems)
                    delete item;
            }
        }
        else if (result == WAIT_OBJECT_0 + 2)
        {
            serving = false;
        }
        else
        {
            // Waiting again at once would spin on the same failure.
            LogWaitFailure(result);
            serving = false;
        }
    }

    // Past this point the worker touches nothing of the queue: an abandoned queue
    // may end with the reference taken here, when the thread returns.
    const bool leaveCom = m_initializeCom != 0;
    std::shared_ptr<void> keepAlive;
    {
        CAutoLock control(&m_csControl);
        m_ending = true;
        if (m_abandoned)
        {
            CloseHandle(m_thread.load());
            m_thread = INVALID_HANDLE_VALUE;
            m_threadId = 0;
        }
        keepAlive = std::move(m_keepAlive);
    }
    if (leaveCom)
        CoUninitialize();
    return 0;
}

template <class T, class Item>
void CWorkerQueue<T, Item>::LogWaitFailure(DWORD result)
{
    GetLogger()->Log(LOG_LEVEL_ERROR, u"", DTM_LOCATION(u"CWorkerQueue::WorkerProcedure"),
                     u"CWorkerQueue: Wait failed, the worker ends!", CConversions::ulong_to_string(result));
}

} // namespace Threading
