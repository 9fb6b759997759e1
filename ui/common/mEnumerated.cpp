// The constant code tables and their lookups.
#include "ui/common/mEnumerated.h"

#include "ui/common/NumberText.h"

namespace mEnumerated {
namespace {

// Translates one-byte device codes to display names and back by linear search over constant
// tables. The arrays are private to this unit; the spans after them publish the same rows to the
// lookups here and to callers that check or list names. The functions pair a table with the result
// for a miss: an empty name on the way out, mostly a fixed default code on the way back. Write
// protection names and polling addresses follow rules of their own. Nothing here changes at run
// time, so calls may come in any order.
constexpr CodeRow kPhysicalSignal[] = {
    {0, u"Bell 202 Current"}, {1, u"Bell 202 Voltage"}, {2, u"RS-485"},
    {3, u"RS-232"},           {4, u"Wireless"},         {6, u"Special"},
};

// The names end in "d", unlike those of kTableFunction. Lookups compare whole names, so the two
// tables cannot stand in for each other.
constexpr CodeRow kDisabledEnabled[] = {{0, u"Disabled"}, {1, u"Enabled"}};

// Name and code are the same number, yet the code still leaves as hex digits: "9" gives "09".
constexpr CodeRow kPreambles[] = {{5, u"5"}, {6, u"6"}, {7, u"7"}, {8, u"8"}, {9, u"9"}};

// Zero is the positive state here, so the code must not be read as an "is installed" flag.
constexpr CodeRow kInstalled[] = {{0, u"Installed"}, {1, u"Not installed"}};

// Used for name to code only. GetWriteProtectName also accepts 1 as enabled, which has no row here
// because "Enabled" has to be sent as 255, "FF".
constexpr CodeRow kWriteProtect[] = {{0, u"Disabled"}, {255, u"Enabled"}};

constexpr CodeRow kLoopAlarm[] = {{0, u"High"}, {1, u"Low"}};

constexpr CodeRow kSensorConnection[] = {
    {2, u"Two wires"}, {3, u"Three wires"}, {4, u"Four wires"}, {5, u"Differential"},
    {6, u"Maximum"},   {7, u"Minimum"},     {8, u"Backup"},     {9, u"Average"},
};

// 250 is an ordinary row, so "Not Used" is found by name and is also what an unknown name falls
// back to.
constexpr CodeRow kColdJunction[] = {{1, u"Internal"}, {2, u"Fixed CJC Value"}, {250, u"Not Used"}};

constexpr CodeRow kTableFunction[] = {{0, u"Disable"}, {1, u"Enable"}};

// 255 fits because codes are held in 16 bits; in a signed byte it would turn negative and no
// longer match.
constexpr CodeRow kDisplayVar[] = {{0, u"mA"}, {1, u"PV%"}, {2, u"PV"}, {3, u"TAmb"}, {255, u"none"}};

constexpr CodeRow kRelaySelection[] = {{0, u"Off"}, {1, u"Low"}, {2, u"High"}, {3, u"Deviation"}};

// Codes 0 to 130. The count must not exceed 256, since DecimalName takes a byte and would start
// again at "0".
constexpr std::size_t kAddressCount = 131;

// Built at compile time, so the table needs no start-up code and is ready before any dynamic
// initialiser runs.
constexpr std::array<CodeRow, kAddressCount> kAddress = [] {
    std::array<CodeRow, kAddressCount> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // The name is a view into the static digit store behind DecimalName, so it stays valid for
        // the whole run. Row 7 becomes {7, "7"}, without leading zeros.
        rows[i] = {static_cast<std::int16_t>(i), DecimalName(static_cast<std::uint8_t>(i))};
    }
    return rows;
}();

// The standard is part of the name: "Pt 100 IEC" is 12, "Pt 100 JIS" 22 and "Pt 100 GOST (391)"
// 107. Shortening a name breaks its way back to the code, and GetSensorTypeCode would then answer
// with its default.
constexpr CodeRow kSensorType[] = {
    {0, u"Ohm 100"},
    {1, u"Ohm 400"},
    {2, u"Ohm 2000"},
    {3, u"Callendar Van Dusen"},
    {12, u"Pt 100 IEC"},
    {13, u"Pt 200 IEC"},
    {14, u"Pt 500 IEC"},
    {15, u"Pt 1000 IEC"},
    {22, u"Pt 100 JIS"},
    {23, u"Pt 200 JIS"},
    {63, u"Ni 120 DIN"},
    {91, u"Cu 10 SAMA"},
    {92, u"Cu 100 GOST (426)"},
    {103, u"Cu 50 GOST (426)"},
    {104, u"Cu 50 GOST (428)"},
    {105, u"Cu 100 GOST (428)"},
    {106, u"Pt 50 GOST (391)"},
    {107, u"Pt 100 GOST (391)"},
    {128, u"mV 25"},
    {129, u"mV 100"},
    {130, u"mV 500"},
    {131, u"T/C Type B IEC"},
    {132, u"T/C Type W5Re/W26Re"},
    {133, u"T/C Type W3Re/W25Re"},
    {134, u"T/C Type E IEC"},
    {136, u"T/C Type J IEC"},
    {137, u"T/C Type K IEC"},
    {138, u"T/C Type N IEC"},
    {139, u"T/C Type R IEC"},
    {140, u"T/C Type S IEC"},
    {141, u"T/C Type T IEC"},
    {142, u"T/C Type L DIN"},
    {143, u"T/C Type U DIN"},
    {148, u"T/C Type L GOST"},
    {249, u"4-20mA Input"},
};

// Family names are constants so that the rows of one family carry identical text. GetUnitName
// copies that text to its caller, so a changed spelling here reaches whatever compares or shows
// the family.
constexpr std::u16string_view kTemperature = u"Temperature";
constexpr std::u16string_view kPressure = u"Pressure";
constexpr std::u16string_view kVolumetricFlow = u"Volumetric Flow";
constexpr std::u16string_view kVelocity = u"Velocity";
constexpr std::u16string_view kVolume = u"Volume";
constexpr std::u16string_view kLength = u"Lenght"; // spelled so wherever the family is named
constexpr std::u16string_view kTime = u"Time";
constexpr std::u16string_view kMass = u"Mass";
constexpr std::u16string_view kMassFlow = u"Mass Flow";
constexpr std::u16string_view kMassPerVolume = u"Mass per Volume";
constexpr std::u16string_view kViscosity = u"Viscosity";
constexpr std::u16string_view kVoltage = u"Voltage";
constexpr std::u16string_view kCurrent = u"Current";
constexpr std::u16string_view kResistance = u"Resistance";
constexpr std::u16string_view kEnergy = u"Energy";
constexpr std::u16string_view kPower = u"Power";
constexpr std::u16string_view kRadialVelocity = u"Radial Velocity";
constexpr std::u16string_view kMiscellaneous = u"Miscellaneous";
constexpr std::u16string_view kSpecial = u"Special";

// Names are the system's own short texts, shown and compared as written here:
// the litre is a capital I ("I", "N I/h"), micro is "w" ("ws", "wS/cm"), and
// names that differ only in case are different units ("gal" US, "Gal" imperial).
constexpr UnitRow kUnits[] = {
    {32, u"degC", kTemperature},
    {33, u"degF", kTemperature},
    {34, u"degR", kTemperature},
    {35, u"Kelvin", kTemperature},

    {1, u"InH2O", kPressure},
    {2, u"InHg", kPressure},
    {3, u"FtH2O", kPressure},
    {4, u"mmH2O", kPressure},
    {5, u"mmHg", kPressure},
    {6, u"psi", kPressure},
    {7, u"bar", kPressure},
    {8, u"mbar", kPressure},
    {9, u"g/cm2", kPressure},
    {10, u"kg/cm2", kPressure},
    {11, u"Pa", kPressure},
    {12, u"kPa", kPressure},
    {13, u"torr", kPressure},
    {14, u"atm", kPressure},
    {237, u"MPa", kPressure},
    {238, u"inH2O-4C", kPressure},
    {239, u"mmH2O-4C", kPressure},

    {15, u"ft3/min", kVolumetricFlow},
    {16, u"gal/min", kVolumetricFlow},
    {17, u"l/min", kVolumetricFlow},
    {18, u"Gal/m", kVolumetricFlow},
    {19, u"m3/h", kVolumetricFlow},
    {22, u"gal/s", kVolumetricFlow},
    {23, u"M gal/d", kVolumetricFlow},
    {24, u"l/s", kVolumetricFlow},
    {25, u"Ml/d", kVolumetricFlow},
    {26, u"ft3/s", kVolumetricFlow},
    {27, u"ft3/d", kVolumetricFlow},
    {28, u"m3/s", kVolumetricFlow},
    {29, u"m3/d", kVolumetricFlow},
    {30, u"Gal/h", kVolumetricFlow},
    {31, u"Gal/d", kVolumetricFlow},
    {121, u"N m3/h", kVolumetricFlow},
    {122, u"N I/h", kVolumetricFlow},
    {123, u"S ft3/min", kVolumetricFlow},
    {130, u"ft3/h", kVolumetricFlow},
    {131, u"M3/min", kVolumetricFlow},
    {132, u"bbl/s", kVolumetricFlow},
    {133, u"bbl/min", kVolumetricFlow},
    {134, u"bbl/h", kVolumetricFlow},
    {135, u"bbl/d", kVolumetricFlow},
    {136, u"gal/h", kVolumetricFlow},
    {137, u"Gal/s", kVolumetricFlow},
    {138, u"l/h", kVolumetricFlow},
    {235, u"gal/d", kVolumetricFlow},

    {20, u"ft/s", kVelocity},
    {21, u"m/s", kVelocity},
    {114, u"in/s", kVelocity},
    {115, u"in/min", kVelocity},
    {116, u"ft/min", kVelocity},
    {120, u"m/h", kVelocity},

    {40, u"gal", kVolume},
    {41, u"I", kVolume},
    {42, u"Gal", kVolume},
    {43, u"M3", kVolume},
    {46, u"bbl", kVolume},
    {110, u"bushels", kVolume},
    {111, u"Yd3", kVolume},
    {112, u"ft3", kVolume},
    {113, u"in3", kVolume},
    {124, u"bbl liq", kVolume},
    {166, u"N m3", kVolume},
    {167, u"N I", kVolume},
    {168, u"S ft3", kVolume},
    {236, u"hect", kVolume},

    {44, u"ft", kLength},
    {45, u"m", kLength},
    {47, u"in", kLength},
    {48, u"cm", kLength},
    {49, u"mm", kLength},

    {50, u"min", kTime},
    {51, u"s", kTime},
    {52, u"h", kTime},
    {53, u"days", kTime},

    {60, u"g", kMass},
    {61, u"kg", kMass},
    {62, u"MTon", kMass},
    {63, u"lb", kMass},
    {64, u"STon", kMass},
    {65, u"LTon", kMass},
    {125, u"oz", kMass},

    {70, u"g/s", kMassFlow},
    {71, u"g/min", kMassFlow},
    {72, u"g/h", kMassFlow},
    {73, u"kg/s", kMassFlow},
    {74, u"kg/min", kMassFlow},
    {75, u"kg/h", kMassFlow},
    {76, u"kg/d", kMassFlow},
    {77, u"Ton/min", kMassFlow},
    {78, u"Ton/h", kMassFlow},
    {79, u"Ton/d", kMassFlow},
    {80, u"lb/s", kMassFlow},
    {81, u"lb/min", kMassFlow},
    {82, u"lb/h", kMassFlow},
    {83, u"lb/d", kMassFlow},
    {84, u"shTon/min", kMassFlow},
    {85, u"shTon/h", kMassFlow},
    {86, u"ShTon/d", kMassFlow},
    {87, u"lngTon/h", kMassFlow},
    {88, u"lngTon/d", kMassFlow},

    {90, u"SGU", kMassPerVolume},
    {91, u"g/Cm3", kMassPerVolume},
    {92, u"kg/m3", kMassPerVolume},
    {93, u"lb/gal", kMassPerVolume},
    {94, u"lb/ft3", kMassPerVolume},
    {95, u"g/ml", kMassPerVolume},
    {96, u"kg/l", kMassPerVolume},
    {97, u"g/l", kMassPerVolume},
    {98, u"lb/in3", kMassPerVolume},
    {99, u"ShTon/Yd3", kMassPerVolume},
    {100, u"Twad", kMassPerVolume},
    {102, u"BaumH", kMassPerVolume},
    {103, u"BaumL", kMassPerVolume},
    {104, u"API", kMassPerVolume},

    {54, u"centistokes", kViscosity},
    {55, u"centipoise", kViscosity},

    {36, u"mV", kVoltage},
    {58, u"V", kVoltage},

    {39, u"mA", kCurrent},

    {37, u"Ohm", kResistance},
    {163, u"kOhm", kResistance},

    {69, u"Nm", kEnergy},
    {89, u"deka therm", kEnergy},
    {126, u"foot pound force", kEnergy},
    {128, u"kWh", kEnergy},
    {162, u"Mcal", kEnergy},
    {164, u"Mj", kEnergy},
    {165, u"Btu", kEnergy},

    {127, u"kW", kPower},
    {129, u"Hp", kPower},
    {140, u"Mcal/h", kPower},
    {141, u"Mj/h", kPower},
    {142, u"Btu/h", kPower},

    {117, u"degree/s", kRadialVelocity},
    {118, u"rev/s", kRadialVelocity},
    {119, u"rev/min", kRadialVelocity},

    {38, u"Hz", kMiscellaneous},
    {56, u"ws", kMiscellaneous},
    {57, u"%", kMiscellaneous},
    {59, u"pH", kMiscellaneous},
    {66, u"mS/cm", kMiscellaneous},
    {67, u"wS/cm", kMiscellaneous},
    {68, u"N", kMiscellaneous},
    {101, u"degBrix", kMiscellaneous},
    {105, u"%solids/weight", kMiscellaneous},
    {106, u"%solids/vol", kMiscellaneous},
    {107, u"degBall", kMiscellaneous},
    {108, u"proof/vol", kMiscellaneous},
    {109, u"proof/mass", kMiscellaneous},
    {139, u"ppm", kMiscellaneous},
    {143, u"degrees", kMiscellaneous},
    {144, u"rad", kMiscellaneous},
    {150, u"steam quality", kMiscellaneous},
    {151, u"ft in 16th", kMiscellaneous},
    {152, u"ft3/lb", kMiscellaneous},
    {153, u"pF", kMiscellaneous},
    {160, u"%plato", kMiscellaneous},
    {250, u"not used", kMiscellaneous},
    {251, u"none", kMiscellaneous},
    {252, u"unknown", kMiscellaneous},

    {253, u"special", kSpecial},
};

} // namespace

