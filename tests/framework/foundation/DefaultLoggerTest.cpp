// Tests of CDefaultLogger: the exact bytes of an entry in a file, filtering,
// failed writes, concurrent writers and debug output. The clock is fixed, so
// every header is known.
#include "framework/foundation/DefaultLogger.h"

#include "platform/com/Utf.h"
#include "platform/win32/CrtText.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileWrite.h"
#include "platform/win32/LocalTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// SYSTEMTIME has the day of the week third, before the day of the month: here 6 is Saturday and 2
// is the day.
constexpr SYSTEMTIME kFixedTime{2024, 3, 6, 2, 9, 5, 3, 7}; // Saturday, 2 March 2024 09:05:03.007

// Gives the id of the thread that calls it, so it matches a header only for entries logged on that
// same thread.
std::string ThreadIdText()
{
    return Utf16ToUtf8(FormatUInt32(GetCurrentThreadId()));
}

/// A fixed clock and a log file of its own for each test; both undone at the end.
class DefaultLoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetLocalTimeSourceForTesting([] { return kFixedTime; });
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The test name and a random number keep tests that run at the same time, or leftovers of
        // an aborted run, from sharing a file.
        m_path = std::filesystem::temp_directory_path() /
                 (std::string("dtm-logger-") + test->name() + "-" + std::to_string(std::random_device{}()) + ".txt");
    }

    void TearDown() override
    {
        ResetLocalTimeSourceForTesting();
        std::error_code ignored;
        // Tests that log only to debug output never create the file. The error_code overload keeps
        // remove from throwing in TearDown.
        std::filesystem::remove(m_path, ignored);
    }

    int OpenLogFile() const { return OpenFileForWriting(Utf8ToUtf16(m_path.string()).c_str(), true); }

    // Binary mode keeps "\r\n" as it stands in the file. A file that does not exist reads as an
    // empty string.
    std::string FileContents() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_path;
};

TEST_F(DefaultLoggerTest, FileHoldsTheExactBytesOfEachEntry)
{
    {
        // The block ends the logger's life before the file is read.
        CDefaultLogger logger;
        ASSERT_TRUE(logger.OpenFile(OpenLogFile(), LOG_LEVEL_LIBRARY_TRACE));
        // An empty first text leaves out the ", name" part after the level, while empty details
        // still produce an empty line.
        EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, u"", u" (DTMBase.cpp:12)\n CDTMBase::Init (DTMBase.cpp:40)",
                               u"Catched COM wrapper exception", u""));
        // The level equals the logger's own level, which is enough to be written. The degree sign
        // checks the encoding: it must arrive as the two UTF-8 bytes C2 B0.
        EXPECT_TRUE(logger.Log(LOG_LEVEL_LIBRARY_TRACE, u"TMX330 \u00B0C", u"loc", u"msg", u"details"));
        EXPECT_TRUE(logger.Write(u"plain text"));
    }
    const std::string header = "[2024-03-02  9:05:03.007] [TID=" + ThreadIdText() + "] ";
    // Line breaks inside a text become "\r\n" in the file as well. The literal is split after \xB0
    // because the following C would otherwise be read as part of the hex escape. An entry from
    // Write has the header but no level.
    EXPECT_EQ(FileContents(), header +
                                  "Level: 1\r\n"
                                  " (DTMBase.cpp:12)\r\n"
                                  " CDTMBase::Init (DTMBase.cpp:40)\r\n"
                                  "Catched COM wrapper exception\r\n"
                                  "\r\n" +
                                  header +
                                  "Level: 5, TMX330 \xC2\xB0"
                                  "C\r\nloc\r\nmsg\r\ndetails\r\n" +
                                  header + "plain text\r\n");
}

TEST_F(DefaultLoggerTest, HeaderPadsTheHourWithABlankAndTheRestWithZeros)
{
    // The hour fills two places with a blank, which gives two blanks after the date for hours
    // below 10. The year is padded to four digits, so 987 becomes 0987.
    const struct
    {
        SYSTEMTIME time;
        const char16_t* stamp;
    } cases[] = {
        {kFixedTime, u"[2024-03-02  9:05:03.007] "},
        {{2024, 12, 2, 31, 23, 59, 59, 999}, u"[2024-12-31 23:59:59.999] "},
        {{987, 1, 0, 1, 0, 0, 0, 0}, u"[0987-01-01  0:00:00.000] "},
    };
    CDefaultLogger logger;
    ASSERT_TRUE(logger.OpenDebugOutput(LOG_LEVEL_ERROR));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.stamp));
        // The time is captured by value, because the clock source stays installed until TearDown,
        // after the table has gone out of scope.
        SetLocalTimeSourceForTesting([time = c.time] { return time; });
        // A new capture for each row, so that exactly one text is expected.
        DebugOutputCapture capture;
        ASSERT_TRUE(logger.Write(u"x"));
        const std::vector<std::u16string> texts = capture.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.stamp + (u"[TID=" + FormatUInt32(GetCurrentThreadId()) + u"] x\n"));
    }
}

