// The per-thread message queues: order, filters, WM_QUIT and queue lifetime.
#include "platform/win32/MessageQueue.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <poll.h>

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

bool Readable(int descriptor)
{
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

// The queue's descriptor a toolkit's loop watches: readable exactly while a post
// may wait, through posts from other threads, and still readable when cleared
// before what is queued was taken.
TEST(MessageQueueTest, TheQueueDescriptorIsReadableWhileAPostedMessageWaits)
{
    Drain();
    const int descriptor = GetMessageQueueDescriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(GetMessageQueueDescriptor(), descriptor) << "one descriptor per queue";
    ClearMessageQueueDescriptor();
    EXPECT_FALSE(Readable(descriptor));

    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessageW(self, WM_APP + 1, 0, 0); });
    poster.join();
    EXPECT_TRUE(Readable(descriptor)) << "a post from another thread signals it";
    ClearMessageQueueDescriptor();
    EXPECT_TRUE(Readable(descriptor)) << "cleared with the message still queued";

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 1);
    ClearMessageQueueDescriptor();
    EXPECT_FALSE(Readable(descriptor)) << "cleared once the queue is empty";
    PostQuitMessage(0);
    EXPECT_TRUE(Readable(descriptor)) << "WM_QUIT signals it too";
    Drain();
    ClearMessageQueueDescriptor();
}

// While a foreign event pump is set, a pumping wait calls it between its slices
// and still answers the handle or the message that ends it.
TEST(MessageQueueTest, APumpingWaitCallsTheForeignEventPumpBetweenItsSlices)
{
    Drain();
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int pumped = 0;
    SetForeignEventPump([&] {
        if (++pumped == 3)
            SetEvent(done);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &done, FALSE, kHangGuard, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(pumped, 3) << "the pump ran until it signalled the handle";

    pumped = 0;
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_GE(pumped, 1) << "a wait that times out pumps meanwhile";

    SetForeignEventPump([&] { PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &done, FALSE, kHangGuard, QS_ALLINPUT), WAIT_OBJECT_0)
        << "the handle is checked first";
    ResetEvent(done);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &done, FALSE, kHangGuard, QS_ALLINPUT), WAIT_OBJECT_0 + 1)
        << "a message the pump posted ends the wait";

    SetForeignEventPump({});
    pumped = 0;
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, 0), WAIT_TIMEOUT);
    EXPECT_EQ(pumped, 0) << "removed";
    Drain();
    CloseHandle(done);
}

} // namespace