// The spans are what the lookup templates need: they deduce the row type from a span, which a
// plain array argument would not match. The header's extern declarations give these constants
// external linkage; a namespace-scope const would otherwise be local to this unit.
const std::span<const CodeRow> PhysicalSignalTable{kPhysicalSignal};
const std::span<const CodeRow> DisabledEnabledTable{kDisabledEnabled};
const std::span<const CodeRow> PreamblesTable{kPreambles};
const std::span<const CodeRow> InstalledTable{kInstalled};
const std::span<const CodeRow> WriteProtectTable{kWriteProtect};
const std::span<const CodeRow> LoopAlarmTable{kLoopAlarm};
const std::span<const CodeRow> SensorConnectionTable{kSensorConnection};
const std::span<const CodeRow> ColdJunctionTable{kColdJunction};
const std::span<const CodeRow> TableFunctionTable{kTableFunction};
const std::span<const CodeRow> DisplayVarTable{kDisplayVar};
const std::span<const CodeRow> RelaySelectionTable{kRelaySelection};
// Serves GetAddressCode only as a first try by name; addresses beyond its last row are still
// converted there as numbers.
const std::span<const CodeRow> AddressTable{kAddress};
const std::span<const CodeRow> SensorTypeTable{kSensorType};
// Has its own row type because of the family column. The shared templates still fit, as they touch
// only code and name.
const std::span<const UnitRow> UnitTable{kUnits};

