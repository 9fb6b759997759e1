// The per-thread message queues: a registry by thread id under the kernel
// lock, so posts, waits and MsgWaitForMultipleObjects share one scheme, and
// the payloads of posted messages.
#include "platform/win32/MessageQueue.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <atomic>
#include <deque>
#include <unordered_map>
#include <utility>

namespace platform_internal {

class MessageQueue final : public Waitable
{
public:
    explicit MessageQueue(DWORD threadId) : m_threadId(threadId) {}

    bool IsSignalled() const override { return !m_messages.empty(); }
    DWORD ThreadId() const { return m_threadId; }

    std::deque<MSG> m_messages; // guarded by KernelLock()

private:
    const DWORD m_threadId;
};

namespace {

using QueueRegistry = std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>;

QueueRegistry& Queues() // guarded by KernelLock()
{
    static QueueRegistry* queues = new QueueRegistry;
    return *queues;
}

// The calling thread's queue. The owner object is made with the queue, so its
// destructor ends the thread's messaging when a thread started elsewhere ends.
struct ThreadQueueOwner
{
    ~ThreadQueueOwner();
};
thread_local std::shared_ptr<MessageQueue>* t_queue = nullptr;
thread_local bool t_queueDestroyed = false; // the thread-local queue itself is gone

ThreadQueueOwner::~ThreadQueueOwner()
{
    EndThreadMessaging();
    t_queue = nullptr;
    t_queueDestroyed = true;
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
    {
        if (msg.hwnd)
            return false;
    }
    else if (window && msg.hwnd != window)
    {
        return false;
    }
    return (filterMin == 0 && filterMax == 0) || (msg.message >= filterMin && msg.message <= filterMax);
}

// Under KernelLock(): takes (or copies) the first message that passes the filters
// into `msg`, which holds no payload yet: the caller moves it on once the lock is
// left, so that a payload the caller's MSG held before is not destroyed under it.
bool TakeLocked(MessageQueue& queue, MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    for (auto it = queue.m_messages.begin(); it != queue.m_messages.end(); ++it)
    {
        if (!Matches(*it, window, filterMin, filterMax))
            continue;
        if (remove)
        {
            msg = std::move(*it);
            queue.m_messages.erase(it);
        }
        else
        {
            msg = *it;
        }
        return true;
    }
    return false;
}

} // namespace

std::shared_ptr<MessageQueue> CurrentThreadQueue()
{
    if (t_queue && *t_queue)
        return *t_queue;
    if (t_queueDestroyed) // a late call while the thread ends: a queue nobody can post to
        return std::make_shared<MessageQueue>(GetCurrentThreadId());
    thread_local std::shared_ptr<MessageQueue> queue;
    thread_local ThreadQueueOwner owner; // constructed after `queue`, so destroyed before it
    queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    {
        std::lock_guard lock(KernelLock());
        Queues()[queue->ThreadId()] = queue;
    }
    t_queue = &queue;
    return queue;
}

bool PostToThread(DWORD threadId, MSG&& msg)
{
    std::lock_guard lock(KernelLock());
    const auto found = Queues().find(threadId);
    if (found == Queues().end())
        return false;
    found->second->m_messages.push_back(std::move(msg));
    found->second->WakeWaiters();
    return true;
}

std::vector<MSG> DropWindowMessages(DWORD threadId, HWND window)
{
    std::vector<MSG> dropped;
    std::lock_guard lock(KernelLock());
    const auto found = Queues().find(threadId);
    if (found == Queues().end())
        return dropped;
    std::deque<MSG>& messages = found->second->m_messages;
    for (auto it = messages.begin(); it != messages.end();)
    {
        if (it->hwnd != window)
        {
            ++it;
            continue;
        }
        dropped.push_back(std::move(*it));
        it = messages.erase(it);
    }
    return dropped;
}

void EndThreadMessaging() noexcept
{
    if (!t_queue || !*t_queue)
        return;
    RemoveThreadWindows(GetCurrentThreadId());
    std::shared_ptr<MessageQueue> queue = std::move(*t_queue);
    std::deque<MSG> dropped; // destroyed after the lock is left: payloads may post
    std::lock_guard lock(KernelLock());
    const auto found = Queues().find(queue->ThreadId());
    if (found != Queues().end() && found->second == queue)
        Queues().erase(found);
    dropped.swap(queue->m_messages);
}

} // namespace platform_internal

namespace {

std::atomic<LONG> g_livePayloads{0};

} // namespace

CMessagePayload::CMessagePayload() noexcept
{
    ++g_livePayloads;
}

CMessagePayload::~CMessagePayload()
{
    --g_livePayloads;
}

LONG CMessagePayload::LiveCount() noexcept
{
    return g_livePayloads.load();
}

using namespace platform_internal;

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!PostToThread(threadId, MSG{nullptr, message, wParam, lParam}))
    {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    const std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
    std::lock_guard lock(KernelLock());
    queue->m_messages.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
    queue->WakeWaiters();
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
    MSG taken{};
    {
        std::lock_guard lock(KernelLock());
        if (!TakeLocked(*queue, taken, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
            return FALSE;
    }
    *msg = std::move(taken);
    return TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
    MSG taken{};
    {
        std::unique_lock lock(KernelLock());
        Waiter waiter;
        while (!TakeLocked(*queue, taken, window, filterMin, filterMax, true))
        {
            // Every post wakes the waiter; messages that do not pass the filters stay queued.
            queue->AddWaiter(&waiter);
            waiter.wake.wait(lock);
            queue->RemoveWaiter(&waiter);
        }
    }
    *msg = std::move(taken);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    const std::shared_ptr<CMessagePayload> payload = std::move(msg->payload); // ends with this call
    if (!msg->hwnd)
        return 0;
    return DispatchToWindow(*msg, payload.get());
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    const std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
    std::unique_lock lock(KernelLock());
    std::vector<std::shared_ptr<Waitable>> objects;
    if (ResolveHandlesLocked(count, handles, waitAll, objects) == WAIT_FAILED)
        return WAIT_FAILED;
    std::vector<Waitable*> raw;
    for (const auto& object : objects)
        raw.push_back(object.get());
    return WaitAnyLocked(lock, raw, wakeMask != 0 ? queue.get() : nullptr, milliseconds);
}
