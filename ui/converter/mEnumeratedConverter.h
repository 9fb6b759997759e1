// The converter control's own code tables: the out safe point, the
// sub-device variable, and its versions of the disabled/enabled and unit
// name-to-code operations. Every other table the converter uses is
// `mEnumerated`'s, unchanged.
//
// Codes and names are compared and formatted as in `mEnumerated`, but every
// operation here gives "" for a code or name not in its table: no defaults.
//
// Pure functions over constant tables; any thread may call them.
//
//   mEnumeratedConverter::GetSubDeviceVariableName(129);    // "SV"
//   mEnumeratedConverter::GetSubDeviceVariableCode(u"10");  // "0A"
//   mEnumeratedConverter::GetUnitCode(u"DEGC");             // ""
#pragma once

#include "ui/common/mEnumerated.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mEnumeratedConverter {

/// 0 "High", 1 "Low", 239 "Last Value".
extern const std::span<const mEnumerated::CodeRow> OutSafePointTable;
/// 0 "0" to 30 "30", then 128 "PV", 129 "SV", 130 "TV", 131 "QV" (35 rows).
extern const std::span<const mEnumerated::CodeRow> SubDeviceVariableTable;

std::u16string GetOutSafePointName(std::int16_t code);
std::u16string GetOutSafePointCode(std::u16string_view name);
std::u16string GetSubDeviceVariableName(std::int16_t code);
/// "05" is no name ("5" is): names are compared exactly.
std::u16string GetSubDeviceVariableCode(std::u16string_view name);
/// "00" for "Disabled", "01" for "Enabled", "" for any other text; serves both
/// the write protection and the loop current mode.
std::u16string GetDisabledEnabledCode(std::u16string_view name);
/// The code of any of the 165 units of `mEnumerated::UnitTable`, "" for any
/// other text.
std::u16string GetUnitCode(std::u16string_view name);

} // namespace mEnumeratedConverter
