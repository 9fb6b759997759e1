// HART text encodings of both user interfaces: a text field the user sees
// turned into the hexadecimal digits of its data bytes, and back.
//
// Two encodings are served: packed ASCII (four 6-bit characters in three
// bytes: the short tag, descriptor and message) and plain ASCII, one byte per
// character (long tag, ordering code, model name, special unit). Character
// codes are Latin-1: a character is encoded by its UTF-16 code unit, which must
// be at most U+00FF, and a decoded byte b becomes the character U+00bb. Hex
// texts are written in upper case and read in either case.
//
// Pure functions without state; any thread may call them. Every failure throws
// `HartTextError`; the views end their page fill on it and the writers abandon
// their request.
//
//   auto hex = mFunctionsHART::EncodePackedAscii(u"TT-101", 8);       // "514B71C31820"
//   auto tag = mFunctionsHART::DecodePackedAscii(hex, 6, 8);          // "TT-101  "
//   auto unit = mFunctionsHART::EncodeAsciiHex(u"AB", 5);             // "4142202020"
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mFunctionsHART {

/// A text that cannot be encoded or a hex text that cannot be decoded.
class HartTextError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Packed ASCII of the first n characters of the text, padded with blanks:
/// n × 3 / 2 hex digits. Each character keeps the low 6 bits of its code, so
/// letter case is not changed but lost ("a" encodes as "!"); callers upper-case
/// first. Fails when n is negative or not a multiple of 4, or when one of the
/// first n characters lies above U+00FF.
std::u16string EncodePackedAscii(std::u16string_view text, int n);

/// The first m characters decoded from the first b bytes (2 × b hex digits) of
/// the packed-ASCII hex text; codes 0 to 31 read "@" to "_", 32 to 63 read blank
/// to "?". Bytes of a last incomplete group read 0. Fails when b is outside 0
/// to 30, m outside 0 to 40, or a hex pair of the b bytes is missing or not hex.
std::u16string DecodePackedAscii(std::u16string_view hex, int b, int m);

/// Two hex digits per character of the first n characters of the text, padded
/// with blanks; no case change. Fails when n is negative or one of the first n
/// characters lies above U+00FF.
std::u16string EncodeAsciiHex(std::u16string_view text, int n);

/// 24 characters from hex digits 1 to 48. Bytes 0 stay in the text as U+0000.
std::u16string DecodeOrderingCode(std::u16string_view hex);
/// 5 characters from hex digits 3 to 12: the first byte is skipped, anything
/// after the sixth byte is not read.
std::u16string DecodeModelName(std::u16string_view hex);
/// 32 characters from hex digits 1 to 64. Bytes 0 stay in the text as U+0000.
std::u16string DecodeLongTag(std::u16string_view hex);
/// 5 characters from hex digits 1 to 10.
std::u16string DecodeSpecialUnit(std::u16string_view hex);

/// The value of 1 to 8 hex digits, either case ("6D" → 109). Fails for an
/// empty or longer text and for a character that is no hex digit.
std::uint32_t ReadHex(std::u16string_view hex);

/// The value in upper-case hexadecimal, at least two digits (5 → "05",
/// 255 → "FF", 256 → "100").
std::u16string ByteToHex(std::uint32_t value);

/// The 32-bit pattern of v shifted right by n, zeros entering at the top.
/// Fails for n outside 1 to 30.
std::int32_t ShiftRight(std::int32_t v, int n);
/// The 32-bit pattern of v shifted left by n, bits beyond bit 31 dropped.
/// Fails for n outside 1 to 30.
std::int32_t ShiftLeft(std::int32_t v, int n);

} // namespace mFunctionsHART
