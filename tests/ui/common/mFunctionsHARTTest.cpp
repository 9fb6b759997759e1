// Tests of the HART text codecs: packed ASCII and ASCII hex in both
// directions, their windows and padding, and every refused input.
#include "ui/common/mFunctionsHART.h"

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace {

using namespace mFunctionsHART;

// Checks the codecs that turn text into hex digits and back, in packed form and as one byte per
// character. Worked examples fix the exact digits, round trips then cover the whole packed
// character set, and further tests cover cutting, zero bytes and incomplete groups. Refused inputs
// must all throw HartTextError. The 32-bit shift helpers are tested last, on values where the sign
// bit matters.
TEST(mFunctionsHARTTest, WorkedExamples)
{
    struct Case
    {
        const char* call;
        // Wraps each call without arguments, so functions with different parameters can share one
        // table.
        std::function<std::u16string()> run;
        std::u16string_view expected;
    };
    // Packing keeps the low six bits of each character and puts four characters into three bytes.
    // "ABCD" is 1, 2, 3, 4, in bits 000001 000010 000011 000100, which regroup to 04 20 C4. Short
    // text is padded with blanks, and four blanks give 82 08 20. The two numbers passed to
    // DecodePackedAscii are the byte count and the character count.
    const Case cases[] = {
        {"EncodePackedAscii empty, 8", [] { return EncodePackedAscii(u"", 8); }, u"820820820820"},
        {"EncodePackedAscii ABCD, 8", [] { return EncodePackedAscii(u"ABCD", 8); }, u"0420C4820820"},
        {"EncodePackedAscii TT-101, 8", [] { return EncodePackedAscii(u"TT-101", 8); }, u"514B71C31820"},
        {"DecodePackedAscii 0420C4820820, 6, 8", [] { return DecodePackedAscii(u"0420C4820820", 6, 8); }, u"ABCD    "},
        {"EncodeAsciiHex AB, 5", [] { return EncodeAsciiHex(u"AB", 5); }, u"4142202020"},
        {"ByteToHex 5", [] { return ByteToHex(5); }, u"05"},
        {"DecodePackedAscii of eight blanks", [] { return DecodePackedAscii(u"820820820820", 6, 8); }, u"        "},
        {"DecodePackedAscii lower-case hex", [] { return DecodePackedAscii(u"0420c4820820", 6, 8); }, u"ABCD    "},
        {"DecodeModelName skips the first byte", [] { return DecodeModelName(u"00414243444520"); }, u"ABCDE"},
        {"DecodeSpecialUnit", [] { return DecodeSpecialUnit(u"6d6D2F7320"); }, u"mm/s "},
        {"EncodeAsciiHex keeps case, cuts at n", [] { return EncodeAsciiHex(u"degCx", 4); }, u"64656743"},
        {"EncodeAsciiHex of a Latin-1 letter", [] { return EncodeAsciiHex(u"\u00C4", 1); }, u"C4"},
        {"DecodeSpecialUnit of a Latin-1 byte", [] { return DecodeSpecialUnit(u"C420202020"); }, u"\u00C4    "},
        {"ByteToHex 0", [] { return ByteToHex(0); }, u"00"},
        {"ByteToHex 10", [] { return ByteToHex(10); }, u"0A"},
        {"ByteToHex 255", [] { return ByteToHex(255); }, u"FF"},
        {"ByteToHex 256", [] { return ByteToHex(256); }, u"100"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST(mFunctionsHARTTest, EveryPackedAsciiCharacterSurvivesEncodeAndDecode)
{
    // Codes 32 to 95: blank, punctuation, digits, "@", upper-case letters, "[" to "_".
    for (char16_t first : {u'\x20', u'\x40'})
    {
        std::u16string text;
        for (char16_t c = first; c < first + 32; ++c)
        {
            text.push_back(c);
        }
        SCOPED_TRACE(Narrow(text));
        // 32 characters of 6 bits are 192 bits, or 24 bytes, hence 48 hex digits and the 24 passed
        // to the decoder.
        const std::u16string hex = EncodePackedAscii(text, 32);
        EXPECT_EQ(hex.size(), 48u);
        EXPECT_EQ(DecodePackedAscii(hex, 24, 32), text);
    }
}

TEST(mFunctionsHARTTest, LongerTextsAreCutToTheirField)
{
    struct Case
    {
        std::u16string_view text;
        int n;
    };
    const Case cases[] = {
        {u"ABCDEFGHIJ", 8},
        {u"DESCRIPTOR-ABCDEFGHIJ", 16},
        {u"A MESSAGE OF MORE THAN THIRTY-TWO CHARACTERS", 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        const std::u16string hex = EncodePackedAscii(c.text, c.n);
        EXPECT_EQ(hex, EncodePackedAscii(c.text.substr(0, static_cast<std::size_t>(c.n)), c.n));
        // Three bytes carry four characters, so n * 3 / 4 is exact for these multiples of four: 8
        // gives 6, 16 gives 12 and 32 gives 24.
        EXPECT_EQ(DecodePackedAscii(hex, c.n * 3 / 4, c.n), c.text.substr(0, static_cast<std::size_t>(c.n)));
    }
    EXPECT_EQ(EncodeAsciiHex(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", 32),
              u"4142434445464748494A4B4C4D4E4F505152535455565758595A303132333435");
}

TEST(mFunctionsHARTTest, LowerCaseKeepsOnlyItsLowSixBits)
{
    // "a" is 0x61, and its low six bits are 0x21, the code of "!". Lower case is therefore not
    // raised to upper case but turns into another character, and decoding cannot bring it back.
    EXPECT_EQ(EncodePackedAscii(u"a", 8), EncodePackedAscii(u"!", 8));
    EXPECT_EQ(DecodePackedAscii(EncodePackedAscii(u"a", 8), 6, 8), u"!       ");
}

TEST(mFunctionsHARTTest, BytesZeroStayInTheDecodedText)
{
    // Two letters and 30 zero bytes make 64 digits. The expected text is built with a count
    // because a plain literal would end at its first null character.
    const std::u16string hex = u"4142" + std::u16string(60, u'0');
    const std::u16string expected = u"AB" + std::u16string(30, u'\0');
    EXPECT_EQ(DecodeLongTag(hex), expected);
    EXPECT_EQ(DecodeOrderingCode(hex.substr(0, 48)), expected.substr(0, 24));
}

TEST(mFunctionsHARTTest, AnIncompleteLastGroupDecodesFromZeroBytes)
{
    // Four bytes: the second group reads bytes 5 and 6 as 0, that is "@".
    EXPECT_EQ(DecodePackedAscii(u"0420C482", 4, 8), u"ABCD  @@");
    // Three bytes hold only four characters, so asking for 40 returns four and neither pads nor
    // throws.
    EXPECT_EQ(DecodePackedAscii(u"0420C4", 3, 40), u"ABCD");
    EXPECT_EQ(DecodePackedAscii(u"", 0, 0), u"");
}

TEST(mFunctionsHARTTest, RefusedInputsThrow)
{
    struct Case
    {
        const char* call;
        std::function<void()> run;
    };
    // Most rows break one rule and keep the rest valid. For b = 31 the text has the matching 62
    // digits, so the count is refused and not the length. The packed length n must be a multiple
    // of four and not negative, and a character above U+00FF does not fit into a byte.
    const Case cases[] = {
        {"hex one digit short", [] { DecodePackedAscii(u"0420C482082", 6, 8); }},
        {"non-hex pair", [] { DecodePackedAscii(u"G00000000000", 6, 8); }},
        {"non-hex second digit", [] { DecodeSpecialUnit(u"41424344x5"); }},
        {"b = 31", [] { DecodePackedAscii(std::u16string(62, u'0'), 31, 40); }},
        {"m = 41", [] { DecodePackedAscii(std::u16string(60, u'0'), 30, 41); }},
        {"negative b", [] { DecodePackedAscii(u"", -1, 0); }},
        {"n = 6", [] { EncodePackedAscii(u"ABCDEFGH", 6); }},
        {"negative n", [] { EncodePackedAscii(u"", -4); }},
        {"negative ASCII count", [] { EncodeAsciiHex(u"", -1); }},
        {"packed character above U+00FF", [] { EncodePackedAscii(u"\u20AC", 8); }},
        {"ASCII character above U+00FF", [] { EncodeAsciiHex(u"\u20AC", 1); }},
        {"long tag short", [] { DecodeLongTag(std::u16string(63, u'0')); }},
        {"ordering code short", [] { DecodeOrderingCode(std::u16string(47, u'0')); }},
        {"model name short", [] { DecodeModelName(u"00414243444"); }},
        {"shift right by 0", [] { ShiftRight(1, 0); }},
        {"shift right by 31", [] { ShiftRight(1, 31); }},
        {"shift left by 0", [] { ShiftLeft(1, 0); }},
        {"shift left by 31", [] { ShiftLeft(1, 31); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_THROW(c.run(), HartTextError);
    }
}

TEST(mFunctionsHARTTest, ShiftsAreLogicalOn32Bits)
{
    // -8 is FFFFFFF8; a zero enters from the left and gives 7FFFFFFC, where an arithmetic shift
    // would give -4.
    EXPECT_EQ(ShiftRight(-8, 1), 0x7FFFFFFC);
    EXPECT_EQ(ShiftRight(std::numeric_limits<std::int32_t>::min(), 30), 2);
    EXPECT_EQ(ShiftLeft(0x40000000, 1), std::numeric_limits<std::int32_t>::min());
    // Bits pushed out on the left are lost without an error: only the lowest two ones remain, and
    // they land in the top two bits.
    EXPECT_EQ(ShiftLeft(0x7FFFFFFF, 30), static_cast<std::int32_t>(0xC0000000u));
    EXPECT_EQ(ShiftLeft(0xC4, 4), 0xC40);
}

} // namespace
