// Events, waits, thread handles and the tick count.
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"

#include "platform/win32/CurrentThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace {

constexpr DWORD kHangGuard = 20000; // only against a hang; never a speed limit

// Three events in the order of a worker's wait: pause and work auto-reset, stop manual.
struct WorkerEvents
{
    // The second argument selects manual reset. The position in the array is also the priority,
    // since a wait answers with the lowest signalled index.
    HANDLE handles[3] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr),
                         CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ~WorkerEvents()
    {
        for (HANDLE h : handles)
            CloseHandle(h);
    }
    // Asks each event with its own wait of 0 ms. Such a wait takes the signal of an auto-reset
    // event, so a second call would report those events as not set.
    std::vector<bool> Signalled() const
    {
        std::vector<bool> result;
        for (HANDLE h : handles)
            result.push_back(WaitForMultipleObjects(1, &h, FALSE, 0) == WAIT_OBJECT_0);
        return result;
    }
};

TEST(WaitTest, LowestSignalledIndexWinsAndOnlyThatAutoResetEventIsConsumed)
{
    struct Case
    {
        const char* name;
        std::vector<bool> signalled;
        DWORD expected;
        std::vector<bool> afterwards; // read by tests that consume auto-reset events, so read once
    };
    // In the first row all three are set: the wait answers index 0 and clears only that event, so
    // work and stop still show as set afterwards. The stop event stays set even when it is the one
    // that answers.
    const Case cases[] = {
        {"all signalled", {true, true, true}, WAIT_OBJECT_0, {false, true, true}},
        {"work and stop", {false, true, true}, WAIT_OBJECT_0 + 1, {false, false, true}},
        {"stop only, manual reset stays", {false, false, true}, WAIT_OBJECT_0 + 2, {false, false, true}},
        {"none, 0 ms", {false, false, false}, WAIT_TIMEOUT, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New events for each case, so no signal carries over from the one before.
        WorkerEvents events;
        for (int i = 0; i < 3; ++i)
        {
            if (c.signalled[i])
            {
                ASSERT_TRUE(SetEvent(events.handles[i]));
            }
        }
        EXPECT_EQ(WaitForMultipleObjects(3, events.handles, FALSE, 0), c.expected);
        // Signalled() consumes the auto-reset events it finds set; it is the last read.
        EXPECT_EQ(events.Signalled(), c.afterwards);
    }
}

TEST(WaitTest, TimeOutAndResetGiveWaitTimeout)
{
    // Manual reset and signalled from the start, so waits succeed until ResetEvent clears it.
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "a manual-reset event stays signalled";
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // A real delay has to end the same way as the 0 ms poll above.
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    EXPECT_EQ(WAIT_TIMEOUT, 258u);
    CloseHandle(event);
}

TEST(WaitTest, RefusedWaitsFail)
{
    // Auto-reset and already signalled, so any wait that took its signal before being refused
    // would show in the wait after the loop.
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE closed = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    // Repeats one valid handle, so the count alone is the reason for the refusal.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event);
    struct Case
    {
        const char* name;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    };
    // The signalled event comes first, yet the wait must fail: a bad handle anywhere in the array
    // counts before any signal is answered or consumed.
    const HANDLE unknown[] = {event, closed};
    const Case cases[] = {
        {"closed handle", 2, unknown, FALSE, ERROR_INVALID_HANDLE},
        {"wait for all", 1, &event, TRUE, ERROR_INVALID_PARAMETER},
        {"no handles", 0, &event, FALSE, ERROR_INVALID_PARAMETER},
        {"too many handles", static_cast<DWORD>(many.size()), many.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the previous case's code, as several rows expect the same one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "a refused wait consumes nothing";
    EXPECT_FALSE(CloseHandle(closed)) << "a handle closes once";
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"named"), nullptr) << "named events do not exist";
    CloseHandle(event);
}

// Shared with the thread by address, so it has to live until the thread has ended. The thread
// writes the id, and the test reads it only after waiting for that end.
struct ThreadArguments
{
    HANDLE release;
    DWORD id = 0;
};

// The return value becomes the thread's exit code: 7 after a proper release, 1 when the hang guard
// ran out.
unsigned WaitForRelease(void* raw)
{
    auto* arguments = static_cast<ThreadArguments*>(raw);
    arguments->id = GetCurrentThreadId();
    return WaitForSingleObject(arguments->release, kHangGuard) == WAIT_OBJECT_0 ? 7 : 1;
}

TEST(WaitTest, ThreadHandleIsSignalledWhenTheThreadEnds)
{
    ThreadArguments arguments{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // The count is compared with this starting value, so threads that already run do not matter.
    const DWORD runningBefore = GetRunningThreadCount();
    unsigned id = 0;
    auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WaitForRelease, &arguments, 0, &id));
    ASSERT_NE(thread, nullptr);
    // The thread cannot end before the release event is set, so this time-out and the checks up to
    // that point do not depend on timing.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(GetRunningThreadCount(), runningBefore + 1);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    SetEvent(arguments.release);
    ASSERT_EQ(WaitForSingleObject(thread, kHangGuard), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "a thread handle stays signalled";
    EXPECT_EQ(GetRunningThreadCount(), runningBefore) << "an ended thread is no longer counted";
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(arguments.id, id) << "the id given out is the thread's own";
    CloseHandle(thread);
    CloseHandle(arguments.release);
}

// Records in its destructor that the thread's thread-local objects are gone.
struct ThreadLocalWitness
{
    // Null until the thread function hands over the flag; the destructor then skips the store.
    std::atomic<bool>* destroyed = nullptr;
    ~ThreadLocalWitness()
    {
        // A slow destructor, so a handle signalled before it ran is seen at once.
        Sleep(20);
        if (destroyed)
            destroyed->store(true);
    }
};

unsigned KeepAThreadLocal(void* raw)
{
    // Constructed when the thread first gets here and destroyed after the function has returned,
    // during the thread's exit. This is the gap in which a handle signalled too early would be
    // caught.
    thread_local ThreadLocalWitness witness;
    witness.destroyed = static_cast<std::atomic<bool>*>(raw);
    return 0;
}

TEST(WaitTest, ThreadHandleIsSignalledOnlyAfterThreadLocalObjectsAreDestroyed)
{
    for (int round = 0; round < 5; ++round)
    {
        // The thread's last write goes to this flag, so the round must not leave its scope before
        // the wait on the thread has succeeded.
        std::atomic<bool> destroyed{false};
        auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &KeepAThreadLocal, &destroyed, 0, nullptr));
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, kHangGuard), WAIT_OBJECT_0);
        EXPECT_TRUE(destroyed.load()) << "the handle was signalled while thread-local objects still lived";
        CloseHandle(thread);
    }
}

