// CConversions over the platform's locale-independent number texts.
//
// The parsers take views, so the `_bstr_t` and the character-pointer forms of
// an operation share one implementation.
#include "framework/foundation/Conversions.h"

#include "platform/win32/CrtText.h"

#include <stdexcept>
#include <string_view>

namespace {

// Turns values into texts and parses texts back, reporting bad input by exceptions with the fixed
// messages below. The signed and unsigned parsers refuse empty text first, then hand the
// platform's parse result to CheckedValue for the format and range checks. The byte parser builds
// on the unsigned one and narrows its range, while the hexadecimal array conversion checks its
// digits itself.
constexpr const char* kInputEmpty = "Input is empty";
constexpr const char* kFormatNotValid = "Input format is not valid";
constexpr const char* kOutOfRange = "Value is out of range";

std::u16string_view ViewOf(const OLECHAR* text)
{
    // A null pointer becomes an empty view, so it ends in the same "Input is empty" error as an
    // empty text.
    return text ? std::u16string_view(text) : std::u16string_view();
}

/// The checks shared by the signed and unsigned parsers, in their order:
/// empty text, characters left after the number, range.
template <class T>
T CheckedValue(std::u16string_view text, const ParsedNumber<T>& parsed)
{
    // Format is tested before range, so an oversized number with trailing characters, such as
    // "99999999999x" in base 10, is reported as a format error.
    if (!parsed.anyDigits || parsed.end != text.size())
        throw std::runtime_error(kFormatNotValid);
    if (parsed.overflow)
        throw std::runtime_error(kOutOfRange);
    return parsed.value;
}

LONG ParseSigned(std::u16string_view text, int base)
{
    if (text.empty())
        throw std::invalid_argument(kInputEmpty);
    return CheckedValue(text, ParseLong(text, base));
}

ULONG ParseUnsigned(std::u16string_view text, int base)
{
    if (text.empty())
        throw std::invalid_argument(kInputEmpty);
    const ParsedNumber<std::uint32_t> parsed = ParseULong(text, base);
    // The runtime would negate a minus-signed number; a minus anywhere in the
    // part it used (white space, sign, digits) is refused instead.
    if (text.substr(0, parsed.end).find(u'-') != std::u16string_view::npos)
        throw std::runtime_error(kFormatNotValid);
    return CheckedValue(text, parsed);
}

BYTE ParseByte(std::u16string_view text, int base)
{
    const ULONG value = ParseUnsigned(text, base);
    // This catches 256 to 4294967295; larger numbers have already failed the 32-bit check with the
    // same message.
    if (value > 0xFF)
        throw std::runtime_error(kOutOfRange);
    return static_cast<BYTE>(value);
}

} // namespace

_bstr_t CConversions::bool_to_string(bool value)
{
    return _bstr_t(value ? u"1" : u"0");
}

_bstr_t CConversions::variant_bool_to_string(VARIANT_BOOL value)
{
    // The test is against VARIANT_TRUE itself, so a nonzero value such as 1 gives "VARIANT_FALSE".
    return _bstr_t(value == VARIANT_TRUE ? u"VARIANT_TRUE" : u"VARIANT_FALSE");
}

_bstr_t CConversions::long_to_string(LONG value)
{
    return _bstr_t(std::u16string_view(FormatInt32(value)));
}

_bstr_t CConversions::ulong_to_string(ULONG value)
{
    return _bstr_t(std::u16string_view(FormatUInt32(value)));
}

_bstr_t CConversions::int_to_string(int value)
{
    static_assert(sizeof(int) == sizeof(std::int32_t));
    return _bstr_t(std::u16string_view(FormatInt32(value)));
}

_bstr_t CConversions::uint_to_string(unsigned int value)
{
    static_assert(sizeof(unsigned int) == sizeof(std::uint32_t));
    return _bstr_t(std::u16string_view(FormatUInt32(value)));
}

_bstr_t CConversions::double_to_string(double value)
{
    return _bstr_t(std::u16string_view(FormatDoubleG18(value)));
}

_bstr_t CConversions::byte_to_string(BYTE value)
{
    return _bstr_t(std::u16string_view(FormatInt32(value)));
}

bool CConversions::to_bool(const _bstr_t& text)
{
    const std::u16string_view value = text.view();
    if (value == u"1" || value == u"true")
        return true;
    if (value.empty() || value == u"0" || value == u"false")
        return false;
    throw std::runtime_error(kFormatNotValid);
}

LONG CConversions::to_long(const _bstr_t& text, int base)
{
    return ParseSigned(text.view(), base);
}

ULONG CConversions::to_ulong(const _bstr_t& text, int base)
{
    return ParseUnsigned(text.view(), base);
}

BYTE CConversions::to_byte(const _bstr_t& text, int base)
{
    return ParseByte(text.view(), base);
}

BYTE CConversions::to_byte(const OLECHAR* text, int base)
{
    return ParseByte(ViewOf(text), base);
}

std::unique_ptr<BYTE[]> CConversions::to_byte_array(const _bstr_t& text, DWORD& count, bool cutAtTerminator)
{
    std::u16string_view digits = text.view();
    // Without a NUL, find answers npos and substr keeps the whole text.
    if (cutAtTerminator)
        digits = digits.substr(0, digits.find(u'\0'));
    if (digits.empty())
    {
        count = 0;
        return nullptr;
    }
    // This check comes before the loop, so the second index of a pair never runs past the end.
    if (digits.size() % 2 != 0)
        throw std::invalid_argument("Invalid argument at CConversions::to_byte_array");

    const DWORD byteCount = static_cast<DWORD>(digits.size() / 2);
    auto bytes = std::make_unique<BYTE[]>(byteCount);
    for (DWORD i = 0; i < byteCount; ++i)
    {
        // Exactly two digits: no white space, sign or prefix may stand in a pair.
        const int high = HexDigitValue(digits[2 * i]);
        const int low = HexDigitValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error(kFormatNotValid);
        // The first digit fills the upper four bits: "1F" gives (1 << 4) | 15, which is 31.
        bytes[i] = static_cast<BYTE>((high << 4) | low);
    }
    // Set last, so a throw in the loop leaves the caller's count untouched and the partly filled
    // array is freed.
    count = byteCount;
    return bytes;
}
