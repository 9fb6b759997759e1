// Number texts: printf-equal formatting and wcstol/wcstoul-equal parsing.
#include "platform/win32/CrtText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace {

// Checks number formatting and parsing against tables of expected results. Formatter results are
// computed while the table is built, then narrowed and compared as plain strings. The signed and
// unsigned parsers share one case type and one checking routine, which compares the value, the
// stopping position and two flags. Narrowing copies unit by unit, so it suits ASCII text only.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end()); // the formatters write ASCII
}

TEST(CrtTextTest, FormattingMatchesPrintf)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        // Serves as the trace label only; no formatting is done with it.
        const char* format;
        std::u16string actual;
        const char* expected;
    };
    // The width counts the sign, and zeros go after it while spaces go before: -5 in width 4 gives
    // "-005" or "  -5". A number wider than the field is not cut. With 18 significant digits 1e17
    // still fits in plain notation, while 1e18 needs 19 digits and switches to an exponent.
    const Case cases[] = {
        {"%d INT32_MIN", FormatInt32(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        {"%d 0", FormatInt32(0), "0"},
        {"%lu UINT32_MAX", FormatUInt32(4294967295u), "4294967295"},
        {"%x", FormatHex(0xABCu), "abc"},
        {"%0lX", FormatHex(0x8004020Eu, true), "8004020E"},
        {"%0lX 0", FormatHex(0, true), "0"},
        {"%04d", FormatPadded(2024, 4, u'0'), "2024"},
        {"%03d", FormatPadded(7, 3, u'0'), "007"},
        {"%02d", FormatPadded(0, 2, u'0'), "00"},
        {"%2d", FormatPadded(9, 2, u' '), " 9"},
        {"%2d wide", FormatPadded(12345, 2, u' '), "12345"},
        {"%04d negative", FormatPadded(-5, 4, u'0'), "-005"},
        {"%4d negative", FormatPadded(-5, 4, u' '), "  -5"},
        {"%.18g 0.1", FormatDoubleG18(0.1), "0.100000000000000006"},
        {"%.18g 1.5", FormatDoubleG18(1.5), "1.5"},
        {"%.18g 1e17", FormatDoubleG18(1e17), "100000000000000000"},
        {"%.18g 1e18", FormatDoubleG18(1e18), "1e+18"},
        {"%.18g 1e-5", FormatDoubleG18(1e-5), "1.00000000000000008e-05"},
        {"%.18g -0", FormatDoubleG18(-0.0), "-0"},
        {"%.18g NaN", FormatDoubleG18(nan), "1.#QNAN"},
        {"%.18g inf", FormatDoubleG18(inf), "1.#INF"},
        {"%.18g -inf", FormatDoubleG18(-inf), "-1.#INF"},
        {"shortest 0.1", FormatDoubleShortest(0.1), "0.1"},
        {"shortest 1e20", FormatDoubleShortest(1e20), "1e+20"},
        {"shortest -inf", FormatDoubleShortest(-inf), "-1.#INF"},
        {"shortest float 0.1", FormatFloatShortest(0.1f), "0.1"},
        {"shortest float NaN", FormatFloatShortest(std::numeric_limits<float>::quiet_NaN()), "1.#QNAN"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Narrow(c.actual), c.expected);
    }
}

template <class T>
struct ParseCase
{
    std::u16string_view text;
    int base;
    T value;
    // Count of code units consumed from the start of the text, with leading blanks, sign and
    // prefix included: "  42xyz" stops at 4. It is 0 when no number was read.
    std::size_t end;
    // Set when the number is out of range; the value is then the nearest limit for signed parsing
    // and the maximum for unsigned.
    bool overflow;
    // Tells a parsed zero from no number at all, since both give the value 0.
    bool anyDigits;
};

template <class T, class Parse>
void CheckParse(const ParseCase<T>& c, Parse parse)
{
    SCOPED_TRACE(Narrow(std::u16string(c.text)) + " base " + std::to_string(c.base));
    const ParsedNumber<T> r = parse(c.text, c.base);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.overflow, c.overflow);
    EXPECT_EQ(r.anyDigits, c.anyDigits);
}

