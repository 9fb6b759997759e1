// Number texts in UTF-16, as the C runtime's printf and wcstol families
// write and read them, without the process locale.
//
// Formatting follows printf exactly for the conversions the system uses:
// "%d"/"%ld" (FormatInt32), "%u"/"%lu" (FormatUInt32), "%.18g"
// (FormatDoubleG18), "%x"/"%lX"/"%0lX" (FormatHex) and fixed-width decimal
// fields such as "%04d" or "%2d" (FormatPadded). Non-finite reals are written
// "1.#QNAN", "1.#INF" and "-1.#INF" by every real formatter here. Parsing
// follows wcstol/wcstoul on 32-bit values, with a range flag in place of errno.
//
//   FormatPadded(9, 2, u' ')                // u" 9"   ("%2d")
//   FormatDoubleG18(0.1)                    // u"0.100000000000000006"
//   auto r = ParseLong(u" 0x1F", 0);        // r.value 31, r.end 5
#pragma once

#include "platform/PlatformApi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// "%d" / "%ld" of a 32-bit value: "-2147483648".
DTM_PLATFORM_API std::u16string FormatInt32(std::int32_t value);
/// "%u" / "%lu" of a 32-bit value: "4294967295".
DTM_PLATFORM_API std::u16string FormatUInt32(std::uint32_t value);
/// "%x" (lower case) or "%lX" / "%0lX" (upper case): hexadecimal without
/// leading zeros or prefix; 0 gives "0".
DTM_PLATFORM_API std::u16string FormatHex(std::uint32_t value, bool upperCase = false);
/// A decimal field of at least `width` characters: fill u'0' is "%0<width>d"
/// (the sign stays in front: -5 in 4 gives "-005"), fill u' ' is "%<width>d"
/// ("  -5"). Longer numbers are never cut.
DTM_PLATFORM_API std::u16string FormatPadded(std::int32_t value, int width, char16_t fill);
/// "%.18g": 18 significant digits, trailing zeros dropped, exponent form
/// ("1.00000000000000002e+20") when the exponent is below -4 or at least 18.
/// NaN gives "1.#QNAN", the infinities "1.#INF" and "-1.#INF".
DTM_PLATFORM_API std::u16string FormatDoubleG18(double value);
/// The shortest text that reads back to the same value ("0.1", "1e+20",
/// "1.5"), with the non-finite texts above. The text form of VARIANT reals.
DTM_PLATFORM_API std::u16string FormatDoubleShortest(double value);
DTM_PLATFORM_API std::u16string FormatFloatShortest(float value);

/// The value of `c` as a hexadecimal digit of either case, 0 to 15; -1 for any
/// other character. The one digit reader of hexadecimal texts (byte arrays, GUIDs).
constexpr int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

/// Result of ParseLong/ParseULong.
template <class T>
struct ParsedNumber
{
    T value = 0;            // the number; clamped as the runtime does when overflow is set
    std::size_t end = 0;    // index after the last character used; 0 when no number was found
    bool overflow = false;  // the number lies outside T's range (errno ERANGE of the runtime)
    bool anyDigits = false; // a number was found
};

/// wcstol on a 32-bit long: leading white space (tab, line feed, vertical
/// tab, form feed, carriage return, blank), an optional sign, then digits of
/// `base` (2 to 36; letters in any case). Base 16 allows a "0x"/"0X" prefix;
/// base 0 picks 16 after "0x", 8 after a leading "0", else 10. A prefix with
/// no hexadecimal digit after it counts as the number 0 ("0x" ends after the
/// "0"). Overflow clamps to INT32_MAX or INT32_MIN. Parsing stops at the
/// first character that is no digit (a NUL included). An invalid base finds
/// no number.
DTM_PLATFORM_API ParsedNumber<std::int32_t> ParseLong(std::u16string_view text, int base);
/// wcstoul on a 32-bit unsigned long: as ParseLong, but a minus sign negates
/// the value modulo 2^32 ("-1" gives 4294967295 without overflow); a magnitude
/// above 4294967295 clamps to 4294967295 with overflow set.
DTM_PLATFORM_API ParsedNumber<std::uint32_t> ParseULong(std::u16string_view text, int base);
