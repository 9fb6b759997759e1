// VARIANT and _variant_t: the platform's self-describing value.
//
// A VARIANT is a type code (vt) and a value. VT_BSTR owns its text,
// VT_UNKNOWN and VT_DISPATCH own one counted reference; every other type is
// a plain value. VariantChangeType converts between the scalar types and text
// by fixed, locale-independent rules (see its comment). _variant_t derives from
// VARIANT, so `&v` may be passed wherever a VARIANT* is expected, and releases
// what it owns when it dies; its failures throw _com_error.
//
//   _variant_t v(LONG{42});
//   v.ChangeType(VT_BSTR);          // v.bstrVal == u"42"
//   _bstr_t text = v;               // "42"
//   LONG back = _variant_t(u"-7");  // -7 (converted on extraction)
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

#include <cstdint>

using VARTYPE = std::uint16_t;
using DATE = double;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_CY = 6;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_DECIMAL = 14;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

/// Flag of VariantChangeType: do not ask an object for its value property.
/// The stand-in never invokes objects, so objects never convert to scalars.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;

/// Currency: a signed 64-bit count of 1/10000 units.
struct CY
{
    LONGLONG int64;
};

/// A 96-bit unsigned magnitude (Hi32:Lo64) divided by 10^scale (0 to 28).
struct DECIMAL
{
    WORD wReserved;
    BYTE scale;
    BYTE sign; // DECIMAL_NEG for negative values
    ULONG Hi32;
    ULONGLONG Lo64;
};
inline constexpr BYTE DECIMAL_NEG = 0x80;

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;       // VT_I8
        LONG lVal;            // VT_I4
        BYTE bVal;            // VT_UI1
        SHORT iVal;           // VT_I2
        float fltVal;         // VT_R4
        double dblVal;        // VT_R8
        VARIANT_BOOL boolVal; // VT_BOOL
        SCODE scode;          // VT_ERROR
        CY cyVal;             // VT_CY
        DATE date;            // VT_DATE
        BSTR bstrVal;         // VT_BSTR, owned
        IUnknown* punkVal;    // VT_UNKNOWN, one owned reference
        IDispatch* pdispVal;  // VT_DISPATCH, one owned reference
        void* byref;          // any VT_BYREF type, not owned
        VARIANT* pvarVal;     // VT_BYREF | VT_VARIANT, not owned
        signed char cVal;     // VT_I1
        USHORT uiVal;         // VT_UI2
        ULONG ulVal;          // VT_UI4
        ULONGLONG ullVal;     // VT_UI8
        INT intVal;           // VT_INT
        UINT uintVal;         // VT_UINT
        DECIMAL decVal;       // VT_DECIMAL
    };
};

/// Sets vt to VT_EMPTY; does not free anything the value held.
DTM_PLATFORM_API void VariantInit(VARIANT* value);

/// Frees what the value owns (text, object reference) and leaves VT_EMPTY.
/// By-reference and array values own nothing here. E_INVALIDARG for null,
/// DISP_E_BADVARTYPE (value unchanged) for an unknown type code.
DTM_PLATFORM_API HRESULT VariantClear(VARIANT* value);

/// Clears `dest`, then makes it a deep copy of `src`: a new text, one more
/// object reference; by-reference values copy the pointer. dest == src does
/// nothing. E_INVALIDARG for null arguments, DISP_E_BADVARTYPE for unknown
/// types and arrays (the stand-in has no arrays), E_OUTOFMEMORY.
DTM_PLATFORM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

/// Stores `src` converted to `vt` in `dest` (dest == src is allowed); on
/// failure `dest` is left as it was. Rules, none of them locale dependent:
/// - same type: a copy, as VariantCopy.
/// - to VT_BSTR: integers in decimal, VT_R4/VT_R8 in the shortest text that
///   reads back to the same value (".", exponent as "1e+20"; non-finite values
///   "1.#QNAN", "1.#INF", "-1.#INF"), VT_CY in plain decimal ("12.5"),
///   VT_DECIMAL in plain decimal with every digit of its scale ("-1.50"),
///   VT_BOOL "-1"/"0", VT_EMPTY "".
/// - from VT_BSTR (white space around the number allowed): integer types
///   take decimal integer text, VT_R4/VT_R8/VT_CY decimal real text (and the
///   non-finite texts above for reals), VT_DECIMAL [sign] digits [. digits]
///   without exponent (its scale the fraction digits, rounded to 28 at most
///   and then as the 96 bits require), VT_BOOL a number (non-zero is true)
///   or "true"/"false" in any case. DISP_E_TYPEMISMATCH for text that is no
///   number of the target type, DISP_E_OVERFLOW when the number is outside
///   its range.
/// - between the numeric types, VT_BOOL (true is -1), VT_CY, VT_DATE and
///   VT_DECIMAL: reals round half to even, DISP_E_OVERFLOW outside the
///   target's range; VT_EMPTY converts as 0.
/// - VT_UNKNOWN <-> VT_DISPATCH by QueryInterface (DISP_E_TYPEMISMATCH when
///   the object lacks it); objects convert to nothing else.
/// - VT_BSTR to VT_DATE: exactly the stored forms "yyyy-mm-dd" and
///   "yyyy-mm-ddThh:mm:ss" (years 100 to 9999, a real day of the month,
///   hours 0 to 23); any other text, white space included, is
///   DISP_E_TYPEMISMATCH.
/// - DISP_E_TYPEMISMATCH for VT_NULL, VT_ERROR, arrays and by-reference
///   values, and for VT_DATE to text. DISP_E_BADVARTYPE
///   for unknown type codes, E_INVALIDARG for null arguments.
/// `flags` accepts VARIANT_NOVALUEPROP (and 0); it changes nothing here.
DTM_PLATFORM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

