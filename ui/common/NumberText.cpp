// Exact decimal reading, rounding and fixed-point display of answer values.
#include "ui/common/NumberText.h"

#include <algorithm>
#include <array>
#include <limits>

namespace NumberText {
namespace {

// The limit keeps exponents within std::int32_t and lets the digit loop multiply by ten in 64 bits
// without overflow.
constexpr std::int64_t kExponentLimit = 1'000'000'000;
/// Where ReadNearestInteger stops growing a magnitude.
constexpr std::int64_t kNearestIntegerLimit = 1'000'000'000'000'000;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

/// Appends the digits starting at `pos` to `digits` and returns the position
/// after them.
std::size_t TakeDigits(std::u16string_view text, std::size_t pos, std::string& digits)
{
    // Appending lets ReadLeadingNumber gather integer and fraction digits in one string. The
    // position comes back unchanged when no digit stands there.
    while (pos < text.size() && IsDigit(text[pos]))
    {
        digits.push_back(static_cast<char>(text[pos] - u'0' + '0'));
        ++pos;
    }
    return pos;
}

void StripLeadingZeros(std::string& digits)
{
    // For an empty or all-zero string the search returns npos. The minimum with the size then
    // erases everything, which gives the empty form of zero.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
}

/// Adds one to a decimal digit string ("199" → "200", "99" → "100").
void Increment(std::string& digits)
{
    // The carry runs from the last digit while it meets nines. An empty string falls through to
    // the insert and becomes "1", which FormatDecimal needs when it rounds 0.5 up to 1.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
    {
        if (*it != '9')
        {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

std::int64_t ClampExponent(std::int64_t exponent)
{
    return std::clamp(exponent, -kExponentLimit, kExponentLimit);
}

std::u16string Widen(std::string_view digits)
{
    return std::u16string(digits.begin(), digits.end());
}

std::int64_t ReadInteger(std::u16string_view text, std::int64_t min, std::int64_t max)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+'))
    {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    // all_of is true for an empty range, so the separate test is what rejects an empty text or a
    // lone sign.
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit))
    {
        throw NumberTextError("The text is not a decimal integer");
    }
    std::int64_t magnitude = 0;
    for (char16_t c : text)
    {
        // For 16 bits the cap is 32767 + 1 + 32768 = 65536. It lies outside the range with either
        // sign, so a text of any length fails the range test instead of overflowing.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (c - u'0'), max + 1 - min); // held past either bound
    }
    // The sign is applied before the range test, so -32768 passes while 32768 fails.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < min || value > max)
    {
        throw NumberTextError("The integer lies outside its range");
    }
    return value;
}

} // namespace

std::u16string_view TrimBlanks(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

bool IsNonFiniteText(std::u16string_view text)
{
    constexpr std::array<std::u16string_view, 4> kNonFinite = {u"1.#R", u"1.#QNAN", u"1.#INF", u"-1.#INF"};
    return std::find(kNonFinite.begin(), kNonFinite.end(), text) != kNonFinite.end();
}

DecimalNumber ReadLeadingNumber(std::u16string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
    {
        ++pos;
    }
    DecimalNumber number;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
    {
        number.negative = text[pos] == u'-';
        ++pos;
    }
    pos = TakeDigits(text, pos, number.digits);
    std::size_t fractionDigits = 0;
    if (pos < text.size() && text[pos] == u'.')
    {
        const std::size_t integerDigits = number.digits.size();
        pos = TakeDigits(text, pos + 1, number.digits);
        fractionDigits = number.digits.size() - integerDigits;
    }
    // A text such as "-" or "." has no digits and gives a fresh zero, which also drops the sign
    // already read; "-0" keeps it.
    if (number.digits.empty())
    {
        return {};
    }
    std::int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E'))
    {
        std::size_t e = pos + 1;
        bool negativeExponent = false;
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
        {
            negativeExponent = text[e] == u'-';
            ++e;
        }
        // With no digit after the "e", the exponent stays 0 and the digits before it still count.
        for (; e < text.size() && IsDigit(text[e]); ++e)
        {
            exponent = std::min(exponent * 10 + (text[e] - u'0'), kExponentLimit);
        }
        if (negativeExponent)
        {
            exponent = -exponent;
        }
    }
    // Each fraction digit lowers the exponent by one: "1.25e3" has the digits 125 and the exponent
    // 3 - 2 = 1. The count was taken before leading zeros go, so "0.05" becomes 5 with exponent
    // -2.
    number.exponent = static_cast<std::int32_t>(
        ClampExponent(exponent - static_cast<std::int64_t>(std::min<std::size_t>(fractionDigits, kExponentLimit))));
    StripLeadingZeros(number.digits);
    return number;
}

std::u16string FormatDecimal(const DecimalNumber& number, int decimals, std::u16string_view decimalSeparator)
{
    if (decimals < 0)
    {
        throw NumberTextError("A number of decimals must not be negative");
    }
    std::string digits = number.digits;
    StripLeadingZeros(digits);
    // Digit count plus exponent is the number of integer digits. The test also bounds the zeros
    // appended below; zero is exempt because nothing is appended to it, whatever its exponent.
    if (!digits.empty() && static_cast<std::int64_t>(digits.size()) + number.exponent > kMaxIntegerDigits)
    {
        throw NumberTextError("The number is too large to show");
    }
    // `scaled` becomes the number × 10^decimals rounded half away from zero.
    std::string scaled;
    // A negative shift is the number of digits to cut: -3.456 with two decimals has exponent -3,
    // so the shift is -1.
    const std::int64_t shift = static_cast<std::int64_t>(number.exponent) + decimals;
    if (shift >= 0)
    {
        scaled = digits;
        if (!scaled.empty())
        {
            scaled.append(static_cast<std::size_t>(shift), '0');
        }
    }
    else if (static_cast<std::uint64_t>(-shift) <= digits.size())
    {
        // The first digit cut decides alone: 3456 keeps 345, and the 6 raises it to 346. When more
        // places are cut than there are digits, the value is below a tenth of the last decimal,
        // and `scaled` stays empty for zero.
        const std::size_t keep = digits.size() - static_cast<std::size_t>(-shift);
        scaled = digits.substr(0, keep);
        if (digits[keep] >= '5')
        {
            Increment(scaled);
        }
        StripLeadingZeros(scaled);
    }
    // An empty `scaled` means the value rounded to zero, so -0.001 with two decimals shows as
    // "0.00" without a sign.
    const bool negative = number.negative && !scaled.empty();
    const auto width = static_cast<std::size_t>(decimals) + 1;
    // Padding guarantees one digit before the separator: 0.05 with two decimals has `scaled` "5",
    // which becomes "005" and splits into "0" and "05".
    if (scaled.size() < width)
    {
        scaled.insert(0, width - scaled.size(), '0');
    }
    const std::size_t integerDigits = scaled.size() - static_cast<std::size_t>(decimals);
    std::u16string text = negative ? u"-" : u"";
    text += Widen(std::string_view(scaled).substr(0, integerDigits));
    if (decimals > 0)
    {
        text += decimalSeparator;
        text += Widen(std::string_view(scaled).substr(integerDigits));
    }
    return text;
}

std::u16string FormatFixed(std::u16string_view text, int decimals, std::u16string_view decimalSeparator)
{
    // This test must come first, because the leading number of "1.#INF" is 1 and would be shown as
    // an ordinary value.
    if (IsNonFiniteText(text))
    {
        return std::u16string(text);
    }
    return FormatDecimal(ReadLeadingNumber(text), decimals, decimalSeparator);
}

std::int16_t ReadInt16(std::u16string_view text)
{
    return static_cast<std::int16_t>(
        ReadInteger(text, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::int32_t ReadInt32(std::u16string_view text)
{
    return static_cast<std::int32_t>(
        ReadInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::int64_t> ReadNearestInteger(std::u16string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-'))
    {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    std::int64_t magnitude = 0;
    std::size_t pos = 0;
    bool anyDigit = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
    {
        anyDigit = true;
        // Growth stops once the limit is passed, so the magnitude stays near 10^16 at most and
        // cannot overflow. Further digits are still walked so that the whole text is checked.
        if (magnitude <= kNearestIntegerLimit)
        {
            magnitude = magnitude * 10 + (text[pos] - u'0');
        }
    }
    // The fraction decides the rounding: its first digit, and whether anything follows a 5.
    int firstDecimal = 0;
    bool restNonZero = false;
    if (pos < text.size() && text[pos] == u'.')
    {
        const std::size_t fractionStart = ++pos;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        {
            anyDigit = true;
            const int digit = text[pos] - u'0';
            if (pos == fractionStart)
            {
                firstDecimal = digit;
            }
            else if (digit != 0)
            {
                restNonZero = true;
            }
        }
    }
    // Anything left after the digits rejects the text, as in "1e3" or "1.2.3", and so does a text
    // without a digit, such as "." or a lone sign.
    if (!anyDigit || pos != text.size())
    {
        return std::nullopt;
    }
    // 2.5 stays 2 because 2 is even, 3.5 becomes 4, and 2.51 becomes 3 because a nonzero digit
    // follows the 5.
    if (firstDecimal > 5 || (firstDecimal == 5 && (restNonZero || magnitude % 2 == 1)))
    {
        ++magnitude;
    }
    // Rounding was done on the magnitude, so negative numbers mirror positive ones: -2.5 gives -2.
    return negative ? -magnitude : magnitude;
}

} // namespace NumberText
