// CStringUtilities: the framework's small text toolkit and the String encoding
// of the persisted data set.
//
// A String on a stream is a DWORD byte count (little-endian) followed by that many
// bytes of UTF-16LE text without terminator; an empty or null text is the DWORD 0
// alone. The search functions take each text up to its first NUL.
//
//   _bstr_t text = CStringUtilities::ReplaceFirst(u"HRESULT={0}", u"{0}", u"5");  // "HRESULT=5"
//   CStringUtilities::WriteToStream(stream, u"abc");   // 06 00 00 00 61 00 62 00 63 00
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Stream.h"

class CStringUtilities
{
public:
    CStringUtilities() = delete;

    /// False for different lengths (UTF-16 code units); true for two empty texts; then
    /// equal code units up to the first NUL, or equal under the fixed simple case mapping
    /// (ASCII and Latin-1) with `ignoreCase`.
    static bool IsEqual(const _bstr_t& a, const _bstr_t& b, bool ignoreCase);
    /// A copy of the whole text, lower-cased by the fixed simple case mapping. A null text
    /// stays null.
    static _bstr_t ToLower(const _bstr_t& text);
    /// The part after the last character that is one of `separators`; the whole text when none occurs.
    static _bstr_t SubstringAfterLast(const _bstr_t& text, const _bstr_t& separators);
    /// The part before the first character that is one of `separators`; the whole text when none occurs.
    static _bstr_t SubstringBeforeFirst(const _bstr_t& text, const _bstr_t& separators);
    /// The template with the first occurrence of `placeholder` replaced by `value`; unchanged
    /// when the placeholder does not occur.
    static _bstr_t ReplaceFirst(const _bstr_t& textTemplate, const _bstr_t& placeholder, const _bstr_t& value);
    /// True when `part` occurs in `text`; an empty part always does.
    static bool Contains(const _bstr_t& text, const _bstr_t& part);
    /// True when `text` begins with `prefix`; an empty prefix always matches.
    static bool StartsWith(const _bstr_t& text, const _bstr_t& prefix);
    /// True when `text` ends with `suffix`; an empty suffix always matches.
    static bool EndsWith(const _bstr_t& text, const _bstr_t& suffix);
    /// The whole text with "&", "<", ">", "'" and '"' written as entity references, so
    /// it can stand in an attribute value between either quote.
    static _bstr_t EscapeAttributeValue(const _bstr_t& text);

    /// Writes `text` as a String. Throws std::invalid_argument for a null stream and
    /// std::runtime_error ("... HRESULT=<signed decimal>") when a write answers anything
    /// but S_OK.
    static void WriteToStream(IStream* stream, const _bstr_t& text);
    /// Reads one String. A count of 0, or a stream that delivers no count (at its end),
    /// gives the empty text. Memory grows only with the bytes the stream delivers; a
    /// text shorter than its count throws std::runtime_error with E_FAIL, a read that
    /// answers anything but S_OK one with its HRESULT; a null stream throws
    /// std::invalid_argument.
    static _bstr_t ReadFromStream(IStream* stream);
};