// Once the thread's handle is closed nobody can wait on it, so the second event takes its place in
// reporting the end.
struct DetachedArguments
{
    HANDLE release;
    HANDLE ended;
};

unsigned SignalAtEnd(void* raw)
{
    auto* arguments = static_cast<DetachedArguments*>(raw);
    WaitForSingleObject(arguments->release, kHangGuard);
    SetEvent(arguments->ended);
    return 0;
}

TEST(WaitTest, ClosingARunningThreadsHandleDetachesIt)
{
    // The thread reads this object from the test's stack, which is why the test waits for the
    // ended event before it finishes.
    DetachedArguments arguments{CreateEventW(nullptr, TRUE, FALSE, nullptr),
                                CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &SignalAtEnd, &arguments, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(CloseHandle(thread));
    // The handle is invalid at once although its thread still runs, held by the release event.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    SetEvent(arguments.release);
    EXPECT_EQ(WaitForSingleObject(arguments.ended, kHangGuard), WAIT_OBJECT_0) << "the detached thread ran on";
    CloseHandle(arguments.release);
    CloseHandle(arguments.ended);
    // A missing start function is reported the C runtime's way, by a return of 0 and errno, not
    // through the last error.
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(errno, EINVAL);
}

TEST(WaitTest, MessageWaitSeesHandlesFirstThenTheQueue)
{
    MSG msg;
    // Messages left by earlier tests on this thread would count as input and end the first wait.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {}
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);

    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    // Input is reported as the index just past the handles: with one handle that is WAIT_OBJECT_0
    // + 1, and with none, as further down, WAIT_OBJECT_0 itself.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kHangGuard, QS_ALLINPUT), WAIT_OBJECT_0 + 1)
        << "a message already queued counts as input";
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    SetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0) << "handles come first";

    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP) << "waiting does not remove the message";
    CloseHandle(event);
}

