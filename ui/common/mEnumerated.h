// The code tables of both user interfaces: one-byte device codes of the answer
// and request documents translated to the names the pages show, and back.
//
// Code to name: the code is a 16-bit signed value (a view reads it with
// `NumberText::ReadInt16`); a code not in the table gives "" (the write
// protection: "Disabled"). Name to code: the name is compared exactly (UTF-16
// characters, letter case significant, nothing trimmed); the code comes back
// as two upper-case hex digits ("0C", "FA"), and a name not in the table gives
// the table's default code, or "" for the disabled/enabled and preambles
// tables. The rows themselves are constant data, so that writers can check a
// name against its table before they send its code.
//
// `UnitFamily` is not held here: `GetUnitName` writes the family of the unit it
// names into a text its caller owns (each control keeps its own).
//
// Pure functions over constant tables; any thread may call them.
//
//   mEnumerated::GetSensorTypeName(12);     // "Pt 100 IEC"
//   mEnumerated::GetUnitCode(u"gal/h");     // "88"
//   std::u16string family;
//   mEnumerated::GetUnitName(20, family);   // "ft/s", family "Velocity"
#pragma once

#include "ui/common/mFunctionsHART.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mEnumerated {

/// One row of a code table.
struct CodeRow
{
    std::int16_t code;
    std::u16string_view name;
};

/// One row of `UnitTable`: the HART engineering-unit code, the unit's name and
/// the name of its family.
struct UnitRow
{
    std::int16_t code;
    std::u16string_view name;
    std::u16string_view family;
};

namespace detail {

/// Storage of the decimal texts "0" to "255".
struct DecimalNameStore
{
    std::array<std::array<char16_t, 3>, 256> digits{};
    std::array<std::uint8_t, 256> lengths{};
};

constexpr DecimalNameStore MakeDecimalNames()
{
    DecimalNameStore store;
    for (unsigned value = 0; value < 256; ++value)
    {
        std::array<char16_t, 3> reversed{};
        std::uint8_t length = 0;
        for (unsigned rest = value;; rest /= 10)
        {
            reversed[length++] = static_cast<char16_t>(u'0' + rest % 10);
            if (rest < 10)
            {
                break;
            }
        }
        for (std::uint8_t i = 0; i < length; ++i)
        {
            store.digits[value][i] = reversed[length - 1 - i];
        }
        store.lengths[value] = length;
    }
    return store;
}

inline constexpr DecimalNameStore kDecimalNames = MakeDecimalNames();

} // namespace detail

/// The decimal text of 0 to 255 ("0", "7", "130"), as constant data for the
/// tables whose names are numbers.
constexpr std::u16string_view DecimalName(std::uint8_t value)
{
    return {detail::kDecimalNames.digits[value].data(), detail::kDecimalNames.lengths[value]};
}

/// The row of `code`, or null.
template <typename Row>
const Row* FindByCode(std::span<const Row> table, std::int16_t code)
{
    const auto it = std::find_if(table.begin(), table.end(), [code](const Row& row) { return row.code == code; });
    return it == table.end() ? nullptr : &*it;
}

/// The row whose name equals `name` exactly, or null.
template <typename Row>
const Row* FindByName(std::span<const Row> table, std::u16string_view name)
{
    const auto it = std::find_if(table.begin(), table.end(), [name](const Row& row) { return row.name == name; });
    return it == table.end() ? nullptr : &*it;
}

/// The name of `code`, or "".
template <typename Row>
std::u16string NameOf(std::span<const Row> table, std::int16_t code)
{
    const Row* row = FindByCode(table, code);
    return row ? std::u16string(row->name) : std::u16string();
}

/// The two hex digits of the code of `name`, or `defaultCode`.
template <typename Row>
std::u16string CodeOf(std::span<const Row> table, std::u16string_view name, std::u16string_view defaultCode)
{
    const Row* row = FindByName(table, name);
    return row ? mFunctionsHART::ByteToHex(static_cast<std::uint16_t>(row->code)) : std::u16string(defaultCode);
}

/// The names of a code table in row order.
template <typename Row>
std::vector<std::u16string_view> NamesOf(std::span<const Row> table)
{
    std::vector<std::u16string_view> names;
    names.reserve(table.size());
    for (const Row& row : table)
    {
        names.push_back(row.name);
    }
    return names;
}

// The tables. Rows of each table are in ascending code order, except
// `UnitTable`, whose rows are grouped by family.

