// Fixed combo items of the transmitter builds, taken from the code tables.
#include "ui/transmitter/TransmitterLists.h"

#include "ui/common/UnitLists.h"
#include "ui/common/mEnumerated.h"

#include <array>
#include <cstdint>

namespace TransmitterLists {
namespace {

/// The display variables in the order the lists show them ("PV" before "PV%").
constexpr std::array<std::int16_t, 5> kDisplayVarOrder = {0, 2, 3, 1, 255};
/// The sensor connections of the TMX310: two, three and four wires.
constexpr std::array<std::int16_t, 3> kTmx310Connections = {2, 3, 4};
/// The sensor type the TMX310 does not offer: "4-20mA Input".
constexpr std::int16_t kCurrentInputSensor = 249;

/// The names of the rows of `table` whose codes `keep` accepts, in row order.
template <typename Keep>
std::vector<std::u16string_view> NamesWhere(std::span<const mEnumerated::CodeRow> table, Keep keep)
{
    std::vector<std::u16string_view> names;
    for (const mEnumerated::CodeRow& row : table)
    {
        if (keep(row.code))
        {
            names.push_back(row.name);
        }
    }
    return names;
}

/// The names of `codes` in that order.
std::vector<std::u16string_view> NamesInOrder(std::span<const mEnumerated::CodeRow> table,
                                              std::span<const std::int16_t> codes)
{
    std::vector<std::u16string_view> names;
    for (std::int16_t code : codes)
    {
        names.push_back(mEnumerated::FindByCode(table, code)->name);
    }
    return names;
}

/// The families the working-range view offers while the table function is "Disable".
std::vector<std::u16string_view> FamiliesWithoutTable(TransmitterModel model)
{
    if (model == TransmitterModel::TMX310)
    {
        return {u"Temperature", u"Voltage", u"Resistance"};
    }
    return {u"Temperature", u"Voltage", u"Resistance", u"Current"};
}

/// The families `FixedLists` puts into `cmbPVUnitsFamily`; the TMX310 has its own order.
std::vector<std::u16string_view> InitialPVUnitsFamilies(TransmitterModel model)
{
    if (model == TransmitterModel::TMX310)
    {
        return {u"Temperature", u"Resistance", u"Voltage"};
    }
    return FamiliesWithoutTable(model);
}

} // namespace

std::vector<ComboList> FixedLists(TransmitterModel model)
{
    using namespace mEnumerated;
    const bool tmx310 = model == TransmitterModel::TMX310;
    const auto unitFamilies = UnitLists::UnitFamilyList();
    const std::vector<std::u16string_view> displayVars = NamesInOrder(DisplayVarTable, kDisplayVarOrder);
    return {
        {u"cmbLoopCurrentMode", NamesOf(DisabledEnabledTable)},
        {u"cmbRequestPreambles", NamesOf(PreamblesTable)},
        {u"cmbResponsePreambles", NamesOf(PreamblesTable)},
        {u"cmbWriteProtection", NamesOf(WriteProtectTable)},
        {u"cmbLoopAlarm", NamesOf(LoopAlarmTable)},
        {u"cmbPVUnitsFamily", InitialPVUnitsFamilies(model)},
        {u"cmbUnitTableFamily", {unitFamilies.begin(), unitFamilies.end()}},
        {u"cmbFunctionTable", NamesOf(TableFunctionTable)},
        {u"cmbIntegralMeter", NamesOf(InstalledTable)},
        {u"cmbFirstvar", displayVars},
        {u"cmbSecondVar", displayVars},
        {u"cmbRelayFunction", NamesOf(InstalledTable)},
        {u"cmbRelay1Selection", NamesOf(RelaySelectionTable)},
        {u"cmbRelay2Selection", NamesOf(RelaySelectionTable)},
        {u"cmbSnsType",
         NamesWhere(SensorTypeTable, [tmx310](std::int16_t code) { return !tmx310 || code != kCurrentInputSensor; })},
        {u"cmbSnsConnection",
         tmx310 ? NamesInOrder(SensorConnectionTable, kTmx310Connections) : NamesOf(SensorConnectionTable)},
        {u"cmbColdJunction", NamesOf(ColdJunctionTable)},
    };
}

std::vector<std::u16string_view> WorkingRangeFamilyList(TransmitterModel model, std::u16string_view tableFunction)
{
    if (tableFunction == u"Disable")
    {
        return FamiliesWithoutTable(model);
    }
    const auto families = UnitLists::UnitFamilyList();
    return {families.begin(), families.end()};
}

} // namespace TransmitterLists
