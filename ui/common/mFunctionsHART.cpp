// Packed-ASCII and ASCII hex codecs of the HART text fields.
#include "ui/common/mFunctionsHART.h"

#include "platform/win32/CrtText.h"

#include <array>

namespace mFunctionsHART {
namespace {

// Converts HART text fields between characters and the hex digits that carry their bytes. Decoders
// fetch bytes through ByteAt, which checks length and digits; encoders pad the text to its field
// width and write it through ByteToHex. Packed ASCII puts four 6-bit characters into three bytes,
// plain ASCII one into each byte. Bad input raises HartTextError, and no state is kept between
// calls.
constexpr std::u16string_view kHexDigits = u"0123456789ABCDEF";

/// The Latin-1 code of a character.
std::uint32_t CodeOf(char16_t c)
{
    // Refusing is deliberate: cutting U+20AC down to a byte would silently send AC, a different
    // character.
    if (c > 0xFF)
    {
        throw HartTextError("A character above U+00FF has no single-byte code");
    }
    return c;
}

/// The first n characters of the text, padded with blanks to n.
std::u16string PaddedTo(std::u16string_view text, int n)
{
    // Must precede the casts, as -1 would become a huge size and resize would be asked for that
    // many blanks.
    if (n < 0)
    {
        throw HartTextError("A character count must not be negative");
    }
    std::u16string padded(text.substr(0, static_cast<std::size_t>(n)));
    padded.resize(static_cast<std::size_t>(n), u' ');
    return padded;
}

/// The value of hexadecimal digit `c`; a HartTextError for any other character.
int CheckedHexDigit(char16_t c)
{
    const int value = HexDigitValue(c);
    if (value < 0)
    {
        throw HartTextError("A hex pair holds a character that is not a hex digit");
    }
    return value;
}

/// The byte of hex digits `index` × 2 + 1 and + 2 (counted from 1).
std::int32_t ByteAt(std::u16string_view hex, std::size_t index)
{
    const std::size_t first = index * 2;
    // Checked before indexing, so a missing or half byte throws instead of reading past the view.
    if (first + 2 > hex.size())
    {
        throw HartTextError("The hex text is too short for the bytes to decode");
    }
    return CheckedHexDigit(hex[first]) * 16 + CheckedHexDigit(hex[first + 1]);
}

/// `count` characters, one per byte, from the byte window starting at byte
/// `firstByte` (counted from 0).
std::u16string DecodeAsciiWindow(std::u16string_view hex, std::size_t firstByte, std::size_t count)
{
    std::u16string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        text.push_back(static_cast<char16_t>(ByteAt(hex, firstByte + i)));
    }
    return text;
}

/// The character of a packed-ASCII code 0 to 63.
char16_t PackedCharacter(std::int32_t code)
{
    // Undoes the loss of bit 6 in packing: 1 becomes 65, "A", while 32 (blank) and 53 ("5") stand
    // for themselves.
    return static_cast<char16_t>(code < 32 ? code + 64 : code);
}

void CheckShiftCount(int n)
{
    if (n < 1 || n > 30)
    {
        throw HartTextError("A shift count must lie between 1 and 30");
    }
}

} // namespace

std::u16string EncodePackedAscii(std::u16string_view text, int n)
{
    // Only whole groups of four fill whole bytes. A negative multiple of 4 passes here and is
    // rejected by PaddedTo.
    if (n % 4 != 0)
    {
        throw HartTextError("A packed-ASCII character count must be a multiple of 4");
    }
    const std::u16string padded = PaddedTo(text, n);
    std::u16string hex;
    hex.reserve(padded.size() * 3 / 2);
    for (std::size_t p = 0; p < padded.size(); p += 4)
    {
        std::array<std::uint32_t, 4> c{};
        for (std::size_t i = 0; i < c.size(); ++i)
        {
            // Six bits remain: "A" (65) becomes 1. Lower case does not survive, as "a" (97)
            // becomes 33, which decodes as "!".
            c[i] = CodeOf(padded[p + i]) & 0x3F;
        }
        // Each byte joins neighbouring codes. "ABCD" is 1, 2, 3, 4, giving 4, 32 and 196, or
        // "0420C4".
        hex += ByteToHex(c[0] * 4 + c[1] / 16);
        hex += ByteToHex((c[1] % 16) * 16 + c[2] / 4);
        hex += ByteToHex((c[2] % 4) * 64 + c[3]);
    }
    return hex;
}

