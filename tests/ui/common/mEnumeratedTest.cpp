// Tests of the code tables: both directions with their defaults, the unit
// family written back to the caller, the polling-address conversion, and the
// integrity of the tables against the counts and gaps the devices define.
#include "ui/common/mEnumerated.h"

#include "ui/common/NumberText.h"

#include "tests/ui/common/CodeTableCases.h"
#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using namespace mEnumerated;

// Checks the code tables in both directions: a numeric code gives a name, and a name gives the
// code as hex text. Lookups are run against literal cases first, including the defaults for
// unknown input. The unit lookup also writes a family into a text owned by the caller, and the
// polling address is converted as a number. The last two tests walk the tables themselves for
// size, order, uniqueness and gaps, so a new or moved row must be matched by the counts here.
TEST(mEnumeratedTest, CodeToName)
{
    // An unknown code, negative ones included, mostly gives an empty name. Write protect has a
    // default instead: 1 and 255 both read "Enabled" and the other codes tried read "Disabled". In
    // the DisabledEnabled table 255 is simply unknown.
    const NameCase cases[] = {
        {"WriteProtect", GetWriteProtectName, 0, u"Disabled"},
        {"WriteProtect", GetWriteProtectName, 2, u"Disabled"},
        {"WriteProtect", GetWriteProtectName, 250, u"Disabled"},
        {"WriteProtect", GetWriteProtectName, -1, u"Disabled"},
        {"WriteProtect", GetWriteProtectName, 1, u"Enabled"},
        {"WriteProtect", GetWriteProtectName, 255, u"Enabled"},
        {"PhysicalSignal", GetPhysicalSignalName, 1, u"Bell 202 Voltage"},
        {"PhysicalSignal", GetPhysicalSignalName, 5, u""},
        {"PhysicalSignal", GetPhysicalSignalName, 6, u"Special"},
        {"PhysicalSignal", GetPhysicalSignalName, 7, u""},
        {"DisabledEnabled", GetDisabledEnabledName, 1, u"Enabled"},
        {"DisabledEnabled", GetDisabledEnabledName, 255, u""},
        {"Preambles", GetPreamblesName, 5, u"5"},
        {"Preambles", GetPreamblesName, 10, u""},
        {"Installed", GetInstalledName, 1, u"Not installed"},
        {"LoopAlarm", GetLoopAlarmName, 0, u"High"},
        {"SensorType", GetSensorTypeName, 12, u"Pt 100 IEC"},
        {"SensorType", GetSensorTypeName, 148, u"T/C Type L GOST"},
        {"SensorType", GetSensorTypeName, 249, u"4-20mA Input"},
        {"SensorType", GetSensorTypeName, 4, u""},
        {"SensorType", GetSensorTypeName, -7, u""},
        {"SensorConnection", GetSensorConnectionName, 9, u"Average"},
        {"SensorConnection", GetSensorConnectionName, 1, u""},
        {"ColdJunction", GetColdJunctionName, 250, u"Not Used"},
        {"TableFunction", GetTableFunctionName, 0, u"Disable"},
        {"DisplayVar", GetDisplayVarName, 1, u"PV%"},
        {"DisplayVar", GetDisplayVarName, 255, u"none"},
        {"RelaySelection", GetRelaySelectionName, 3, u"Deviation"},
        {"RelaySelection", GetRelaySelectionName, 4, u""},
    };
    ExpectNames(cases);
}