TEST(WaitTest, TickCountWrapsAndDifferencesStayCorrect)
{
    constexpr DWORD kBeforeWrap = 50;
    // Places the counter 50 ms before its return to zero, so the sleep of 70 ms below is sure to
    // cross it.
    SetTickCountBeforeWrapForTesting(kBeforeWrap);
    const DWORD before = GetTickCount();
    // The start is 0 - 50 = 4294967246 in 32 bits. A reading of 4294967250 gives 4, while one that
    // had already wrapped would still give a small difference.
    EXPECT_LT(before - (0u - kBeforeWrap), kHangGuard) << "the counter starts just before the wrap";
    Sleep(kBeforeWrap + 20);
    const DWORD after = GetTickCount();
    ResetTickCountForTesting();
    EXPECT_LT(after, kHangGuard) << "the counter has wrapped";
    // With 4294967250 before and 24 after, the unsigned difference is 46 + 24 = 70, the time
    // slept.
    EXPECT_GE(after - before, kBeforeWrap + 20) << "the unsigned difference spans the wrap";
}

// A thread that waits 20000 ms in one of the timed waits and records what it saw.
struct ClockedWait
{
    // A plain function pointer lets one thread function run any of the three waits; lambdas
    // without captures convert to it.
    DWORD (*wait)(HANDLE event, DWORD milliseconds);
    HANDLE event = nullptr;
    // Starts as a failure, so a thread that never got to its wait cannot pass for one that timed
    // out.
    DWORD result = WAIT_FAILED;
    DWORD ticks = 0; // GetTickCount's difference across the wait
};

unsigned RunClockedWait(void* raw)
{
    auto* clocked = static_cast<ClockedWait*>(raw);
    // Read before the wait begins, so the difference covers all of it, including the time the test
    // adds to the clock.
    const DWORD start = GetTickCount();
    clocked->result = clocked->wait(clocked->event, 20000);
    clocked->ticks = GetTickCount() - start;
    return 0;
}

