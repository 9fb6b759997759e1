// GetCurrentThreadId gives the kernel's thread id.
#include "platform/win32/CurrentThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <thread>

namespace {

// Compares thread ids with the process id, which the Linux kernel also gives to a process's first
// thread, and with each other across two further threads.
TEST(CurrentThreadTest, IsTheKernelThreadId)
{
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(::getpid())) << "the main thread's id is the process id";

    std::promise<void> release;
    // Each lambda holds its own copy of the shared future, so one set_value releases both.
    auto blocker = release.get_future().share();
    auto first = std::async(std::launch::async, [blocker] {
        DWORD id = GetCurrentThreadId();
        blocker.wait(); // both threads live while the other reads its id
        return id;
    });
    auto second = std::async(std::launch::async, [blocker] {
        DWORD id = GetCurrentThreadId();
        blocker.wait();
        // Answers 0 if the id changed across the wait, which the check on b below reports.
        return id == GetCurrentThreadId() ? id : 0;
    });
    // Must come before the get() calls, since both threads wait for it.
    release.set_value();
    DWORD a = first.get();
    DWORD b = second.get();
    EXPECT_NE(a, b) << "living threads have different ids";
    EXPECT_NE(b, 0u) << "the id is stable within a thread";
    EXPECT_NE(a, GetCurrentThreadId());
}

} // namespace