std::u16string DecodePackedAscii(std::u16string_view hex, int b, int m)
{
    // The limits belong to the array below: with b at most 30, the last group reads no further
    // than index 29.
    if (b < 0 || b > 30 || m < 0 || m > 40)
    {
        throw HartTextError("Packed ASCII decodes at most 30 bytes and 40 characters");
    }
    std::array<std::int32_t, 32> bytes{}; // two spare bytes read 0 for a last incomplete group
    for (int j = 0; j < b; ++j)
    {
        bytes[static_cast<std::size_t>(j)] = ByteAt(hex, static_cast<std::size_t>(j));
    }
    std::u16string text;
    for (std::size_t i = 0; i < static_cast<std::size_t>(b); i += 3)
    {
        const std::int32_t b1 = bytes[i];
        const std::int32_t b2 = bytes[i + 1];
        const std::int32_t b3 = bytes[i + 2];
        text.push_back(PackedCharacter(ShiftRight(b1, 2)));
        // The mask drops the bits of b1 already used by the first character. For 04 20, 2 | 64
        // masked is 2, "B".
        text.push_back(PackedCharacter((ShiftRight(b2, 4) | ShiftLeft(b1, 4)) & 0x3F));
        text.push_back(PackedCharacter((ShiftRight(b3, 6) | ShiftLeft(b2, 2)) & 0x3F));
        text.push_back(PackedCharacter(b3 & 0x3F));
    }
    // Only shortens; a result with fewer than m characters is not padded.
    if (text.size() > static_cast<std::size_t>(m))
    {
        text.resize(static_cast<std::size_t>(m));
    }
    return text;
}

// Yields exactly 2 × n digits: "AB" with n = 5 gives "4142202020".
std::u16string EncodeAsciiHex(std::u16string_view text, int n)
{
    std::u16string hex;
    for (char16_t c : PaddedTo(text, n))
    {
        hex += ByteToHex(CodeOf(c));
    }
    return hex;
}

std::u16string DecodeOrderingCode(std::u16string_view hex)
{
    return DecodeAsciiWindow(hex, 0, 24);
}

// Skips byte 0, so at least 12 hex digits are needed for the five characters.
std::u16string DecodeModelName(std::u16string_view hex)
{
    return DecodeAsciiWindow(hex, 1, 5);
}

std::u16string DecodeLongTag(std::u16string_view hex)
{
    return DecodeAsciiWindow(hex, 0, 32);
}

std::u16string DecodeSpecialUnit(std::u16string_view hex)
{
    return DecodeAsciiWindow(hex, 0, 5);
}

std::uint32_t ReadHex(std::u16string_view hex)
{
    // Eight digits fill 32 bits; a ninth would push the first one out unnoticed.
    if (hex.empty() || hex.size() > 8)
    {
        throw HartTextError("A hex number has 1 to 8 digits");
    }
    std::uint32_t value = 0;
    for (char16_t c : hex)
    {
        value = value << 4 | static_cast<std::uint32_t>(CheckedHexDigit(c));
    }
    return value;
}

std::u16string ByteToHex(std::uint32_t value)
{
    std::u16string hex;
    // The body has to run once even for 0, which gives "0" and is then padded to "00". Values
    // above 255 keep their extra digits.
    do
    {
        hex.insert(hex.begin(), kHexDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    if (hex.size() == 1)
    {
        hex.insert(hex.begin(), u'0');
    }
    return hex;
}

std::int32_t ShiftRight(std::int32_t v, int n)
{
    CheckShiftCount(n);
    // The unsigned shift fills with zeros, so a negative value does not drag its sign bit along:
    // -1 shifted by 28 is 15.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) >> n);
}

std::int32_t ShiftLeft(std::int32_t v, int n)
{
    CheckShiftCount(n);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << n);
}

} // namespace mFunctionsHART