TEST_F(DefaultLoggerTest, NothingIsWrittenWhileOffOrFilteredOut)
{
    DebugOutputCapture capture;
    CDefaultLogger logger;
    EXPECT_FALSE(logger.Initialize(u"<Configuration")); // not XML: stays off
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"before opening", u""));
    EXPECT_FALSE(logger.Write(u"before opening"));
    // The refused descriptor must not count as an opened output: the OpenDebugOutput further down
    // still succeeds.
    EXPECT_FALSE(logger.OpenFile(INVALID_FILE_DESCRIPTOR, LOG_LEVEL_ERROR)); // a file that did not open
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"after a failed open", u""));
    EXPECT_TRUE(capture.Texts().empty());

    ASSERT_TRUE(logger.OpenDebugOutput(LOG_LEVEL_WARNING));
    // A configuration without attributes succeeds and leaves the running logger at warning level,
    // as the next two calls show.
    EXPECT_TRUE(logger.Initialize(u"<Configuration/>"));
    // A higher number means more detail: warning is 2, and an info entry lies beyond it.
    EXPECT_FALSE(logger.Log(LOG_LEVEL_INFO, u"", u"loc", u"filtered", u""));
    EXPECT_TRUE(logger.Log(LOG_LEVEL_WARNING, u"", u"loc", u"written", u""));
    // The new level applies to the very next entry.
    logger.SetLevel(LOG_LEVEL_ERROR);
    EXPECT_FALSE(logger.Log(LOG_LEVEL_WARNING, u"", u"loc", u"filtered", u""));
    EXPECT_TRUE(logger.Write(u"no level test")); // Write ignores the level

    const std::vector<std::u16string> texts = capture.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find(u"] Level: 2\nloc\nwritten\n\n"), std::u16string::npos);
    EXPECT_NE(texts[1].find(u"] no level test\n"), std::u16string::npos);
}

TEST_F(DefaultLoggerTest, OnceOnTheOutputStaysTheSame)
{
    DebugOutputCapture capture;
    CDefaultLogger logger;
    ASSERT_TRUE(logger.OpenDebugOutput(LOG_LEVEL_ERROR));
    // Opening a second output reports success, since the logger is on, but neither the output nor
    // the level changes. The two entries below show both.
    EXPECT_TRUE(logger.OpenFile(OpenLogFile(), LOG_LEVEL_LIBRARY_TRACE));
    EXPECT_FALSE(logger.Log(LOG_LEVEL_LIBRARY_TRACE, u"", u"loc", u"the level stayed", u""));
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"still debug output", u""));
    EXPECT_EQ(capture.Texts().size(), 1u);
    // OpenLogFile created the file, but no entry may have gone into it.
    EXPECT_EQ(FileContents(), "");
}

TEST_F(DefaultLoggerTest, FailedWriteIsReportedAndLaterEntriesAreStillAttempted)
{
    // On Linux /dev/full can be opened, but writes to it fail as on a full disk.
    const int full = OpenFileForWriting(u"/dev/full", false);
    ASSERT_NE(full, INVALID_FILE_DESCRIPTOR);
    CDefaultLogger logger;
    ASSERT_TRUE(logger.OpenFile(full, LOG_LEVEL_ERROR));
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"lost", u""));
    EXPECT_FALSE(logger.Write(u"lost too"));

    // Put a writable file under the logger's descriptor: the next entry is
    // written, so one failure does not silence the logger for good.
    CloseFileDescriptor(full);
    // POSIX gives out the lowest free descriptor, so the number just closed comes back and the
    // logger, which still uses that number, now writes to the new file. Opening anything else in
    // between would break this.
    const int file = OpenLogFile();
    ASSERT_EQ(file, full) << "the lowest free descriptor was expected";
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"written", u""));
    // The logger is still alive here, so the entry has to be in the file by the time Log returns,
    // not only at destruction.
    EXPECT_NE(FileContents().find("\r\nwritten\r\n"), std::string::npos);
}

