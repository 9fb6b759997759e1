// The process-wide handle table, events and the one waiter scheme of all waits.
#include "platform/win32/KernelObjects.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TickCount.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace platform_internal {

namespace {

struct HandleTable
{
    std::unordered_map<std::uintptr_t, std::shared_ptr<Waitable>> objects; // guarded by KernelLock()
    std::uintptr_t next = 0x100;                                           // guarded by KernelLock()
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable; // never destroyed: threads may outlive static destruction
    return *table;
}

} // namespace

std::mutex& KernelLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void Waitable::RemoveWaiter(Waiter* waiter)
{
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

void Waitable::WakeWaiters()
{
    for (Waiter* waiter : m_waiters)
        waiter->wake.notify_one();
}

HANDLE AddHandle(std::shared_ptr<Waitable> object)
{
    std::lock_guard lock(KernelLock());
    HandleTable& table = Handles();
    const std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Waitable> FindHandleLocked(HANDLE handle)
{
    const auto& objects = Handles().objects;
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == objects.end() ? nullptr : found->second;
}

namespace {

// The waits with a time-out that are running, for the test clock.
struct TimedWaits
{
    struct Entry
    {
        DWORD threadId;
        DWORD timeout;                                  // the milliseconds the wait was asked to wait at most
        std::chrono::steady_clock::time_point deadline; // on the wait clock
        Waiter* waiter;
        std::uint64_t checked; // the last advance of the test clock this wait re-checked
    };

    std::vector<Entry*> running;     // guarded by KernelLock()
    std::uint64_t advances = 0;      // guarded by KernelLock(): how often the test clock moved
    std::condition_variable changed; // with KernelLock(): a timed wait began, re-checked or ended
};

TimedWaits& Timed()
{
    static TimedWaits* waits = new TimedWaits; // never destroyed, like the handle table
    return *waits;
}

// A timed wait's entry for as long as the wait runs; made and dropped under KernelLock().
class TimedWaitScope
{
public:
    TimedWaitScope(Waiter* waiter, DWORD timeout, std::chrono::steady_clock::time_point deadline)
        : m_entry{GetCurrentThreadId(), timeout, deadline, waiter, Timed().advances}
    {
        Timed().running.push_back(&m_entry);
        Timed().changed.notify_all();
    }
    ~TimedWaitScope()
    {
        std::erase(Timed().running, &m_entry);
        Timed().changed.notify_all();
    }
    TimedWaitScope(const TimedWaitScope&) = delete;
    TimedWaitScope& operator=(const TimedWaitScope&) = delete;

    /// The wait has read the wait clock after the latest advance.
    void Rechecked()
    {
        m_entry.checked = Timed().advances;
        Timed().changed.notify_all();
    }

private:
    TimedWaits::Entry m_entry;
};

} // namespace

void RecheckTimedWaits()
{
    std::unique_lock lock(KernelLock());
    TimedWaits& timed = Timed();
    const std::uint64_t advance = ++timed.advances;
    for (TimedWaits::Entry* entry : timed.running)
        entry->waiter->wake.notify_one();
    timed.changed.wait(lock, [&timed, advance] {
        return std::all_of(timed.running.begin(), timed.running.end(),
                           [advance](const TimedWaits::Entry* entry) { return entry->checked >= advance; });
    });
}

DWORD WaitAnyLocked(std::unique_lock<std::mutex>& lock, std::span<Waitable* const> objects, Waitable* input,
                    DWORD milliseconds)
{
    const auto deadline = WaitClockNow() + std::chrono::milliseconds(milliseconds);
    bool lastCheck = milliseconds == 0;
    Waiter waiter;
    std::optional<TimedWaitScope> timed;
    if (milliseconds != 0 && milliseconds != INFINITE)
        timed.emplace(&waiter, milliseconds, deadline);
    for (;;)
    {
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            if (objects[i]->IsSignalled())
            {
                objects[i]->Consume();
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            }
        }
        if (input && input->IsSignalled())
            return WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
        if (lastCheck)
            return WAIT_TIMEOUT;

        for (Waitable* object : objects)
            object->AddWaiter(&waiter);
        if (input)
            input->AddWaiter(&waiter);
        if (!timed)
        {
            waiter.wake.wait(lock);
        }
        else
        {
            // Woken by a change of state, by the test clock or by the time-out: the
            // time left is read again on the wait clock each round.
            const auto left = deadline - WaitClockNow();
            if (left > left.zero())
                waiter.wake.wait_for(lock, left);
            lastCheck = WaitClockNow() >= deadline;
            timed->Rechecked();
        }
        for (Waitable* object : objects)
            object->RemoveWaiter(&waiter);
        if (input)
            input->RemoveWaiter(&waiter);
    }
}

DWORD ResolveHandlesLocked(DWORD count, const HANDLE* handles, BOOL waitAll,
                           std::vector<std::shared_ptr<Waitable>>& objects)
{
    if (waitAll || count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    objects.clear();
    for (DWORD i = 0; i < count; ++i)
    {
        std::shared_ptr<Waitable> object = FindHandleLocked(handles[i]);
        if (!object)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    return 0;
}

} // namespace platform_internal

using namespace platform_internal;

namespace {

class Event final : public Waitable
{
public:
    Event(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    bool IsSignalled() const override { return m_signalled; }
    void Consume() override
    {
        if (!m_manualReset)
            m_signalled = false;
    }
    void Set()
    {
        m_signalled = true;
        WakeWaiters();
    }
    void Reset() { m_signalled = false; }

private:
    const bool m_manualReset;
    bool m_signalled; // guarded by KernelLock()
};

Event* FindEventLocked(HANDLE handle)
{
    auto* event = dynamic_cast<Event*>(FindHandleLocked(handle).get());
    if (!event)
        SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

} // namespace

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<Waitable> closed; // released after the lock: a thread object may be the last owner
    std::lock_guard lock(KernelLock());
    auto& objects = Handles().objects;
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    closed = std::move(found->second);
    objects.erase(found);
    return TRUE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    if (security || name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    std::lock_guard lock(KernelLock());
    Event* found = FindEventLocked(event);
    if (!found)
        return FALSE;
    found->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    std::lock_guard lock(KernelLock());
    Event* found = FindEventLocked(event);
    if (!found)
        return FALSE;
    found->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    std::unique_lock lock(KernelLock());
    std::vector<std::shared_ptr<Waitable>> objects;
    if (count == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (ResolveHandlesLocked(count, handles, waitAll, objects) == WAIT_FAILED)
        return WAIT_FAILED;
    std::vector<Waitable*> raw;
    for (const auto& object : objects)
        raw.push_back(object.get());
    return WaitAnyLocked(lock, raw, nullptr, milliseconds);
}

BOOL WaitUntilThreadWaitsForTesting(DWORD threadId, DWORD milliseconds)
{
    std::unique_lock lock(KernelLock());
    TimedWaits& timed = Timed();
    const auto waiting = [&timed, threadId] {
        return std::any_of(timed.running.begin(), timed.running.end(),
                           [threadId](const TimedWaits::Entry* entry) { return entry->threadId == threadId; });
    };
    if (milliseconds == INFINITE)
    {
        timed.changed.wait(lock, waiting);
        return TRUE;
    }
    // Real time: the guard of a test must not end when the test clock moves.
    return timed.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), waiting) ? TRUE : FALSE;
}

DWORD WaitUntilSomeThreadWaitsForTesting(DWORD timeout, DWORD milliseconds)
{
    std::unique_lock lock(KernelLock());
    TimedWaits& timed = Timed();
    DWORD threadId = 0;
    // A wait whose time is up is on its way out, whatever it re-checked last.
    const auto waiting = [&timed, timeout, &threadId] {
        const auto now = WaitClockNow();
        const auto found =
            std::find_if(timed.running.begin(), timed.running.end(), [timeout, now](const TimedWaits::Entry* entry) {
                return entry->timeout == timeout && entry->deadline > now;
            });
        threadId = found == timed.running.end() ? 0 : (*found)->threadId;
        return threadId != 0;
    };
    if (milliseconds == INFINITE)
        timed.changed.wait(lock, waiting);
    else
        timed.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), waiting);
    return threadId;
}
