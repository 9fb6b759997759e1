// Debug output: whole texts to the capture that is installed, UTF-8 to stderr otherwise.
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

// Sends texts to the debug output and checks where they arrive: in the innermost live capture, or
// on stderr when there is none. A capture takes effect when constructed and gives way to the
// previous one when destroyed, so scope alone decides the receiver.
TEST(DebugOutputTest, CaptureReceivesEachTextWhole)
{
    DebugOutputCapture capture;
    OutputDebugStringW(u"[TID=1] Level: 1\nline two\n");
    // A null text is ignored and leaves no empty entry in the capture.
    OutputDebugStringW(nullptr);
    OutputDebugStringW(u"\u00B5s \U0001F600");
    EXPECT_EQ(capture.Texts(), (Texts{u"[TID=1] Level: 1\nline two\n", u"\u00B5s \U0001F600"}));
    capture.Clear();
    EXPECT_TRUE(capture.Texts().empty());
}

TEST(DebugOutputTest, CapturesNestAndRestore)
{
    DebugOutputCapture outer;
    {
        DebugOutputCapture inner;
        OutputDebugStringW(u"inner");
        EXPECT_EQ(inner.Texts(), Texts{u"inner"});
    }
    // The inner capture has ended, so this text reaches the outer one, which must not have
    // received "inner".
    OutputDebugStringW(u"outer");
    EXPECT_EQ(outer.Texts(), Texts{u"outer"});
}

TEST(DebugOutputTest, DefaultSinkWritesUtf8ToStderr)
{
    ::testing::internal::CaptureStderr();
    // U+00B5 takes two bytes in UTF-8, C2 B5.
    OutputDebugStringW(u"\u00B5 entry\n");
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "\xC2\xB5 entry\n");
}

TEST(DebugOutputTest, TextsFromManyThreadsArriveWhole)
{
    DebugOutputCapture capture;
    const std::u16string texts[] = {u"alpha alpha alpha", u"beta beta beta", u"gamma gamma gamma"};
    constexpr int kRounds = 200;
    // The threads refer to the texts without copying them; the array outlives them because they
    // are joined below. Three texts sent 200 times make 600 entries, and the loop reads the
    // capture until 300 have arrived.
    std::vector<std::thread> threads;
    for (const std::u16string& text : texts)
        threads.emplace_back([&text] {
            for (int i = 0; i < kRounds; ++i)
                OutputDebugStringW(text.c_str());
        });
    // Reading while the threads write must be safe as well.
    while (capture.Texts().size() < std::size(texts) * kRounds / 2)
        std::this_thread::yield();
    for (auto& t : threads)
        t.join();

    // Read after the joins, so the count is final. The order between threads is left open.
    Texts received = capture.Texts();
    ASSERT_EQ(received.size(), std::size(texts) * kRounds);
    for (const std::u16string& text : received)
        EXPECT_TRUE(text == texts[0] || text == texts[1] || text == texts[2]);
}

} // namespace
