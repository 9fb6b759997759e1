// The number texts of both user interfaces: the values of answer documents
// (decimal texts with "." as the decimal point, as the device parts write them
// with "%d" and "%.18g") read and turned into the texts a page shows.
//
// Numbers are kept as exact decimals, never as binary floating point, so that
// rounding for display is done on the decimal digits of the text: "0.125" with
// two decimals is "0.13" and "2.67499995231628418" is "2.67". The texts of a
// value that is not a number ("1.#R", "1.#QNAN", "1.#INF", "-1.#INF") are shown
// unchanged.
//
// Pure functions without state; any thread may call them. Failures throw
// `NumberTextError`.
//
//   NumberText::FormatFixed(u"-3.456", 2, u",");                      // "-3,46"
//   NumberText::FormatFixed(u"-5.77499990351498127e-07", 12, u".");   // "-0.000000577500"
//   std::int16_t code = NumberText::ReadInt16(u" 007 ");              // 7
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace NumberText {

/// A text that is not the number it should be, or a number too large to show.
class NumberTextError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// An exact decimal: (−1)^negative × digits × 10^exponent. `digits` holds
/// decimal digits without leading zeros, empty for zero (a zero may still be
/// negative: "-0").
struct DecimalNumber
{
    bool negative = false;
    std::string digits;
    std::int32_t exponent = 0;
};

/// Integer digits of the largest number `FormatDecimal` writes (the range of a
/// double); a longer integer part fails.
inline constexpr std::int32_t kMaxIntegerDigits = 309;

/// The text without the blanks (spaces and tabs) at both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

/// True for exactly "1.#R", "1.#QNAN", "1.#INF" and "-1.#INF".
bool IsNonFiniteText(std::u16string_view text);

/// The leading number of a value text with "." as decimal point: leading
/// blanks skipped, then [+|-] and digits[.[digits]] or .digits, then an
/// exponent e|E [+|-] digits when at least one exponent digit follows. Reading
/// stops at the first character that cannot continue the number; a text without
/// a readable number is 0. Exponents are held to ±1 000 000 000.
DecimalNumber ReadLeadingNumber(std::u16string_view text);

/// The number rounded half away from zero to `decimals` decimals and written
/// with at least one integer digit, no grouping, "-" before a negative value
/// that does not round to zero, and `decimalSeparator` before the decimals
/// (none when `decimals` is 0). Fails for negative decimals and for a number
/// with more than `kMaxIntegerDigits` integer digits.
std::u16string FormatDecimal(const DecimalNumber& number, int decimals, std::u16string_view decimalSeparator);

/// The display text of an answer value: a non-finite text unchanged, any other
/// text its leading number through `FormatDecimal` ("abc" and "" give "0.00"
/// with two decimals).
std::u16string FormatFixed(std::u16string_view text, int decimals, std::u16string_view decimalSeparator);

/// A decimal integer in −32768 to 32767: blanks around it and one sign
/// allowed, nothing else (no fraction, no exponent).
std::int16_t ReadInt16(std::u16string_view text);
/// As `ReadInt16` for −2147483648 to 2147483647.
std::int32_t ReadInt32(std::u16string_view text);

/// A number the user typed, taken to the nearest integer, halves to even: blanks
/// around it, one sign, then digits[.digits] or .digits and nothing else ("."
/// only; no exponent). None for any other text. Magnitudes up to 10^15 are exact;
/// a larger one reads as some number beyond 10^15.
std::optional<std::int64_t> ReadNearestInteger(std::u16string_view text);

} // namespace NumberText
