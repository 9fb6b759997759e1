// Tests of the transmitter control's fixed combo items per build and of the
// working-range family lists.
#include "ui/transmitter/TransmitterLists.h"

#include "ui/common/UnitLists.h"
#include "ui/common/mEnumerated.h"

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Names = std::vector<std::u16string_view>;

// Rearranges the build's lists by combo name so that whole builds can be compared with ==. The map
// holds views and owns no text, and it sorts by name, so the filling order is lost here; that
// order is checked straight from FixedLists instead.
std::map<std::u16string_view, Names> ByCombo(TransmitterModel model)
{
    std::map<std::u16string_view, Names> lists;
    for (const ComboList& list : TransmitterLists::FixedLists(model))
    {
        // emplace refuses a key that is already there: a combo listed twice fails this check, and
        // the items listed first stay in the map.
        EXPECT_TRUE(lists.emplace(list.combo, list.items).second) << Narrow(list.combo);
    }
    return lists;
}

const Names kPreambles = {u"5", u"6", u"7", u"8", u"9"};
const Names kDisabledEnabled = {u"Disabled", u"Enabled"};
const Names kInstalled = {u"Installed", u"Not installed"};
const Names kDisplayVars = {u"mA", u"PV", u"TAmb", u"PV%", u"none"};
const Names kRelaySelections = {u"Off", u"Low", u"High", u"Deviation"};

TEST(TransmitterListsTest, CombosAreFilledInTheirOrder)
{
    // All builds have the same 17 combos in this sequence, so a build that lacks a feature still
    // fills that combo. The items may differ between builds; the names and their order may not.
    const Names order = {
        u"cmbLoopCurrentMode", u"cmbRequestPreambles", u"cmbResponsePreambles", u"cmbWriteProtection", u"cmbLoopAlarm",
        u"cmbPVUnitsFamily",   u"cmbUnitTableFamily",  u"cmbFunctionTable",     u"cmbIntegralMeter",   u"cmbFirstvar",
        u"cmbSecondVar",       u"cmbRelayFunction",    u"cmbRelay1Selection",   u"cmbRelay2Selection", u"cmbSnsType",
        u"cmbSnsConnection",   u"cmbColdJunction",
    };
    for (TransmitterModel model : {TransmitterModel::TMX330, TransmitterModel::TMX370, TransmitterModel::TMX310})
    {
        SCOPED_TRACE(static_cast<int>(model));
        Names combos;
        for (const ComboList& list : TransmitterLists::FixedLists(model))
        {
            combos.push_back(list.combo);
        }
        EXPECT_EQ(combos, order);
    }
}

TEST(TransmitterListsTest, Tmx330Items)
{
    const auto families = UnitLists::UnitFamilyList();
    const std::map<std::u16string_view, Names> expected = {
        {u"cmbLoopCurrentMode", kDisabledEnabled},
        {u"cmbRequestPreambles", kPreambles},
        {u"cmbResponsePreambles", kPreambles},
        {u"cmbWriteProtection", kDisabledEnabled},
        {u"cmbLoopAlarm", {u"High", u"Low"}},
        {u"cmbPVUnitsFamily", {u"Temperature", u"Voltage", u"Resistance", u"Current"}},
        {u"cmbUnitTableFamily", Names(families.begin(), families.end())},
        {u"cmbFunctionTable", {u"Disable", u"Enable"}},
        {u"cmbIntegralMeter", kInstalled},
        {u"cmbFirstvar", kDisplayVars},
        {u"cmbSecondVar", kDisplayVars},
        {u"cmbRelayFunction", kInstalled},
        {u"cmbRelay1Selection", kRelaySelections},
        {u"cmbRelay2Selection", kRelaySelections},
        {u"cmbSnsType", mEnumerated::NamesOf(mEnumerated::SensorTypeTable)},
        {u"cmbSnsConnection",
         {u"Two wires", u"Three wires", u"Four wires", u"Differential", u"Maximum", u"Minimum", u"Backup", u"Average"}},
        {u"cmbColdJunction", {u"Internal", u"Fixed CJC Value", u"Not Used"}},
    };
    const auto tmx330 = ByCombo(TransmitterModel::TMX330);
    // The loop looks up the expected combos, so an extra combo in the build would pass here; the
    // exact name list in CombosAreFilledInTheirOrder is what excludes one.
    for (const auto& [combo, items] : expected)
    {
        SCOPED_TRACE(Narrow(combo));
        // Stops before at(), which throws for a key that is missing.
        ASSERT_EQ(tmx330.count(combo), 1u);
        EXPECT_EQ(tmx330.at(combo), items);
    }
    // The expected sensor types above come from the same table as the product's names, so the
    // count and both ends are also held against literal values.
    const Names& sensorTypes = tmx330.at(u"cmbSnsType");
    ASSERT_EQ(sensorTypes.size(), 35u);
    EXPECT_EQ(sensorTypes.front(), u"Ohm 100");
    EXPECT_EQ(sensorTypes.back(), u"4-20mA Input");
    EXPECT_EQ(ByCombo(TransmitterModel::TMX370), tmx330);
}

