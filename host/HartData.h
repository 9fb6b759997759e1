// HartData: the numbers inside HART command data, most significant byte first,
// floats as IEEE-754 singles.
//
// The simulated devices build their answers and read their requests with it;
// tests read the answers' fields with it. Offsets count from the first data
// byte. A read past the end of the data counts the missing bytes as zero, so a
// short request never reads outside its buffer.
//
//   std::vector<BYTE> data;
//   HartData::AppendFloat(data, 20.5f);              // 41 A4 00 00
//   float value = HartData::Float(data, 0);          // 20.5
#pragma once

#include "platform/com/ComTypes.h"

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace HartData {

inline void AppendU16(std::vector<BYTE>& data, std::uint16_t value)
{
    data.push_back(static_cast<BYTE>(value >> 8));
    data.push_back(static_cast<BYTE>(value));
}

inline void AppendU24(std::vector<BYTE>& data, std::uint32_t value)
{
    data.push_back(static_cast<BYTE>(value >> 16));
    data.push_back(static_cast<BYTE>(value >> 8));
    data.push_back(static_cast<BYTE>(value));
}

inline void AppendFloat(std::vector<BYTE>& data, float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    AppendU16(data, static_cast<std::uint16_t>(bits >> 16));
    AppendU16(data, static_cast<std::uint16_t>(bits));
}

/// Appends each character's low byte (the texts are ASCII), cut or padded with
/// blanks to `length` characters.
inline void AppendAscii(std::vector<BYTE>& data, std::u16string_view text, size_t length)
{
    for (size_t index = 0; index < length; ++index)
        data.push_back(index < text.size() ? static_cast<BYTE>(text[index]) : BYTE{0x20});
}

inline BYTE Byte(std::span<const BYTE> data, size_t offset)
{
    return offset < data.size() ? data[offset] : BYTE{0};
}

inline std::uint16_t U16(std::span<const BYTE> data, size_t offset)
{
    return static_cast<std::uint16_t>(Byte(data, offset) << 8 | Byte(data, offset + 1));
}

inline std::uint32_t U24(std::span<const BYTE> data, size_t offset)
{
    return static_cast<std::uint32_t>(Byte(data, offset)) << 16 | static_cast<std::uint32_t>(U16(data, offset + 1));
}

inline float Float(std::span<const BYTE> data, size_t offset)
{
    const std::uint32_t bits =
        static_cast<std::uint32_t>(U16(data, offset)) << 16 | static_cast<std::uint32_t>(U16(data, offset + 2));
    return std::bit_cast<float>(bits);
}

} // namespace HartData
