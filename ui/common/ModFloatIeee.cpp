// Decimal text to IEEE-754 single by digit-text arithmetic.
#include "ui/common/ModFloatIeee.h"

#include "ui/common/NumberText.h"
#include "ui/common/mFunctionsHART.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace ModFloatIeee {
namespace {

// Turns typed decimal text into the eight hex digits of an IEEE-754 single, working on digit
// strings instead of floating-point arithmetic. Separators are first unified and an exponent is
// written out, then the integer and fraction parts become binary text separately. Joined by a
// point, they are normalized into exponent and mantissa bits, and the 32 bits are read off four at
// a time. Surplus mantissa bits are cut, not rounded. The steps share no state, and the text
// errors they detect are thrown as FloatConversionError. The way back from hex to a float
// reinterprets the bits.
constexpr int kMantissaBits = 23;
constexpr int kExponentBias = 127;
/// The last fraction place whose 1 bit still gives a normal single.
constexpr int kLastFractionPlace = 126;
/// Characters of the magnitude text searched for the separator.
constexpr std::size_t kSeparatorWindow = 10;
// Together with the digit loop's clamp, this bounds the exponent before it is narrowed to 32 bits.
constexpr std::int64_t kMaxTypedExponent = 99;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// True for empty text, so callers that need at least one digit test for that themselves.
bool AllDigits(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), IsDigit);
}

/// The user's separator without NUL characters and surrounding blanks.
std::u16string CleanSeparator(std::u16string_view separator)
{
    std::u16string clean;
    // NULs go before the trim, so blanks that stood in front of a trailing NUL end up at the edge
    // and are trimmed too.
    std::copy_if(separator.begin(), separator.end(), std::back_inserter(clean), [](char16_t c) { return c != u'\0'; });
    clean = NumberText::TrimBlanks(clean);
    if (clean.empty())
    {
        throw FloatConversionError("The user's decimal separator is empty");
    }
    return clean;
}

/// The text with every separator ("," "." or the user's own) written as the
/// user's separator. A text holding two kinds of separator ("1.234,5") fails.
std::u16string UnifySeparators(std::u16string_view text, std::u16string_view separator)
{
    std::u16string unified;
    std::u16string_view kind;
    for (std::size_t pos = 0; pos < text.size();)
    {
        std::u16string_view found;
        // The user's separator is tried first because it may be longer than one character or may
        // itself contain a comma or point.
        if (text.substr(pos).starts_with(separator))
        {
            found = separator;
        }
        else if (text[pos] == u',' || text[pos] == u'.')
        {
            found = text.substr(pos, 1);
        }
        if (found.empty())
        {
            unified.push_back(text[pos++]);
            continue;
        }
        // Only mixed kinds fail here. A repeated separator of one kind, as in "1,234,567", passes
        // and is rejected later, when the second one turns up among the fraction digits.
        if (!kind.empty() && kind != found)
        {
            throw FloatConversionError("The text holds two kinds of decimal separator");
        }
        kind = found;
        unified += separator;
        pos += found.size();
    }
    return unified;
}

