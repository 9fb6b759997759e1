// What the Qt tests share: the one QApplication of the test program (on the
// offscreen platform, made by the first test on the main thread) and a bounded spin
// of Qt's loop.
//
//   class MyTest : public QtTest {};
//   ASSERT_TRUE(SpinUntil([&] { return done; }));
#pragma once

#include "platform/ui/qt/QtText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

class QtTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
};

/// Hang guard of the Qt tests, in milliseconds; never a speed limit.
inline constexpr int kQtHangGuard = 20000;

/// Runs Qt's loop until `done` answers true (true) or the hang guard passes (false).
bool SpinUntil(const std::function<bool()>& done, int guardMilliseconds = kQtHangGuard);
/// Runs Qt's loop for about `milliseconds` (to let posted events and paints happen).
void SpinFor(int milliseconds);
