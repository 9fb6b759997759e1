// Tests of the converter control's fixed combo items and its flat unit list.
#include "ui/converter/ConverterLists.h"

#include "ui/common/UnitLists.h"
#include "ui/common/mEnumerated.h"

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Names = std::vector<std::u16string_view>;

// The PV range units as the converter's pages offer them.
const Names kConverterUnits = {
    u"degC",
    u"degF",
    u"degR",
    u"Kelvin",
    u"InH2O",
    u"InHg",
    u"FtH2O",
    u"mmH2O",
    u"mmHg",
    u"psi",
    u"bar",
    u"mbar",
    u"g/cm2",
    u"kg/cm2",
    u"Pa",
    u"kPa",
    u"torr",
    u"atm",
    u"MPa",
    u"inH2O-4C",
    u"mmH2O-4C",
    u"ft3/min",
    u"gal/min",
    u"l/min",
    u"Gal/m",
    u"m3/h",
    u"gal/s",
    u"M gal/d",
    u"l/s",
    u"Ml/d",
    u"ft3/s",
    u"ft3/d",
    u"m3/s",
    u"m3/d",
    u"Gal/h",
    u"Gal/d",
    u"N m3/h",
    u"N I/h",
    u"S ft3/min",
    u"ft3/h",
    u"M3/min",
    u"bbl/s",
    u"bbl/min",
    u"bbl/h",
    u"bbl/d",
    u"gal/h",
    u"Gal/s",
    u"l/h",
    u"ft/s",
    u"m/s",
    u"in/s",
    u"in/min",
    u"ft/min",
    u"m/h",
    u"gal",
    u"I",
    u"Gal",
    u"M3",
    u"bbl",
    u"bushels",
    u"Yd3",
    u"ft3",
    u"in3",
    u"bbl liq",
    u"N m3",
    u"N I",
    u"S ft3",
    u"hect",
    u"ft",
    u"m",
    u"in",
    u"cm",
    u"mm",
    u"min",
    u"s",
    u"h",
    u"days",
    u"g",
    u"kg",
    u"MTon",
    u"lb",
    u"STon",
    u"LTon",
    u"oz",
    u"g/s",
    u"g/min",
    u"g/h",
    u"kg/s",
    u"kg/min",
    u"kg/h",
    u"kg/d",
    u"Ton/min",
    u"Ton/h",
    u"Ton/d",
    u"lb/s",
    u"lb/min",
    u"lb/h",
    u"lb/d",
    u"shTon/min",
    u"shTon/h",
    u"ShTon/d",
    u"lngTon/h",
    u"lngTon/d",
    u"SGU",
    u"g/Cm3",
    u"kg/m3",
    u"lb/gal",
    u"lb/ft3",
    u"g/ml",
    u"kg/l",
    u"g/l",
    u"lb/in3",
    u"ShTon/Yd3",
    u"Twad",
    u"BaumH",
    u"BaumL",
    u"API",
    u"centistokes",
    u"centipoise",
    u"mV",
    u"mA",
    u"Ohm",
    u"Nm",
    u"deka therm",
    u"foot pound force",
    u"kWh",
    u"Mj",
    u"Btu",
    u"Mcal",
    u"kW",
    u"Hp",
    u"Mcal/h",
    u"Mj/h",
    u"Btu/h",
    u"degree/s",
    u"rev/s",
    u"rev/min",
    u"Hz",
    u"ws",
    u"%",
    u"pH",
    u"mS/cm",
    u"wS/cm",
    u"N",
    u"degBrix",
    u"%solids/weight",
    u"%solids/vol",
    u"degBall",
    u"proof/vol",
    u"proof/mass",
    u"ppm",
    u"degrees",
    u"rad",
    u"steam quality",
    u"ft in 16th",
    u"ft3/lb",
    u"%plato",
    u"not used",
    u"none",
    u"unknown",
};

