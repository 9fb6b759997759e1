// UTF-16 <-> UTF-8 by code point, without the process locale. Anything that
// is not a valid sequence in its source becomes U+FFFD, so no input is
// rejected and valid text always round-trips.
#include "platform/com/Utf.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Converts between UTF-16 and UTF-8 in two layers: the overloads that write to a caller's buffer
// do the work without checking its size, and the string overloads allocate enough room and call
// them. Runs of ASCII go through 64-bit words, and other text is decoded one code point at a time.
// Utf8Length has to count exactly what the UTF-16 to UTF-8 writer emits, replacements included,
// because the string overload sizes its buffer by it; a change to one needs the same change in the
// other.
constexpr char32_t kReplacement = 0xFFFD;

/// Writes `cp` as UTF-8 at `out`; answers the bytes written.
std::size_t PutUtf8(char* out, char32_t cp)
{
    // Each branch picks the shortest form, with six bits in each continuation byte. U+20AC takes
    // the three-byte branch: 0xE0|0x2, 0x80|0x02, 0x80|0x2C, which is E2 82 AC.
    if (cp < 0x80)
    {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// ASCII runs are the bulk of the platform's text; they are taken four UTF-16 units
// or eight UTF-8 bytes at a time.
constexpr std::uint64_t kAsciiUnits = 0xFF80FF80FF80FF80u;
// The top bit of each byte, clear for ASCII. Both masks repeat the same pattern in every unit or
// byte, so the test works in either byte order.
constexpr std::uint64_t kAsciiBytes = 0x8080808080808080u;

// memcpy lets the word be read at any alignment; the caller must make sure that eight bytes are
// there.
std::uint64_t Load64(const void* at) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

/// Writes the four ASCII units of `word` (as Load64 read them) as four bytes at `out`.
void NarrowFour(std::uint64_t word, char* out) noexcept
{
    if constexpr (kLittleEndian)
    {
        // Squeezes out the zero high bytes. "ABCD" is loaded as 0x0044004300420041 and becomes
        // 0x44434241, stored as 41 42 43 44.
        const auto bytes = static_cast<std::uint32_t>((word & 0xFF) | ((word >> 8) & 0xFF00) |
                                                      ((word >> 16) & 0xFF0000) | ((word >> 24) & 0xFF000000));
        std::memcpy(out, &bytes, sizeof bytes);
    }
    else
    {
        // In big-endian order the first unit sits in the top 16 bits, so the shifts run 48, 32,
        // 16, 0.
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<char>(word >> (48 - 16 * k));
    }
}

/// Writes the eight ASCII bytes of `word` (as Load64 read them) as eight units at `out`.
void WidenEight(std::uint64_t word, char16_t* out) noexcept
{
    if constexpr (kLittleEndian)
    {
        // The reverse of NarrowFour for one half of the word: 0x44434241 becomes
        // 0x0044004300420041. The low half holds the first four characters, so it is stored first.
        auto spread = [](std::uint64_t four) {
            return (four & 0xFF) | ((four & 0xFF00) << 8) | ((four & 0xFF0000) << 16) | ((four & 0xFF000000) << 24);
        };
        const std::uint64_t units[2] = {spread(word & 0xFFFFFFFF), spread(word >> 32)};
        std::memcpy(out, units, sizeof units);
    }
    else
    {
        for (int k = 0; k < 8; ++k)
            out[k] = static_cast<char16_t>((word >> (56 - 8 * k)) & 0xFF);
    }
}

bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::size_t Utf8Length(std::u16string_view text) noexcept
{
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (i + 4 <= text.size() && (Load64(text.data() + i) & kAsciiUnits) == 0)
        {
            bytes += 4;
            i += 4;
            continue;
        }
        const char32_t c = text[i++];
        // A surrogate pair counts 4 bytes and uses up two units. An unpaired one counts 3, the
        // length of U+FFFD in UTF-8 (EF BF BD).
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i]))
            bytes += 4, ++i;
        else
            bytes += 3; // also U+FFFD for an unpaired surrogate
    }
    return bytes;
}

std::size_t Utf16ToUtf8(std::u16string_view text, char* out) noexcept
{
    char* const start = out;
    std::size_t i = 0;
    while (i < text.size())
    {
        // Runs of ASCII are copied without decoding.
        for (std::uint64_t word; i + 4 <= text.size() && ((word = Load64(text.data() + i)) & kAsciiUnits) == 0;)
        {
            NarrowFour(word, out);
            out += 4;
            i += 4;
        }
        // Takes the ASCII units ahead of the first other unit in a mixed block, or the last few
        // that don't fill a block.
        while (i < text.size() && text[i] < 0x80)
            *out++ = static_cast<char>(text[i++]);
        if (i == text.size())
            break;
        char32_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        else if (IsHighSurrogate(c) || IsLowSurrogate(c))
        {
            c = kReplacement;
        }
        out += PutUtf8(out, c);
        ++i;
    }
    return static_cast<std::size_t>(out - start);
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    // Sized for ASCII first; the rest is measured only when something else turns up.
    std::string out(text.size(), '\0');
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80)
        ++ascii;
    // The scan stops at the first non-ASCII unit, so the cut can't fall inside a surrogate pair.
    // For "a" followed by U+20AC the size is 1 + 3 = 4.
    if (ascii < text.size())
        out.resize(ascii + Utf8Length(text.substr(ascii)));
    Utf16ToUtf8(text, out.data());
    return out;
}

std::size_t Utf8ToUtf16(std::string_view text, char16_t* out) noexcept
{
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (i + 8 <= text.size())
            if (const std::uint64_t word = Load64(text.data() + i); (word & kAsciiBytes) == 0)
            {
                WidenEight(word, out);
                out += 8;
                i += 8;
                continue;
            }
        const auto lead = static_cast<std::uint8_t>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this sequence length; a lower result is an overlong
        // form and is rejected below.
        char32_t minimum = 0;
        if (lead < 0x80)
        {
            *out++ = lead;
            ++i;
            continue;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        }
        else
        {
            *out++ = static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        // The index of the last continuation byte must lie inside the text, so the loop below
        // can't read past a sequence cut off at the end.
        bool valid = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k)
        {
            const auto b = static_cast<std::uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        // A bad sequence costs only its lead byte; the scan resumes at the next one, so a valid
        // character right after it survives. C0 80 decodes to 0, below 0x80, and yields two
        // U+FFFD, the second for the stray 80.
        if (!valid || cp < minimum || cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp))
        {
            *out++ = static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        if (cp < 0x10000)
        {
            *out++ = static_cast<char16_t>(cp);
        }
        else
        {
            // Leaves 20 bits to split in halves: 0x1F600 becomes 0xF600, giving 0xD800 + 0x3D and
            // 0xDC00 + 0x200.
            cp -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return static_cast<std::size_t>(out - start);
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    // One unit per byte is always enough: sequences of 1, 2 and 3 bytes give one unit, 4 bytes
    // give two, and a replaced byte gives one. The resize then trims the rest.
    std::u16string out(text.size(), u'\0');
    out.resize(Utf8ToUtf16(text, out.data()));
    return out;
}
