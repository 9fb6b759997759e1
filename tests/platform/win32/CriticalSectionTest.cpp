// CRITICAL_SECTION: re-entry by the holder, exclusion of other threads until
// the last Leave.
#include "platform/win32/CriticalSection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

/// Whether another thread can take `section` right now (it leaves again at once).
bool FreeForOtherThread(CRITICAL_SECTION& section)
{
    // The probe needs a thread of its own, because the holder could enter again and would see the
    // section as free. The get() waits for the answer, so the probe has left the section before
    // this returns.
    return std::async(std::launch::async,
                      [&section] {
                          if (!TryEnterCriticalSection(&section))
                              return false;
                          LeaveCriticalSection(&section);
                          return true;
                      })
        .get();
}

// Gives each test a freshly initialised section. TearDown deletes it, so a test must end with the
// section initialised and no longer held.
class CriticalSectionTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeCriticalSection(&m_cs); }
    void TearDown() override { DeleteCriticalSection(&m_cs); }

    CRITICAL_SECTION m_cs;
};

TEST_F(CriticalSectionTest, HolderReentersAndOthersWaitForLastLeave)
{
    EnterCriticalSection(&m_cs);
    EnterCriticalSection(&m_cs);
    EXPECT_EQ(TryEnterCriticalSection(&m_cs), TRUE) << "the holder enters again without waiting";
    // Three entries are open here, two from Enter and one from the successful Try. Two leaves
    // bring the depth to 1, which must still keep other threads out.
    LeaveCriticalSection(&m_cs);
    LeaveCriticalSection(&m_cs);
    EXPECT_FALSE(FreeForOtherThread(m_cs)) << "one Enter is still open";
    LeaveCriticalSection(&m_cs);
    EXPECT_TRUE(FreeForOtherThread(m_cs));
}

TEST_F(CriticalSectionTest, WaitingThreadEntersAfterHolderLeaves)
{
    EnterCriticalSection(&m_cs);
    std::promise<void> started;
    auto entered = std::async(std::launch::async, [&] {
        // Signalled before the blocking Enter, so the main thread knows the waiter is running,
        // though perhaps not yet waiting. The probe below fails in either case, since the main
        // thread still holds the section.
        started.set_value();
        EnterCriticalSection(&m_cs);
        LeaveCriticalSection(&m_cs);
    });
    started.get_future().wait();
    EXPECT_FALSE(FreeForOtherThread(m_cs));
    LeaveCriticalSection(&m_cs);
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "hang guard";
}

TEST_F(CriticalSectionTest, GuardsSharedCounterAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    int counter = 0; // guarded by m_cs
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                EnterCriticalSection(&m_cs);
                // The value is read at depth 2 and written back at depth 1. If the inner Leave
                // released the section, another thread could update the counter in between and its
                // increment would be lost, leaving the total below 4 * 20000 = 80000.
                EnterCriticalSection(&m_cs);
                int seen = counter;
                LeaveCriticalSection(&m_cs);
                counter = seen + 1;
                LeaveCriticalSection(&m_cs);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(CriticalSectionTest, CanBeInitialisedAgainAfterDelete)
{
    // The fixture has already initialised the section. The second initialisation also leaves
    // TearDown a live one to delete.
    DeleteCriticalSection(&m_cs);
    InitializeCriticalSection(&m_cs);
    EXPECT_EQ(TryEnterCriticalSection(&m_cs), TRUE);
    LeaveCriticalSection(&m_cs);
}

} // namespace
