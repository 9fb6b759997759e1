// Threads with waitable handles: started on pthreads, signalled after the
// thread's apartment, windows and queue have been closed and its thread-local
// objects destroyed.
#include "platform/win32/Threads.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/LastError.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <future>
#include <memory>
#include <thread>

using namespace platform_internal;

namespace {

/// The threads started and not yet ended.
constinit std::atomic<DWORD> g_runningThreads{0};

class ThreadObject final : public Waitable
{
public:
    bool IsSignalled() const override { return m_ended; }

    void End(DWORD exitCode)
    {
        std::lock_guard lock(KernelLock());
        g_runningThreads.fetch_sub(1); // before a waiter can see the end
        m_exitCode = exitCode;
        m_ended = true;
        WakeWaiters();
    }
    DWORD ExitCodeLocked() const { return m_exitCode; }

private:
    bool m_ended = false;            // guarded by KernelLock()
    DWORD m_exitCode = STILL_ACTIVE; // guarded by KernelLock()
};

struct StartBlock
{
    _beginthreadex_proc_type start;
    void* argument;
    std::shared_ptr<ThreadObject> thread;
    std::promise<DWORD> started;
};

/// What a thread leaves for its last thread-specific destructor: the handle
/// object to signal and the exit code.
struct ExitRecord
{
    std::shared_ptr<ThreadObject> thread;
    DWORD exitCode;
    bool rearmed = false;
};

void SignalThreadEnd(void* raw);

pthread_key_t ExitKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t created{};
        return pthread_key_create(&created, &SignalThreadEnd) == 0 ? created : PTHREAD_KEYS_MAX;
    }();
    return key;
}

// A thread handle is signalled only when the thread has run all of its
// thread-local destructors, as on the original platform: a waiter may then
// unload the code those destructors live in. C++ thread_local objects are
// destroyed before any thread-specific destructor; re-arming once lets the
// other thread-specific destructors of the first round run before this one.
void SignalThreadEnd(void* raw)
{
    auto* record = static_cast<ExitRecord*>(raw);
    if (!record->rearmed)
    {
        record->rearmed = true;
        if (pthread_setspecific(ExitKey(), record) == 0)
            return;
    }
    record->thread->End(record->exitCode);
    delete record;
}

void* ThreadMain(void* raw)
{
    // Both threads own the block, so the promise outlives whichever side finishes last.
    const std::unique_ptr<std::shared_ptr<StartBlock>> owner(static_cast<std::shared_ptr<StartBlock>*>(raw));
    const std::shared_ptr<StartBlock> block = std::move(*owner);
    const _beginthreadex_proc_type start = block->start;
    void* const argument = block->argument;
    const std::shared_ptr<ThreadObject> thread = std::move(block->thread);
    block->started.set_value(GetCurrentThreadId());
    const unsigned exitCode = start(argument);
    EndThreadApartment();
    EndThreadMessaging();
    auto* record = new ExitRecord{thread, exitCode};
    if (ExitKey() == PTHREAD_KEYS_MAX || pthread_setspecific(ExitKey(), record) != 0)
    {
        delete record;
        thread->End(exitCode);
    }
    return nullptr;
}

} // namespace

std::uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                              unsigned initFlag, unsigned* threadId)
{
    if (security || !start || initFlag != 0)
    {
        errno = EINVAL;
        return 0;
    }
    auto thread = std::make_shared<ThreadObject>();
    auto block = std::make_shared<StartBlock>(StartBlock{start, argument, thread, {}});
    std::future<DWORD> started = block->started.get_future();

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        errno = EAGAIN;
        return 0;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
    pthread_t id;
    auto* threadsBlock = new std::shared_ptr<StartBlock>(block);
    g_runningThreads.fetch_add(1);
    const int created = pthread_create(&id, &attributes, &ThreadMain, threadsBlock);
    pthread_attr_destroy(&attributes);
    if (created != 0)
    {
        g_runningThreads.fetch_sub(1);
        delete threadsBlock;
        errno = EAGAIN;
        return 0;
    }
    const DWORD newId = started.get();
    if (threadId)
        *threadId = newId;
    return reinterpret_cast<std::uintptr_t>(AddHandle(std::move(thread)));
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    std::lock_guard lock(KernelLock());
    const auto* found = dynamic_cast<const ThreadObject*>(FindHandleLocked(thread).get());
    if (!found || !exitCode)
    {
        SetLastError(found ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = found->ExitCodeLocked();
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
    {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE)
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetRunningThreadCount()
{
    return g_runningThreads.load();
}
