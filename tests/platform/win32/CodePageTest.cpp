// MultiByteToWideChar: Windows-1252 bytes as UTF-16, the terminator rules and
// the buffer contract.
#include "platform/win32/CodePage.h"

#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of byte strings through MultiByteToWideChar and compares counts, code units and last
// errors. Conversions go through two calls, as a caller would make them: one without a buffer to
// learn the size, one to fill a buffer of exactly that size. Refusals must return 0 and leave the
// matching error code.
TEST(CodePageTest, ConvertsEveryByteOfWindows1252)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int count;
        std::u16string expected; // the code units written, terminator included when converted
    };
    // A count of -1 reads up to the first zero byte and counts the terminator, so the three bytes
    // of the first row give 4 units. An explicit count converts exactly that many bytes, zeros
    // included, and adds no terminator.
    const Case cases[] = {
        {"Latin-1 letters", "G\xE9\xFF", -1, std::u16string(u"G\u00E9\u00FF\0", 4)},
        {"stops at the first zero byte", std::string("G\xE9\0A", 4), -1, std::u16string(u"G\u00E9\0", 3)},
        {"explicit count keeps zeros", std::string("G\0A", 3), 3, std::u16string(u"G\0A", 3)},
        {"typographic range", "\x80\x8A\x99\x9F", -1, std::u16string(u"\u20AC\u0160\u2122\u0178\0", 5)},
        {"unassigned bytes keep their value", "\x81\x8D\x8F\x90\x9D", 5, u"\u0081\u008D\u008F\u0090\u009D"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int needed = MultiByteToWideChar(CP_WINDOWS_1252, 0, c.bytes.data(), c.count, nullptr, 0);
        ASSERT_EQ(needed, static_cast<int>(c.expected.size()));
        // The filler makes a unit that was counted but not written show up in the comparison.
        std::u16string wide(static_cast<std::size_t>(needed), u'#');
        EXPECT_EQ(MultiByteToWideChar(CP_WINDOWS_1252, 0, c.bytes.data(), c.count, wide.data(), needed), needed);
        EXPECT_EQ(wide, c.expected);
    }
}

TEST(CodePageTest, RefusesWhatItCannotConvert)
{
    char16_t buffer[8] = {};
    struct Case
    {
        const char* name;
        UINT codePage;
        DWORD flags;
        const char* text;
        int count;
        char16_t* wide;
        int capacity;
        DWORD error;
    };
    // Each row breaks one rule. In the first, "abc" needs 4 units with its terminator and the
    // capacity is 3.
    const Case cases[] = {
        {"buffer too small", CP_WINDOWS_1252, 0, "abc", -1, buffer, 3, ERROR_INSUFFICIENT_BUFFER},
        {"other code page", 65001, 0, "abc", -1, buffer, 8, ERROR_INVALID_PARAMETER},
        {"flags", CP_WINDOWS_1252, 1, "abc", -1, buffer, 8, ERROR_INVALID_PARAMETER},
        {"null text", CP_WINDOWS_1252, 0, nullptr, -1, buffer, 8, ERROR_INVALID_PARAMETER},
        {"empty count", CP_WINDOWS_1252, 0, "abc", 0, buffer, 8, ERROR_INVALID_PARAMETER},
        {"null buffer with capacity", CP_WINDOWS_1252, 0, "abc", -1, nullptr, 8, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared so that an error left by the previous row cannot satisfy this one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.text, c.count, c.wide, c.capacity), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
