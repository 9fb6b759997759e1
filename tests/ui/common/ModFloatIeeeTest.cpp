// Tests of the decimal-text to IEEE-754 single conversion: worked values,
// values below 1 with their full 23 bits, exponent input, the separator
// window, both user separators, and every refused text.
#include "ui/common/ModFloatIeee.h"

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace {

using namespace ModFloatIeee;

constexpr std::u16string_view kUserSeparators[] = {u".", u","};

struct Conversion
{
    std::u16string_view text;
    std::u16string_view expected;
};

TEST(ModFloatIeeeTest, ConvertsUnderEitherUserSeparator)
{
    const Conversion cases[] = {
        // Values of 1 and more: the mantissa is cut, never rounded.
        {u"4", u"40800000"},
        {u"8", u"41000000"},
        {u"12", u"41400000"},
        {u"16", u"41800000"},
        {u"20", u"41A00000"},
        {u"1.5", u"3FC00000"},
        {u"-2.5", u"C0200000"},
        {u"100", u"42C80000"},
        {u"3.14159", u"40490FCF"},
        {u"16777217", u"4B800000"},
        {u"2147483647", u"4EFFFFFF"},
        {u"12.5", u"41480000"},
        {u"12,5", u"41480000"},
        {u"1234567.875", u"4996B43F"},
        // Below 1: 23 bits after the first 1 bit.
        {u"0.5", u"3F000000"},
        {u"0,25", u"3E800000"},
        {u"0.1", u"3DCCCCCC"},
        {u"0.3", u"3E999999"},
        {u"0.0039083", u"3B801132"},
        {u"0.00000001", u"322BCC77"},
        {u"0.0000005775", u"351B057F"},
        {u"-0.000000000004183", u"AC932D1D"},
        {u"0.00001", u"3727C5AC"},
        {u".5", u"3F000000"},
        {u"-,5", u"BF000000"},
        {u"5.", u"40A00000"},
        // The smallest normal single is 2^-126; anything below is zero with its sign.
        {u"1.1754944e-38", u"00800000"},
        {u"1.2e-38", u"0082AB1E"},
        {u"1e-38", u"00000000"},
        {u"-1e-38", u"80000000"},
        // Zeros.
        {u"0", u"00000000"},
        {u"0.0", u"00000000"},
        {u"0.00", u"00000000"},
        {u"0.000", u"00000000"},
        {u"0.0000", u"00000000"},
        {u"0,0", u"00000000"},
        {u"0,00", u"00000000"},
        {u"0,000", u"00000000"},
        {u"0,0000", u"00000000"},
        {u"0.00000", u"00000000"},
        {u"", u"00000000"},
        {u"   ", u"00000000"},
        {u"-0", u"80000000"},
        // A separator after the tenth character: the whole text is rounded to an
        // integer, halves to even, and the fraction is not used.
        {u"1234567890.5", u"4E932C05"},
        {u"0000000001.5", u"40000000"},
        {u"0000000002.5", u"40000000"},
        {u"2147483647.4", u"4EFFFFFF"},
        // Exponents are rewritten exactly first.
        {u"-5.775E-07", u"B51B057F"},
        {u"1.5e3", u"44BB8000"},
        {u"-1,5E+3", u"C4BB8000"},
        {u"5e-2", u"3D4CCCCC"},
        // Blanks around the text are trimmed, also before a sign.
        {u"  -2.5  ", u"C0200000"},
    };
    for (std::u16string_view separator : kUserSeparators)
    {
        for (const Conversion& c : cases)
        {
            SCOPED_TRACE("separator " + Narrow(separator) + ", text \"" + Narrow(c.text) + "\"");
            EXPECT_EQ(ConvertDecimalToIeee(c.text, separator), c.expected);
        }
    }
}

TEST(ModFloatIeeeTest, RefusesTextsThatAreNoNumberOfTheAcceptedForms)
{
    const std::u16string_view cases[] = {
        u"1.2.3", u"12345678901", u"12abc",  u"abc",   u"1O0",    u"+5",           u"1 2",        u"-",
        u"--1",   u"1.234,5",     u"1,2.5",  u".",     u"-.",     u"1e",           u"1e+",        u"e5",
        u"1.e5",  u".5e1",        u"1e20",   u"1e100", u"1e-100", u"2147483647.5", u"2147483648", u"1.#INF",
        u"0x10",  u"1\u00A02",    u"\u0661",
    };
    for (std::u16string_view separator : kUserSeparators)
    {
        for (std::u16string_view text : cases)
        {
            SCOPED_TRACE("separator " + Narrow(separator) + ", text \"" + Narrow(text) + "\"");
            EXPECT_THROW(ConvertDecimalToIeee(text, separator), FloatConversionError);
        }
    }
}

TEST(ModFloatIeeeTest, ASingleIsReadBackFromItsDigits)
{
    EXPECT_EQ(ConvertIeeeToSingle(ConvertDecimalToIeee(u"60", u".")), 60.0f);
    EXPECT_EQ(ConvertIeeeToSingle(u"c0200000"), -2.5f);
    // Cut, not rounded: what is sent is a little less than the text.
    EXPECT_LT(ConvertIeeeToSingle(ConvertDecimalToIeee(u"0.1", u".")), 0.1f);
    EXPECT_TRUE(std::signbit(ConvertIeeeToSingle(ConvertDecimalToIeee(u"-0", u"."))));
    for (std::u16string_view text : {u"", u"4270000", u"427000000", u"4270000G", u"-4270000"})
    {
        SCOPED_TRACE(Narrow(text));
        EXPECT_THROW(ConvertIeeeToSingle(text), FloatConversionError);
    }
}

TEST(ModFloatIeeeTest, NoConversionCarriesIntoTheNext)
{
    EXPECT_EQ(ConvertDecimalToIeee(u"0.00000", u"."), u"00000000");
    EXPECT_EQ(ConvertDecimalToIeee(u"5", u"."), u"40A00000");
    EXPECT_EQ(ConvertDecimalToIeee(u"0.00000", u"."), u"00000000");
    EXPECT_EQ(ConvertDecimalToIeee(u"12,75", u"."), u"414C0000");
    EXPECT_EQ(ConvertDecimalToIeee(u"3", u"."), u"40400000");
}

TEST(ModFloatIeeeTest, TheUserSeparatorIsReadAsTheSystemGivesIt)
{
    // NUL characters and blanks around it are ignored; a separator other than
    // "," and "." separates too; an empty one is refused.
    EXPECT_EQ(ConvertDecimalToIeee(u"12.5", std::u16string_view(u" ,\0", 3)), u"41480000");
    EXPECT_EQ(ConvertDecimalToIeee(u"12\u066B5", u"\u066B"), u"41480000");
    EXPECT_EQ(ConvertDecimalToIeee(u"12.5", u"\u066B"), u"41480000");
    EXPECT_THROW(ConvertDecimalToIeee(u"12\u066B5.5", u"\u066B"), FloatConversionError);
    EXPECT_THROW(ConvertDecimalToIeee(u"12.5", std::u16string_view(u" \0", 2)), FloatConversionError);
}

TEST(ModFloatIeeeTest, FractionDigitsComeFromExactDoubling)
{
    EXPECT_EQ(ConvertFractionToBinary(u"25"), "01");
    EXPECT_EQ(ConvertFractionToBinary(u""), "");
    // 0.1 = 0.000110011..., cut 23 places after its first 1 bit at place 4.
    EXPECT_EQ(ConvertFractionToBinary(u"1"), "000110011001100110011001100");
    // No 1 bit within 126 places: 126 zeros, which normalise to zero.
    EXPECT_EQ(ConvertFractionToBinary(u"00000000000000000000000000000000000000001"), std::string(126, '0'));
    EXPECT_THROW(ConvertFractionToBinary(u"2x"), FloatConversionError);
}

} // namespace