struct SYSTEMTIME;

/// The calendar date and time of a VT_DATE value (days from 30 December 1899,
/// the fraction the time of day; before that day the fraction counts forward
/// from the negative day), rounded to the second; milliseconds are 0 and the
/// day of the week is filled in. FALSE for a value outside the years 100 to
/// 9999, a non-finite value or a null `systemTime`.
DTM_PLATFORM_API INT VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime);

// The compiler-support value class. Owns its value; copies are deep (see
// VariantCopy). Used by one thread at a time, like any VARIANT.
class DTM_PLATFORM_API _variant_t : public VARIANT
{
public:
    _variant_t() noexcept;
    /// Deep copy of `src`; throws _com_error when it cannot be copied.
    _variant_t(const VARIANT& src);
    /// As above; a null pointer throws E_POINTER.
    _variant_t(const VARIANT* src);
    /// copy false takes `src` over and leaves it VT_EMPTY; true copies it.
    _variant_t(VARIANT& src, bool copy);
    _variant_t(const _variant_t& src);
    _variant_t(_variant_t&& src) noexcept;

    /// VT_I2, or VT_BOOL (non-zero is VARIANT_TRUE); other types throw E_INVALIDARG.
    /// A VARIANT_BOOL is a SHORT: pass `bool`, or the value with VT_BOOL, for VT_BOOL.
    _variant_t(SHORT value, VARTYPE vt = VT_I2);
    /// VT_I4, VT_INT, VT_ERROR or VT_BOOL; other types throw E_INVALIDARG.
    _variant_t(LONG value, VARTYPE vt = VT_I4);
    /// VT_R8 or VT_DATE; other types throw E_INVALIDARG.
    _variant_t(double value, VARTYPE vt = VT_R8);
    _variant_t(float value) noexcept;          // VT_R4
    _variant_t(bool value) noexcept;           // VT_BOOL
    _variant_t(char value) noexcept;           // VT_I1
    _variant_t(signed char value) noexcept;    // VT_I1
    _variant_t(BYTE value) noexcept;           // VT_UI1
    _variant_t(USHORT value) noexcept;         // VT_UI2
    _variant_t(ULONG value) noexcept;          // VT_UI4
    _variant_t(LONGLONG value) noexcept;       // VT_I8
    _variant_t(ULONGLONG value) noexcept;      // VT_UI8
    _variant_t(const CY& value) noexcept;      // VT_CY
    _variant_t(const DECIMAL& value) noexcept; // VT_DECIMAL
    /// VT_BSTR with a copy of the text (a null _bstr_t gives a null BSTR).
    _variant_t(const _bstr_t& text);
    /// VT_BSTR; a null pointer gives a null BSTR.
    _variant_t(const OLECHAR* text);
    /// VT_BSTR from UTF-8; a null pointer gives a null BSTR.
    _variant_t(const char* text);
    /// VT_UNKNOWN; takes a new reference unless addRef is false (then it takes the caller's).
    _variant_t(IUnknown* object, bool addRef = true) noexcept;
    /// VT_DISPATCH; takes a new reference unless addRef is false (then it takes the caller's).
    _variant_t(IDispatch* object, bool addRef = true) noexcept;

    ~_variant_t();

    _variant_t& operator=(const _variant_t& src);
    _variant_t& operator=(_variant_t&& src) noexcept;
    _variant_t& operator=(const VARIANT& src);
    // Scalars, texts and objects assign through the constructors above.

    /// Same type and same value: texts by content (null equals empty),
    /// objects and by-reference values by pointer, reals by == (NaN is unequal).
    bool operator==(const VARIANT& other) const noexcept;
    bool operator!=(const VARIANT& other) const noexcept { return !(*this == other); }

    /// VariantClear; throws _com_error on failure.
    void Clear();
    /// Converts `src` (this when null) to `vt` into this; throws _com_error
    /// with the VariantChangeType result on failure, leaving this unchanged.
    void ChangeType(VARTYPE vt, const _variant_t* src = nullptr);
    /// Clears this and takes `src` over; `src` is left VT_EMPTY.
    void Attach(VARIANT& src);
    /// Hands the value to the caller (who clears it) and leaves this VT_EMPTY.
    VARIANT Detach() noexcept;
    VARIANT& GetVARIANT() noexcept { return *this; }
    const VARIANT& GetVARIANT() const noexcept { return *this; }
    /// Clears this and gives its address for an out parameter to fill.
    VARIANT* GetAddress();

    // Extractors: the value converted by VariantChangeType when the type
    // differs; a failed conversion throws _com_error.
    operator SHORT() const;
    operator USHORT() const;
    operator LONG() const;
    operator ULONG() const;
    operator LONGLONG() const;
    operator ULONGLONG() const;
    operator BYTE() const;
    operator char() const;
    operator bool() const;
    operator float() const;
    operator double() const;
    operator CY() const;
    operator _bstr_t() const;
    /// A new reference (AddRef) the caller releases; null for a null object.
    operator IUnknown*() const;
    /// A new reference (AddRef) the caller releases; null for a null object.
    operator IDispatch*() const;

private:
    /// This value converted to `vt` (a copy when it already has that type).
    _variant_t Converted(VARTYPE vt) const;
};
