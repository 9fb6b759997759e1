// Tests of the unit-family list and the unit lists: their exceptions, the two
// kinds, and that every list is the table's own names in code order.
#include "ui/common/UnitLists.h"

#include "ui/common/mEnumerated.h"

#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace UnitLists;
using Names = std::vector<std::u16string_view>;

// Compares the family list and the unit lists with the rows of mEnumerated::UnitTable. The family
// list is rebuilt from the table, selected unit lists are written out as literals, and a last test
// walks all listed families for both kinds. A change to the table therefore shows up here as a
// changed order, count or membership.
TEST(UnitListsTest, FamilyListIsTheTablesFamiliesWithoutSpecial)
{
    Names families;
    for (const mEnumerated::UnitRow& row : mEnumerated::UnitTable)
    {
        // Keeps the order in which families first appear in the table; collecting them in a set
        // would sort them and lose it.
        if (row.family != u"Special" && std::find(families.begin(), families.end(), row.family) == families.end())
        {
            families.push_back(row.family);
        }
    }
    const auto list = UnitFamilyList();
    EXPECT_EQ(Names(list.begin(), list.end()), families);
    EXPECT_EQ(list.size(), 18u);
    // The spelling is the key used by the table, and a lookup with u"Length" below finds nothing.
    EXPECT_EQ(list[5], u"Lenght");
}

TEST(UnitListsTest, ListsOfTheFamilies)
{
    struct Case
    {
        std::u16string_view family;
        UnitListKind kind;
        Names expected;
    };
    // The working range is the shorter kind: it lacks "V" and "kOhm". A family text must match
    // exactly, so another letter case or a trailing blank gives an empty list, not an error.
    // "Special" also gives an empty list, although the table has that family.
    const Case cases[] = {
        {u"Voltage", UnitListKind::WorkingRange, {u"mV"}},
        {u"Voltage", UnitListKind::Table, {u"mV", u"V"}},
        {u"Resistance", UnitListKind::WorkingRange, {u"Ohm"}},
        {u"Resistance", UnitListKind::Table, {u"Ohm", u"kOhm"}},
        {u"Velocity", UnitListKind::Table, {u"ft/s", u"m/s", u"in/s", u"in/min", u"ft/min", u"m/h"}},
        {u"Temperature", UnitListKind::WorkingRange, {u"degC", u"degF", u"degR", u"Kelvin"}},
        {u"Energy", UnitListKind::Table, {u"Nm", u"deka therm", u"foot pound force", u"kWh", u"Mj", u"Btu", u"Mcal"}},
        {u"Current", UnitListKind::WorkingRange, {u"mA"}},
        {u"", UnitListKind::Table, {}},
        {u"", UnitListKind::WorkingRange, {}},
        {u"Special", UnitListKind::Table, {}},
        {u"velocity", UnitListKind::Table, {}},
        {u"Length", UnitListKind::Table, {}},
        {u"Voltage ", UnitListKind::WorkingRange, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.family) + (c.kind == UnitListKind::Table ? " table" : " working range"));
        EXPECT_EQ(UnitList(c.family, c.kind), c.expected);
    }

    const Names flow = UnitList(u"Volumetric Flow", UnitListKind::Table);
    // The table has 28 units in this family; the list is one shorter because "gal/d" is left out.
    ASSERT_EQ(flow.size(), 27u);
    EXPECT_EQ(Names(flow.end() - 3, flow.end()), (Names{u"gal/h", u"Gal/s", u"l/h"}));
    const Names misc = UnitList(u"Miscellaneous", UnitListKind::WorkingRange);
    ASSERT_EQ(misc.size(), 23u);
    EXPECT_EQ(Names(misc.end() - 4, misc.end()), (Names{u"%plato", u"not used", u"none", u"unknown"}));
}

TEST(UnitListsTest, EveryListHoldsItsFamilysUnitsInCodeOrder)
{
    for (UnitListKind kind : {UnitListKind::WorkingRange, UnitListKind::Table})
    {
        // Checks on single names cannot notice a unit that is absent from its list. The sum over
        // all families does.
        std::size_t total = 0;
        for (std::u16string_view family : UnitFamilyList())
        {
            SCOPED_TRACE(Narrow(family));
            const Names list = UnitList(family, kind);
            total += list.size();
            // Lower than any code in the table, so the first unit of a list passes the order
            // check.
            std::int16_t previous = -1;
            for (std::u16string_view name : list)
            {
                SCOPED_TRACE(Narrow(name));
                const mEnumerated::UnitRow* row = mEnumerated::FindByName(mEnumerated::UnitTable, name);
                // Fatal, since the row is dereferenced in the lines that follow.
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->family, family);
                EXPECT_NE(name, u"gal/d");
                EXPECT_NE(name, u"pF");
                EXPECT_NE(name, u"special");
                // "Mcal" is exempt from the ascending order, and previous is left alone for it, so
                // the other units are still compared with each other.
                if (name != u"Mcal")
                {
                    EXPECT_LT(previous, row->code);
                    previous = row->code;
                }
            }
        }
        // The table less "gal/d", "pF" and "special", and for the working range "V" and "kOhm".
        EXPECT_EQ(total, kind == UnitListKind::Table ? 162u : 160u);
    }
}

} // namespace
