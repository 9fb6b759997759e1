// Fuzz target: CConversions, the number, truth-value and hexadecimal texts of
// FDT documents and user-interface answers.
//
// Promises checked: the parsers fail only with their documented exceptions;
// on ASCII texts to_long, to_ulong and to_byte accept exactly what the C
// runtime's strtoll and strtoull read whole within the 32-bit (8-bit) range,
// with the same value, and refuse the rest with the documented reason; a
// parsed value formats to a text that parses to it again; to_byte_array takes
// exactly the texts of pairs of hexadecimal digits, and the upper-case hex of
// its bytes reads back to them.
#include "FuzzSupport.h"

#include "framework/foundation/Conversions.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <variant>

namespace {

/// What a parser gave: a value, or the message of the exception it raised.
template <class T>
struct Outcome
{
    // Holds nothing when the parser refused; `refusal` then carries the reason. The two are never
    // both set.
    std::optional<T> value;
    std::string refusal;
    bool empty = false; // refused with std::invalid_argument
};

// Only the two exception families caught here count as refusals. std::invalid_argument derives
// from std::logic_error, not from std::runtime_error, so the handlers don't overlap and `empty`
// tells them apart. Another exception type passes through and ends the run.
template <class T, class Parse>
Outcome<T> Run(Parse parse)
{
    Outcome<T> outcome;
    try
    {
        outcome.value = parse();
    }
    catch (const std::invalid_argument& e)
    {
        outcome.refusal = e.what();
        outcome.empty = true;
    }
    catch (const std::runtime_error& e)
    {
        outcome.refusal = e.what();
    }
    return outcome;
}

// U+0000 counts as outside ASCII because strtoll and strtoull stop at it, so they would judge only
// the part before it. An empty text passes.
bool IsAscii(std::u16string_view text)
{
    for (char16_t c : text)
        if (c == 0 || c > 0x7F)
            return false;
    return true;
}

/// The C runtime's reading of `text` whole: the value, or the reason it is refused.
template <class T>
Outcome<T> RuntimeReading(const std::string& text, int base, bool isSigned, long long low, unsigned long long high)
{
    Outcome<T> outcome;
    if (text.empty())
    {
        outcome.refusal = "Input is empty";
        outcome.empty = true;
        return outcome;
    }
    // The runtime sets errno on overflow but doesn't reset it on success, so an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;
    if (isSigned)
        signedValue = std::strtoll(text.c_str(), &end, base);
    else
        unsignedValue = std::strtoull(text.c_str(), &end, base);
    // `end` stays at the start when no digit was read, and stops at the first character that
    // doesn't belong to the number: "12x" in base 10 leaves it on the x, so the text isn't whole.
    // Leading white space is skipped by the runtime and so is accepted.
    const bool whole = end != text.c_str() && *end == '\0';
    // strtoull takes a minus sign and negates in the unsigned type, so "-1" would give the largest
    // value without an error. The sign has to be looked for in the characters it used.
    const std::string_view used(text.c_str(), static_cast<std::size_t>(end - text.c_str()));
    // The format is judged before the range, so a number too long for 64 bits with a stray letter
    // behind it is a format error, not a range error.
    if (!whole || (!isSigned && used.find('-') != std::string_view::npos))
        outcome.refusal = "Input format is not valid";
    else if (errno == ERANGE ||
             (isSigned ? signedValue < low || signedValue > static_cast<long long>(high) : unsignedValue > high))
        outcome.refusal = "Value is out of range";
    else
        outcome.value = isSigned ? static_cast<T>(signedValue) : static_cast<T>(unsignedValue);
    return outcome;
}

template <class T>
void CheckSame(const Outcome<T>& got, const Outcome<T>& expected, const char* what, std::u16string_view text)
{
    // The message must match too, so rewording a refusal in the parsers requires the same change
    // in RuntimeReading.
    FUZZ_CHECK_TEXT(got.value == expected.value && got.refusal == expected.refusal && got.empty == expected.empty, what,
                    text);
}

void CheckNumbers(std::u16string_view view)
{
    const _bstr_t text(view);
    const bool ascii = IsAscii(view);
    const std::string narrow = ascii ? Utf16ToUtf8(view) : std::string();
    // Base 0 lets the prefix choose: "0x1F" reads as 31 and "010" as 8. 36 is the largest base the
    // runtime takes.
    for (int base : {0, 2, 8, 10, 16, 36})
    {
        const auto asLong = Run<LONG>([&] { return CConversions::to_long(text, base); });
        const auto asUlong = Run<ULONG>([&] { return CConversions::to_ulong(text, base); });
        const auto asByte = Run<BYTE>([&] { return CConversions::to_byte(text, base); });
        if (ascii)
        {
            CheckSame(asLong, RuntimeReading<LONG>(narrow, base, true, INT32_MIN, INT32_MAX),
                      "to_long reads a text unlike strtoll", view);
            CheckSame(asUlong, RuntimeReading<ULONG>(narrow, base, false, 0, UINT32_MAX),
                      "to_ulong reads a text unlike strtoull", view);
            CheckSame(asByte, RuntimeReading<BYTE>(narrow, base, false, 0, 0xFF),
                      "to_byte reads a text unlike strtoull", view);
        }
        // This also covers texts that aren't ASCII, which have no runtime reading to compare with.
        // "300" in base 10 must give an unsigned long but no byte.
        FUZZ_CHECK(asByte.value.has_value() == (asUlong.value.has_value() && *asUlong.value <= 0xFF),
                   "to_byte and to_ulong disagree");
        if (asByte.value)
            FUZZ_CHECK(*asByte.value == *asUlong.value, "to_byte and to_ulong read other values");
        // The formatted text is read in base 10 whatever `base` was, since that is the base it is
        // written in.
        if (asLong.value)
            FUZZ_CHECK(CConversions::to_long(CConversions::long_to_string(*asLong.value), 10) == *asLong.value,
                       "a long does not read back from its text");
        if (asUlong.value)
            FUZZ_CHECK(CConversions::to_ulong(CConversions::ulong_to_string(*asUlong.value), 10) == *asUlong.value,
                       "an unsigned long does not read back from its text");
    }

    const auto truth = Run<bool>([&] { return CConversions::to_bool(text); });
    // An empty text is accepted and must read as false. The comparison is exact, so "True" must be
    // refused.
    const bool known = view.empty() || view == u"0" || view == u"1" || view == u"true" || view == u"false";
    FUZZ_CHECK(truth.value.has_value() == known, "to_bool takes a text outside its five");
    if (truth.value)
        FUZZ_CHECK(*truth.value == (view == u"1" || view == u"true"), "to_bool reads a text as the other value");
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    // Setting bit 0x20 folds upper case onto lower: 'C' (0x43) becomes 'c' (0x63), giving 12.
    // Higher bits survive, so a character beyond ASCII can't land in the range.
    if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
        return (c | 0x20) - u'a' + 10;
    return -1;
}

void CheckByteArray(std::u16string_view view, bool cut)
{
    const _bstr_t text(view);
    // With `cut` the text ends at its first U+0000; find gives npos when there is none, which min
    // turns into the full length. Without `cut` a U+0000 is just a character that isn't a digit.
    const std::u16string_view digits = cut ? view.substr(0, std::min(view.find(u'\0'), view.size())) : view;
    // A marker value, so that a write to the count of a refused text shows.
    DWORD count = 12345;
    std::unique_ptr<BYTE[]> bytes;
    std::string refusal;
    try
    {
        bytes = CConversions::to_byte_array(text, count, cut);
    }
    catch (const std::exception& e)
    {
        refusal = e.what();
    }
    bool hex = digits.size() % 2 == 0;
    for (char16_t c : digits)
        hex = hex && HexValue(c) >= 0;
    FUZZ_CHECK_TEXT(refusal.empty() == hex, "to_byte_array takes a text that is not hex pairs, or refuses one", view);
    if (!hex)
    {
        FUZZ_CHECK(count == 12345, "to_byte_array sets the count of a refused text");
        return;
    }
    FUZZ_CHECK(count == digits.size() / 2, "to_byte_array counts other bytes than its pairs");
    // An empty text is zero pairs and is accepted, with a count of 0 and a null array.
    FUZZ_CHECK((count == 0) == (bytes == nullptr), "to_byte_array gives an array for no bytes or none for some");
    std::u16string upper;
    for (DWORD i = 0; i < count; ++i)
    {
        // For "4a" this expects 4 * 16 + 10 = 74; the two halves of 74 then index '4' and 'A', so
        // `upper` gains "4A".
        FUZZ_CHECK(bytes[i] == HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]), "a pair reads wrong");
        static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
        upper += kDigits[bytes[i] >> 4];
        upper += kDigits[bytes[i] & 15];
    }
    DWORD again = 0;
    std::unique_ptr<BYTE[]> reread = CConversions::to_byte_array(_bstr_t(std::u16string_view(upper)), again, false);
    // The count is tested first so that memcmp never gets the null arrays of an empty text.
    FUZZ_CHECK(again == count && (count == 0 || std::memcmp(reread.get(), bytes.get(), count) == 0),
               "the hex of the bytes reads back to other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextOf(data, size);
    CheckNumbers(text);
    // Both modes run on each input; their expected results can differ only when the text contains
    // U+0000.
    CheckByteArray(text, true);
    CheckByteArray(text, false);
    return 0;
}
