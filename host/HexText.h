// HexText: HART byte arrays as the FDT documents carry them, two hexadecimal
// digits per byte, most significant digit first.
//
// The parent channel reads request data and writes response data with it; the
// tests of the simulated devices write their requests with it. Any thread may
// call it.
//
//   std::optional<std::vector<BYTE>> bytes = HexText::ToBytes(u"0401");   // {0x04, 0x01}
//   std::u16string text = HexText::FromBytes(*bytes);                     // u"0401"
#pragma once

#include "platform/com/ComTypes.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace HexText {

/// Two upper-case digits per byte; the empty text for no bytes.
std::u16string FromBytes(std::span<const BYTE> bytes);
/// The bytes of an even count of hexadecimal digits (either case); nullopt for an
/// odd count or any other character.
std::optional<std::vector<BYTE>> ToBytes(std::u16string_view text);

} // namespace HexText