TEST(WaitTest, TestClockEndsTimedWaitsWhenItReachesTheirTimeOut)
{
    struct Case
    {
        const char* name;
        DWORD (*wait)(HANDLE event, DWORD milliseconds);
    };
    const Case cases[] = {
        {"WaitForSingleObject", [](HANDLE event, DWORD ms) { return WaitForSingleObject(event, ms); }},
        {"WaitForMultipleObjects",
         [](HANDLE event, DWORD ms) {
             // The same event twice makes this a wait on several handles without a second event to
             // clean up.
             const HANDLE handles[] = {event, event};
             return WaitForMultipleObjects(2, handles, FALSE, ms);
         }},
        {"MsgWaitForMultipleObjects",
         [](HANDLE event, DWORD ms) { return MsgWaitForMultipleObjects(1, &event, FALSE, ms, QS_ALLINPUT); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClockedWait clocked{c.wait, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        unsigned id = 0;
        auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &RunClockedWait, &clocked, 0, &id));
        ASSERT_NE(thread, nullptr);
        // The clock may move only once the thread is in its wait. Moved earlier, the wait would
        // count its 20000 ms from the later time and not be over after the two steps.
        ASSERT_TRUE(WaitUntilThreadWaitsForTesting(id, kHangGuard));

        // Far from its time-out in real time, the wait has re-checked by the time the
        // clock returns and goes on.
        AdvanceTickCountForTesting(15000);
        // A time-out of 0 only asks for the present state. After 15000 of 20000 ms the thread must
        // still wait; the next 5000 bring it exactly to its limit.
        EXPECT_TRUE(WaitUntilThreadWaitsForTesting(id, 0)) << "ended before its time-out";
        AdvanceTickCountForTesting(5000);
        EXPECT_FALSE(WaitUntilThreadWaitsForTesting(id, 0)) << "still waiting after its time-out";

        // Should the wait go on wrongly, the event ends it with a result that fails the test.
        SetEvent(clocked.event);
        ASSERT_EQ(WaitForSingleObject(thread, kHangGuard), WAIT_OBJECT_0);
        EXPECT_EQ(clocked.result, WAIT_TIMEOUT);
        // At least, not exactly, because real time also passes between the two readings.
        EXPECT_GE(clocked.ticks, 20000u) << "GetTickCount moved with the waits' clock";
        CloseHandle(thread);
        CloseHandle(clocked.event);
    }
}

TEST(WaitTest, AThreadInATimedWaitIsFoundByItsTimeOutUntilItsTimeIsUp)
{
    ClockedWait clocked{[](HANDLE event, DWORD ms) { return WaitForSingleObject(event, ms); },
                        CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // The first argument is the time-out to look for, the second how long to look. The answer is a
    // thread id, or 0 when no such wait is found.
    EXPECT_EQ(WaitUntilSomeThreadWaitsForTesting(20000, 0), 0u) << "no thread waits yet";
    unsigned id = 0;
    auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &RunClockedWait, &clocked, 0, &id));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitUntilSomeThreadWaitsForTesting(20000, kHangGuard), DWORD{id});
    // The time-out must match exactly; a wait of 20000 ms is not found under 19999.
    EXPECT_EQ(WaitUntilSomeThreadWaitsForTesting(19999, 0), 0u) << "another time-out";
    AdvanceTickCountForTesting(20000);
    // The thread may not have left its wait yet, but it must no longer be found once the clock has
    // passed its limit.
    EXPECT_EQ(WaitUntilSomeThreadWaitsForTesting(20000, 0), 0u) << "a wait whose time is up";

    // Only a way out should the wait go on wrongly: it would then end with WAIT_OBJECT_0 and fail
    // the check of the result.
    SetEvent(clocked.event);
    ASSERT_EQ(WaitForSingleObject(thread, kHangGuard), WAIT_OBJECT_0);
    EXPECT_EQ(clocked.result, WAIT_TIMEOUT);
    CloseHandle(thread);
    CloseHandle(clocked.event);
    ResetTickCountForTesting();
}

TEST(WaitTest, RealTickCountIgnoresTheTestClock)
{
    // Both clocks are read before the step, so each is compared with its own start: the real one
    // must stay under 20000 ms, the other must gain 50000.
    const DWORD real = GetRealTickCountForTesting();
    const DWORD ticks = GetTickCount();
    AdvanceTickCountForTesting(50000);
    EXPECT_LT(GetRealTickCountForTesting() - real, kHangGuard);
    EXPECT_GE(GetTickCount() - ticks, 50000u);
    ResetTickCountForTesting();
    // The two readings are taken at slightly different moments, so the difference may be just
    // below zero and wrap. Adding 1000 turns -1 into 999 and accepts anything from -1000 to 999.
    EXPECT_LT(GetTickCount() - GetRealTickCountForTesting() + 1000u, 2000u) << "reset reads the plain clock again";
}

} // namespace
