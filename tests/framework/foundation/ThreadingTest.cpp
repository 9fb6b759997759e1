// Tests of Threading::StartThread, PumpMessages and the message-pumping waits.
#include "framework/foundation/Threading.h"

#include "TestWindow.h"
#include "ThreadTestSupport.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <vector>

namespace {

bool QueueIsEmpty()
{
    MSG msg{};
    return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

/// Posts a message to a window, waits until it has been dispatched, and posts the next,
/// so that messages keep arriving while the window's thread waits. Ends when told to,
/// or after `limit` messages (then it sets `limitReached`).
class Poster
{
public:
    static constexpr UINT kMessage = WM_APP + 1;

    Poster(HWND window, int limit, Event& limitReached)
        : m_thread([this, window, limit, &limitReached] {
              for (int posted = 0; !m_stop.IsSet(); ++posted)
              {
                  if (posted == limit)
                  {
                      limitReached.Set();
                      return;
                  }
                  if (!PostMessageW(window, kMessage, 0, 0) || !m_handled.Wait())
                      return;
                  ResetEvent(m_handled.Handle());
              }
          })
    {}
    ~Poster()
    {
        m_stop.Set();
        m_handled.Set();
    }

    /// Called by the window when it handled a message.
    void Handled() { m_handled.Set(); }

private:
    Event m_stop;
    Event m_handled;
    TestThread m_thread; // last: its thread uses the events
};

class WaitTest : public testing::Test
{
protected:
    void TearDown() override { ResetTickCountForTesting(); }
};

TEST(StartThreadTest, RunsTheMemberOnANewThreadWithItsResultAsExitCode)
{
    struct Worker
    {
        unsigned Run()
        {
            ranOn = GetCurrentThreadId();
            return 42;
        }
        DWORD ranOn = 0;
    } worker;

    const auto [thread, id] = Threading::StartThread(&worker, &Worker::Run);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, kHangGuard), WAIT_OBJECT_0); // the handle signals at exit
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(exitCode, 42u);
    EXPECT_EQ(worker.ranOn, id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(thread));
}

TEST_F(WaitTest, HandleResultsPassThrough)
{
    Event first, second;
    HANDLE handles[] = {first.Handle(), second.Handle()};

    // Nothing signalled: 0 ms answers at once.
    EXPECT_EQ(Threading::WaitWithMessagePump(2, handles, FALSE, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(Threading::WaitForObjectWithMessagePump(first.Handle(), 0));

    second.Set();
    EXPECT_EQ(Threading::WaitWithMessagePump(2, handles, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    first.Set();
    EXPECT_EQ(Threading::WaitWithMessagePump(2, handles, FALSE, 0), WAIT_OBJECT_0);

    HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(closed);
    EXPECT_EQ(Threading::WaitWithMessagePump(1, &closed, FALSE, 0), WAIT_FAILED);
    EXPECT_FALSE(Threading::WaitForObjectWithMessagePump(closed, 0));
}

TEST_F(WaitTest, SignalledHandleComesBeforeQueuedMessages)
{
    TestWindow window;
    Event signalled;
    signalled.Set();
    ASSERT_TRUE(PostMessageW(window.Handle(), WM_APP, 0, 0));

    EXPECT_TRUE(Threading::WaitForObjectWithMessagePump(signalled.Handle(), INFINITE));
    EXPECT_TRUE(window.Dispatched().empty());
    EXPECT_FALSE(QueueIsEmpty()); // still queued: nothing was pumped
}

TEST_F(WaitTest, InfiniteWaitDispatchesWhatArrivesUntilTheHandle)
{
    Event done;
    Poster* poster = nullptr;
    TestWindow window([&poster](UINT) { poster->Handled(); });
    {
        Poster running(window.Handle(), 50, done);
        poster = &running;
        HANDLE handle = done.Handle();
        EXPECT_EQ(Threading::WaitWithMessagePump(1, &handle, FALSE, INFINITE), WAIT_OBJECT_0);
    }
    EXPECT_EQ(window.Dispatched(), std::vector<UINT>(50, Poster::kMessage));
}

TEST_F(WaitTest, TimeOutAcrossTheTickWrapEndsNeitherEarlyNorNever)
{
    constexpr DWORD kTimeout = 300;
    SetTickCountBeforeWrapForTesting(100);

    // The poster keeps messages coming for as long as the wait runs; should the wait never
    // end, its limit signals the handle and the wait answers a handle result instead.
    Event neverUnlessHung;
    Poster* poster = nullptr;
    TestWindow window([&poster](UINT) { poster->Handled(); });
    Poster running(window.Handle(), 100000, neverUnlessHung);
    poster = &running;

    const DWORD start = GetTickCount();
    HANDLE handle = neverUnlessHung.Handle();
    EXPECT_EQ(Threading::WaitWithMessagePump(1, &handle, FALSE, kTimeout), WAIT_TIMEOUT);
    const DWORD end = GetTickCount();
    EXPECT_GE(end - start, kTimeout);
    EXPECT_LT(end, start); // the counter wrapped during the wait
    EXPECT_FALSE(window.Dispatched().empty());
}

TEST(PumpMessagesTest, DropsKeyboardAndMouseInputAndDispatchesTheRest)
{
    TestWindow window;
    for (UINT message = 0x100; message <= 0x109; ++message)
        ASSERT_TRUE(PostMessageW(window.Handle(), message, 0, 0));
    for (UINT message = 0x200; message <= 0x20D; ++message)
        ASSERT_TRUE(PostMessageW(window.Handle(), message, 0, 0));
    const UINT kept[] = {WM_APP, 0x0FF, 0x10A, 0x1FF, 0x20E};
    for (UINT message : kept)
        ASSERT_TRUE(PostMessageW(window.Handle(), message, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 5, 0, 0)); // no window: removed only

    Threading::PumpMessages();

    EXPECT_EQ(window.Dispatched(), std::vector<UINT>(std::begin(kept), std::end(kept)));
    EXPECT_TRUE(QueueIsEmpty());
}

TEST(PumpMessagesTest, AQuitMetWhilePumpingIsLeftForTheThreadsOwnLoop)
{
    struct Case
    {
        const char* name;
        bool wait; // WaitWithMessagePump, or PumpMessages
    };
    for (const Case c : {Case{"pump", false}, Case{"wait", true}})
    {
        SCOPED_TRACE(c.name);
        Event handled;
        TestWindow window([&handled](UINT) { handled.Set(); });
        ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 7, 0));
        ASSERT_TRUE(PostMessageW(window.Handle(), WM_APP, 0, 0));
        if (c.wait)
            EXPECT_TRUE(Threading::WaitForObjectWithMessagePump(handled.Handle(), INFINITE));
        else
            Threading::PumpMessages();
        EXPECT_EQ(window.Dispatched(), std::vector<UINT>{WM_APP}) << "pumping went on past the quit";
        MSG msg{};
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(msg.wParam, WPARAM{7});
        EXPECT_TRUE(QueueIsEmpty());
    }
}

} // namespace