TEST(mEnumeratedTest, NameToCodeComparesExactlyAndFallsBackToTheDefault)
{
    // Results are hex, so the sensor default "0C" is code 12, "Pt 100 IEC", and the cold junction
    // default "FA" is 250, "Not Used". An unknown name gets the same default as an empty one:
    // "DEGC" and "pt 100 iec" return a plausible code because nothing matched, not because case is
    // ignored. DisabledEnabled and Preambles have no default and give an empty text. "Enabled" for
    // write protect is written as FF, though code 1 reads as "Enabled" too.
    const CodeCase cases[] = {
        // An empty name (nothing selected) gives each table's default.
        {"SensorType", GetSensorTypeCode, u"", u"0C"},
        {"SensorConnection", GetSensorConnectionCode, u"", u"02"},
        {"Unit", GetUnitCode, u"", u"20"},
        {"ColdJunction", GetColdJunctionCode, u"", u"FA"},
        {"LoopAlarm", GetLoopAlarmCode, u"", u"00"},
        {"TableFunction", GetTableFunctionCode, u"", u"00"},
        {"RelaySelection", GetRelaySelectionCode, u"", u"00"},
        {"WriteProtect", GetWriteProtectCode, u"", u"00"},
        {"DisplayVar", GetDisplayVarCode, u"", u"02"},
        {"DisabledEnabled", GetDisabledEnabledCode, u"", u""},
        {"Preambles", GetPreamblesCode, u"", u""},
        // Letter case tells units apart; nothing is trimmed.
        {"Unit", GetUnitCode, u"gal/h", u"88"},
        {"Unit", GetUnitCode, u"Gal/h", u"1E"},
        {"Unit", GetUnitCode, u"gal/s", u"16"},
        {"Unit", GetUnitCode, u"Gal/s", u"89"},
        {"Unit", GetUnitCode, u"I", u"29"},
        {"Unit", GetUnitCode, u"l", u"20"},
        {"Unit", GetUnitCode, u"DEGC", u"20"},
        {"Unit", GetUnitCode, u"psi", u"06"},
        {"Unit", GetUnitCode, u" psi", u"20"},
        {"Unit", GetUnitCode, u"special", u"FD"},
        // The same word in different tables.
        {"WriteProtect", GetWriteProtectCode, u"Enabled", u"FF"},
        {"WriteProtect", GetWriteProtectCode, u"Disabled", u"00"},
        {"DisabledEnabled", GetDisabledEnabledCode, u"Enabled", u"01"},
        {"DisabledEnabled", GetDisabledEnabledCode, u"enabled", u""},
        {"TableFunction", GetTableFunctionCode, u"Disable", u"00"},
        {"TableFunction", GetTableFunctionCode, u"Enable", u"01"},
        {"DisabledEnabled", GetDisabledEnabledCode, u"Disable", u""},
        {"ColdJunction", GetColdJunctionCode, u"Not Used", u"FA"},
        {"ColdJunction", GetColdJunctionCode, u"xyz", u"FA"},
        {"ColdJunction", GetColdJunctionCode, u"Internal", u"01"},
        {"Preambles", GetPreamblesCode, u"5", u"05"},
        {"Preambles", GetPreamblesCode, u"10", u""},
        {"Preambles", GetPreamblesCode, u"05", u""},
        {"SensorType", GetSensorTypeCode, u"T/C Type L GOST", u"94"},
        {"SensorType", GetSensorTypeCode, u"pt 100 iec", u"0C"},
        {"SensorConnection", GetSensorConnectionCode, u"Average", u"09"},
        {"DisplayVar", GetDisplayVarCode, u"PV%", u"01"},
        {"DisplayVar", GetDisplayVarCode, u"none", u"FF"},
        {"RelaySelection", GetRelaySelectionCode, u"Deviation", u"03"},
        {"LoopAlarm", GetLoopAlarmCode, u"Low", u"01"},
    };
    ExpectCodes(cases);
}

TEST(mEnumeratedTest, GetUnitNameWritesTheFamilyOnlyForAKnownCode)
{
    struct Case
    {
        std::int16_t code;
        std::u16string_view name;
        // What the caller's family text holds after the call, which for an unknown code is the
        // family of an earlier row.
        std::u16string_view familyAfter;
    };
    // One family text carried through the rows, as a control keeps it.
    const Case cases[] = {
        {0, u"", u""},
        {20, u"ft/s", u"Velocity"},
        {145, u"", u"Velocity"},
        {21, u"m/s", u"Velocity"},
        {253, u"special", u"Special"},
        {254, u"", u"Special"},
        {-1, u"", u"Special"},
        {44, u"ft", u"Lenght"},
        {-32768, u"", u"Lenght"},
    };
    // Declared outside the loop on purpose. Row 145 expects "Velocity" left over from row 20; with
    // a fresh text for each row it would be empty and the test would fail.
    std::u16string family;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetUnitName(c.code, family), c.name);
        EXPECT_EQ(family, c.familyAfter);
    }
}

