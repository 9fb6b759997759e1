// Tests of the number texts of the views: fixed-point display with decimal
// rounding, non-finite texts, leading-number reading, the integer readers and
// the rounding reader of typed numbers.
#include "ui/common/NumberText.h"

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace NumberText;

// Feeds literal texts to the number readers and the fixed-point formatter and compares each result
// with a literal expectation. The readers differ in strictness: the formatter takes the leading
// number and ignores what follows, the integer readers want the whole text and throw, and the
// rounding reader returns an empty optional instead of throwing. The case tables share no state,
// and a scoped trace names the row that failed.
TEST(NumberTextTest, FormatFixedRoundsTheDecimalDigitsOfTheText)
{
    struct Case
    {
        std::u16string_view text;
        int decimals;
        std::u16string_view expected; // with the separator "."
    };
    // Rounding works on the written decimal digits, with halves going away from zero: "0.125"
    // gives 0.13 and "-0.125" gives -0.13. A carry may lengthen the number, as "9.995" becomes
    // 10.00, and a result that rounds to zero loses its minus sign. "-1.#QNAN" is not one of the
    // non-finite names, so only its leading -1 is read.
    const Case cases[] = {
        {u"20", 2, u"20.00"},
        {u"-3.456", 2, u"-3.46"},
        {u"0.125", 2, u"0.13"},
        {u"-0.125", 2, u"-0.13"},
        {u"2.67499995231628418", 2, u"2.67"},
        {u"9.995", 2, u"10.00"},
        {u"-0.001", 2, u"0.00"},
        {u"-0", 2, u"0.00"},
        {u"abc", 2, u"0.00"},
        {u"", 2, u"0.00"},
        {u"-", 2, u"0.00"},
        {u".", 2, u"0.00"},
        {u"007", 2, u"7.00"},
        {u"  +7", 2, u"7.00"},
        {u".5", 2, u"0.50"},
        {u"5.", 2, u"5.00"},
        {u"12.5abc", 2, u"12.50"},
        {u"12,5", 2, u"12.00"},
        {u"1e", 2, u"1.00"},
        {u"1e+", 2, u"1.00"},
        {u"1.5E2", 2, u"150.00"},
        {u"123456789012345678901234567890", 2, u"123456789012345678901234567890.00"},
        {u"3.40282346638528860e+38", 2, u"340282346638528860000000000000000000000.00"},
        {u"1e-999999999999", 2, u"0.00"},
        {u"0e999999999999", 2, u"0.00"},
        {u"1.#R", 2, u"1.#R"},
        {u"1.#QNAN", 2, u"1.#QNAN"},
        {u"1.#INF", 2, u"1.#INF"},
        {u"-1.#INF", 2, u"-1.#INF"},
        {u"-1.#QNAN", 2, u"-1.00"},
        {u"20", 12, u"20.000000000000"},
        {u"-5.77499990351498127e-07", 12, u"-0.000000577500"},
        {u"1.00000000000000008e-05", 12, u"0.000010000000"},
        {u"0.1000000000005", 12, u"0.100000000001"},
        {u"1.#QNAN", 12, u"1.#QNAN"},
        {u"2.5", 0, u"3"},
    };
    for (std::u16string_view separator : {u".", u","})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE("separator " + Narrow(separator) + ", text \"" + Narrow(c.text) + "\", " +
                         std::to_string(c.decimals) + " decimals");
            std::u16string expected(c.expected);
            // The "." inside a non-finite name is part of the name and stays whatever the
            // separator is. With 0 decimals the expected text has no ".", so find would return
            // npos and replace would throw.
            if (!IsNonFiniteText(c.text) && c.decimals > 0)
            {
                expected.replace(expected.find(u'.'), 1, separator);
            }
            EXPECT_EQ(FormatFixed(c.text, c.decimals, separator), expected);
        }
    }
}

TEST(NumberTextTest, FormatFixedRefusesWhatItCannotShow)
{
    EXPECT_THROW(FormatFixed(u"1e400", 2, u"."), NumberTextError);
    // An exponent this long overflows a 32-bit integer, yet it must still count as huge. The same
    // exponent on a zero is accepted above and prints 0.00.
    EXPECT_THROW(FormatFixed(u"1e999999999999", 2, u"."), NumberTextError);
    EXPECT_THROW(FormatFixed(u"1", -1, u"."), NumberTextError);
}