// ViewTexts::PhysicalSignal passes three bits, 0 to 7. Codes 5 and 7 have no row and give an empty
// text.
std::u16string GetPhysicalSignalName(std::int16_t code)
{
    return NameOf(PhysicalSignalTable, code);
}

std::u16string GetDisabledEnabledName(std::int16_t code)
{
    return NameOf(DisabledEnabledTable, code);
}

// Only 5 to 9 have names; a count such as 4 or 10 comes back empty rather than as its digits.
std::u16string GetPreamblesName(std::int16_t code)
{
    return NameOf(PreamblesTable, code);
}

std::u16string GetInstalledName(std::int16_t code)
{
    return NameOf(InstalledTable, code);
}

std::u16string GetWriteProtectName(std::int16_t code)
{
    // Decided without the table so that no code is left nameless: 1 and 255 are enabled, and 0 or
    // 7 disabled. The way back is narrower, since a code 1 shown as "Enabled" is written as "FF".
    return code == 1 || code == 255 ? u"Enabled" : u"Disabled";
}

std::u16string GetLoopAlarmName(std::int16_t code)
{
    return NameOf(LoopAlarmTable, code);
}

std::u16string GetSensorTypeName(std::int16_t code)
{
    return NameOf(SensorTypeTable, code);
}

std::u16string GetSensorConnectionName(std::int16_t code)
{
    return NameOf(SensorConnectionTable, code);
}

