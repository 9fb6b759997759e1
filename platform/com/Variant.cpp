// VARIANT services and _variant_t.
//
// Conversions go through one of two intermediate forms: an exact decimal
// (sign, 128-bit magnitude, scale) for the integer types, VT_BOOL, VT_CY and
// VT_DECIMAL, and a double for VT_R4, VT_R8 and VT_DATE. Each target type then
// has one writer that rounds half to even and checks its range, so every pair
// of types follows the same rules.
#include "platform/com/Variant.h"

#include "platform/com/ComError.h"
#include "platform/win32/CrtText.h"
#include "platform/win32/LocalTime.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Copies, clears, compares and converts tagged values, and wraps them in a class that owns what
// they hold. A conversion enters at VariantChangeType, which checks the type codes and hands over
// to Convert; that picks the object, text or number route and fills a local result. The target is
// cleared and overwritten only once that result is complete, so a failed conversion leaves it as
// it was and source and target may be the same VARIANT. The _variant_t members go through the same
// services and pass a failing HRESULT to _com_issue_error. Ownership follows the type code:
// setting vt to VT_EMPTY gives up a string or reference without releasing it.
__extension__ typedef unsigned __int128 U128;

// ---------------------------------------------------------------------------
// Type codes
// ---------------------------------------------------------------------------

bool IsScalarType(VARTYPE vt)
{
    // Two ranges of codes with a gap at 15 between VT_DECIMAL (14) and VT_I1 (16). VT_VARIANT lies
    // inside the first range but is no value on its own; IsValidType admits it only behind a
    // modifier.
    return (vt <= VT_DECIMAL && vt != VT_VARIANT) || (vt >= VT_I1 && vt <= VT_UINT);
}

bool IsIntegerType(VARTYPE vt)
{
    return vt == VT_I1 || vt == VT_UI1 || vt == VT_I2 || vt == VT_UI2 || vt == VT_I4 || vt == VT_UI4 || vt == VT_INT ||
           vt == VT_UINT || vt == VT_I8 || vt == VT_UI8;
}

/// A type code a VARIANT may carry: a scalar, or VT_BYREF / VT_ARRAY of a
/// value type or of VT_VARIANT.
bool IsValidType(VARTYPE vt)
{
    // Splits the code into its modifier bits and its base type, as the two have separate rules.
    const VARTYPE modifiers = vt & static_cast<VARTYPE>(~VT_TYPEMASK);
    const VARTYPE base = vt & VT_TYPEMASK;
    if (modifiers == 0)
        return IsScalarType(base);
    // Any modifier bit other than by-reference and array makes the whole code invalid.
    if ((modifiers & static_cast<VARTYPE>(~(VT_BYREF | VT_ARRAY))) != 0)
        return false;
    return base == VT_VARIANT || (IsScalarType(base) && base != VT_EMPTY && base != VT_NULL);
}

bool HasModifiers(VARTYPE vt)
{
    return (vt & (VT_BYREF | VT_ARRAY)) != 0;
}

// ---------------------------------------------------------------------------
// Exact decimals
// ---------------------------------------------------------------------------

// sign * magnitude / 10^scale. `huge` marks a value too large to hold, which
// every exact writer reports as an overflow.
struct Exact
{
    // Kept apart from the magnitude, so a zero may still carry the sign. Writers therefore test
    // the magnitude as well before they treat a value as negative.
    bool negative = false;
    U128 magnitude = 0;
    // Never negative: a positive power of ten is multiplied into the magnitude instead, by
    // ScaleUp.
    int scale = 0;
    bool huge = false;
};

constexpr int kMaxPowerOfTen = 38; // 10^38 < 2^127
// 2^96, the first magnitude that no longer fits the Hi32 and Lo64 parts of a DECIMAL.
constexpr U128 kDecimalLimit = static_cast<U128>(1) << 96;

