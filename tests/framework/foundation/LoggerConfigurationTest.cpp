// Configuring a logger from its XML text: debug output or file, the level
// rule, truncation, failed attempts that a later call repairs, and the first
// success holding for good. Each case has a logger of its own.
#include "framework/foundation/DefaultLogger.h"

#include "tests/framework/foundation/TempDirectory.h"

#include "platform/com/Utf.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// The highest level at which `logger` still writes an entry; 0 when none.
int EffectiveLevel(CDefaultLogger& logger)
{
    int level = 0;
    // Every level is tried and the last one accepted wins: a logger at level 3 writes probes 1, 2
    // and 3, refuses 4 and 5, and the result is 3. The accepted probes are real entries with the
    // text "probe", which one test below looks for in its file.
    for (int probe = LOG_LEVEL_ERROR; probe <= LOG_LEVEL_LIBRARY_TRACE; ++probe)
    {
        if (logger.Log(probe, u"", u"loc", u"probe", u""))
            level = probe;
    }
    return level;
}

// Both arguments go into the XML unescaped, so the path must not hold an apostrophe, "&" or "<".
// The second one is ready attribute text such as logLevel='4'.
std::u16string FileConfiguration(const _bstr_t& path, const std::u16string& more = u"")
{
    return u"<Configuration outFile='" + std::u16string(path.view()) + u"' " + more + u"/>";
}

TEST(LoggerConfigurationTest, WithoutOutFileEntriesGoToTheDebugOutput)
{
    DebugOutputCapture capture;
    CDefaultLogger logger;
    ASSERT_TRUE(logger.Initialize(u"<Configuration/>"));
    EXPECT_TRUE(logger.Log(LOG_LEVEL_WARNING, u"TMX330", u"loc", u"written", u""));
    // LOG_LEVEL_INFO is 3, one above the level 2 that applies when the attribute is absent.
    EXPECT_FALSE(logger.Log(LOG_LEVEL_INFO, u"TMX330", u"loc", u"dropped", u"")) << "level 2 without logLevel";
    ASSERT_EQ(capture.Texts().size(), 1u);
    // The expected part starts at "Level:", so whatever the entry puts before it is not checked.
    // Level and id share a line, followed by location and text, each on its own line.
    EXPECT_NE(capture.Texts()[0].find(u"Level: 2, TMX330\nloc\nwritten\n"), std::u16string::npos);
}

// An absent attribute gives level 2, but one that is present and not understood gives 1, errors
// only. Names must match in case, and numbers count from 1 to 5, so 0, 6 and 300 all fall to 1. A
// Configuration element is also found below another root; without one, Initialize still succeeds
// with level 2.
TEST(LoggerConfigurationTest, LevelsAreReadByNameThenByNumber)
{
    DebugOutputCapture capture;
    const struct
    {
        const char16_t* configuration;
        int level;
    } cases[] = {
        {u"<Configuration/>", 2},
        {u"<Configuration logLevel='LOG_LEVEL_TRACE'/>", 4},
        {u"<Configuration logLevel='LOG_LEVEL_LIBRARY_TRACE'/>", 5},
        {u"<Configuration logLevel='LOG_LEVEL_INFO'/>", 3},
        {u"<Configuration logLevel='4'/>", 4},
        {u"<Configuration logLevel='log_level_trace'/>", 1},
        {u"<Configuration logLevel='6'/>", 1},
        {u"<Configuration logLevel='0'/>", 1},
        {u"<Configuration logLevel='300'/>", 1},
        {u"<Configuration logLevel=''/>", 1},
        {u"<Settings><Configuration logLevel='5'/></Settings>", 5},
        {u"<Other logLevel='5'/>", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.configuration)));
        // A fresh logger for each case, because the first successful Initialize would fix the
        // level for all that follow.
        CDefaultLogger logger;
        ASSERT_TRUE(logger.Initialize(c.configuration));
        EXPECT_EQ(EffectiveLevel(logger), c.level);
    }
}

