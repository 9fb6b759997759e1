// Little-endian numbers and UTF-16LE text, byte by byte.
#include "framework/foundation/LittleEndian.h"

void CLittleEndian::Append(std::string& bytes, ULONGLONG value, int size)
{
    // Shifting the value rather than copying its memory keeps the output independent of the
    // machine: 0x1234 with size 2 gives 34 12.
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

ULONGLONG CLittleEndian::Read(const BYTE* bytes, int size)
{
    ULONGLONG value = 0;
    // The cast must come before the shift: a BYTE would be promoted only to int, too narrow for
    // shifts of 32 and more.
    for (int i = 0; i < size; ++i)
        value |= static_cast<ULONGLONG>(bytes[i]) << (8 * i);
    return value;
}

void CLittleEndian::AppendUtf16(std::string& bytes, std::u16string_view text)
{
    bytes.reserve(bytes.size() + 2 * text.size());
    for (const char16_t unit : text)
        Append(bytes, unit, 2);
}

std::u16string CLittleEndian::ReadUtf16(const BYTE* bytes, std::size_t count)
{
    std::u16string text(count, u'\0');
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(Read(bytes + 2 * i, 2));
    return text;
}

void CLittleEndian::AppendTextBytes(std::string& bytes, BSTR text, UINT byteLength)
{
    // The halving rounds down: 5 bytes give two whole units, and byte 4 follows unchanged below.
    AppendUtf16(bytes, std::u16string_view(text, byteLength / 2));
    if (byteLength % 2 != 0)
        bytes.push_back(reinterpret_cast<const char*>(text)[byteLength - 1]);
}

BSTR CLittleEndian::ReadTextBytes(const BYTE* bytes, UINT byteLength)
{
    // The caller owns the result and releases it with SysFreeString.
    BSTR text = SysAllocStringByteLen(nullptr, byteLength);
    if (!text)
        return nullptr;
    // With 5 bytes, i takes 0 and 2; the bound stops before a pair that would reach past the end.
    for (UINT i = 0; i + 1 < byteLength; i += 2)
        text[i / 2] = static_cast<OLECHAR>(Read(bytes + i, 2));
    if (byteLength % 2 != 0)
        reinterpret_cast<BYTE*>(text)[byteLength - 1] = bytes[byteLength - 1];
    return text;
}
