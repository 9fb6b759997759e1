// The per-thread message queues: a registry by thread id under the kernel
// lock, so posts, waits and MsgWaitForMultipleObjects share one scheme.
#include "platform/win32/MessageQueue.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <deque>
#include <unordered_map>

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

// Under KernelLock(): takes (or copies) the first message that passes the filters.
bool TakeLocked(MessageQueue& queue, LPMSG msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    for (auto it = queue.m_messages.begin(); it != queue.m_messages.end(); ++it)
    {
        if (!Matches(*it, window, filterMin, filterMax))
            continue;
        *msg = *it;
        if (remove)
            queue.m_messages.erase(it);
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

bool PostToThread(DWORD threadId, const MSG& msg)
{
    std::lock_guard lock(KernelLock());
    const auto found = Queues().find(threadId);
    if (found == Queues().end())
        return false;
    found->second->m_messages.push_back(msg);
    found->second->WakeWaiters();
    return true;
}

void DropWindowMessages(DWORD threadId, HWND window)
{
    std::lock_guard lock(KernelLock());
    const auto found = Queues().find(threadId);
    if (found == Queues().end())
        return;
    std::erase_if(found->second->m_messages, [window](const MSG& msg) { return msg.hwnd == window; });
}

void EndThreadMessaging() noexcept
{
    if (!t_queue || !*t_queue)
        return;
    RemoveThreadWindows(GetCurrentThreadId());
    std::shared_ptr<MessageQueue> queue = std::move(*t_queue);
    std::lock_guard lock(KernelLock());
    const auto found = Queues().find(queue->ThreadId());
    if (found != Queues().end() && found->second == queue)
        Queues().erase(found);
    queue->m_messages.clear();
}

} // namespace platform_internal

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
    std::lock_guard lock(KernelLock());
    return TakeLocked(*queue, msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
    std::unique_lock lock(KernelLock());
    Waiter waiter;
    while (!TakeLocked(*queue, msg, window, filterMin, filterMax, true))
    {
        // Every post wakes the waiter; messages that do not pass the filters stay queued.
        queue->AddWaiter(&waiter);
        waiter.wake.wait(lock);
        queue->RemoveWaiter(&waiter);
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    return DispatchToWindow(*msg);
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
