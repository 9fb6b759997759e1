// The converter's code tables and their lookups.
#include "ui/converter/mEnumeratedConverter.h"

#include <array>

namespace mEnumeratedConverter {
namespace {

using mEnumerated::CodeRow;

// Holds the converter's two code tables, out safe point and sub-device variable, and looks codes
// and names up in them through the shared mEnumerated functions. The tables are constants private
// to this file and are reached through two public spans. The name-to-code functions pass an empty
// default where the choice is made here, so an unknown name gives no code.
constexpr CodeRow kOutSafePoint[] = {{0, u"High"}, {1, u"Low"}, {239, u"Last Value"}};

/// Variable codes 0 to 30 are named by their decimal text.
constexpr std::size_t kNumberedVariables = 31;

// Filled at compile time by a lambda that is called on the spot; 31 numbered rows and 4 named ones
// make 35.
constexpr std::array<CodeRow, kNumberedVariables + 4> kSubDeviceVariable = [] {
    std::array<CodeRow, kNumberedVariables + 4> rows{};
    for (std::size_t i = 0; i < kNumberedVariables; ++i)
    {
        // Row and code agree only in this part: row 10 is code 10 with the name "10", but row 31
        // is code 128.
        rows[i] = {static_cast<std::int16_t>(i), mEnumerated::DecimalName(static_cast<std::uint8_t>(i))};
    }
    rows[kNumberedVariables + 0] = {128, u"PV"};
    rows[kNumberedVariables + 1] = {129, u"SV"};
    rows[kNumberedVariables + 2] = {130, u"TV"};
    rows[kNumberedVariables + 3] = {131, u"QV"};
    return rows;
}();

} // namespace

// The spans own nothing; they view arrays that live as long as the program.
const std::span<const CodeRow> OutSafePointTable{kOutSafePoint};
const std::span<const CodeRow> SubDeviceVariableTable{kSubDeviceVariable};

std::u16string GetOutSafePointName(std::int16_t code)
{
    return mEnumerated::NameOf(OutSafePointTable, code);
}

std::u16string GetOutSafePointCode(std::u16string_view name)
{
    return mEnumerated::CodeOf(OutSafePointTable, name, u"");
}

std::u16string GetSubDeviceVariableName(std::int16_t code)
{
    return mEnumerated::NameOf(SubDeviceVariableTable, code);
}

std::u16string GetSubDeviceVariableCode(std::u16string_view name)
{
    return mEnumerated::CodeOf(SubDeviceVariableTable, name, u"");
}

std::u16string GetDisabledEnabledCode(std::u16string_view name)
{
    return mEnumerated::GetDisabledEnabledCode(name);
}

std::u16string GetUnitCode(std::u16string_view name)
{
    // The empty last argument is the answer for a name that is not in the table.
    return mEnumerated::CodeOf(mEnumerated::UnitTable, name, u"");
}

} // namespace mEnumeratedConverter