TEST(CrtTextTest, ParseLongFollowsWcstol)
{
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // Base 0 takes the base from the prefix, so "010" is 8 and "08" stops after its zero. A "0x"
    // with no hex digit behind it reads as the zero alone, ending before the x. Overflowing digits
    // are still consumed: the twenty nines end at 20. In base 36, "zz" is 35 * 36 + 35 = 1295.
    // Bases 1 and 37 are refused like text without digits.
    const ParseCase<std::int32_t> cases[] = {
        {u"  42xyz", 10, 42, 4, false, true},
        {u"\t\r\n\v\f-17", 10, -17, 8, false, true},
        {u"+5", 10, 5, 2, false, true},
        {u"12a", 10, 12, 2, false, true},
        {u"2147483647", 10, max, 10, false, true},
        {u"2147483648", 10, max, 10, true, true},
        {u"-2147483648", 10, min, 11, false, true},
        {u"-2147483649", 10, min, 11, true, true},
        {u"99999999999999999999x", 10, max, 20, true, true},
        {u"0x1F", 16, 31, 4, false, true},
        {u"1f", 16, 31, 2, false, true},
        {u"-0X1F", 0, -31, 5, false, true},
        {u"0x1F", 10, 0, 1, false, true},
        {u"010", 0, 8, 3, false, true},
        {u"08", 0, 0, 1, false, true},
        {u"0x", 16, 0, 1, false, true},
        {u" 0xg", 0, 0, 2, false, true},
        {u"zz", 36, 1295, 2, false, true},
        {std::u16string_view(u"7\0"
                             "9",
                             3),
         10, 7, 1, false, true},
        {u"", 10, 0, 0, false, false},
        {u"   ", 10, 0, 0, false, false},
        {u"- 5", 10, 0, 0, false, false},
        {u"abc", 10, 0, 0, false, false},
        {u"12", 1, 0, 0, false, false},
        {u"12", 37, 0, 0, false, false},
    };
    for (const auto& c : cases)
        CheckParse(c, ParseLong);
}

TEST(CrtTextTest, ParseULongFollowsWcstoul)
{
    constexpr std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
    // A minus sign negates modulo 2^32 without counting as overflow: "-1" gives the maximum and
    // "-4294967295" gives 1. Overflow depends on the digits before negation, so "-4294967296" is
    // out of range and gives the maximum.
    const ParseCase<std::uint32_t> cases[] = {
        {u"4294967295", 10, max, 10, false, true}, {u"4294967296", 10, max, 10, true, true},
        {u"-1", 10, max, 2, false, true},          {u" -1", 10, max, 3, false, true},
        {u"-4294967295", 10, 1, 11, false, true},  {u"-4294967296", 10, max, 11, true, true},
        {u"+7 ", 10, 7, 2, false, true},           {u"0xFFFFFFFF", 16, max, 10, false, true},
        {u"0x100000000", 0, max, 11, true, true},  {u"x1", 16, 0, 0, false, false},
    };
    for (const auto& c : cases)
        CheckParse(c, ParseULong);
}

TEST(CrtTextTest, HexDigitValueReadsDigitsOfEitherCaseAndNothingAroundThem)
{
    // The refused characters include the direct neighbours of the three digit ranges, such as '/'
    // before '0' and ':' after '9', which catch a bound that is off by one.
    const std::pair<char16_t, int> cases[] = {
        {u'0', 0},  {u'9', 9},   {u'a', 10}, {u'f', 15},      {u'A', 10}, {u'F', 15},
        {u'/', -1}, {u':', -1},  {u'@', -1}, {u'G', -1},      {u'`', -1}, {u'g', -1},
        {u' ', -1}, {u'\0', -1}, {u'x', -1}, {u'\uFF10', -1}, // a full-width zero
    };
    for (const auto& [c, value] : cases)
    {
        // Traced as a number, since the zero character would not be readable in a message.
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(HexDigitValue(c), value);
    }
}

} // namespace
