// Fuzz target: the HART text codecs of both user interfaces (mFunctionsHART):
// the packed-ASCII and ASCII hex decoders of device answers, and the encoders
// of what the user types.
//
// The first two bytes pick the byte and character counts of the packed-ASCII
// decoder, the rest is the text. Promises checked: every failure is a
// HartTextError; a packed-ASCII decode gives at most m characters of the
// packed alphabet; a text the encoders take decodes back to its first
// characters, padded with blanks (packed ASCII keeping the low six bits).
#include "FuzzSupport.h"

#include "ui/common/mFunctionsHART.h"

#include <optional>

using namespace mFunctionsHART;

namespace {

template <class Call>
std::optional<std::u16string> Run(Call call)
{
    try
    {
        return call();
    }
    catch (const HartTextError&)
    {
        return std::nullopt;
    }
}

bool IsUpperHex(std::u16string_view hex)
{
    for (char16_t c : hex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

std::u16string Padded(std::u16string_view text, std::size_t n)
{
    std::u16string padded(text.substr(0, n));
    padded.resize(n, u' ');
    return padded;
}

void CheckPackedDecode(std::u16string_view hex, int b, int m)
{
    const auto text = Run([&] { return DecodePackedAscii(hex, b, m); });
    if (b > 30 || m > 40)
    {
        FUZZ_CHECK(!text, "packed ASCII decodes beyond 30 bytes or 40 characters");
        return;
    }
    if (!text)
        return;
    const std::size_t groups = (static_cast<std::size_t>(b) + 2) / 3;
    FUZZ_CHECK(text->size() == std::min<std::size_t>(static_cast<std::size_t>(m), 4 * groups),
               "packed ASCII decodes another number of characters");
    for (char16_t c : *text)
        FUZZ_CHECK(c >= u' ' && c <= u'_', "packed ASCII decodes a character outside its alphabet");
}

void CheckPackedRoundTrip(std::u16string_view text, int n)
{
    const auto hex = Run([&] { return EncodePackedAscii(text, n); });
    if (!hex)
        return;
    FUZZ_CHECK(hex->size() == static_cast<std::size_t>(n) * 3 / 2 && IsUpperHex(*hex),
               "packed ASCII encodes to other than 3 upper-case hex digits per 2 characters");
    if (n > 40)
        return;
    const auto decoded = Run([&] { return DecodePackedAscii(*hex, n * 3 / 4, n); });
    FUZZ_CHECK(decoded.has_value(), "encoded packed ASCII does not decode");
    std::u16string expected = Padded(text, static_cast<std::size_t>(n));
    for (char16_t& c : expected)
    {
        const char16_t code = c & 0x3F;
        c = code < 32 ? code + 64 : code;
    }
    FUZZ_CHECK_TEXT(*decoded == expected, "packed ASCII decodes to another text", text);
}

/// EncodeAsciiHex of n characters, decoded by `decode`, gives them back from `skip` on.
template <class Decode>
void CheckAsciiRoundTrip(std::u16string_view text, int n, std::size_t skip, Decode decode)
{
    const auto hex = Run([&] { return EncodeAsciiHex(text, n); });
    if (!hex)
        return;
    FUZZ_CHECK(hex->size() == 2 * static_cast<std::size_t>(n) && IsUpperHex(*hex),
               "ASCII encodes to other than 2 upper-case hex digits per character");
    const auto decoded = Run([&] { return decode(*hex); });
    FUZZ_CHECK(decoded.has_value(), "encoded ASCII does not decode");
    FUZZ_CHECK_TEXT(*decoded == Padded(text, static_cast<std::size_t>(n)).substr(skip), "ASCII decodes to another text",
                    text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int b = data[0] % 32;
    const int m = data[1] % 42;
    const std::u16string text = fuzz::TextOf(data + 2, size - 2);

    CheckPackedDecode(text, b, m);
    for (auto decode : {DecodeOrderingCode, DecodeModelName, DecodeLongTag, DecodeSpecialUnit})
        (void)Run([&] { return decode(text); });

    CheckPackedRoundTrip(text, m - m % 4);
    CheckAsciiRoundTrip(text, 24, 0, DecodeOrderingCode);
    CheckAsciiRoundTrip(text, 32, 0, DecodeLongTag);
    CheckAsciiRoundTrip(text, 5, 0, DecodeSpecialUnit);
    CheckAsciiRoundTrip(text, 6, 1, DecodeModelName);
    return 0;
}