// Two results come from one search: the name is returned and the family goes to the caller's text.
// Code 37 gives "Ohm" and "Resistance".
std::u16string GetUnitName(std::int16_t code, std::u16string& family)
{
    const UnitRow* row = FindByCode(UnitTable, code);
    // Leaving before the assignment keeps the caller's previous family. An empty return value is
    // therefore the sign that the family does not belong to this code.
    if (!row)
    {
        return {};
    }
    // Assigning the view copies its characters, so the caller's text does not refer to the table.
    family = row->family;
    return std::u16string(row->name);
}

std::u16string GetColdJunctionName(std::int16_t code)
{
    return NameOf(ColdJunctionTable, code);
}

std::u16string GetTableFunctionName(std::int16_t code)
{
    return NameOf(TableFunctionTable, code);
}

std::u16string GetDisplayVarName(std::int16_t code)
{
    return NameOf(DisplayVarTable, code);
}

std::u16string GetRelaySelectionName(std::int16_t code)
{
    return NameOf(RelaySelectionTable, code);
}

// An empty result means the name is unknown. No default is put in its place, so a caller must test
// for it before adding the digits to a request.
std::u16string GetDisabledEnabledCode(std::u16string_view name)
{
    return CodeOf(DisabledEnabledTable, name, u"");
}

