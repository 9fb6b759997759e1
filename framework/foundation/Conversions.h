// Conversions between values and the texts of FDT documents, log entries and
// user-interface answers.
//
// Numbers are formatted and parsed the way the C runtime's printf and
// wcstol/wcstoul conversions do, independent of any locale, with 32-bit
// ranges. A text that is not a valid value raises `std::invalid_argument` or
// `std::runtime_error` with a fixed text; callers' catch sets report those.
//
//   _bstr_t text = CConversions::long_to_string(hr);      // "-2147467259"
//   BYTE b = CConversions::to_byte(u"0x1F", 16);            // 31
//   DWORD count = 0;
//   auto bytes = CConversions::to_byte_array(u"0A1b", count, false);   // {10, 27}
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <memory>

/// Stateless and reentrant; every operation is a class-level function.
class CConversions
{
public:
    CConversions() = delete;

    /// "1" or "0".
    static _bstr_t bool_to_string(bool value);
    /// "VARIANT_TRUE" for -1, "VARIANT_FALSE" for every other value.
    static _bstr_t variant_bool_to_string(VARIANT_BOOL value);
    /// "%ld" of a 32-bit value.
    static _bstr_t long_to_string(LONG value);
    /// "%lu" of a 32-bit value.
    static _bstr_t ulong_to_string(ULONG value);
    /// "%d".
    static _bstr_t int_to_string(int value);
    /// "%u".
    static _bstr_t uint_to_string(unsigned int value);
    /// "%.18g" (0.1 gives "0.100000000000000006"); NaN gives "1.#QNAN", the
    /// infinities "1.#INF" and "-1.#INF".
    static _bstr_t double_to_string(double value);
    /// "%d" of the byte, 0 to 255.
    static _bstr_t byte_to_string(BYTE value);

    /// "1" and "true" give true; "0", "false" and the empty or null text give
    /// false (exact, case-sensitive). Anything else: std::runtime_error
    /// "Input format is not valid".
    static bool to_bool(const _bstr_t& text);

    /// Parses like wcstol(text, base): leading white space, a sign, with base
    /// 16 an optional 0x prefix, with base 0 the prefix-selected base. Empty or
    /// null text: std::invalid_argument "Input is empty"; characters after the
    /// number (or no number): std::runtime_error "Input format is not valid";
    /// outside the signed 32-bit range: std::runtime_error "Value is out of range".
    static LONG to_long(const _bstr_t& text, int base);

    /// As `to_long` for wcstoul(text, base) and the unsigned 32-bit range; a
    /// plus sign is accepted, a minus sign (also after white space) raises
    /// "Input format is not valid".
    static ULONG to_ulong(const _bstr_t& text, int base);

    /// `to_ulong`, then a value above 255 raises std::runtime_error "Value is out of range".
    static BYTE to_byte(const _bstr_t& text, int base);
    static BYTE to_byte(const OLECHAR* text, int base);

    /// Turns each pair of hexadecimal digits (either case) into one byte.
    /// With `cutAtTerminator` the text ends at its first NUL, otherwise its
    /// full length counts. An empty or null text gives count 0 and no array.
    /// An odd length raises std::invalid_argument "Invalid argument at
    /// CConversions::to_byte_array"; a pair that is not exactly two
    /// hexadecimal digits (" 1", "+1", "zz") raises std::runtime_error
    /// "Input format is not valid". `count` is set only on success.
    static std::unique_ptr<BYTE[]> to_byte_array(const _bstr_t& text, DWORD& count, bool cutAtTerminator);
};