// Needs n to be at most kMaxPowerOfTen. 10^38 still fits 128 bits, while 10^39 would wrap round
// without notice.
U128 PowerOfTen(int n)
{
    U128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

/// `value` with its scale brought down to `scale`, rounding half to even.
Exact RoundToScale(Exact value, int scale)
{
    // A scale that is already small enough is left alone, so this never adds digits; callers that
    // need a larger scale use ScaleUp first.
    if (value.huge || value.scale <= scale)
        return value;
    const int drop = value.scale - scale;
    value.scale = scale;
    if (drop > kMaxPowerOfTen)
    {
        value.magnitude = 0; // less than half a unit of the last place kept
        return value;
    }
    const U128 divisor = PowerOfTen(drop);
    U128 quotient = value.magnitude / divisor;
    const U128 remainder = value.magnitude % divisor;
    // Comparing the two parts of the divisor finds the half without doubling. For 2.5 to scale 0,
    // magnitude 25 and divisor 10 give quotient 2 with 5 on both sides: a tie, and 2 is even, so
    // it stays 2. For 3.5 the quotient 3 is odd and becomes 4.
    const U128 rest = divisor - remainder; // remainder > rest means remainder > divisor / 2
    if (remainder > rest || (remainder == rest && (quotient & 1) != 0))
        ++quotient;
    value.magnitude = quotient;
    return value;
}

/// Multiplies the magnitude by 10^n, marking the value huge when it exceeds 10^38.
void ScaleUp(Exact& value, int n)
{
    // Zero stops the loop at once, so a text such as "0e99999" costs nothing and does not count as
    // huge.
    for (int i = 0; i < n && !value.huge && value.magnitude != 0; ++i)
    {
        // Tested before the multiplication, because a product beyond 128 bits would wrap and could
        // look small again.
        if (value.magnitude > PowerOfTen(kMaxPowerOfTen) / 10)
            value.huge = true;
        else
            value.magnitude *= 10;
    }
}

// The body runs before the test, so zero gives "0" and not an empty string. Digits come out lowest
// first and are put in at the front.
std::string MagnitudeDigits(U128 magnitude)
{
    std::string digits;
    do
    {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return digits;
}

Exact ExactFromSigned(std::int64_t value)
{
    Exact e;
    e.negative = value < 0;
    // The subtraction is done in unsigned arithmetic, because negating the most negative 64-bit
    // value as a signed number overflows. It gives 2^63 there.
    e.magnitude = value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return e;
}

Exact ExactFromUnsigned(std::uint64_t value)
{
    Exact e;
    e.magnitude = value;
    return e;
}

bool IsSpace(char16_t c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Returns a view into the same characters, so the result lives only as long as the text behind it.
std::u16string_view TrimSpace(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

/// Reads [sign] digits [. digits] [e [sign] digits], or with `integerOnly`
/// [sign] digits, as the whole of `text` (already trimmed). False when it is
/// no such number.
bool ParseExact(std::u16string_view text, bool integerOnly, Exact& out)
{
    // Starts from zero whatever the caller passed in. After a false return `out` may hold part of
    // a number and is not to be used.
    out = Exact{};
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
    {
        out.negative = text[i] == u'-';
        ++i;
    }
    bool anyDigit = false;
    // Counts only the fraction digits that went into the magnitude, as only those shift the
    // decimal point.
    int fractionDigits = 0;
    int droppedDigits = 0; // integer digits beyond what the magnitude holds exactly
    const U128 accumulateLimit = PowerOfTen(kMaxPowerOfTen - 1);
    auto addDigit = [&](char16_t c, bool fraction) {
        anyDigit = true;
        // A magnitude below 10^37 can take one more digit and stay below 10^38. Leading zeros
        // leave it at zero, so they use up no precision.
        if (out.magnitude < accumulateLimit)
        {
            out.magnitude = out.magnitude * 10 + static_cast<unsigned>(c - u'0');
            if (fraction)
                ++fractionDigits;
        }
        else if (!fraction)
        {
            ++droppedDigits; // precision beyond 37 digits is not kept
        }
    };
    for (; i < n && IsDigit(text[i]); ++i)
        addDigit(text[i], false);
    if (!integerOnly && i < n && text[i] == u'.')
    {
        for (++i; i < n && IsDigit(text[i]); ++i)
            addDigit(text[i], true);
    }
    // Accepts "5." and ".5" but refuses a lone sign or point.
    if (!anyDigit)
        return false;
    int exponent = 0;
    if (!integerOnly && i < n && (text[i] == u'e' || text[i] == u'E'))
    {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
        {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (i == n || !IsDigit(text[i]))
            return false;
        // Digits after the cap are read but not added, so the exponent stays below 1000000 and the
        // int cannot overflow however long the text is.
        for (; i < n && IsDigit(text[i]); ++i)
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - u'0');
        if (negativeExponent)
            exponent = -exponent;
    }
    // Anything left over makes the text invalid. With `integerOnly` the point and the exponent end
    // up here, so "1.5" is refused for an integer and not rounded.
    if (i != n)
        return false;
    // Joins the three shifts of the decimal point. "12.5e3" has magnitude 125, exponent 3 and one
    // fraction digit, so power is 2 and the value becomes 12500. "1.25" gives power -2, kept as
    // magnitude 125 with scale 2.
    const int power = exponent + droppedDigits - fractionDigits;
    if (power >= 0)
        ScaleUp(out, power);
    else
        out.scale = -power;
    return true;
}

/// The exact value of a real: the shortest round-trip text for values with a
/// fraction part, the binary value itself for the large ones (which are
/// whole numbers). Non-finite values are huge.
Exact ExactFromReal(double value)
{
    Exact e;
    if (!std::isfinite(value))
    {
        e.huge = true;
        return e;
    }
    const double magnitude = std::fabs(value);
    if (magnitude >= 4503599627370496.0)
    { // 2^52: whole numbers only from here on
        e.negative = value < 0;
        // The same ceiling of 10^38 that ScaleUp keeps. It also makes the cast to 128 bits below
        // well defined.
        if (magnitude >= 1e38)
            e.huge = true;
        else
            e.magnitude = static_cast<U128>(magnitude);
        return e;
    }
    char buffer[64];
    // The shortest text gives the decimal a reader expects: 0.1 becomes magnitude 1 with scale 1,
    // not the long expansion of its binary value. Ties are then judged on that decimal.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::u16string text(buffer, r.ptr);
    // Takes the sign and an exponent such as "1e-05" from the text too, so nothing has to be added
    // afterwards.
    ParseExact(text, false, e);
    return e;
}

/// The real nearest to an exact value, via its decimal text.
template <class Real>
Real RealFromExact(const Exact& value)
{
    // Appended piece by piece: prepending to a temporary string draws a false
    // -Wrestrict from g++ 12 at -O3.
    std::string text = value.negative ? "-" : "";
    // Builds a form such as "15e-1" for 1.5. from_chars then rounds once, to the nearest Real,
    // where dividing by a power of ten could round twice.
    text += MagnitudeDigits(value.magnitude);
    if (value.scale != 0)
    {
        text += "e-";
        text += std::to_string(value.scale);
    }
    Real result{};
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

/// The plain decimal text of an exact value; with `keepScale` every digit of its
/// scale stays ("1.50"), else trailing fraction zeros go ("1.5").
std::u16string ExactText(const Exact& value, bool keepScale)
{
    std::string digits = MagnitudeDigits(value.magnitude);
    if (value.scale > 0)
    {
        // Pads so that one digit stands before the point. Magnitude 5 with scale 4 gets four
        // zeros, "00005", and becomes "0.0005" once the point is in.
        if (digits.size() <= static_cast<std::size_t>(value.scale))
            digits.insert(0, static_cast<std::size_t>(value.scale) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<std::size_t>(value.scale), 1, '.');
        // Stops at the point at the latest, so zeros of the whole part stay: a VT_CY of 20 runs
        // from "20.0000" to "20." and then loses the point.
        while (!keepScale && digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    // A zero gets no minus, even when the value was rounded from a negative one.
    if (value.negative && value.magnitude != 0)
        digits.insert(digits.begin(), '-');
    return std::u16string(digits.begin(), digits.end());
}

// ---------------------------------------------------------------------------
// Reading a value into an intermediate form
// ---------------------------------------------------------------------------

// A value read from a VARIANT: exact, or a real.
struct Number
{
    // Tells which of the two members below counts; Convert picks the writer by it.
    bool isReal = false;
    Exact exact;
    double real = 0;
};

/// The number a numeric VARIANT (VT_EMPTY, integers, VT_BOOL, reals, VT_CY,
/// VT_DATE, VT_DECIMAL) holds. E_INVALIDARG for a decimal of scale above 28.
HRESULT ReadNumber(const VARIANT& v, Number& out)
{
    // The reset gives an exact zero, which is what VT_EMPTY reads as.
    out = Number{};
    switch (v.vt)
    {
    case VT_EMPTY: return S_OK;
    case VT_I1: out.exact = ExactFromSigned(v.cVal); return S_OK;
    case VT_UI1: out.exact = ExactFromUnsigned(v.bVal); return S_OK;
    case VT_I2: out.exact = ExactFromSigned(v.iVal); return S_OK;
    case VT_UI2: out.exact = ExactFromUnsigned(v.uiVal); return S_OK;
    case VT_I4: out.exact = ExactFromSigned(v.lVal); return S_OK;
    case VT_UI4: out.exact = ExactFromUnsigned(v.ulVal); return S_OK;
    case VT_INT: out.exact = ExactFromSigned(v.intVal); return S_OK;
    case VT_UINT: out.exact = ExactFromUnsigned(v.uintVal); return S_OK;
    case VT_I8: out.exact = ExactFromSigned(v.llVal); return S_OK;
    case VT_UI8: out.exact = ExactFromUnsigned(v.ullVal); return S_OK;
    // True is read as -1, so it converts to "-1" as text and to -1 in the signed types. Any
    // nonzero boolVal counts as true.
    case VT_BOOL: out.exact = ExactFromSigned(v.boolVal != VARIANT_FALSE ? -1 : 0); return S_OK;
    case VT_CY:
        // The stored integer counts units of 1/10000, so 12345 with scale 4 is 1.2345.
        out.exact = ExactFromSigned(v.cyVal.int64);
        out.exact.scale = 4;
        return S_OK;
    case VT_DECIMAL:
        if (v.decVal.scale > 28)
            return E_INVALIDARG;
        out.exact.negative = (v.decVal.sign & DECIMAL_NEG) != 0;
        // Hi32 holds the bits above the low 64. It is widened before the shift, since shifting a
        // 32-bit value by 64 is undefined.
        out.exact.magnitude = (static_cast<U128>(v.decVal.Hi32) << 64) | v.decVal.Lo64;
        out.exact.scale = v.decVal.scale;
        return S_OK;
    case VT_R4:
        out.isReal = true;
        // A float widens to double exactly, so VT_R4 can share the path of VT_R8.
        out.real = v.fltVal;
        return S_OK;
    case VT_R8:
        out.isReal = true;
        out.real = v.dblVal;
        return S_OK;
    case VT_DATE:
        out.isReal = true;
        out.real = v.date;
        return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

// ---------------------------------------------------------------------------
// Writing an intermediate form into a target type
// ---------------------------------------------------------------------------

/// The exact value rounded to a whole number within [-minMagnitude, maxValue].
HRESULT WholeInRange(const Exact& value, U128 minMagnitude, U128 maxValue, std::int64_t& signedOut,
                     std::uint64_t& unsignedOut)
{
    // Rounds before the range check, so the limits apply to the result: for VT_UI1 254.5 gives 254
    // and 255.4 gives 255, but 255.5 becomes 256 and overflows.
    const Exact whole = RoundToScale(value, 0);
    if (whole.huge)
        return DISP_E_OVERFLOW;
    // A value such as -0.5 rounds to zero and keeps its sign flag. Testing the magnitude lets it
    // pass as 0 for the unsigned types too.
    const bool negative = whole.negative && whole.magnitude != 0;
    if (negative ? whole.magnitude > minMagnitude : whole.magnitude > maxValue)
        return DISP_E_OVERFLOW;
    if (negative)
    {
        // Negates in unsigned arithmetic so that a magnitude of 2^63 reaches the smallest 64-bit
        // value without signed overflow.
        signedOut = static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(whole.magnitude));
        unsignedOut = 0;
    }
    else
    {
        signedOut = static_cast<std::int64_t>(static_cast<std::uint64_t>(whole.magnitude));
        unsignedOut = static_cast<std::uint64_t>(whole.magnitude);
    }
    return S_OK;
}

// Takes the limits from T, so one body serves all widths: for an 8-bit signed target the
// magnitudes allowed are 128 below zero and 127 above. `target` is written only on success.
template <class T>
HRESULT WriteInteger(const Exact& value, T& target)
{
    // The magnitude of the most negative value (0 for unsigned types).
    const U128 minMagnitude = 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(std::numeric_limits<T>::min()));
    std::int64_t s = 0;
    std::uint64_t u = 0;
    const HRESULT hr = WholeInRange(value, minMagnitude, static_cast<U128>(std::numeric_limits<T>::max()), s, u);
    if (FAILED(hr))
        return hr;
    target = std::numeric_limits<T>::is_signed ? static_cast<T>(s) : static_cast<T>(u);
    return S_OK;
}

HRESULT WriteExact(const Exact& value, VARTYPE vt, VARIANT& out)
{
    // A huge value is certainly not zero, so VT_BOOL can still answer true for it.
    if (value.huge && vt != VT_BOOL)
        return DISP_E_OVERFLOW;
    // Set before the value is known to fit. That does no harm, because the types written here own
    // nothing and VariantChangeType drops the result on failure.
    out.vt = vt;
    switch (vt)
    {
    case VT_I1: return WriteInteger(value, out.cVal);
    case VT_UI1: return WriteInteger(value, out.bVal);
    case VT_I2: return WriteInteger(value, out.iVal);
    case VT_UI2: return WriteInteger(value, out.uiVal);
    case VT_I4: return WriteInteger(value, out.lVal);
    case VT_UI4: return WriteInteger(value, out.ulVal);
    case VT_INT: return WriteInteger(value, out.intVal);
    case VT_UINT: return WriteInteger(value, out.uintVal);
    case VT_I8: return WriteInteger(value, out.llVal);
    case VT_UI8: return WriteInteger(value, out.ullVal);
    case VT_BOOL: out.boolVal = (value.huge || value.magnitude != 0) ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case VT_CY:
    {
        // Brings the value to exactly four fraction digits from either side. 1.5 (15, scale 1) is
        // scaled up to 15000, while 1.23456 (123456, scale 5) is rounded to 12346. An overflow in
        // ScaleUp shows as huge in WriteInteger.
        Exact scaled = value;
        if (scaled.scale < 4)
        {
            ScaleUp(scaled, 4 - scaled.scale);
            scaled.scale = 4;
        }
        scaled = RoundToScale(scaled, 4);
        scaled.scale = 0; // the count of 1/10000 units, as a whole number
        return WriteInteger(scaled, out.cyVal.int64);
    }
    case VT_DECIMAL:
    {
        // A DECIMAL holds at most 28 fraction digits, so longer fractions are rounded first.
        Exact fitted = RoundToScale(value, 28);
        // Give up fraction digits until the magnitude fits 96 bits.
        for (int scale = fitted.scale; fitted.magnitude >= kDecimalLimit && scale > 0;)
            fitted = RoundToScale(value, --scale);
        if (fitted.magnitude >= kDecimalLimit)
            return DISP_E_OVERFLOW;
        out.decVal = DECIMAL{};
        out.decVal.scale = static_cast<BYTE>(fitted.scale);
        out.decVal.sign = (fitted.negative && fitted.magnitude != 0) ? DECIMAL_NEG : 0;
        out.decVal.Hi32 = static_cast<ULONG>(fitted.magnitude >> 64);
        out.decVal.Lo64 = static_cast<ULONGLONG>(fitted.magnitude);
        return S_OK;
    }
    case VT_R4:
    {
        const double real = RealFromExact<double>(value);
        if (std::fabs(real) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        // Goes from the decimal straight to float; passing through the double above would round
        // twice.
        out.fltVal = RealFromExact<float>(value);
        return S_OK;
    }
    case VT_R8: out.dblVal = RealFromExact<double>(value); return S_OK;
    // Leaves the switch for the range check below, where the other cases return at once.
    case VT_DATE: out.date = RealFromExact<double>(value); break;
    default: return DISP_E_TYPEMISMATCH;
    }
    // VT_DATE: days from 30 December 1899, for the years 100 to 9999.
    if (!(out.date >= -657434.0 && out.date < 2958466.0))
        return DISP_E_OVERFLOW;
    return S_OK;
}

// Reals go to real targets, VT_BOOL and VT_DATE directly, so they keep their binary value. The
// rest take the decimal route in WriteExact, where infinities and NaN are huge and overflow.
HRESULT WriteReal(double value, VARTYPE vt, VARIANT& out)
{
    switch (vt)
    {
    case VT_R8:
        out.vt = vt;
        out.dblVal = value;
        return S_OK;
    case VT_R4:
        // Only a finite value can overflow; infinity and NaN pass into the float as they are.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.vt = vt;
        out.fltVal = static_cast<float>(value);
        return S_OK;
    case VT_BOOL:
        out.vt = vt;
        // NaN differs from zero, so it counts as true.
        out.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_DATE:
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(value >= -657434.0 && value < 2958466.0))
            return DISP_E_OVERFLOW;
        out.vt = vt;
        out.date = value;
        return S_OK;
    default: return WriteExact(ExactFromReal(value), vt, out);
    }
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

HRESULT WriteText(std::u16string_view text, VARIANT& out)
{
    // The length is passed along, so nulls inside the text are kept.
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!b)
        return E_OUTOFMEMORY;
    // The type code is set only once the string exists, so a failed call leaves `out` without a
    // string to free.
    out.vt = VT_BSTR;
    out.bstrVal = b;
    return S_OK;
}

HRESULT ToText(const VARIANT& src, VARIANT& out)
{
    switch (src.vt)
    {
    case VT_EMPTY: return WriteText(u"", out);
    // Formatted as a float, because the shortest text of the widened double would show extra
    // digits for a value such as 0.1f.
    case VT_R4: return WriteText(FormatFloatShortest(src.fltVal), out);
    case VT_R8: return WriteText(FormatDoubleShortest(src.dblVal), out);
    case VT_DATE: return DISP_E_TYPEMISMATCH;
    default: break;
    }
    Number number;
    const HRESULT hr = ReadNumber(src, number);
    if (FAILED(hr))
        return hr;
    // A decimal keeps its scale, so that its text reads back as the same value.
    return WriteText(ExactText(number.exact, src.vt == VT_DECIMAL), out);
}

// The second text must already be lower case, as only the first is folded. Only A to Z are folded,
// so the result does not depend on a locale.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c =
            (text[i] >= u'A' && text[i] <= u'Z') ? static_cast<char16_t>(text[i] - u'A' + u'a') : text[i];
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

/// A real read from trimmed text: the decimal forms of from_chars (no "inf",
/// "nan" or hexadecimal) and the formatters' non-finite texts.
template <class Real>
HRESULT ParseReal(std::u16string_view text, Real& out)
{
    bool negative = false;
    std::u16string_view body = text;
    // The sign is taken off here because from_chars accepts no leading plus, and so that the
    // non-finite texts can carry one too.
    if (!body.empty() && (body.front() == u'+' || body.front() == u'-'))
    {
        negative = body.front() == u'-';
        body.remove_prefix(1);
    }
    if (body == u"1.#INF" || body == u"1.#QNAN")
    {
        out = body == u"1.#INF" ? std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::quiet_NaN();
        if (negative)
            out = -out;
        return S_OK;
    }
    std::string ascii;
    for (char16_t c : body)
    {
        // Keeps "inf" and "nan" away from from_chars, and makes the cast to char lossless, since
        // only ASCII gets through.
        if (!(IsDigit(c) || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            return DISP_E_TYPEMISMATCH;
        ascii += static_cast<char>(c);
    }
    // Refuses a second sign, as in "+-1", which the character filter alone would let through.
    if (ascii.empty() || !(IsDigit(body.front()) || body.front() == u'.'))
        return DISP_E_TYPEMISMATCH;
    Real value{};
    const std::from_chars_result r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Comes before the error test because from_chars also moves its pointer past a well-formed
    // number that is out of range; trailing characters are therefore refused in both cases.
    if (r.ptr != ascii.data() + ascii.size())
        return DISP_E_TYPEMISMATCH;
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too small becomes zero; too large is an overflow.
        const std::size_t e = ascii.find_first_of("eE");
        if (e == std::string::npos || e + 1 >= ascii.size() || ascii[e + 1] != '-')
            return DISP_E_OVERFLOW;
        value = 0;
    }
    else if (r.ec != std::errc())
    {
        return DISP_E_TYPEMISMATCH;
    }
    out = negative ? -value : value;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

constexpr double kFirstDate = -657434.0;  // 1 January 100
constexpr double kEndOfDates = 2958466.0; // 1 January 10000
constexpr double kSecondsPerDay = 86400.0;

/// Days from 1 January 1970 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // January and February count as the last months of the year before. A leap day then falls at
    // the end of the counted year and shifts no later month.
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years, or 146097 days. The correction makes the division round down for
    // negative years, so yearOfEra stays within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Months are numbered from March as 0, and 153 days in every five months reproduces their
    // lengths: 1 March gives 0, 1 April 31, 1 May 61.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the count from 1 March of year 0 to 1 January 1970. For that date, era 4 and
    // dayOfEra 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

/// The date of a day count from 1 January 1970.
void CivilFromDays(std::int64_t days, int& year, unsigned& month, unsigned& day)
{
    days += 719468;
    // Rounds down for negative counts, as DaysFromCivil does for years, so dayOfEra stays within 0
    // to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365: one for each 4 years, less the centuries,
    // plus the last day of the era. Without that, the days at the end of a leap year would land in
    // the next year.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    // Undoes the steps of DaysFromCivil: the month's first day is taken off, March is numbered 3
    // again, and January and February go back to the following calendar year.
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

/// 30 December 1899, day 0 of VT_DATE, counted from 1 January 1970.
constexpr std::int64_t kDateEpoch = -25569;

// Reads without a bounds check, so the caller must have made sure that at + count lies within the
// text.
bool ReadDigits(std::u16string_view text, std::size_t at, std::size_t count, unsigned& value)
{
    value = 0;
    for (std::size_t i = at; i < at + count; ++i)
    {
        if (!IsDigit(text[i]))
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - u'0');
    }
    return true;
}

/// A stored date text, "yyyy-mm-dd" or "yyyy-mm-ddThh:mm:ss", as VT_DATE.
HRESULT ParseStoredDate(std::u16string_view text, VARIANT& out)
{
    // The two lengths are the only ones allowed, which is what makes the fixed positions below
    // valid, up to index 18 for the form with a time.
    const bool withTime = text.size() == 19;
    if (text.size() != 10 && !withTime)
        return DISP_E_TYPEMISMATCH;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, 0, 4, year) || text[4] != u'-' || !ReadDigits(text, 5, 2, month) || text[7] != u'-' ||
        !ReadDigits(text, 8, 2, day))
        return DISP_E_TYPEMISMATCH;
    if (withTime && (text[10] != u'T' || !ReadDigits(text, 11, 2, hour) || text[13] != u':' ||
                     !ReadDigits(text, 14, 2, minute) || text[16] != u':' || !ReadDigits(text, 17, 2, second)))
        return DISP_E_TYPEMISMATCH;
    // February is listed with 29 days; the separate leap test takes the 29th away in other years.
    // The month is checked before it is used as an index.
    static constexpr unsigned kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59)
        return DISP_E_TYPEMISMATCH;
    const auto days = static_cast<double>(DaysFromCivil(year, month, day) - kDateEpoch);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    out.vt = VT_DATE;
    // For "1899-12-29T06:00:00" days is -1 and time 0.25, so the value is -1.25 and not -0.75.
    // VariantTimeToSystemTime splits it the same way.
    out.date = days >= 0 ? days + time : days - time; // before day 0 the time counts from the negative day
    return S_OK;
}

HRESULT FromText(BSTR source, VARTYPE vt, VARIANT& out)
{
    // Goes before the trimming, so a stored date with a space around it is refused while numbers
    // may have one.
    if (vt == VT_DATE)
        return ParseStoredDate(BstrView(source), out);
    const std::u16string_view text = TrimSpace(BstrView(source));
    if (vt == VT_R8 || vt == VT_R4)
    {
        out.vt = vt;
        // Reads straight into the member of the target's own width, so a VT_R4 is rounded once
        // from the text and not by way of a double.
        return vt == VT_R8 ? ParseReal(text, out.dblVal) : ParseReal(text, out.fltVal);
    }
    // Other texts for VT_BOOL fall through and are read as numbers: "0" is false and "2" is true.
    if (vt == VT_BOOL && (EqualsIgnoringCase(text, u"true") || EqualsIgnoringCase(text, u"false")))
    {
        out.vt = vt;
        out.boolVal = EqualsIgnoringCase(text, u"true") ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (!IsIntegerType(vt) && vt != VT_BOOL && vt != VT_CY && vt != VT_DECIMAL)
        return DISP_E_TYPEMISMATCH; // the non-numeric types
    if (vt == VT_DECIMAL && text.find_first_of(u"eE") != std::u16string_view::npos)
        return DISP_E_TYPEMISMATCH; // a decimal's text has no exponent
    Exact value;
    // Only the integer types refuse a fraction. "1.23456" is valid for VT_CY and is rounded by
    // WriteExact.
    if (!ParseExact(text, IsIntegerType(vt), value))
        return DISP_E_TYPEMISMATCH;
    return WriteExact(value, vt, out);
}

// ---------------------------------------------------------------------------
// Copies and conversions
// ---------------------------------------------------------------------------

/// A deep copy of a valid, non-array value into `out` (not cleared first).
HRESULT CopyValue(const VARIANT& src, VARIANT& out)
{
    // Copies every bit first, which is enough for plain values and for by-reference ones, whose
    // copy points at the same target. The cases below then give owned contents a string or
    // reference of their own.
    out = src;
    switch (src.vt)
    {
    case VT_BSTR:
        if (src.bstrVal)
        {
            // Copies by byte count, so nulls inside the string and an odd last byte survive. A
            // null string stays null and keeps the type VT_BSTR.
            out.bstrVal =
                SysAllocStringByteLen(reinterpret_cast<const char*>(src.bstrVal), SysStringByteLen(src.bstrVal));
            if (!out.bstrVal)
            {
                // `out` still holds the bits of the source, so it must not go on as a VT_BSTR
                // whose string could be freed twice.
                out.vt = VT_EMPTY;
                return E_OUTOFMEMORY;
            }
        }
        return S_OK;
    case VT_UNKNOWN:
        if (src.punkVal)
            src.punkVal->AddRef();
        return S_OK;
    case VT_DISPATCH:
        if (src.pdispVal)
            src.pdispVal->AddRef();
        return S_OK;
    default: return S_OK;
    }
}

HRESULT ConvertObject(const VARIANT& src, VARTYPE vt, VARIANT& out)
{
    IUnknown* object = src.vt == VT_UNKNOWN ? src.punkVal : src.pdispVal;
    void* converted = nullptr;
    // A null pointer needs no query and becomes a null pointer of the other type.
    if (object)
    {
        // A successful query returns a reference that is already counted, so `out` takes it over
        // without AddRef.
        const HRESULT hr = object->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &converted);
        if (FAILED(hr) || !converted)
            return DISP_E_TYPEMISMATCH;
    }
    out.vt = vt;
    if (vt == VT_UNKNOWN)
        out.punkVal = static_cast<IUnknown*>(converted);
    else
        out.pdispVal = static_cast<IDispatch*>(converted);
    return S_OK;
}

HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT& out)
{
    // Holds even when both codes are equal: a by-reference value can be copied by VariantCopy but
    // not converted.
    if (HasModifiers(src.vt) || HasModifiers(vt))
        return DISP_E_TYPEMISMATCH;
    // Stands before the type rules so that VT_NULL, VT_ERROR and VT_DATE convert to themselves
    // although they have few or no other targets.
    if (src.vt == vt)
        return CopyValue(src, out);
    // Any value converts to VT_EMPTY by being emptied; a stored empty value reads back that way.
    if (vt == VT_EMPTY)
    {
        out.vt = VT_EMPTY;
        return S_OK;
    }
    const auto isObject = [](VARTYPE t) { return t == VT_UNKNOWN || t == VT_DISPATCH; };
    // Objects convert only among themselves; a pair with one object in it never reaches the text
    // and number routes.
    if (isObject(src.vt) || isObject(vt))
        return isObject(src.vt) && isObject(vt) ? ConvertObject(src, vt, out) : DISP_E_TYPEMISMATCH;
    if (src.vt == VT_NULL || src.vt == VT_ERROR || vt == VT_NULL || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR)
        return ToText(src, out);
    if (src.vt == VT_BSTR)
        return FromText(src.bstrVal, vt, out);
    Number number;
    const HRESULT hr = ReadNumber(src, number);
    if (FAILED(hr))
        return hr;
    return number.isReal ? WriteReal(number.real, vt, out) : WriteExact(number.exact, vt, out);
}

bool SameText(BSTR a, BSTR b)
{
    // Compares bytes, not characters. A null string has length 0 and so equals an empty one, and
    // the length test keeps memcmp away from null pointers.
    const UINT length = SysStringByteLen(a);
    return length == SysStringByteLen(b) && (length == 0 || std::memcmp(a, b, length) == 0);
}

} // namespace

// ---------------------------------------------------------------------------
// VARIANT services
// ---------------------------------------------------------------------------

void VariantInit(VARIANT* value)
{
    if (value)
    {
        // Writes the code without looking at the old content. On a value that still owns something
        // this would leak it, where VariantClear releases it.
        value->vt = VT_EMPTY;
        value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
    }
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    if (!IsValidType(value->vt))
        return DISP_E_BADVARTYPE;
    // Empty the value before releasing, so a release that reaches this VARIANT again finds nothing.
    const VARIANT old = *value;
    value->vt = VT_EMPTY;
    // Switches on the full code, so a by-reference string or object matches no case and stays with
    // its owner.
    switch (old.vt)
    {
    case VT_BSTR: SysFreeString(old.bstrVal); break;
    case VT_UNKNOWN:
        if (old.punkVal)
            old.punkVal->Release();
        break;
    case VT_DISPATCH:
        if (old.pdispVal)
            old.pdispVal->Release();
        break;
    default: break;
    }
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    // Needed because clearing the target below would also empty the source.
    if (dest == src)
        return S_OK;
    if (!IsValidType(src->vt) || (src->vt & VT_ARRAY) != 0)
        return DISP_E_BADVARTYPE;
    VARIANT copy;
    VariantInit(&copy);
    // The copy is made before the target is touched, so a failed allocation leaves `dest` intact.
    HRESULT hr = CopyValue(*src, copy);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest);
    if (FAILED(hr))
    {
        // `dest` carried an invalid code, so the finished copy has nowhere to go and is released
        // here. A target must therefore be initialised before the call.
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    if (!dest || !src || (flags & ~VARIANT_NOVALUEPROP) != 0)
        return E_INVALIDARG;
    if (!IsValidType(src->vt) || !IsValidType(vt))
        return DISP_E_BADVARTYPE;
    // Nothing to do for an in-place change to the same type. Codes with modifiers go on to
    // Convert, which refuses them.
    if (dest == src && src->vt == vt && !HasModifiers(vt))
        return S_OK;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = Convert(*src, vt, result);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest);
    if (FAILED(hr))
    {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

INT VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime)
{
    if (!systemTime || !(variantTime >= kFirstDate && variantTime < kEndOfDates))
        return FALSE;
    // Truncating toward zero splits the value as dates before day 0 are stored: -1.25 gives day -1
    // and a fraction of 0.25, which is 06:00 on 29 December 1899.
    const double wholeDays = std::trunc(variantTime);
    std::int64_t days = static_cast<std::int64_t>(wholeDays);
    // Rounds to whole seconds, because a fraction of a day is seldom exact in binary and cutting
    // it off could lose a second.
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(variantTime - wholeDays) * kSecondsPerDay));
    if (seconds >= 86400)
    { // rounded up to the next midnight
        seconds -= 86400;
        ++days;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days + kDateEpoch, year, month, day);
    // Rounding up at the end of the last day can reach the year 10000. `systemTime` is untouched
    // at this point.
    if (year > 9999)
        return FALSE;
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    // The remainder of a negative count is negative, so 7 is added before the shift by 4. Day 0
    // gives -25569 % 7 = -5, then 6, a Saturday.
    systemTime->wDayOfWeek = static_cast<WORD>(((days + kDateEpoch) % 7 + 7 + 4) % 7); // 1 January 1970 was a Thursday
    systemTime->wHour = static_cast<WORD>(seconds / 3600);
    systemTime->wMinute = static_cast<WORD>(seconds / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(seconds % 60);
    systemTime->wMilliseconds = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// _variant_t
// ---------------------------------------------------------------------------

namespace {

void CheckResult(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

} // namespace

_variant_t::_variant_t() noexcept : VARIANT()
{
    VariantInit(this);
}

// The default constructor has finished before the body runs, so if the copy throws, the destructor
// still runs and finds VT_EMPTY. The other constructors that can throw rely on this too.
_variant_t::_variant_t(const VARIANT& src) : _variant_t()
{
    CheckResult(VariantCopy(this, &src));
}

_variant_t::_variant_t(const VARIANT* src) : _variant_t()
{
    if (!src)
        _com_issue_error(E_POINTER);
    CheckResult(VariantCopy(this, src));
}

_variant_t::_variant_t(VARIANT& src, bool copy) : _variant_t()
{
    if (copy)
    {
        CheckResult(VariantCopy(this, &src));
    }
    else
    {
        // Takes over the contents without a copy; emptying the source keeps it from releasing them
        // as well.
        static_cast<VARIANT&>(*this) = src;
        src.vt = VT_EMPTY;
    }
}

_variant_t::_variant_t(const _variant_t& src) : _variant_t()
{
    CheckResult(VariantCopy(this, &src));
}

_variant_t::_variant_t(_variant_t&& src) noexcept : VARIANT(static_cast<const VARIANT&>(src))
{
    // Without this the source's destructor would release what now belongs to this object.
    src.vt = VT_EMPTY;
}

_variant_t::_variant_t(SHORT value, VARTYPE type) : _variant_t()
{
    if (type == VT_I2)
        iVal = value;
    else if (type == VT_BOOL)
        boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    else
        _com_issue_error(E_INVALIDARG);
    // Set last, after the type has been accepted, so a throw leaves the value empty.
    vt = type;
}

_variant_t::_variant_t(LONG value, VARTYPE type) : _variant_t()
{
    if (type == VT_I4)
        lVal = value;
    else if (type == VT_INT)
        intVal = value;
    else if (type == VT_ERROR)
        scode = value;
    else if (type == VT_BOOL)
        boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    else
        _com_issue_error(E_INVALIDARG);
    vt = type;
}

_variant_t::_variant_t(double value, VARTYPE type) : _variant_t()
{
    if (type == VT_R8)
        dblVal = value;
    else if (type == VT_DATE)
        date = value;
    else
        _com_issue_error(E_INVALIDARG);
    vt = type;
}

_variant_t::_variant_t(float value) noexcept : _variant_t()
{
    vt = VT_R4;
    fltVal = value;
}

_variant_t::_variant_t(bool value) noexcept : _variant_t()
{
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(char value) noexcept : _variant_t(static_cast<signed char>(value)) {}

_variant_t::_variant_t(signed char value) noexcept : _variant_t()
{
    vt = VT_I1;
    cVal = value;
}

_variant_t::_variant_t(BYTE value) noexcept : _variant_t()
{
    vt = VT_UI1;
    bVal = value;
}

_variant_t::_variant_t(USHORT value) noexcept : _variant_t()
{
    vt = VT_UI2;
    uiVal = value;
}

_variant_t::_variant_t(ULONG value) noexcept : _variant_t()
{
    vt = VT_UI4;
    ulVal = value;
}

_variant_t::_variant_t(LONGLONG value) noexcept : _variant_t()
{
    vt = VT_I8;
    llVal = value;
}

_variant_t::_variant_t(ULONGLONG value) noexcept : _variant_t()
{
    vt = VT_UI8;
    ullVal = value;
}

_variant_t::_variant_t(const CY& value) noexcept : _variant_t()
{
    vt = VT_CY;
    cyVal = value;
}

_variant_t::_variant_t(const DECIMAL& value) noexcept : _variant_t()
{
    vt = VT_DECIMAL;
    decVal = value;
}

_variant_t::_variant_t(const _bstr_t& text) : _variant_t()
{
    BSTR copy = text.copy();
    // A null copy of a non-null string can only mean that memory ran out. A null source is valid
    // and gives a VT_BSTR with a null string.
    if (!copy && text.GetBSTR())
        _com_issue_error(E_OUTOFMEMORY);
    vt = VT_BSTR;
    bstrVal = copy;
}

_variant_t::_variant_t(const OLECHAR* text) : _variant_t()
{
    BSTR copy = SysAllocString(text);
    if (!copy && text)
        _com_issue_error(E_OUTOFMEMORY);
    vt = VT_BSTR;
    bstrVal = copy;
}

_variant_t::_variant_t(const char* text) : _variant_t(_bstr_t(text)) {}

// With `addRef` false the caller's own reference passes to this object, whose destructor releases
// it; the caller must not release it again.
_variant_t::_variant_t(IUnknown* object, bool addRef) noexcept : _variant_t()
{
    if (object && addRef)
        object->AddRef();
    vt = VT_UNKNOWN;
    punkVal = object;
}

_variant_t::_variant_t(IDispatch* object, bool addRef) noexcept : _variant_t()
{
    if (object && addRef)
        object->AddRef();
    vt = VT_DISPATCH;
    pdispVal = object;
}

_variant_t::~_variant_t()
{
    VariantClear(this);
}

_variant_t& _variant_t::operator=(const _variant_t& src)
{
    // Assigning an object to itself is harmless, as VariantCopy returns early for equal addresses.
    CheckResult(VariantCopy(this, &src));
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& src) noexcept
{
    if (this != &src)
    {
        // Releases the old contents before they are overwritten. The check for self-assignment
        // matters here, since the clear would otherwise destroy the value being moved.
        VariantClear(this);
        static_cast<VARIANT&>(*this) = static_cast<const VARIANT&>(src);
        src.vt = VT_EMPTY;
    }
    return *this;
}

_variant_t& _variant_t::operator=(const VARIANT& src)
{
    CheckResult(VariantCopy(this, &src));
    return *this;
}

bool _variant_t::operator==(const VARIANT& other) const noexcept
{
    // Nothing is converted, so a VT_I2 of 1 and a VT_I4 of 1 are different.
    if (vt != other.vt)
        return false;
    // Compares the pointers, not what they point at.
    if (HasModifiers(vt))
        return byref == other.byref;
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I1: return cVal == other.cVal;
    case VT_UI1: return bVal == other.bVal;
    case VT_I2: return iVal == other.iVal;
    case VT_UI2: return uiVal == other.uiVal;
    case VT_BOOL: return boolVal == other.boolVal;
    case VT_I4: return lVal == other.lVal;
    case VT_UI4: return ulVal == other.ulVal;
    case VT_INT: return intVal == other.intVal;
    case VT_UINT: return uintVal == other.uintVal;
    case VT_ERROR: return scode == other.scode;
    case VT_I8: return llVal == other.llVal;
    case VT_UI8: return ullVal == other.ullVal;
    case VT_CY: return cyVal.int64 == other.cyVal.int64;
    case VT_R4: return fltVal == other.fltVal;
    case VT_R8: return dblVal == other.dblVal;
    case VT_DATE: return date == other.date;
    case VT_BSTR: return SameText(bstrVal, other.bstrVal);
    case VT_UNKNOWN: return punkVal == other.punkVal;
    case VT_DISPATCH: return pdispVal == other.pdispVal;
    case VT_DECIMAL:
        if (decVal.Hi32 == 0 && decVal.Lo64 == 0 && other.decVal.Hi32 == 0 && other.decVal.Lo64 == 0)
            return true; // zero, whatever its sign and scale
        // Compares the stored form, so 1.0 and 1.00 differ by their scale although they are the
        // same number.
        return decVal.sign == other.decVal.sign && decVal.scale == other.decVal.scale &&
               decVal.Hi32 == other.decVal.Hi32 && decVal.Lo64 == other.decVal.Lo64;
    default: return llVal == other.llVal;
    }
}

void _variant_t::Clear()
{
    CheckResult(VariantClear(this));
}

void _variant_t::ChangeType(VARTYPE type, const _variant_t* src)
{
    // Passing this object as its own source is allowed, because VariantChangeType builds the
    // result apart and replaces the old value at the end.
    CheckResult(VariantChangeType(this, src ? src : this, 0, type));
}

void _variant_t::Attach(VARIANT& src)
{
    // Without this check Clear would release the contents before they are taken over.
    if (&src == static_cast<VARIANT*>(this))
        return;
    Clear();
    static_cast<VARIANT&>(*this) = src;
    src.vt = VT_EMPTY;
}

VARIANT _variant_t::Detach() noexcept
{
    const VARIANT out = *this;
    // The contents now belong to the caller, who has to clear the returned VARIANT.
    vt = VT_EMPTY;
    return out;
}

VARIANT* _variant_t::GetAddress()
{
    // The address is meant to be written through, which would lose an old string or reference, so
    // it is released first.
    Clear();
    return this;
}

// Leaves this object unchanged. The numeric operators below read their member from the returned
// temporary before it goes; the ones that hand out a string or pointer detach it first.
_variant_t _variant_t::Converted(VARTYPE type) const
{
    _variant_t result;
    result.ChangeType(type, this);
    return result;
}

_variant_t::operator SHORT() const
{
    return vt == VT_I2 ? iVal : Converted(VT_I2).iVal;
}

_variant_t::operator USHORT() const
{
    return vt == VT_UI2 ? uiVal : Converted(VT_UI2).uiVal;
}

_variant_t::operator LONG() const
{
    return vt == VT_I4 ? lVal : Converted(VT_I4).lVal;
}

_variant_t::operator ULONG() const
{
    return vt == VT_UI4 ? ulVal : Converted(VT_UI4).ulVal;
}

_variant_t::operator LONGLONG() const
{
    return vt == VT_I8 ? llVal : Converted(VT_I8).llVal;
}

_variant_t::operator ULONGLONG() const
{
    return vt == VT_UI8 ? ullVal : Converted(VT_UI8).ullVal;
}

_variant_t::operator BYTE() const
{
    return vt == VT_UI1 ? bVal : Converted(VT_UI1).bVal;
}

_variant_t::operator char() const
{
    return static_cast<char>(vt == VT_I1 ? cVal : Converted(VT_I1).cVal);
}

_variant_t::operator bool() const
{
    // Compares with VARIANT_FALSE and not with VARIANT_TRUE, so any other stored value counts as
    // true.
    return (vt == VT_BOOL ? boolVal : Converted(VT_BOOL).boolVal) != VARIANT_FALSE;
}

_variant_t::operator float() const
{
    return vt == VT_R4 ? fltVal : Converted(VT_R4).fltVal;
}

_variant_t::operator double() const
{
    return vt == VT_R8 ? dblVal : Converted(VT_R8).dblVal;
}

_variant_t::operator CY() const
{
    return vt == VT_CY ? cyVal : Converted(VT_CY).cyVal;
}

_variant_t::operator _bstr_t() const
{
    if (vt == VT_BSTR)
        return _bstr_t(bstrVal, true);
    _variant_t text = Converted(VT_BSTR);
    // Detach hands the string over without a second copy; otherwise both `text` and the returned
    // object would free it.
    return _bstr_t(text.Detach().bstrVal, false);
}

_variant_t::operator IUnknown*() const
{
    if (vt == VT_UNKNOWN)
    {
        // The returned pointer carries its own reference, which the caller must release. The
        // converted case below does the same by detaching the reference from the temporary.
        if (punkVal)
            punkVal->AddRef();
        return punkVal;
    }
    return Converted(VT_UNKNOWN).Detach().punkVal;
}

_variant_t::operator IDispatch*() const
{
    if (vt == VT_DISPATCH)
    {
        if (pdispVal)
            pdispVal->AddRef();
        return pdispVal;
    }
    // Fails through _com_issue_error when the value is no object or its object does not offer
    // IDispatch.
    return Converted(VT_DISPATCH).Detach().pdispVal;
}