/// The plain decimal form of [-]digits[sep digits](e|E)[+|-]digits, exactly
/// ("1.5e3" → "1500"); any other text with an "e" fails, a text without one is
/// returned unchanged.
std::u16string RewriteExponent(std::u16string_view text, std::u16string_view separator)
{
    // Splits at the first "e"; a second one stays in the exponent text and fails the digit check.
    const std::size_t e = text.find_first_of(u"eE");
    if (e == std::u16string_view::npos)
    {
        return std::u16string(text);
    }
    std::u16string_view mantissa = text.substr(0, e);
    std::u16string_view exponentText = text.substr(e + 1);
    const bool negative = mantissa.starts_with(u'-');
    if (negative)
    {
        mantissa.remove_prefix(1);
    }
    std::u16string_view integerDigits = mantissa;
    std::u16string_view fractionDigits;
    if (const std::size_t sep = mantissa.find(separator); sep != std::u16string_view::npos)
    {
        integerDigits = mantissa.substr(0, sep);
        fractionDigits = mantissa.substr(sep + separator.size());
        if (fractionDigits.empty())
        {
            throw FloatConversionError("A separator before an exponent needs digits after it");
        }
    }
    bool negativeExponent = false;
    if (exponentText.starts_with(u'+') || exponentText.starts_with(u'-'))
    {
        negativeExponent = exponentText.front() == u'-';
        exponentText.remove_prefix(1);
    }
    // An integer digit is required here, so ".5e3" fails although ".5" without an exponent is
    // accepted.
    if (integerDigits.empty() || !AllDigits(integerDigits) || !AllDigits(fractionDigits) || exponentText.empty() ||
        !AllDigits(exponentText))
    {
        throw FloatConversionError("The text is not a decimal number");
    }
    std::int64_t exponent = 0;
    for (char16_t c : exponentText)
    {
        // Clamping to 100 keeps a long exponent from overflowing while still marking it as too
        // large; leading zeros do no harm, so "e0005" is 5.
        exponent = std::min(exponent * 10 + (c - u'0'), kMaxTypedExponent + 1);
    }
    if (exponent > kMaxTypedExponent)
    {
        throw FloatConversionError("An exponent lies beyond 99");
    }
    NumberText::DecimalNumber number;
    for (char16_t c : integerDigits)
    {
        number.digits.push_back(static_cast<char>(c - u'0' + '0'));
    }
    for (char16_t c : fractionDigits)
    {
        number.digits.push_back(static_cast<char>(c - u'0' + '0'));
    }
    // The digits are stored without a separator, so the exponent drops by the number of fraction
    // digits. "1.5e3" gives digits 15 and exponent 3 - 1 = 2; "1.5e-3" gives 15 and -4, which is
    // then formatted with four places as 0.0015.
    number.exponent = static_cast<std::int32_t>((negativeExponent ? -exponent : exponent) -
                                                static_cast<std::int64_t>(fractionDigits.size()));
    try
    {
        return (negative ? u"-" : u"") + NumberText::FormatDecimal(number, std::max(0, -number.exponent), separator);
    }
    catch (const NumberText::NumberTextError&)
    {
        // Translated so that callers see the same error type as for other bad text.
        throw FloatConversionError("The integer part does not fit 32 bits");
    }
}

