// Fuzz target: the number texts of both user interfaces (NumberText): answer
// values formatted for display with FormatFixed, and the integer readers
// ReadInt16 and ReadInt32.
//
// The first byte picks the number of decimals (0 to 24); the rest is the value
// text, then (after a line "--") the decimal separator. Promises checked:
// every failure is a NumberTextError; a non-finite text is shown unchanged;
// any other display text is [-]digits[separator + exactly that many decimals],
// reads back to itself, and differs from the "." form only in its separator;
// the integer readers take exactly blanks, one sign and decimal digits within
// their range, with that value, and agree with each other.
#include "FuzzSupport.h"

#include "ui/common/NumberText.h"

#include <algorithm>
#include <optional>

using namespace NumberText;

namespace {

template <class T, class Call>
std::optional<T> Run(Call call)
{
    try
    {
        return call();
    }
    catch (const NumberTextError&)
    {
        return std::nullopt;
    }
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

/// [-]digits, then `separator` and `decimals` digits when there are decimals.
bool IsFixedForm(std::u16string_view text, int decimals, std::u16string_view separator)
{
    if (text.starts_with(u'-'))
        text.remove_prefix(1);
    std::size_t integerDigits = 0;
    while (integerDigits < text.size() && IsDigit(text[integerDigits]))
        ++integerDigits;
    if (integerDigits == 0)
        return false;
    text.remove_prefix(integerDigits);
    if (decimals == 0)
        return text.empty();
    if (!text.starts_with(separator))
        return false;
    text.remove_prefix(separator.size());
    return text.size() == static_cast<std::size_t>(decimals) && std::all_of(text.begin(), text.end(), IsDigit);
}

void CheckFormat(std::u16string_view text, int decimals, std::u16string_view separator)
{
    const auto shown = Run<std::u16string>([&] { return FormatFixed(text, decimals, separator); });
    const auto dotted = Run<std::u16string>([&] { return FormatFixed(text, decimals, u"."); });
    FUZZ_CHECK(shown.has_value() == dotted.has_value(), "the separator decides whether a value can be shown");
    if (!shown)
        return;
    if (IsNonFiniteText(text))
    {
        FUZZ_CHECK(*shown == text, "a non-finite text is not shown unchanged");
        return;
    }
    FUZZ_CHECK_TEXT(IsFixedForm(*dotted, decimals, u"."), "a value is shown in another form", *dotted);
    FUZZ_CHECK_TEXT(Run<std::u16string>([&] { return FormatFixed(*dotted, decimals, u"."); }) == dotted,
                    "a shown value does not read back to itself", *dotted);
    std::u16string expected = *dotted;
    if (decimals > 0)
        expected.replace(expected.find(u'.'), 1, separator);
    FUZZ_CHECK_TEXT(*shown == expected, "a shown value differs from its \".\" form beyond the separator", *shown);
}

/// The integer a text holds by the readers' rule, when it fits `min`..`max`.
std::optional<std::int64_t> ExpectedInteger(std::u16string_view text, std::int64_t min, std::int64_t max)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+'))
    {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit))
        return std::nullopt;
    text.remove_prefix(std::min(text.find_first_not_of(u'0'), text.size()));
    if (text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : text)
        value = value * 10 + (c - u'0');
    value = negative ? -value : value;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

void CheckIntegers(std::u16string_view text)
{
    const auto int16 = Run<std::int16_t>([&] { return ReadInt16(text); });
    const auto int32 = Run<std::int32_t>([&] { return ReadInt32(text); });
    const auto expected16 = ExpectedInteger(text, INT16_MIN, INT16_MAX);
    const auto expected32 = ExpectedInteger(text, INT32_MIN, INT32_MAX);
    FUZZ_CHECK_TEXT(int16.has_value() == expected16.has_value() && (!int16 || *int16 == *expected16),
                    "ReadInt16 reads a text wrong", text);
    FUZZ_CHECK_TEXT(int32.has_value() == expected32.has_value() && (!int32 || *int32 == *expected32),
                    "ReadInt32 reads a text wrong", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int decimals = data[0] % 25;
    const std::u16string input = fuzz::TextOf(data + 1, size - 1);
    const auto parts = fuzz::SplitParts<char16_t>(input, 2);
    const std::u16string separator = parts[1].empty() ? u"," : parts[1];

    CheckFormat(parts[0], decimals, separator);
    (void)Run<std::u16string>([&] { return FormatFixed(parts[0], -1 - decimals, separator); });
    CheckIntegers(parts[0]);
    return 0;
}