TEST(TransmitterListsTest, Tmx310DiffersInThreeLists)
{
    auto tmx310 = ByCombo(TransmitterModel::TMX310);
    auto tmx330 = ByCombo(TransmitterModel::TMX330);
    EXPECT_EQ(tmx310.at(u"cmbPVUnitsFamily"), (Names{u"Temperature", u"Resistance", u"Voltage"}));
    EXPECT_EQ(tmx310.at(u"cmbSnsConnection"), (Names{u"Two wires", u"Three wires", u"Four wires"}));
    // A copy, because the last entry is dropped: 35 sensor types less "4-20mA Input" leaves the 34
    // that TMX310 offers, in the same order.
    Names sensorTypes = tmx330.at(u"cmbSnsType");
    sensorTypes.pop_back();
    EXPECT_EQ(tmx310.at(u"cmbSnsType"), sensorTypes);
    EXPECT_EQ(tmx310.at(u"cmbSnsType").size(), 34u);
    // With the three differing combos taken out of both maps, the remaining 14 must match in name
    // and items.
    for (const char16_t* combo : {u"cmbPVUnitsFamily", u"cmbSnsConnection", u"cmbSnsType"})
    {
        tmx310.erase(combo);
        tmx330.erase(combo);
    }
    EXPECT_EQ(tmx310, tmx330);
}

TEST(TransmitterListsTest, WorkingRangeFamilies)
{
    const auto all = UnitLists::UnitFamilyList();
    struct Case
    {
        TransmitterModel model;
        std::u16string_view tableFunction;
        Names expected;
    };
    // Just the exact text "Disable" shortens the list; the empty text and the lower-case "disable"
    // both give every family. TMX310's short list has Voltage before Resistance here, while its
    // cmbPVUnitsFamily combo has them the other way round.
    const Case cases[] = {
        {TransmitterModel::TMX330, u"Disable", {u"Temperature", u"Voltage", u"Resistance", u"Current"}},
        {TransmitterModel::TMX370, u"Disable", {u"Temperature", u"Voltage", u"Resistance", u"Current"}},
        {TransmitterModel::TMX310, u"Disable", {u"Temperature", u"Voltage", u"Resistance"}},
        {TransmitterModel::TMX330, u"Enable", Names(all.begin(), all.end())},
        {TransmitterModel::TMX310, u"Enable", Names(all.begin(), all.end())},
        {TransmitterModel::TMX330, u"", Names(all.begin(), all.end())},
        {TransmitterModel::TMX310, u"disable", Names(all.begin(), all.end())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.model)) + " " + Narrow(c.tableFunction));
        EXPECT_EQ(TransmitterLists::WorkingRangeFamilyList(c.model, c.tableFunction), c.expected);
    }
}

} // namespace
