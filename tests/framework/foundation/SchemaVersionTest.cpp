// SchemaVersion: comparison part by part, and parsing with its logged
// failures (the catch set's log variant writes to the captured logger).
#include "framework/foundation/SchemaVersion.h"

#include "tests/framework/foundation/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

namespace {

// Checks how two four-part versions compare and how version text is parsed over an existing value.
// PartsOf flattens a version into an array, so one failed check shows all its parts. The parsing
// test walks a table, starting each row from the same preset version and a new log capture, and
// checks both the parts and the logged entry.
std::array<int32_t, 4> PartsOf(const SchemaVersion& version)
{
    return {version.GetMajor(), version.GetMinor(), version.GetRelease(), version.GetBuild()};
}

TEST(SchemaVersionTest, CompareGivesTheFirstDifference)
{
    SchemaVersion version;
    EXPECT_EQ(PartsOf(version), (std::array<int32_t, 4>{0, 0, 0, 0}));
    version.Set(1, 2, 1, 0);
    // The result is the difference itself, not just a sign: the release parts give 1 - 0 = 1, and
    // the larger build 5 no longer counts.
    EXPECT_EQ(version.Compare(1, 2, 0, 5), 1);
    EXPECT_EQ(version.Compare(1, 2, 1, 0), 0);
    EXPECT_EQ(version.Compare(1, 2, 1, 3), -3);
    EXPECT_EQ(version.Compare(3, 0, 0, 0), -2);

    SchemaVersion other;
    other.Set(2, 9, 9, 9);
    version.Set(1, 0, 0, 0);
    EXPECT_EQ(version.Compare(other), -1);
    EXPECT_EQ(other.Compare(version), 1);

    SchemaVersion copy;
    copy = other;
    EXPECT_EQ(copy.Compare(other), 0);

    version.Set(INT_MAX, 0, 0, 0);
    // INT_MAX - (-1) is 2147483648, one more than int32_t holds, so a plain 32-bit subtraction
    // could not give the right sign.
    EXPECT_GT(version.Compare(-1, 0, 0, 0), 0) << "a difference beyond 32 bits keeps its sign";
    version.Set(INT_MIN, 0, 0, 0);
    EXPECT_LT(version.Compare(1, 0, 0, 0), 0);
}

TEST(SchemaVersionTest, ParseReadsMajorAndOneDigitPerPart)
{
    // Digits after the dot fill minor, release and build one by one, so 2.305 gives 3, 0, 5 and a
    // fourth digit is dropped. Parts the text does not reach keep their 9.
    const struct
    {
        const char16_t* text;
        std::array<int32_t, 4> parts; // parsed over 9.9.9.9
        const char16_t* logged;       // the one level-1 entry, or null for none
    } cases[] = {
        {u"1.21", {1, 2, 1, 9}, nullptr},
        {u"2.305", {2, 3, 0, 5}, nullptr},
        {u"1.2", {1, 2, 9, 9}, nullptr},
        {u"1.2.1", {1, 1, 9, 9}, nullptr},
        {u"1.2x", {1, 2, 0, 9}, nullptr},
        {u"1.", {1, 9, 9, 9}, nullptr},
        {u"3.1234", {3, 1, 2, 3}, nullptr},
        {u"12", {9, 9, 9, 9}, u"Schema version error"},
        {u"", {9, 9, 9, 9}, u"Schema version error"},
        {u"x.5", {9, 9, 9, 9}, u"C++ Exception"},
        {u".5", {9, 9, 9, 9}, u"C++ Exception"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        LogCapture log;
        SchemaVersion version;
        version.Set(9, 9, 9, 9);
        version.Parse(c.text);
        EXPECT_EQ(PartsOf(version), c.parts);
        const auto entries = log.Entries();
        if (!c.logged)
        {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        // Stops the test before entries[0] is read from an empty list.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].find(u"Level: 1\n"), std::u16string::npos);
        EXPECT_NE(entries[0].find(c.logged), std::u16string::npos);
    }
}

} // namespace