TEST(LoggerConfigurationTest, AFileThatCannotBeOpenedLeavesTheLoggerOffUntilAGoodOne)
{
    TempDirectory folder;
    CDefaultLogger logger;
    // The folder "missing" is never created, so the file cannot be opened and Initialize reports
    // failure.
    EXPECT_FALSE(logger.Initialize(FileConfiguration(folder.PathOf("missing/log.txt"), u"logLevel='4'").c_str()));
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"off", u""));
    // An empty outFile is a failure too; it is not treated like an absent one, which would choose
    // the debug output.
    EXPECT_FALSE(logger.Initialize(u"<Configuration outFile=''/>"));

    // This configuration names no level. The 4 found below therefore comes from the first, failed
    // call, not from the default of 2.
    ASSERT_TRUE(logger.Initialize(FileConfiguration(folder.PathOf("log.txt")).c_str()));
    EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"on", u""));
    // Lines in the file end in CR LF, while the debug output entries checked above use a bare LF.
    EXPECT_NE(folder.Read("log.txt").find("loc\r\non\r\n"), std::string::npos);
    EXPECT_EQ(EffectiveLevel(logger), 4) << "the failed attempt still read its level";
}

TEST(LoggerConfigurationTest, AnUnloadableTextLeavesTheLoggerOffUntilAGoodOne)
{
    DebugOutputCapture capture;
    CDefaultLogger logger;
    // The element is never closed, so the text does not load as XML; the empty text on the next
    // line fails as well. Neither failure blocks the good call that follows.
    EXPECT_FALSE(logger.Initialize(u"<Configuration logLevel='5'"));
    EXPECT_FALSE(logger.Initialize(u""));
    EXPECT_FALSE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"off", u""));
    EXPECT_TRUE(logger.Initialize(u"<Configuration logLevel='3'/>"));
    EXPECT_EQ(EffectiveLevel(logger), 3);
}

TEST(LoggerConfigurationTest, TheFirstSuccessHoldsForGood)
{
    TempDirectory folder;
    CDefaultLogger logger;
    ASSERT_TRUE(logger.Initialize(FileConfiguration(folder.PathOf("first.txt"), u"logLevel='2'").c_str()));
    EXPECT_TRUE(logger.Initialize(FileConfiguration(folder.PathOf("second.txt"), u"logLevel='5'").c_str()));
    // Once configured, Initialize answers true without applying its argument, so even text that is
    // not XML succeeds. A true result therefore does not mean that the text passed was used.
    EXPECT_TRUE(logger.Initialize(u"not XML"));
    EXPECT_EQ(EffectiveLevel(logger), 2) << "the level of the first configuration";
    EXPECT_NE(folder.Read("first.txt").find("probe"), std::string::npos);
    // The second configuration must not even open its file, which would have created it.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "second.txt"));
}

// The attribute value must be exactly "1" to empty the file; "true" is not understood as yes, so
// the earlier entry stays in front of the new one.
TEST(LoggerConfigurationTest, TruncateOneStartsAnEmptyFileAnythingElseAppends)
{
    const struct
    {
        const char16_t* truncate; // the attribute text, null: absent
        bool keepsOld;
    } cases[] = {
        {u"1", false},
        {u"true", true},
        {u"0", true},
        {nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.truncate ? testing::PrintToString(std::u16string(c.truncate)) : "absent");
        // Each case gets its own folder and a newly written log, so no entry from the case before
        // can decide the result.
        TempDirectory folder;
        const _bstr_t path = folder.Write("log.txt", "earlier entry\r\n");
        const std::u16string more = c.truncate ? u"truncate='" + std::u16string(c.truncate) + u"'" : u"";
        CDefaultLogger logger;
        ASSERT_TRUE(logger.Initialize(FileConfiguration(path, more).c_str()));
        EXPECT_TRUE(logger.Log(LOG_LEVEL_ERROR, u"", u"loc", u"new entry", u""));
        const std::string content = folder.Read("log.txt");
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the file still begins with the old entry.
        EXPECT_EQ(content.rfind("earlier entry\r\n", 0) == 0, c.keepsOld);
        EXPECT_NE(content.find("new entry"), std::string::npos);
    }
}

TEST(LoggerConfigurationTest, TheDevicePartsConfigurationWritesEveryLevel)
{
    TempDirectory folder;
    CDefaultLogger logger;
    // The same kind of text as the helper builds, but written out in full, with the level given by
    // name after the file.
    const std::u16string configuration = u"<Configuration outFile='" + std::u16string(folder.PathOf("log.txt").view()) +
                                         u"' logLevel='LOG_LEVEL_LIBRARY_TRACE' />";
    ASSERT_TRUE(logger.Initialize(configuration.c_str()));
    EXPECT_EQ(EffectiveLevel(logger), 5);
}

} // namespace
