// The fixed simple case mapping and the case-insensitive compare.
#include "platform/win32/TextCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextCaseTest, OnlyAsciiAndLatin1LettersChange)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        std::u16string lower;
        std::u16string upper;
    };
    // Latin-1 pairs lie 0x20 apart, as U+00C0 and U+00E0 do, but that offset alone is not enough.
    // It would also join the signs U+00D7 and U+00F7, and U+00DF with U+00FF, which are not case
    // pairs.
    const Case cases[] = {
        {"ASCII", u"Abc-XYZ 09", u"abc-xyz 09", u"ABC-XYZ 09"},
        {"Latin-1 letters", u"\u00C0\u00DE\u00E0\u00FE", u"\u00E0\u00FE\u00E0\u00FE", u"\u00C0\u00DE\u00C0\u00DE"},
        {"multiplication and division signs", u"\u00D7\u00F7", u"\u00D7\u00F7", u"\u00D7\u00F7"},
        {"letters without a Latin-1 partner", u"\u00DF\u00FF\u00B5", u"\u00DF\u00FF\u00B5", u"\u00DF\u00FF\u00B5"},
        {"beyond Latin-1", u"\u0100\u0391\u0410", u"\u0100\u0391\u0410", u"\u0100\u0391\u0410"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mapping works in place, so each direction gets its own copy of the text.
        std::u16string lower = c.text;
        EXPECT_EQ(CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size())), lower.size());
        EXPECT_EQ(lower, c.lower);
        std::u16string upper = c.text;
        CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
        EXPECT_EQ(upper, c.upper);
    }
    std::u16string part = u"ABCD";
    CharLowerBuffW(part.data(), 2);
    EXPECT_EQ(part, u"abCD") << "only the given length changes";
}

TEST(TextCaseTest, CompareIgnoresCaseOfTheMapping)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    // The last row fixes the direction of the folding: "[" is 0x5B and sorts before "a" at 0x61,
    // but would sort after "A" at 0x41 if both sides were raised to upper case.
    const Case cases[] = {
        {u"Config.XML", u"config.xml", 0},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", 0},
        {u"", u"", 0},
        {u"abc", u"abd", -1},
        {u"abc", u"ab", 1},
        {u"[", u"a", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sign);
        const int result = _wcsicmp(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because callers may rely on its sign but not on its
        // size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
    // The texts differ only in the fourth character, which the count of 3 leaves out.
    EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);
}

} // namespace