/// The integer value of integer digits and the fraction digits after them,
/// rounded half to even.
std::int32_t RoundToInteger(std::u16string_view integerDigits, std::u16string_view fractionDigits)
{
    // For all zeros the search returns npos, and the minimum turns that into removing the whole
    // text, leaving the value 0.
    integerDigits.remove_prefix(std::min(integerDigits.find_first_not_of(u'0'), integerDigits.size()));
    std::int64_t value = 0;
    for (char16_t c : integerDigits)
    {
        value = value * 10 + (c - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > std::numeric_limits<std::int32_t>::max())
        {
            throw FloatConversionError("The integer part does not fit 32 bits");
        }
    }
    if (!fractionDigits.empty())
    {
        // Tells an exact half from anything above it: 2.5 stays 2 and 3.5 becomes 4, but 2.51
        // becomes 3.
        const bool rest = fractionDigits.find_first_not_of(u'0', 1) != std::u16string_view::npos;
        if (fractionDigits[0] > u'5' || (fractionDigits[0] == u'5' && (rest || value % 2 == 1)))
        {
            ++value;
        }
    }
    // Rounding up can pass the limit the loop enforced: 2147483647.5 becomes 2147483648 and fails
    // here.
    if (value > std::numeric_limits<std::int32_t>::max())
    {
        throw FloatConversionError("The integer part does not fit 32 bits");
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

// For "5.5" the parts are "101" and "1", normalized to exponent 10000001 and mantissa 011 followed
// by zeros, which reads as 40B00000. Blank text passes every check and gives 00000000, whereas a
// lone "-" is refused. The sign is taken off first and only sets the top bit, so "-0" gives
// 80000000.
std::u16string ConvertDecimalToIeee(std::u16string_view text, std::u16string_view decimalSeparator)
{
    const std::u16string separator = CleanSeparator(decimalSeparator);
    const std::u16string plain = RewriteExponent(UnifySeparators(NumberText::TrimBlanks(text), separator), separator);

    const bool negative = plain.starts_with(u'-');
    const std::u16string_view magnitude = std::u16string_view(plain).substr(negative ? 1 : 0);
    if (negative && magnitude.empty())
    {
        throw FloatConversionError("A sign needs a number after it");
    }
    const IntegerPart integerPart = ConvertIntegerPart(magnitude, separator);
    const std::string fractionBits = ConvertFractionToBinary(integerPart.fractionDigits);
    const Normalized normalized = NormalizeMantissa(integerPart.bits + "." + fractionBits);

    const std::string bits = (negative ? "1" : "0") + normalized.exponentBits + normalized.mantissaBits;
    std::u16string hex;
    // One sign bit, 8 exponent bits and 23 mantissa bits make 32, hence exactly eight hex digits.
    for (std::size_t k = 0; k < bits.size(); k += 4)
    {
        hex.push_back(ConvertNibbleToHex(std::string_view(bits).substr(k, 4)));
    }
    return hex;
}

IntegerPart ConvertIntegerPart(std::u16string_view magnitude, std::u16string_view separator)
{
    std::u16string_view integerDigits = magnitude;
    std::u16string_view fractionDigits;
    const std::size_t sep = magnitude.find(separator);
    if (sep != std::u16string_view::npos)
    {
        integerDigits = magnitude.substr(0, sep);
        fractionDigits = magnitude.substr(sep + separator.size());
    }
    // One side of the separator may be empty, so "5." and ".5" are accepted, but a separator on
    // its own is not.
    if (!AllDigits(integerDigits) || !AllDigits(fractionDigits) ||
        (sep != std::u16string_view::npos && integerDigits.empty() && fractionDigits.empty()))
    {
        throw FloatConversionError("The text is not a decimal number");
    }
    // The position is counted without the sign. In "123456789.5" the separator is at 9 and the
    // fraction is kept; in "1234567890.5" it is at 10, so the fraction only rounds the integer,
    // here to the even 1234567890.
    if (sep != std::u16string_view::npos && sep < kSeparatorWindow)
    {
        return {ConvertIntegerToBinary(RoundToInteger(integerDigits, {})), std::u16string(fractionDigits)};
    }
    return {ConvertIntegerToBinary(RoundToInteger(integerDigits, fractionDigits)), {}};
}

std::string ConvertIntegerToBinary(std::int32_t value)
{
    if (value <= 0)
    {
        return "0";
    }
    std::string bits;
    for (; value > 0; value /= 2)
    {
        // Division yields the lowest bit first, so each new bit goes in front: 10 becomes "1010".
        bits.insert(bits.begin(), static_cast<char>('0' + value % 2));
    }
    return bits;
}

// Doubles the decimal fraction repeatedly; the carry out of its first digit is the next binary
// place. For "375" the doublings leave 75, 5 and nothing with carries 0, 1, 1, giving "011". Empty
// or all-zero digits give an empty text.
std::string ConvertFractionToBinary(std::u16string_view fractionDigits)
{
    if (!AllDigits(fractionDigits))
    {
        throw FloatConversionError("A fraction holds a character that is not a digit");
    }
    // The fraction as decimal digits, trailing zeros dropped: it is zero when empty.
    std::vector<int> fraction;
    for (char16_t c : fractionDigits)
    {
        fraction.push_back(c - u'0');
    }
    const auto dropTrailingZeros = [&fraction] {
        while (!fraction.empty() && fraction.back() == 0)
        {
            fraction.pop_back();
        }
    };
    dropTrailingZeros();

    std::string bits;
    int firstOnePlace = 0; // 0 while no 1 bit has come
    while (!fraction.empty())
    {
        // With no 1 bit in 126 places the value is below the smallest normal single, and the zeros
        // collected so far make it normalize to zero.
        if (firstOnePlace == 0 && static_cast<int>(bits.size()) == kLastFractionPlace)
        {
            break;
        }
        // The first 1 bit becomes the implicit leading bit, so 23 more places fill the mantissa.
        // Fractions such as 0.1 never end in binary and need this stop.
        if (firstOnePlace != 0 && static_cast<int>(bits.size()) == firstOnePlace + kMantissaBits)
        {
            break;
        }
        int carry = 0;
        // Runs from the last digit to the first, since each carry belongs to the digit on its
        // left.
        for (auto it = fraction.rbegin(); it != fraction.rend(); ++it)
        {
            const int doubled = *it * 2 + carry;
            *it = doubled % 10;
            carry = doubled / 10;
        }
        bits.push_back(static_cast<char>('0' + carry));
        if (carry == 1 && firstOnePlace == 0)
        {
            firstOnePlace = static_cast<int>(bits.size());
        }
        // Shortens the list as the fraction is used up; an exact fraction ends the loop by
        // becoming empty.
        dropTrailingZeros();
    }
    return bits;
}

Normalized NormalizeMantissa(std::string_view binaryText)
{
    const std::size_t point = binaryText.find('.');
    if (point == std::string_view::npos || binaryText.find('.', point + 1) != std::string_view::npos ||
        binaryText.find_first_not_of("01.") != std::string_view::npos)
    {
        throw FloatConversionError("A binary text must be integer bits, a point and fraction bits");
    }
    const std::size_t firstOne = binaryText.find('1');
    int exponent = 0;
    std::string digits; // the bits after the leading 1
    if (firstOne != std::string_view::npos && firstOne < point)
    {
        // The leading 1 of "101.1" stands two places above the units, so the exponent is 127 + 3 -
        // 0 - 1 = 129 and the remaining bits are "011".
        exponent = kExponentBias + static_cast<int>(point - firstOne) - 1;
        digits = std::string(binaryText.substr(firstOne + 1, point - firstOne - 1));
        digits += binaryText.substr(point + 1);
    }
    else if (firstOne != std::string_view::npos && static_cast<int>(firstOne - point) <= kLastFractionPlace)
    {
        // For "0.011" the first 1 is two places after the point, giving 127 - 2 = 125. The
        // branch's limit of 126 places keeps the exponent at 1 or more; smaller values fall
        // through with exponent and mantissa zero.
        exponent = kExponentBias - static_cast<int>(firstOne - point);
        digits = std::string(binaryText.substr(firstOne + 1));
    }
    // 255 is the exponent field of infinities and NaNs, so 254 is the largest a finite value can
    // use.
    if (exponent > 254)
    {
        throw FloatConversionError("The value is too large for a single");
    }
    Normalized normalized;
    for (int bit = 7; bit >= 0; --bit)
    {
        normalized.exponentBits.push_back(static_cast<char>('0' + ((exponent >> bit) & 1)));
    }
    // Pads short mantissas with zeros and cuts long ones without rounding, so 0.1 comes out as
    // 3DCCCCCC.
    digits.resize(kMantissaBits, '0');
    normalized.mantissaBits = digits;
    return normalized;
}

char16_t ConvertNibbleToHex(std::string_view digits)
{
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Missing digits count as 0 on the right, so "1" reads as 1000, which is 8.
        value = value * 2 + (i < digits.size() && digits[i] == '1' ? 1 : 0);
    }
    return GetHexDigit(value);
}

char16_t GetHexDigit(int value)
{
    constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
    // The table covers 0 to 14 here; 15 takes the fallback, and so would any value out of range.
    return value >= 0 && value < 15 ? kDigits[static_cast<std::size_t>(value)] : u'F';
}

float ConvertIeeeToSingle(std::u16string_view hex)
{
    if (hex.size() != 8)
    {
        throw FloatConversionError("A single has eight hex digits");
    }
    try
    {
        // Reinterprets the 32 bits without numeric conversion, so 40B00000 becomes 5.5.
        return std::bit_cast<float>(mFunctionsHART::ReadHex(hex));
    }
    catch (const mFunctionsHART::HartTextError&)
    {
        throw FloatConversionError("A single has hex digits only");
    }
}

} // namespace ModFloatIeee