TEST_F(DefaultLoggerTest, ConcurrentWritersLeaveEveryEntryWhole)
{
    constexpr int kThreads = 4;
    constexpr int kEntries = 40;
    const std::u16string filler(3000, u'x'); // long entries, so a split write would show
    {
        CDefaultLogger logger;
        ASSERT_TRUE(logger.OpenFile(OpenLogFile(), LOG_LEVEL_ERROR));
        // Holds the writers until all four have started, so that their entries really compete.
        std::latch start(kThreads);
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
        {
            // t is copied because the loop goes on changing it. The rest is taken by reference and
            // stays valid, as the threads are joined inside this block.
            writers.emplace_back([&, t] {
                std::u16string name = u"T";
                name += FormatInt32(t);
                start.arrive_and_wait();
                // The result of Log is not checked in the threads; a lost entry shows up in the
                // final count. The temporary strings behind the views live until the call returns.
                for (int i = 0; i < kEntries; ++i)
                    logger.Log(LOG_LEVEL_ERROR, std::u16string_view(name), std::u16string_view(u"L" + name),
                               std::u16string_view(name + u"-" + FormatInt32(i) + u" " + filler),
                               std::u16string_view(u"D" + name));
            });
        }
        // The writers have to finish before the logger and the latch go out of scope.
        for (std::thread& writer : writers)
            writer.join();
    }

    // Every entry is four lines of one writer, and each writer's entries all arrived.
    std::istringstream file(FileContents());
    const std::string x(3000, 'x');
    std::set<std::string> seen;
    // The four lines are header, location, message and details. getline removes only "\n", so each
    // one still ends in "\r".
    std::string line[4];
    while (std::getline(file, line[0]))
    {
        for (int k = 1; k < 4; ++k)
            ASSERT_TRUE(std::getline(file, line[k])) << "entry cut short";
        // The T in the search text ties the match to a writer's name. It is left out of the length
        // used for nameStart below, so that the name keeps its T.
        const std::size_t level = line[0].find("] Level: 1, T");
        ASSERT_NE(level, std::string::npos) << line[0].substr(0, 80);
        ASSERT_EQ(line[0].back(), '\r');
        const std::size_t nameStart = level + std::string("] Level: 1, ").size();
        // The final -1 drops the "\r": from "] Level: 1, T3\r" the name is "T3". The other lines
        // are then checked against this name, which exposes a mix of two writers.
        const std::string name = line[0].substr(nameStart, line[0].size() - nameStart - 1);
        EXPECT_EQ(line[1], "L" + name + "\r");
        // The message looks like "T3-17 xxx...", so the first blank separates the entry's identity
        // from the filler.
        const std::size_t blank = line[2].find(' ');
        ASSERT_NE(blank, std::string::npos);
        EXPECT_EQ(line[2].substr(0, name.size() + 1), name + "-");
        EXPECT_EQ(line[2].substr(blank + 1), x + "\r");
        EXPECT_EQ(line[3], "D" + name + "\r");
        // insert reports false for an identity already in the set, which means the entry was
        // written twice.
        EXPECT_TRUE(seen.insert(line[2].substr(0, blank)).second) << "twice: " << line[2].substr(0, blank);
    }
    // 4 writers with 40 entries each make 160 distinct identities; fewer means that entries were
    // lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEntries));
}

TEST_F(DefaultLoggerTest, AWriterNeverSeesTheOldLevelWhileAConfigurationIsApplied)
{
    // A writer logs at the old level (warning) while Initialize switches the logger on
    // at error level: no round may let an entry through. Many rounds, since the
    // writer has to meet the moment the logger goes on.
    DebugOutputCapture capture;
    for (int round = 0; round < 200; ++round)
    {
        // A logger that is on keeps its output, so each round needs a new one that starts switched
        // off.
        CDefaultLogger logger;
        std::atomic<bool> done{false};
        std::latch started(2);
        std::thread writer([&] {
            started.arrive_and_wait();
            // A warning is refused while the logger is off and again once it is on at error level.
            // An entry can appear only if the logger goes on before its new level is in force.
            while (!done.load())
                logger.Log(LOG_LEVEL_WARNING, u"", u"loc", u"old level", u"");
        });
        started.arrive_and_wait();
        const bool on = logger.Initialize(u"<Configuration logLevel='LOG_LEVEL_ERROR'/>");
        // The writer loops until it sees this flag, so it has to be set before the join.
        done.store(true);
        writer.join();
        // The assertions wait until after the join: ASSERT returns from the test on failure, and
        // destroying a thread that is still joinable ends the process.
        ASSERT_TRUE(on);
        ASSERT_TRUE(capture.Texts().empty()) << "round " << round;
    }
}

TEST_F(DefaultLoggerTest, DebugOutputGetsOneTextPerEntry)
{
    DebugOutputCapture capture;
    CDefaultLogger logger;
    ASSERT_TRUE(logger.OpenDebugOutput(LOG_LEVEL_LIBRARY_TRACE));
    // The break inside the location does not split the entry: it stays one text with one header.
    // Debug output uses a plain "\n", not the "\r\n" of the file.
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, u"TMX330", u"first\nsecond", u"msg", u"det"));
    EXPECT_TRUE(logger.Write(u"text"));
    const std::u16string header = u"[2024-03-02  9:05:03.007] [TID=" + FormatUInt32(GetCurrentThreadId()) + u"] ";
    EXPECT_EQ(capture.Texts(), (std::vector<std::u16string>{
                                   header + u"Level: 1, TMX330\nfirst\nsecond\nmsg\ndet\n",
                                   header + u"text\n",
                               }));
}

} // namespace
