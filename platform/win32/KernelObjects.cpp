// The process-wide handle table, events and the one waiter scheme of all waits.
#include "platform/win32/KernelObjects.h"

#include "platform/win32/KernelInternal.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <chrono>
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

DWORD WaitAnyLocked(std::unique_lock<std::mutex>& lock, std::span<Waitable* const> objects, Waitable* input,
                    DWORD milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    bool lastCheck = milliseconds == 0;
    Waiter waiter;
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
        if (milliseconds == INFINITE)
            waiter.wake.wait(lock);
        else
            lastCheck = waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout;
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
