// Decimal text typed by the user to the eight hex digits of an IEEE-754 single,
// as the writers of both user interfaces send every floating-point value.
//
// The conversion works on digit texts: the integer part and the fraction are
// turned into binary digit texts exactly (never through binary floating point),
// the binary point is normalised, and the 32 bits are grouped into hex digits.
// The mantissa is cut to 23 bits, never rounded ("0.1" gives "3DCCCCCC").
// A value below 1 keeps 23 bits after its first 1 bit; one below 2^-126
// converts as zero with its sign.
//
// Accepted texts, after the blanks at both ends are trimmed: empty (zero),
// [-]digits[sep[digits]], [-]sep digits, and [-]digits[sep digits](e|E)[+|-]digits
// with an exponent up to ±99. "," and "." are both decimal separators, and so
// is the user's own; a text must use one kind only. Only `ConvertDecimalToIeee`
// is meant for callers; the steps are public so that each can be checked.
//
// Pure functions without state; any thread may call them. Failures throw
// `FloatConversionError`; the writers then abandon the request.
//
//   ModFloatIeee::ConvertDecimalToIeee(u"20", u".");           // "41A00000"
//   ModFloatIeee::ConvertDecimalToIeee(u"-2,5", u".");         // "C0200000"
//   ModFloatIeee::ConvertDecimalToIeee(u"-5.775E-07", u",");   // "B51B057F"
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ModFloatIeee {

/// A text that is not a decimal number of the accepted forms, or an integer
/// part beyond 32 bits.
class FloatConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The eight upper-case hex digits of the single, sign bit first.
/// `decimalSeparator` is the user's decimal separator, read by the caller for
/// every conversion; NUL characters and blanks around it are ignored, and an
/// empty separator fails.
std::u16string ConvertDecimalToIeee(std::u16string_view text, std::u16string_view decimalSeparator);

/// The single of eight hex digits (either case), sign bit first: the value a
/// converted text is sent as. FloatConversionError for any other text.
float ConvertIeeeToSingle(std::u16string_view hex);

// Steps of the conversion. Binary digit texts hold the characters '0' and '1'.

/// The integer bits and the fraction digits of an unsigned decimal text
/// (digits[sep[digits]], sep digits, or empty). Only a separator among the
/// first ten characters separates a fraction; with a separator further on, the
/// whole text is rounded to an integer (halves to even) and has no fraction
/// ("1234567890.5" is 1234567890). Fails for any other text and for an integer
/// part above 2147483647.
struct IntegerPart
{
    std::string bits;              ///< `ConvertIntegerToBinary` of the integer value
    std::u16string fractionDigits; ///< the digits after the separator; empty without one
};
IntegerPart ConvertIntegerPart(std::u16string_view magnitude, std::u16string_view separator);

/// Binary digits of the value, most significant first, no leading zeros; "0"
/// for 0 or less.
std::string ConvertIntegerToBinary(std::int32_t value);

/// The binary expansion of the fraction 0.fractionDigits, by exact doubling:
/// it ends when the remainder is 0, 23 places after the first 1 bit, or at
/// place 126 when no 1 bit has come ("25" gives "01"). Fails for a text that is
/// not all digits.
std::string ConvertFractionToBinary(std::u16string_view fractionDigits);

/// The exponent and mantissa of a binary text "integer bits.fraction bits":
/// exponent 127 + (place of the first 1 bit), the 23 bits after that bit as
/// mantissa, cut and padded with zeros. No 1 bit, or a first 1 bit beyond
/// fraction place 126: exponent and mantissa zero.
struct Normalized
{
    std::string exponentBits; ///< 8 digits
    std::string mantissaBits; ///< 23 digits
};
Normalized NormalizeMantissa(std::string_view binaryText);

/// The hex digit of up to four binary digits, the first the most significant
/// (a missing digit counts 0).
char16_t ConvertNibbleToHex(std::string_view digits);

/// "0" to "9" for 0 to 9, "A" to "E" for 10 to 14, "F" for any other value.
char16_t GetHexDigit(int value);

} // namespace ModFloatIeee