TEST(NumberTextTest, NonFiniteTextsAreExactlyTheFourNames)
{
    for (std::u16string_view text : {u"1.#R", u"1.#QNAN", u"1.#INF", u"-1.#INF"})
    {
        SCOPED_TRACE(Narrow(text));
        EXPECT_TRUE(IsNonFiniteText(text));
    }
    // Near misses: the comparison is exact in letter case, sign and blanks.
    for (std::u16string_view text : {u"1.#inf", u"1.#IND", u" 1.#INF", u"1.#INF ", u"+1.#INF", u"-1.#QNAN", u""})
    {
        SCOPED_TRACE(Narrow(text));
        EXPECT_FALSE(IsNonFiniteText(text));
    }
}

TEST(NumberTextTest, ReadLeadingNumberKeepsTheExactDecimal)
{
    // The value stays a digit string with a power of ten. The two decimals lower the exponent from
    // -3 to -5, so 1250 times 10^-5 is 0.0125. Leading zeros go, but the trailing zero stays in
    // the digits.
    const DecimalNumber number = ReadLeadingNumber(u" -0012.50e-3xyz");
    EXPECT_TRUE(number.negative);
    EXPECT_EQ(number.digits, "1250");
    EXPECT_EQ(number.exponent, -5);

    // Without a single digit there is no number, so the sign that was read is dropped as well.
    const DecimalNumber nothing = ReadLeadingNumber(u"-.e5");
    EXPECT_FALSE(nothing.negative);
    EXPECT_EQ(nothing.digits, "");
}

TEST(NumberTextTest, IntegerReaders)
{
    struct Case
    {
        std::u16string_view text;
        std::int32_t value;
    };
    const Case int16Cases[] = {
        {u"128", 128}, {u" -5 ", -5}, {u"007", 7}, {u"+12", 12}, {u"32767", 32767}, {u"-32768", -32768}, {u"\t0", 0},
    };
    for (const Case& c : int16Cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(ReadInt16(c.text), c.value);
    }
    // Unlike the formatter, this reader accepts no partial number: a fraction, an exponent or
    // trailing text throws, as does a value one step outside the 16-bit range.
    for (std::u16string_view text :
         {u"32768", u"-32769", u"1.5", u"", u" ", u"1e2", u"abc", u"- 5", u"+-5", u"5 5", u"99999999999999999999"})
    {
        SCOPED_TRACE(Narrow(text));
        EXPECT_THROW(ReadInt16(text), NumberTextError);
    }
    EXPECT_EQ(ReadInt32(u"2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(ReadInt32(u"-2147483648"), -2147483647 - 1);
    EXPECT_THROW(ReadInt32(u"2147483648"), NumberTextError);
    EXPECT_THROW(ReadInt32(u"-2147483649"), NumberTextError);
}

} // namespace

TEST(NumberTextTest, ReadNearestIntegerRoundsHalvesToEven)
{
    struct Case
    {
        std::u16string_view text;
        std::int64_t value;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, whereas FormatFixed shows
    // 2.5 with no decimals as 3.
    const Case cases[] = {
        {u"4660", 4660},         {u" +7 ", 7},  {u"-1", -1}, {u"2.5", 2}, {u"3.5", 4}, {u"2.51", 3},
        {u"2.4999", 2},          {u"-2.5", -2}, {u".5", 0},  {u"1.", 1},  {u"007", 7}, {u"\t16777215.4", 16777215},
        {u"16777216", 16777216}, {u"-0.6", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(ReadNearestInteger(c.text), c.value);
    }
    // An exponent is refused here although FormatFixed reads one. Failure is an empty optional, so
    // callers must test the result before using it.
    for (std::u16string_view text : {u"", u" ", u"abc", u"1e3", u"1,5", u"+-1", u"1 000", u".", u"-", u"5x", u"0x10"})
    {
        SCOPED_TRACE(Narrow(text));
        EXPECT_EQ(ReadNearestInteger(text), std::nullopt);
    }
    // Far beyond every field, a number stays beyond it.
    EXPECT_GT(*ReadNearestInteger(u"99999999999999999999999999"), 1'000'000'000'000'000);
    EXPECT_LT(*ReadNearestInteger(u"-99999999999999999999999999"), -1'000'000'000'000'000);
}
