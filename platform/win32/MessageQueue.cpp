// The per-thread message queues: a registry by thread id under the kernel
// lock, so posts, waits and MsgWaitForMultipleObjects share one scheme, and
// the payloads of posted messages.
#include "platform/win32/MessageQueue.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

namespace platform_internal {

class MessageQueue final : public Waitable
{
public:
    explicit MessageQueue(DWORD threadId) : m_threadId(threadId) {}
    ~MessageQueue() override
    {
        if (m_wakeDescriptor >= 0)
            close(m_wakeDescriptor);
    }
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    bool IsSignalled() const override { return !m_messages.empty(); }
    DWORD ThreadId() const { return m_threadId; }

    /// Under KernelLock(): appends a message, wakes the waiters and signals the
    /// descriptor when one was asked for.
    void Append(MSG&& msg)
    {
        m_messages.push_back(std::move(msg));
        WakeWaiters();
        if (m_wakeDescriptor >= 0)
        {
            const std::uint64_t one = 1;
            // Non-blocking: a counter at its limit is readable already.
            [[maybe_unused]] const ssize_t written = write(m_wakeDescriptor, &one, sizeof one);
        }
    }
    /// Under KernelLock(): the descriptor, made on first use (-1 when none can be made).
    int WakeDescriptor()
    {
        if (m_wakeDescriptor < 0)
        {
            m_wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (m_wakeDescriptor >= 0 && !m_messages.empty())
            {
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t written = write(m_wakeDescriptor, &one, sizeof one);
            }
        }
        return m_wakeDescriptor;
    }

    std::deque<MSG> m_messages; // guarded by KernelLock()

private:
    const DWORD m_threadId;
    int m_wakeDescriptor = -1; // guarded by KernelLock(); the eventfd, once asked for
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
    found->second->Append(std::move(msg));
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

thread_local std::function<void()> t_foreignPump; // the calling thread's, while set

constexpr DWORD kForeignPumpSlice = 10; // milliseconds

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
    queue->Append(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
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
    Waitable* input = wakeMask != 0 ? queue.get() : nullptr;
    if (!t_foreignPump || milliseconds == 0)
        return WaitAnyLocked(lock, raw, input, milliseconds);

    // A toolkit shares the thread: wait in slices and let it run its events between them.
    const auto deadline = WaitClockNow() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        DWORD slice = kForeignPumpSlice;
        if (milliseconds != INFINITE)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WaitClockNow()).count();
            slice = static_cast<DWORD>(std::clamp<decltype(left)>(left, 0, kForeignPumpSlice));
        }
        const DWORD result = WaitAnyLocked(lock, raw, input, slice);
        if (result != WAIT_TIMEOUT)
            return result;
        // Every slice that passed lets the toolkit run, the last one too: a loaded
        // machine may take the whole wait in one slice.
        lock.unlock();
        const std::function<void()> pump = t_foreignPump; // the pump may replace itself
        if (pump)
            pump();
        lock.lock();
        if (milliseconds != INFINITE && WaitClockNow() >= deadline)
            return WAIT_TIMEOUT;
    }
}

int GetMessageQueueDescriptor()
{
    const std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
    std::lock_guard lock(KernelLock());
    return queue->WakeDescriptor();
}

void ClearMessageQueueDescriptor()
{
    const std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
    std::lock_guard lock(KernelLock());
    const int descriptor = queue->WakeDescriptor();
    if (descriptor < 0)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(descriptor, &count, sizeof count);
    if (!queue->m_messages.empty()) // what is still queued keeps it readable
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
    }
}

void SetForeignEventPump(std::function<void()> pump)
{
    t_foreignPump = std::move(pump);
}
