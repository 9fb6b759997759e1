// The last error code belongs to the thread that set it.
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LastErrorTest, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Both start values differ from what is expected later, so the checks fail if the lambda
    // stores nothing. The join makes its writes visible here.
    DWORD seenOnNewThread = 1;
    DWORD setThere = 0;
    std::thread([&] {
        seenOnNewThread = GetLastError();
        SetLastError(ERROR_INVALID_PARAMETER);
        setThere = GetLastError();
    }).join();
    EXPECT_EQ(seenOnNewThread, ERROR_SUCCESS);
    EXPECT_EQ(setThere, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "the other thread's code did not leak here";
    // Leaves this thread without an error code for the tests that follow.
    SetLastError(ERROR_SUCCESS);
}

} // namespace
