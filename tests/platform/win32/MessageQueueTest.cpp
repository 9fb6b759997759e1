// The per-thread message queues: order, filters, WM_QUIT and queue lifetime.
#include "platform/win32/MessageQueue.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kHangGuard = 20000; // only against a hang; never a speed limit

void Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {}
}

// Events of a test's phases; on the way out every one is signalled, so a thread
// still waiting for a phase ends instead of hanging the test.
struct Phases
{
    std::vector<HANDLE> events;
    explicit Phases(int count)
    {
        for (int i = 0; i < count; ++i)
            events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
    ~Phases()
    {
        for (HANDLE event : events)
            SetEvent(event);
    }
    HANDLE operator[](int i) const { return events[i]; }
};

TEST(MessageQueueTest, MessagesComeInPostingOrderAndFiltersPickFromTheQueue)
{
    Drain();
    const DWORD self = GetCurrentThreadId();
    for (UINT message : {WM_APP + 1, WM_APP + 2, WM_USER, WM_APP + 3})
        ASSERT_TRUE(PostThreadMessageW(self, message, message, 0));

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER) << "a range filter skips earlier messages";
    ASSERT_TRUE(
        PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)), WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);

    std::vector<UINT> order;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        EXPECT_EQ(msg.hwnd, nullptr);
        EXPECT_EQ(msg.wParam, msg.message);
        order.push_back(msg.message);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_APP + 3}));
}

TEST(MessageQueueTest, GetMessageAnswersZeroForQuitAfterEarlierMessages)
{
    Drain();
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    PostQuitMessage(3);
    MSG msg;
    EXPECT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
}

TEST(MessageQueueTest, AThreadGetsItsQueueOnFirstUseAndLosesItAtItsEnd)
{
    Phases phases(2); // 0: the thread may create its queue; 1: its queue exists
    std::atomic<DWORD> id{0};
    UINT received = 0;
    std::thread thread([&] {
        id = GetCurrentThreadId();
        WaitForSingleObject(phases[0], kHangGuard);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // first use: the queue exists from now on
        SetEvent(phases[1]);
        if (GetMessageW(&msg, nullptr, 0, 0) > 0) // blocks until the post below
            received = msg.message;
    });
    while (id == 0)
        std::this_thread::yield();
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PostThreadMessageW(id, WM_APP, 0, 0)) << "the thread has no queue yet";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

    SetEvent(phases[0]);
    ASSERT_EQ(WaitForSingleObject(phases[1], kHangGuard), WAIT_OBJECT_0);
    EXPECT_TRUE(PostThreadMessageW(id, WM_APP + 5, 0, 0));
    thread.join();
    EXPECT_EQ(received, WM_APP + 5) << "the post woke the blocked GetMessageW";
    EXPECT_FALSE(PostThreadMessageW(id, WM_APP, 0, 0)) << "the queue ended with its thread";
}

} // namespace