std::u16string GetPreamblesCode(std::u16string_view name)
{
    return CodeOf(PreamblesTable, name, u"");
}

// An unknown name gives the same "00" as "Disabled", so a misspelt "Enabled" reads as a request to
// disable. Check the name against WriteProtectTable first where that matters.
std::u16string GetWriteProtectCode(std::u16string_view name)
{
    return CodeOf(WriteProtectTable, name, u"00");
}

// The fallback "00" is the code of "High", so the result alone does not show whether the name was
// found.
std::u16string GetLoopAlarmCode(std::u16string_view name)
{
    return CodeOf(LoopAlarmTable, name, u"00");
}

// The default 0C is 12, "Pt 100 IEC". A known name such as "T/C Type K IEC" has code 137 and gives
// "89".
std::u16string GetSensorTypeCode(std::u16string_view name)
{
    return CodeOf(SensorTypeTable, name, u"0C");
}

std::u16string GetSensorConnectionCode(std::u16string_view name)
{
    return CodeOf(SensorConnectionTable, name, u"02");
}

// Letter case decides the unit: "gal" is 40 and gives "28", while "Gal" is 42 and gives "2A". The
// search takes the first row with the name, so a new unit needs a name no other row has, in
// whatever family. The fallback "20" is 32, the code of "degC".
std::u16string GetUnitCode(std::u16string_view name)
{
    return CodeOf(UnitTable, name, u"20");
}

// FA is 250, so an unknown name is sent as "Not Used" and not as one of the two compensation
// modes.
std::u16string GetColdJunctionCode(std::u16string_view name)
{
    return CodeOf(ColdJunctionTable, name, u"FA");
}

// Expects "Enable", not "Enabled". The longer form has no row and falls back to "00", which is
// "Disable".
std::u16string GetTableFunctionCode(std::u16string_view name)
{
    return CodeOf(TableFunctionTable, name, u"00");
}

// The default is row 2, "PV", not row 0; "none" has its own row and gives "FF".
std::u16string GetDisplayVarCode(std::u16string_view name)
{
    return CodeOf(DisplayVarTable, name, u"02");
}

// The fallback equals the code of "Off"; "Deviation" gives "03".
std::u16string GetRelaySelectionCode(std::u16string_view name)
{
    return CodeOf(RelaySelectionTable, name, u"00");
}

// Unlike the other name lookups, a miss has no default: the text is converted as a number or the
// call throws.
std::u16string GetAddressCode(std::u16string_view text)
{
    // A text with a row skips number parsing: "7" gives "07" and "130" gives "82".
    if (const CodeRow* row = FindByName(AddressTable, text))
    {
        return mFunctionsHART::ByteToHex(static_cast<std::uint16_t>(row->code));
    }
    // The cast to 16 bits must come before ByteToHex widens its argument. Without it -1 would
    // become eight digits, "FFFFFFFF", instead of "FFFF".
    return mFunctionsHART::ByteToHex(static_cast<std::uint16_t>(NumberText::ReadInt16(text)));
}

} // namespace mEnumerated
