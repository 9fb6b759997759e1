// CLittleEndian: the one codec of the byte order of stored formats: numbers
// little-endian, text as UTF-16LE code units.
//
// The persisted data set (CStreamWrapper, CStringUtilities), the binary
// language file and the byte views of CBinaryData all write and read through
// it, byte by byte, so no format depends on the machine's own byte order. Any
// thread may call it.
//
//   std::string bytes;
//   CLittleEndian::Append(bytes, 0x12345678, 4);     // 78 56 34 12
//   CLittleEndian::AppendUtf16(bytes, u"ab");        // 61 00 62 00
//   DWORD value = static_cast<DWORD>(CLittleEndian::Read(data, 4));
#pragma once

#include "platform/com/Bstr.h"

#include <cstddef>
#include <string>
#include <string_view>

class CLittleEndian
{
public:
    CLittleEndian() = delete;

    /// Appends the `size` (1 to 8) low bytes of `value`, the lowest first.
    static void Append(std::string& bytes, ULONGLONG value, int size);
    /// The number whose `size` (1 to 8) bytes start at `bytes`, the lowest first.
    static ULONGLONG Read(const BYTE* bytes, int size);

    /// Appends each code unit of `text` as two bytes.
    static void AppendUtf16(std::string& bytes, std::u16string_view text);
    /// The `count` code units whose bytes start at `bytes`.
    static std::u16string ReadUtf16(const BYTE* bytes, std::size_t count);

    /// Appends the `byteLength` bytes of `text` as a BSTR holds them: its whole code
    /// units as UTF-16LE, then an odd last byte as it is.
    static void AppendTextBytes(std::string& bytes, BSTR text, UINT byteLength);
    /// A new BSTR of the `byteLength` bytes at `bytes`, stored as AppendTextBytes
    /// stores them; null when out of memory.
    static BSTR ReadTextBytes(const BYTE* bytes, UINT byteLength);
};
