// CAutoLock: early Unlock, release at destruction and re-entry by the holder,
// observed from a second thread that probes the section.
#include "framework/foundation/AutoLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

/// A section the test thread works on; another thread probes whether it is free.
class AutoLockTest : public testing::Test
{
protected:
    AutoLockTest() { InitializeCriticalSection(&m_cs); }
    ~AutoLockTest() override { DeleteCriticalSection(&m_cs); }

    /// True when another thread can enter the section now.
    bool FreeForOtherThreads()
    {
        bool entered = false;
        std::thread([&] {
            entered = TryEnterCriticalSection(&m_cs) != FALSE;
            if (entered)
                LeaveCriticalSection(&m_cs);
        }).join();
        return entered;
    }

    CRITICAL_SECTION m_cs;
};

} // namespace

TEST_F(AutoLockTest, UnlockThenDestructionLeavesOnce)
{
    EnterCriticalSection(&m_cs); // an outer hold that must survive the lock below
    {
        CAutoLock lock(&m_cs);
        lock.Unlock();
        lock.Unlock();
    }
    EXPECT_FALSE(FreeForOtherThreads()) << "the outer hold was left too";
    LeaveCriticalSection(&m_cs);
    EXPECT_TRUE(FreeForOtherThreads());
}

TEST_F(AutoLockTest, HolderEntersAgainAndLeavesInOrder)
{
    {
        CAutoLock outer(&m_cs);
        {
            CAutoLock inner(&m_cs);
            EXPECT_FALSE(FreeForOtherThreads());
        }
        EXPECT_FALSE(FreeForOtherThreads()) << "the outer lock still holds it";
    }
    EXPECT_TRUE(FreeForOtherThreads());
}