// Fixes the combos' names, their order and their items together. The lists are compared by
// position, so a combo that is added, removed or moved has to be changed here as well.
TEST(ConverterListsTest, SixCombosInTheirOrder)
{
    Names subDeviceVariables = {u"PV", u"SV", u"TV", u"QV"};
    for (int code = 0; code <= 30; ++code)
    {
        // Names holds views, not strings, so the text DecimalName returns has to live longer than
        // this loop. Codes 0 to 30 are 31 entries and make 35 with the four named variables in
        // front.
        subDeviceVariables.push_back(mEnumerated::DecimalName(static_cast<std::uint8_t>(code)));
    }
    // The items of the preamble and safe-point combos are also what an answer is matched against.
    // A preamble count of 10, for instance, finds no item among 5 to 9.
    const std::vector<std::pair<std::u16string_view, Names>> expected = {
        {u"cmbCurrentMode", {u"Disabled", u"Enabled"}},        {u"cmbSubDevVar1Code", subDeviceVariables},
        {u"cmbRespPreambles", {u"5", u"6", u"7", u"8", u"9"}}, {u"cmbOutSafePoint", {u"High", u"Low", u"Last Value"}},
        {u"cmbWriteProtect", {u"Disabled", u"Enabled"}},       {u"cmbPVRangeUnit", kConverterUnits},
    };
    const std::vector<ComboList> lists = ConverterLists::FixedLists();
    // Stops the test on a different count, because the loop below uses one index for both lists.
    ASSERT_EQ(lists.size(), expected.size());
    for (std::size_t i = 0; i < lists.size(); ++i)
    {
        SCOPED_TRACE(Narrow(expected[i].first));
        EXPECT_EQ(lists[i].combo, expected[i].first);
        EXPECT_EQ(lists[i].items, expected[i].second);
    }
    // Position 1 is the sub-device variable combo, as the comparison above has established. The
    // explicit count and ends guard against a mistake in the loop that built the expected list.
    const Names& variables = lists[1].items;
    ASSERT_EQ(variables.size(), 35u);
    EXPECT_EQ(variables.front(), u"PV");
    EXPECT_EQ(variables.back(), u"30");
}

TEST(ConverterListsTest, UnitListIsTheJoinedWorkingRangeLists)
{
    // The unit list is checked in two ways: against the table written out above, which catches a
    // changed name or order, and against the lists it is to be joined from.
    const Names units = ConverterLists::ConverterUnitList();
    EXPECT_EQ(units, kConverterUnits);
    ASSERT_EQ(units.size(), 160u);
    EXPECT_EQ(units.front(), u"degC");
    EXPECT_EQ(units.back(), u"unknown");

    // Joins the working-range list of each family in the order of UnitFamilyList. The comparison
    // is sensitive to order, so moving a family moves its units in the combo too.
    Names joined;
    for (std::u16string_view family : UnitLists::UnitFamilyList())
    {
        const Names list = UnitLists::UnitList(family, UnitLists::UnitListKind::WorkingRange);
        joined.insert(joined.end(), list.begin(), list.end());
    }
    EXPECT_EQ(units, joined);

    // Every unit of the table but these five.
    for (const mEnumerated::UnitRow& row : mEnumerated::UnitTable)
    {
        SCOPED_TRACE(Narrow(row.name));
        // The comparison is exact, including upper and lower case: "gal/d" is one of the five left
        // out, while "Gal/d" is offered.
        const bool offered = std::find(units.begin(), units.end(), row.name) != units.end();
        const bool left = row.name == u"gal/d" || row.name == u"V" || row.name == u"kOhm" || row.name == u"pF" ||
                          row.name == u"special";
        // Passes when exactly one of the two is true. A unit newly added to the table fails here
        // until it is either offered in the list or named among the exceptions, and an exception
        // that gets offered fails as well.
        EXPECT_NE(offered, left);
    }
}

} // namespace