/// HART physical signalling codes (name side only; code 5 has no row).
extern const std::span<const CodeRow> PhysicalSignalTable;
/// 0 "Disabled", 1 "Enabled": loop current mode (and the converter's write protection).
extern const std::span<const CodeRow> DisabledEnabledTable;
/// 5 "5" to 9 "9": request and response preambles.
extern const std::span<const CodeRow> PreamblesTable;
/// 0 "Installed", 1 "Not installed" (name side only): integral meter and relay function.
extern const std::span<const CodeRow> InstalledTable;
/// The code side of the write protection: 0 "Disabled", 255 "Enabled".
extern const std::span<const CodeRow> WriteProtectTable;
/// 0 "High", 1 "Low": safe position of the loop current.
extern const std::span<const CodeRow> LoopAlarmTable;
/// 2 "Two wires" to 9 "Average".
extern const std::span<const CodeRow> SensorConnectionTable;
/// 1 "Internal", 2 "Fixed CJC Value", 250 "Not Used".
extern const std::span<const CodeRow> ColdJunctionTable;
/// 0 "Disable", 1 "Enable": linearisation table function.
extern const std::span<const CodeRow> TableFunctionTable;
/// 0 "mA", 1 "PV%", 2 "PV", 3 "TAmb", 255 "none": display variables.
extern const std::span<const CodeRow> DisplayVarTable;
/// 0 "Off", 1 "Low", 2 "High", 3 "Deviation".
extern const std::span<const CodeRow> RelaySelectionTable;
/// The decimal texts "0" to "130" of the polling address (code side only).
extern const std::span<const CodeRow> AddressTable;
/// The 35 sensor types, "Ohm 100" (0) to "4-20mA Input" (249).
extern const std::span<const CodeRow> SensorTypeTable;
/// The 165 engineering units, grouped by family.
extern const std::span<const UnitRow> UnitTable;

// Code to name.
std::u16string GetPhysicalSignalName(std::int16_t code);
std::u16string GetDisabledEnabledName(std::int16_t code);
std::u16string GetPreamblesName(std::int16_t code);
std::u16string GetInstalledName(std::int16_t code);
/// "Enabled" for 1 and 255, "Disabled" for every other code.
std::u16string GetWriteProtectName(std::int16_t code);
std::u16string GetLoopAlarmName(std::int16_t code);
std::u16string GetSensorTypeName(std::int16_t code);
std::u16string GetSensorConnectionName(std::int16_t code);
/// The unit's name; when the code is in `UnitTable`, `family` becomes the
/// row's family, otherwise it is left as it was and "" is returned.
std::u16string GetUnitName(std::int16_t code, std::u16string& family);
std::u16string GetColdJunctionName(std::int16_t code);
std::u16string GetTableFunctionName(std::int16_t code);
std::u16string GetDisplayVarName(std::int16_t code);
std::u16string GetRelaySelectionName(std::int16_t code);

// Name to code; the default for a name not in the table follows each.
std::u16string GetDisabledEnabledCode(std::u16string_view name);  // ""
std::u16string GetPreamblesCode(std::u16string_view name);        // ""
std::u16string GetWriteProtectCode(std::u16string_view name);     // "00"
std::u16string GetLoopAlarmCode(std::u16string_view name);        // "00"
std::u16string GetSensorTypeCode(std::u16string_view name);       // "0C" ("Pt 100 IEC")
std::u16string GetSensorConnectionCode(std::u16string_view name); // "02" ("Two wires")
std::u16string GetUnitCode(std::u16string_view name);             // "20" ("degC")
std::u16string GetColdJunctionCode(std::u16string_view name);     // "FA" ("Not Used")
std::u16string GetTableFunctionCode(std::u16string_view name);    // "00"
std::u16string GetDisplayVarCode(std::u16string_view name);       // "02" ("PV")
std::u16string GetRelaySelectionCode(std::u16string_view name);   // "00"

/// The polling address: a text of `AddressTable` ("0" to "130") gives its two
/// hex digits; any other text is read as a 16-bit decimal integer and written
/// in upper-case hex with at least two digits, a negative value as its 16-bit
/// two's complement ("131" → "83", "256" → "100", "-1" → "FFFF"). A text that
/// is not such an integer throws `NumberText::NumberTextError`.
std::u16string GetAddressCode(std::u16string_view text);

} // namespace mEnumerated
