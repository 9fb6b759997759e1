// Fixed combo items of the converter control, taken from the code tables.
#include "ui/converter/ConverterLists.h"

#include "ui/converter/mEnumeratedConverter.h"

#include "ui/common/UnitLists.h"
#include "ui/common/mEnumerated.h"

namespace ConverterLists {
namespace {

/// The sub-device variables with the dynamic variables "PV" to "QV" (codes
/// 128 and up) before the numbered ones.
std::vector<std::u16string_view> SubDeviceVariableItems()
{
    std::vector<std::u16string_view> dynamic;
    std::vector<std::u16string_view> numbered;
    for (const mEnumerated::CodeRow& row : mEnumeratedConverter::SubDeviceVariableTable)
    {
        (row.code >= 128 ? dynamic : numbered).push_back(row.name);
    }
    dynamic.insert(dynamic.end(), numbered.begin(), numbered.end());
    return dynamic;
}

} // namespace

std::vector<ComboList> FixedLists()
{
    using mEnumerated::NamesOf;
    return {
        {u"cmbCurrentMode", NamesOf(mEnumerated::DisabledEnabledTable)},
        {u"cmbSubDevVar1Code", SubDeviceVariableItems()},
        {u"cmbRespPreambles", NamesOf(mEnumerated::PreamblesTable)},
        {u"cmbOutSafePoint", NamesOf(mEnumeratedConverter::OutSafePointTable)},
        {u"cmbWriteProtect", NamesOf(mEnumerated::DisabledEnabledTable)},
        {u"cmbPVRangeUnit", ConverterUnitList()},
    };
}

std::vector<std::u16string_view> ConverterUnitList()
{
    std::vector<std::u16string_view> units;
    for (std::u16string_view family : UnitLists::UnitFamilyList())
    {
        const auto list = UnitLists::UnitList(family, UnitLists::UnitListKind::WorkingRange);
        units.insert(units.end(), list.begin(), list.end());
    }
    return units;
}

} // namespace ConverterLists