TEST(mEnumeratedTest, GetAddressCode)
{
    struct Case
    {
        std::u16string_view text;
        std::u16string_view expected;
    };
    // The text is converted as a 16-bit number and not looked up, so 131 and 255 work although the
    // address table ends at 130. Two digits are the minimum, not a limit: 256 gives "100".
    // Negative numbers show their two's complement, so -1 gives FFFF and -32768 gives 8000.
    const Case cases[] = {
        {u"0", u"00"},    {u"15", u"0F"},   {u"63", u"3F"},       {u"130", u"82"}, {u"131", u"83"}, {u"255", u"FF"},
        {u"256", u"100"}, {u"-1", u"FFFF"}, {u"-32768", u"8000"}, {u" 5 ", u"05"}, {u"007", u"07"}, {u"+12", u"0C"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(GetAddressCode(c.text), c.expected);
    }
    // Unlike the name lookups, this conversion has no default: unreadable text throws the number
    // reader's error. 32768 is the first value above the signed 16-bit range.
    for (std::u16string_view text : {u"", u"abc", u"40000", u"32768", u"1.5", u"1e2"})
    {
        SCOPED_TRACE(Narrow(text));
        EXPECT_THROW(GetAddressCode(text), NumberText::NumberTextError);
    }
}

TEST(mEnumeratedTest, UnitTableHoldsTheDefinedUnitsOnce)
{
    ASSERT_EQ(UnitTable.size(), 165u);
    std::set<std::int16_t> codes;
    std::set<std::u16string_view> names;
    std::map<std::u16string_view, int> familyCounts;
    for (const UnitRow& row : UnitTable)
    {
        SCOPED_TRACE(Narrow(row.name));
        // The second member of the result of insert is false when the value was already in the
        // set, so a repeat fails at the later of the two rows.
        EXPECT_TRUE(codes.insert(row.code).second) << "code repeated";
        EXPECT_TRUE(names.insert(row.name).second) << "name repeated";
        ++familyCounts[row.family];
        // Both directions find this row.
        std::u16string family;
        // The family text starts empty for each row, so a family left by the previous row cannot
        // pass for the right one.
        EXPECT_EQ(GetUnitName(row.code, family), row.name);
        EXPECT_EQ(family, row.family);
        // An unmatched name would return the default "20", so a failed lookup shows on every row
        // except the one whose code is 32.
        EXPECT_EQ(GetUnitCode(row.name), mFunctionsHART::ByteToHex(static_cast<std::uint16_t>(row.code)));
    }
    // The counts add up to the 165 rows asserted at the top. Comparing whole maps also catches a
    // family that is new or spelled differently, not just a wrong number.
    const std::map<std::u16string_view, int> expectedCounts = {
        {u"Temperature", 4},
        {u"Pressure", 17},
        {u"Volumetric Flow", 28},
        {u"Velocity", 6},
        {u"Volume", 14},
        {u"Lenght", 5},
        {u"Time", 4},
        {u"Mass", 7},
        {u"Mass Flow", 19},
        {u"Mass per Volume", 14},
        {u"Viscosity", 2},
        {u"Voltage", 2},
        {u"Current", 1},
        {u"Resistance", 2},
        {u"Energy", 7},
        {u"Power", 5},
        {u"Radial Velocity", 3},
        {u"Miscellaneous", 24},
        {u"Special", 1},
    };
    EXPECT_EQ(familyCounts, expectedCounts);

    // The codes 0 to 255 that name no unit; every other code is in the table.
    std::set<std::int16_t> missing = {0, 161, 254, 255};
    for (std::int16_t code = 145; code <= 149; ++code)
    {
        missing.insert(code);
    }
    for (std::int16_t code = 154; code <= 159; ++code)
    {
        missing.insert(code);
    }
    for (std::int16_t code = 169; code <= 234; ++code)
    {
        missing.insert(code);
    }
    for (std::int16_t code = 240; code <= 249; ++code)
    {
        missing.insert(code);
    }
    // The gaps are 4 + 5 + 6 + 66 + 10 = 91 codes, and 256 - 91 = 165, the size of the table. As
    // the codes are unique, this also proves that no unit has a code outside 0 to 255.
    for (std::int16_t code = 0; code <= 255; ++code)
    {
        SCOPED_TRACE(code);
        // Each count in a set is 0 or 1, so unequal counts mean that the code is in exactly one of
        // the two sets: a unit or a gap, never both and never neither.
        EXPECT_NE(codes.count(code), missing.count(code));
    }
}

TEST(mEnumeratedTest, CodeTablesAreAscendingWithUniqueNames)
{
    struct Table
    {
        const char* name;
        // A span lets tables of different lengths share one array. It refers to the rows without
        // copying them, which is fine here because the tables outlive the test.
        std::span<const CodeRow> rows;
        std::size_t size;
    };
    const Table tables[] = {
        {"PhysicalSignal", PhysicalSignalTable, 6},
        {"DisabledEnabled", DisabledEnabledTable, 2},
        {"Preambles", PreamblesTable, 5},
        {"Installed", InstalledTable, 2},
        {"WriteProtect", WriteProtectTable, 2},
        {"LoopAlarm", LoopAlarmTable, 2},
        {"SensorConnection", SensorConnectionTable, 8},
        {"ColdJunction", ColdJunctionTable, 3},
        {"TableFunction", TableFunctionTable, 2},
        {"DisplayVar", DisplayVarTable, 5},
        {"RelaySelection", RelaySelectionTable, 4},
        {"Address", AddressTable, 131},
        {"SensorType", SensorTypeTable, 35},
    };
    for (const Table& table : tables)
    {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(table.rows.size(), table.size);
        std::set<std::u16string_view> names;
        for (std::size_t i = 0; i < table.rows.size(); ++i)
        {
            EXPECT_TRUE(names.insert(table.rows[i].name).second) << Narrow(table.rows[i].name);
            // The range is that of one byte, which keeps the hex text of a code at two digits.
            EXPECT_GE(table.rows[i].code, 0);
            EXPECT_LE(table.rows[i].code, 255);
            // The first row has no predecessor, and i - 1 would wrap around for it.
            if (i > 0)
            {
                // Strictly less, so a repeated code fails here too and needs no set of its own.
                EXPECT_LT(table.rows[i - 1].code, table.rows[i].code);
            }
        }
    }
    EXPECT_EQ(AddressTable.front().name, u"0");
    // With the first and last rows, this samples that an address's name equals its position in the
    // table; 0 to 130 makes the 131 rows expected above.
    EXPECT_EQ(AddressTable[99].name, u"99");
    EXPECT_EQ(AddressTable.back().name, u"130");
    EXPECT_EQ(SensorTypeTable.front().name, u"Ohm 100");
    EXPECT_EQ(SensorTypeTable.back().name, u"4-20mA Input");
}

} // namespace
