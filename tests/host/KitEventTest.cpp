// The kit's waits keep real time: moving the test clock far past their hang
// guard ends none of them, on an apartment thread (pumping) or outside one.
#include "host/FrameThread.h"
#include "host/KitEvent.h"

#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

/// Waits for `event` with the kit's guard on a thread of its own, or on `frame`.
class KitWaiter
{
public:
    KitWaiter(CKitEvent& event, CFrameThread* frame) : m_event(event)
    {
        if (frame)
        {
            m_threadId = frame->ThreadId();
            frame->Post([this] { Run(); });
            return;
        }
        unsigned id = 0;
        m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &KitWaiter::Entry, this, 0, &id));
        m_threadId = id;
    }
    /// Lets a waiter that is still waiting end before it is destroyed.
    ~KitWaiter()
    {
        m_event.Set();
        m_done.Wait();
        if (m_thread)
        {
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
        }
    }
    KitWaiter(const KitWaiter&) = delete;
    KitWaiter& operator=(const KitWaiter&) = delete;

    DWORD ThreadId() const { return m_threadId; }
    /// 1 once the wait saw the event, 0 when it gave up, -1 while it runs.
    int Result()
    {
        m_done.Wait();
        return m_result.load();
    }

private:
    static unsigned Entry(void* self)
    {
        static_cast<KitWaiter*>(self)->Run();
        return 0;
    }
    void Run()
    {
        m_result = m_event.Wait() ? 1 : 0;
        m_done.Set();
    }

    CKitEvent& m_event;
    std::atomic<int> m_result{-1};
    CKitEvent m_done;
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
};

TEST(KitEventTest, MovingTheTestClockEndsNoKitWait)
{
    for (const bool apartment : {false, true})
    {
        SCOPED_TRACE(apartment ? "apartment thread" : "outside an apartment");
        CFrameThread frame;
        CKitEvent event;
        KitWaiter waiter(event, apartment ? &frame : nullptr);
        ASSERT_NE(waiter.ThreadId(), 0u);
        ASSERT_TRUE(WaitUntilThreadWaitsForTesting(waiter.ThreadId(), kKitHangGuard));

        // Once the clock has moved, every wait has re-checked: a guard measured on it
        // would have given up by now.
        AdvanceTickCountForTesting(50000);
        event.Set();
        EXPECT_EQ(waiter.Result(), 1);
    }
}

} // namespace
