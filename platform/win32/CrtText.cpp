// Number texts in UTF-16 as the C runtime writes and reads them, built on
// std::to_chars and integer code so that no locale takes part.
#include "platform/win32/CrtText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Longest text any formatter here writes ("%.18g" of -DBL_MIN is 25 characters).
constexpr std::size_t kBufferSize = 64;

std::u16string Widen(const char* first, const char* last)
{
    // The formatters write ASCII only, so each byte is one code unit.
    return std::u16string(first, last);
}

template <class T>
std::u16string FormatWith(T value, int base = 10)
{
    char buffer[kBufferSize];
    const std::to_chars_result r = std::to_chars(buffer, buffer + kBufferSize, value, base);
    return Widen(buffer, r.ptr);
}

/// The runtime's texts for NaN and the infinities; empty for finite values.
std::u16string NonFiniteText(double value)
{
    if (std::isnan(value))
        return u"1.#QNAN";
    if (std::isinf(value))
        return value < 0 ? u"-1.#INF" : u"1.#INF";
    return {};
}

/// The shortest text that reads back as the same value of its own type.
template <class Real>
std::u16string FormatShortest(Real value)
{
    if (std::u16string special = NonFiniteText(value); !special.empty())
        return special;
    char buffer[kBufferSize];
    const std::to_chars_result r = std::to_chars(buffer, buffer + kBufferSize, value);
    return Widen(buffer, r.ptr);
}

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

/// The value of `c` as a digit of base 36; 36 for anything else.
unsigned DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return static_cast<unsigned>(c - u'0');
    if (c >= u'a' && c <= u'z')
        return static_cast<unsigned>(c - u'a') + 10;
    if (c >= u'A' && c <= u'Z')
        return static_cast<unsigned>(c - u'A') + 10;
    return 36;
}

// What the wcstol family reads before it applies the target range.
struct ScannedInteger
{
    std::uint64_t magnitude = 0; // saturates above 2^32: only the range flag matters then
    bool tooLarge = false;       // magnitude above 4294967295
    bool negative = false;
    std::size_t end = 0;
    bool anyDigits = false;
};

ScannedInteger ScanInteger(std::u16string_view text, int base)
{
    ScannedInteger scan;
    if (base < 0 || base == 1 || base > 36)
        return scan;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && IsSpace(text[i]))
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
    {
        scan.negative = text[i] == u'-';
        ++i;
    }
    if ((base == 0 || base == 16) && i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
    {
        if (i + 2 < n && DigitValue(text[i + 2]) < 16)
        {
            base = 16;
            i += 2;
        }
        else
        {
            // "0x" without a hexadecimal digit: the number is the "0" alone.
            scan.anyDigits = true;
            scan.end = i + 1;
            return scan;
        }
    }
    if (base == 0)
        base = (i < n && text[i] == u'0') ? 8 : 10;

    const std::size_t firstDigit = i;
    const auto radix = static_cast<unsigned>(base);
    for (; i < n; ++i)
    {
        const unsigned digit = DigitValue(text[i]);
        if (digit >= radix)
            break;
        if (!scan.tooLarge)
        {
            scan.magnitude = scan.magnitude * radix + digit;
            scan.tooLarge = scan.magnitude > std::numeric_limits<std::uint32_t>::max();
        }
    }
    if (i == firstDigit)
        return ScannedInteger{}; // no number: the end is the start of the text
    scan.end = i;
    scan.anyDigits = true;
    return scan;
}

} // namespace

std::u16string FormatInt32(std::int32_t value)
{
    return FormatWith(value);
}

std::u16string FormatUInt32(std::uint32_t value)
{
    return FormatWith(value);
}

std::u16string FormatHex(std::uint32_t value, bool upperCase)
{
    std::u16string text = FormatWith(value, 16);
    if (upperCase)
        for (char16_t& c : text)
            if (c >= u'a' && c <= u'f')
                c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

std::u16string FormatPadded(std::int32_t value, int width, char16_t fill)
{
    // Digits of the magnitude; the sign goes before zeros and after blanks.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::u16string digits = FormatWith(magnitude);
    const std::size_t length = digits.size() + (value < 0 ? 1 : 0);
    const std::size_t padding =
        width > 0 && static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
    std::u16string text;
    text.reserve(length + padding);
    if (fill == u'0')
    {
        if (value < 0)
            text += u'-';
        text.append(padding, u'0');
    }
    else
    {
        text.append(padding, fill);
        if (value < 0)
            text += u'-';
    }
    text += digits;
    return text;
}

std::u16string FormatDoubleG18(double value)
{
    if (std::u16string special = NonFiniteText(value); !special.empty())
        return special;
    char buffer[kBufferSize];
    const std::to_chars_result r = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::general, 18);
    return Widen(buffer, r.ptr);
}

std::u16string FormatDoubleShortest(double value)
{
    return FormatShortest(value);
}

std::u16string FormatFloatShortest(float value)
{
    return FormatShortest(value);
}

ParsedNumber<std::int32_t> ParseLong(std::u16string_view text, int base)
{
    const ScannedInteger scan = ScanInteger(text, base);
    ParsedNumber<std::int32_t> result;
    result.end = scan.end;
    result.anyDigits = scan.anyDigits;
    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int32_t>::max();
    if (scan.negative)
    {
        if (scan.tooLarge || scan.magnitude > maxPositive + 1)
        {
            result.overflow = true;
            result.value = std::numeric_limits<std::int32_t>::min();
        }
        else
        {
            result.value = static_cast<std::int32_t>(-static_cast<std::int64_t>(scan.magnitude));
        }
    }
    else if (scan.tooLarge || scan.magnitude > maxPositive)
    {
        result.overflow = true;
        result.value = std::numeric_limits<std::int32_t>::max();
    }
    else
    {
        result.value = static_cast<std::int32_t>(scan.magnitude);
    }
    return result;
}

ParsedNumber<std::uint32_t> ParseULong(std::u16string_view text, int base)
{
    const ScannedInteger scan = ScanInteger(text, base);
    ParsedNumber<std::uint32_t> result;
    result.end = scan.end;
    result.anyDigits = scan.anyDigits;
    if (scan.tooLarge)
    {
        result.overflow = true;
        result.value = std::numeric_limits<std::uint32_t>::max();
    }
    else
    {
        const auto magnitude = static_cast<std::uint32_t>(scan.magnitude);
        result.value = scan.negative ? 0u - magnitude : magnitude;
    }
    return result;
}
