// GetLocalTime: the real local clock, and the fixed clock tests install.
#include "platform/win32/LocalTime.h"

#include <gtest/gtest.h>

#include <time.h>

#include <thread>

namespace {

class LocalTimeTest : public ::testing::Test
{
protected:
    void TearDown() override { ResetLocalTimeSourceForTesting(); }
};

bool SameMinute(const SYSTEMTIME& t, const tm& local)
{
    return t.wYear == local.tm_year + 1900 && t.wMonth == local.tm_mon + 1 && t.wDay == local.tm_mday &&
           t.wDayOfWeek == local.tm_wday && t.wHour == local.tm_hour && t.wMinute == local.tm_min;
}

// Read from the same precise clock as GetLocalTime: time() may read a coarse clock that
// lags by a tick, which puts it in the previous minute just after a minute begins.
tm LocalNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return local;
}

TEST_F(LocalTimeTest, RealClockIsLocalCalendarTime)
{
    tm before = LocalNow();
    SYSTEMTIME t{};
    GetLocalTime(&t);
    tm after = LocalNow();
    EXPECT_TRUE(SameMinute(t, before) || SameMinute(t, after))
        << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":" << t.wMinute;
    EXPECT_LT(t.wMilliseconds, 1000);
    EXPECT_LT(t.wSecond, 60);
}

TEST_F(LocalTimeTest, FixedClockAnswersEveryThreadUntilReset)
{
    const SYSTEMTIME fixed{2024, 3, 6, 2, 9, 5, 3, 7};
    SetLocalTimeSourceForTesting([fixed] { return fixed; });

    SYSTEMTIME here{};
    GetLocalTime(&here);
    SYSTEMTIME there{};
    std::thread([&there] { GetLocalTime(&there); }).join();
    for (const SYSTEMTIME& t : {here, there})
    {
        EXPECT_EQ(t.wYear, 2024);
        EXPECT_EQ(t.wMonth, 3);
        EXPECT_EQ(t.wDayOfWeek, 6);
        EXPECT_EQ(t.wDay, 2);
        EXPECT_EQ(t.wHour, 9);
        EXPECT_EQ(t.wMinute, 5);
        EXPECT_EQ(t.wSecond, 3);
        EXPECT_EQ(t.wMilliseconds, 7);
    }

    ResetLocalTimeSourceForTesting();
    tm before = LocalNow();
    SYSTEMTIME real{};
    GetLocalTime(&real);
    EXPECT_TRUE(SameMinute(real, before) || SameMinute(real, LocalNow())) << "the real clock is back";
}

} // namespace
