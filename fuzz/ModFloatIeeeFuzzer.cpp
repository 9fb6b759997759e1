// Fuzz target: ModFloatIeee::ConvertDecimalToIeee, the decimal text a user
// types turned into the IEEE-754 single a writer sends to the device.
//
// Input: the text, then (after a line "--") the user's decimal separator
// ("." when none is given). Promises checked: every failure is a
// FloatConversionError; a result is eight upper-case hex digits; "," and "."
// are both separators; a plain decimal [-]digits[.digits] with at most nine
// integer digits converts to the single nearest to it towards zero, and to a
// zero of its sign below the smallest normal single.
#include "FuzzSupport.h"

#include "ui/common/ModFloatIeee.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cstdlib>
#include <optional>

using namespace ModFloatIeee;

namespace {

std::optional<std::u16string> Convert(std::u16string_view text, std::u16string_view separator)
{
    try
    {
        return ConvertDecimalToIeee(text, separator);
    }
    catch (const FloatConversionError&)
    {
        return std::nullopt;
    }
}

/// The single of a plain decimal [-]digits[.digits] (at most nine integer
/// digits, at least one digit), cut towards zero; none for any other text.
std::optional<std::uint32_t> ExpectedBits(std::u16string_view text)
{
    const bool negative = text.starts_with(u'-');
    std::u16string_view magnitude = text.substr(negative ? 1 : 0);
    const std::size_t point = magnitude.find(u'.');
    const std::u16string_view integer = magnitude.substr(0, point);
    const std::u16string_view fraction =
        point == std::u16string_view::npos ? std::u16string_view() : magnitude.substr(point + 1);
    auto digits = [](std::u16string_view part) {
        return std::all_of(part.begin(), part.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    };
    if (integer.size() > 9 || integer.size() + fraction.size() == 0 || !digits(integer) || !digits(fraction) ||
        magnitude.size() > 4000)
        return std::nullopt;

    const std::string narrow = Utf16ToUtf8(magnitude);
    const int mode = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    const float value = std::strtof(narrow.c_str(), nullptr);
    std::fesetround(mode);
    const std::uint32_t sign = negative ? 0x80000000u : 0;
    return value < FLT_MIN ? sign : sign | std::bit_cast<std::uint32_t>(value);
}

std::u16string Hex(std::uint32_t bits)
{
    std::u16string hex;
    for (int shift = 28; shift >= 0; shift -= 4)
        hex += u"0123456789ABCDEF"[(bits >> shift) & 15];
    return hex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string input = fuzz::TextOf(data, size);
    const auto parts = fuzz::SplitParts<char16_t>(input, 2);
    const std::u16string separator = parts[1].empty() ? u"." : parts[1];
    const std::u16string& text = parts[0];

    const auto converted = Convert(text, separator);
    if (converted)
    {
        FUZZ_CHECK(converted->size() == 8, "a single is not eight hex digits");
        for (char16_t c : *converted)
            FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'), "a single is not upper-case hex");
    }
    if (separator != u".")
        return 0;

    std::u16string withComma = text;
    std::replace(withComma.begin(), withComma.end(), u'.', u',');
    FUZZ_CHECK_TEXT(Convert(withComma, separator) == converted, "\",\" and \".\" convert apart", text);

    const std::u16string_view trimmed = [&] {
        std::u16string_view view = text;
        while (!view.empty() && (view.front() == u' ' || view.front() == u'\t'))
            view.remove_prefix(1);
        while (!view.empty() && (view.back() == u' ' || view.back() == u'\t'))
            view.remove_suffix(1);
        return view;
    }();
    if (const auto expected = ExpectedBits(trimmed))
        FUZZ_CHECK_TEXT(converted == Hex(*expected), "a decimal converts to another single",
                        text + u" -> " + converted.value_or(u"(refused)") + u", not " + Hex(*expected));
    return 0;
}
