// The transmitter's read groups as data: the commands each sends, and the tag,
// source command, offset and kind of each value it answers, in answer order.
//
// Offsets count from the first data byte of a response; into a command-31
// response they count its two leading bytes, the expanded command number. The
// names of the command indices say which command of the group they stand for.
#include "devices/transmitter/TransmitterHartAccess.h"

#include <cstdint>
#include <stdexcept>

namespace {

using Kind = ReadValueKind;

// Turns a view into the plain LONG that each kGroup below takes as its second field; constexpr
// keeps the tables compile-time constants.
constexpr LONG Reason(TransmitterView view)
{
    return static_cast<LONG>(view);
}

// Gives a group's number as int for the first field of its kGroup, so the number has one source,
// the enumerator.
constexpr int Id(TransmitterReadGroup group)
{
    return static_cast<int>(group);
}

// One value per line, as the tables are read and checked.
// clang-format off
namespace information {
// Positions in kCommands, not command numbers: Cmd20 is 2, and kCommands[2] is {20}. Each enum in
// these namespaces must keep the order of the kCommands below it. A command moved in only one of
// the two makes values come from another command's response, and the compiler does not notice.
enum : std::uint8_t
{
    Cmd13,
    Cmd12,
    Cmd20,
    Cmd7,
    Cmd16,
    Cmd0,
    Cmd144,
};
// Command 13 stands here once although three tags draw on it; a value picks its response by index,
// so several values can share one exchange.
constexpr ReadCommand kCommands[] = {{13}, {12}, {20}, {7}, {16}, {0}, {144}};
// "Tag", "Descriptor" and "Date" are the same packed text; the user interface cuts them apart.
constexpr ReadValue kValues[] = {
    {u"Tag", Cmd13, 0, Kind::Hex},
    {u"Long Tag", Cmd20, 0, Kind::Hex},
    {u"Descriptor", Cmd13, 0, Kind::Hex},
    {u"Message", Cmd12, 0, Kind::Hex},
    {u"Date", Cmd13, 0, Kind::Hex},
    {u"Polling Address", Cmd7, 0, Kind::Byte},
    {u"Final Assembly", Cmd16, 0, Kind::Number24},
    {u"DeviceSerialNumber", Cmd0, 9, Kind::Number24},
    {u"Var Ordering Code", Cmd144, 0, Kind::Hex},
};
// Joins the group's number, its view and the two tables above. The unqualified kCommands and
// kValues resolve to those of the enclosing namespace, so a block copied for a new group needs its
// own namespace and its own two enumerators here.
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadInformation), Reason(TransmitterView::Information),
                           kCommands, kValues};
} // namespace information

namespace hartInformation {
enum : std::uint8_t
{
    Cmd0,
    Cmd204,
};
// The text beside a command number is its request data; command 0 goes out without any.
constexpr ReadCommand kCommands[] = {{0}, {204, u"18"}};
// The highest offset used in command 0 is 21, a single byte, so this group needs 22 data bytes
// from it. The two words before it fill 17 to 18 and 19 to 20. The information group gets by with
// bytes 9 to 11 of the same command.
constexpr ReadValue kValues[] = {
    {u"Manufacturer Id", Cmd0, 17, Kind::Word},
    {u"Device Type", Cmd0, 1, Kind::Word},
    {u"Device Profile", Cmd0, 21, Kind::Byte},
    {u"Private Label Distributor", Cmd0, 19, Kind::Word},
    {u"Universal Revision", Cmd0, 4, Kind::Byte},
    {u"Transmitter Revision", Cmd0, 5, Kind::Byte},
    {u"Hardware Revision", Cmd0, 7, Kind::Byte},
    {u"Request Preambles", Cmd0, 3, Kind::Byte},
    {u"Response Preambles", Cmd0, 12, Kind::Byte},
    {u"Software Version", Cmd0, 6, Kind::Byte},
    {u"Model Name", Cmd204, 0, Kind::Hex},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadHartInformation), Reason(TransmitterView::HartInformation),
                           kCommands, kValues};
} // namespace hartInformation

namespace sensorInformation {
// Sensor is named by role because its command number, 31, only carries an expanded command and
// would not tell which one.
enum : std::uint8_t
{
    Sensor,
    Cmd15,
    Cmd150,
};
// "040100" is the expanded command 0x0401 followed by one byte 0x00.
constexpr ReadCommand kCommands[] = {{31, u"040100"}, {15}, {150}};
// The response to command 31 starts with 0x04 0x01 at offsets 0 and 1, so offset 3 is the second
// byte after the expanded number. In command 15 the unit is byte 2, the upper value bytes 3 to 6
// and the lower value bytes 7 to 10. The order of the lines is the answer order and need not
// follow the offsets: command 150 is read at 1, then at 0.
constexpr ReadValue kValues[] = {
    {u"Var Sensor Type", Sensor, 3, Kind::Byte},
    {u"Var Sensor Connection", Sensor, 4, Kind::Byte},
    {u"Upper Range Value", Cmd15, 3, Kind::Float},
    {u"Lower Range Value", Cmd15, 7, Kind::Float},
    {u"Var Pv Units", Cmd15, 2, Kind::Byte},
    {u"Meter Installation", Cmd150, 1, Kind::Byte},
    {u"Var Relay Function", Cmd150, 0, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadSensorInformation),
                           Reason(TransmitterView::SensorInformation), kCommands, kValues};
} // namespace sensorInformation

namespace sensorConfiguration {
// Both entries are command 31, told apart only by their request data; swapping them would read the
// cold junction from the sensor's response.
enum : std::uint8_t
{
    Sensor,
    ColdJunction,
};
constexpr ReadCommand kCommands[] = {{31, u"040100"}, {31, u"040200"}};
// Byte 4 of the 0x0402 response is the cold junction and bytes 6 to 9 are the manual temperature;
// byte 5 between them is not answered.
constexpr ReadValue kValues[] = {
    {u"Var Sensor Type", Sensor, 3, Kind::Byte},
    {u"Var Sensor Connection", Sensor, 4, Kind::Byte},
    {u"Var Cold Junction", ColdJunction, 4, Kind::Byte},
    {u"Manual CJC Temp", ColdJunction, 6, Kind::Float},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadSensorConfiguration),
                           Reason(TransmitterView::SensorConfiguration), kCommands, kValues};
} // namespace sensorConfiguration

namespace callendarVanDusen {
enum : std::uint8_t
{
    Constants,
};
// Expanded command 0x0403 with one further byte 0x00.
constexpr ReadCommand kCommands[] = {{31, u"040300"}};
// After the two bytes of the expanded number and one unused byte come four floats: A at 3, B at 7,
// C at 11 and the base resistance at 15 to 18. The resistance is last in the response but first in
// the answer, so the offsets do not rise from line to line.
constexpr ReadValue kValues[] = {
    {u"Var Base Resistance", Constants, 15, Kind::Float},
    {u"Var Constant A", Constants, 3, Kind::Float},
    {u"Var Constant B", Constants, 7, Kind::Float},
    {u"Var Constant C", Constants, 11, Kind::Float},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadCallendarVanDusen),
                           Reason(TransmitterView::CallendarVanDusen), kCommands, kValues};
} // namespace callendarVanDusen

namespace workingRange {
// The indices follow the sending order 15, 14, 1, 136, which is neither numeric nor the order of
// the values.
enum : std::uint8_t
{
    Cmd15,
    Cmd14,
    Cmd1,
    Cmd136,
};
constexpr ReadCommand kCommands[] = {{15}, {14}, {1}, {136}};
// Command 14 supplies three adjacent floats at 4, 8 and 12, command 15 three more at 3, 7 and 11.
// The unit is taken from command 1 here, while the sensor information group takes it from byte 2
// of command 15. Tags are spelled per group: "Var_Pv_Units" here, "Var Pv Units" there, so a tag
// cannot be copied between groups unchecked.
constexpr ReadValue kValues[] = {
    {u"UpperSensorLimit", Cmd14, 4, Kind::Float},
    {u"LowerSensorLimit", Cmd14, 8, Kind::Float},
    {u"Var_Table_Function", Cmd136, 0, Kind::Byte},
    {u"UpperRange_Value", Cmd15, 3, Kind::Float},
    {u"LowerRange_Value", Cmd15, 7, Kind::Float},
    {u"Var_Pv_Damping", Cmd15, 11, Kind::Float},
    {u"Var_Pv_MinSpan", Cmd14, 12, Kind::Float},
    {u"Loop_Alarm", Cmd15, 0, Kind::Byte},
    {u"Var_Pv_Units", Cmd1, 0, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadWorkingRange), Reason(TransmitterView::WorkingRange),
                           kCommands, kValues};
} // namespace workingRange

namespace table {
// Command 134 is sent five times, so each point has its own index: point n is entry 2 + n, and
// Point4 is 6. A command inserted before the points shifts them all and needs its enumerator at
// the same place.
enum : std::uint8_t
{
    Cmd136,
    Cmd146,
    Point0,
    Point1,
    Point2,
    Point3,
    Point4,
};
// All five points, whatever the number of points says.
constexpr ReadCommand kCommands[] = {{136}, {146}, {134, u"00"}, {134, u"01"}, {134, u"02"}, {134, u"03"}, {134, u"04"}};
// Each point's response has x in bytes 1 to 4 and y in bytes 5 to 8; byte 0 is not answered. The
// limits in command 136 follow its three single bytes, at 3 and 7.
constexpr ReadValue kValues[] = {
    {u"Var_Table_Function", Cmd136, 0, Kind::Byte},
    {u"Var_Table_Number_Points", Cmd136, 1, Kind::Byte},
    {u"Var_Table_Lower_Limit", Cmd136, 3, Kind::Float},
    {u"Var_Table_Upper_Limit", Cmd136, 7, Kind::Float},
    {u"Var_Table_Units", Cmd136, 2, Kind::Byte},
    {u"Var_Special_Unit", Cmd146, 0, Kind::Hex},
    {u"table_coordinate_x0", Point0, 1, Kind::Float},
    {u"table_coordinate_y0", Point0, 5, Kind::Float},
    {u"table_coordinate_x1", Point1, 1, Kind::Float},
    {u"table_coordinate_y1", Point1, 5, Kind::Float},
    {u"table_coordinate_x2", Point2, 1, Kind::Float},
    {u"table_coordinate_y2", Point2, 5, Kind::Float},
    {u"table_coordinate_x3", Point3, 1, Kind::Float},
    {u"table_coordinate_y3", Point3, 5, Kind::Float},
    {u"table_coordinate_x4", Point4, 1, Kind::Float},
    {u"table_coordinate_y4", Point4, 5, Kind::Float},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadTable), Reason(TransmitterView::Table), kCommands, kValues};
} // namespace table

namespace display {
enum : std::uint8_t
{
    Cmd150,
    Cmd138,
};
constexpr ReadCommand kCommands[] = {{150}, {138}};
// Byte 0 of command 150, the relay function, is left to the sensor information and output relay
// groups; this one uses byte 1 only.
constexpr ReadValue kValues[] = {
    {u"Meter_Installation", Cmd150, 1, Kind::Byte},
    {u"Var_Pv_Display", Cmd138, 0, Kind::Byte},
    {u"Var_Sv_Display", Cmd138, 1, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadDisplay), Reason(TransmitterView::Display), kCommands,
                           kValues};
} // namespace display

namespace outputRelay {
enum : std::uint8_t
{
    Cmd150,
    Cmd140,
};
constexpr ReadCommand kCommands[] = {{150}, {140}};
// Command 140 holds two blocks of nine bytes, each a selection byte, a hysteresis float and a
// value float. Relay 1 starts at 0, relay 2 at 9, so its floats are at 9 + 1 = 10 and 9 + 5 = 14,
// and the last byte used is 17.
constexpr ReadValue kValues[] = {
    {u"Var Relay Function", Cmd150, 0, Kind::Byte},
    {u"Var Relay1 Selection", Cmd140, 0, Kind::Byte},
    {u"Var Relay1 Hysteresis", Cmd140, 1, Kind::Float},
    {u"Var Relay1 Value", Cmd140, 5, Kind::Float},
    {u"Var Relay2 Selection", Cmd140, 9, Kind::Byte},
    {u"Var Relay2 Hysteresis", Cmd140, 10, Kind::Float},
    {u"Var Relay2 Value", Cmd140, 14, Kind::Float},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadOutputRelay), Reason(TransmitterView::OutputRelay),
                           kCommands, kValues};
} // namespace outputRelay

namespace deviceIdAndWriteProtect {
enum : std::uint8_t
{
    Cmd0,
    Cmd131,
};
constexpr ReadCommand kCommands[] = {{0}, {131}};
// Bytes 9 to 11 of command 0 are the same number the information group answers as
// "DeviceSerialNumber".
constexpr ReadValue kValues[] = {
    {u"Device Id", Cmd0, 9, Kind::Number24},
    {u"Var Write Protect", Cmd131, 0, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadDeviceIdAndWriteProtect),
                           Reason(TransmitterView::DeviceIdAndWriteProtect), kCommands, kValues};
} // namespace deviceIdAndWriteProtect

namespace hartConfiguration {
enum : std::uint8_t
{
    Cmd7,
    Cmd0,
    Cmd15,
};
constexpr ReadCommand kCommands[] = {{7}, {0}, {15}};
// Write protection is read here from byte 15 of command 15, right behind the damping float at 11
// to 14; the device id group reads it from command 131 instead.
constexpr ReadValue kValues[] = {
    {u"CurrentMode", Cmd7, 1, Kind::Byte},
    {u"ReqPreambles", Cmd0, 3, Kind::Byte},
    {u"RespPreambles", Cmd0, 12, Kind::Byte},
    {u"WriteProtect", Cmd15, 15, Kind::Byte},
    {u"Polling_Address", Cmd7, 0, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadHartConfiguration),
                           Reason(TransmitterView::HartConfiguration), kCommands, kValues};
} // namespace hartConfiguration

namespace diagnosis {
enum : std::uint8_t
{
    Cmd48,
};
constexpr ReadCommand kCommands[] = {{48}};
// The only group that reports a status: that of the command-48 exchange, answered
// only together with the data values.
constexpr ReadValue kValues[] = {
    {u"Device Status", Cmd48, 0, Kind::Status},
    {u"Device specific status 0", Cmd48, 0, Kind::Byte},
    {u"Extended fld device status", Cmd48, 6, Kind::Byte},
    {u"Standardized status 0", Cmd48, 8, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadDiagnosis), Reason(TransmitterView::Diagnosis),
                           kCommands, kValues};
} // namespace diagnosis

namespace observe {
enum : std::uint8_t
{
    Cmd2,
    Cmd3,
};
constexpr ReadCommand kCommands[] = {{2}, {3}};
// Command 3's own loop current (offset 0) is not used; its data are needed up to QV's last byte.
constexpr ReadValue kValues[] = {
    {u"LoopCurrent", Cmd2, 0, Kind::Float},
    {u"PercentRange", Cmd2, 4, Kind::Float},
    {u"PV", Cmd3, 5, Kind::Float},
    {u"SV", Cmd3, 10, Kind::Float},
    {u"TV", Cmd3, 15, Kind::Float},
    {u"QV", Cmd3, 20, Kind::Float},
    {u"PVUnit", Cmd3, 4, Kind::Byte},
    {u"SVUnit", Cmd3, 9, Kind::Byte},
    {u"TVUnit", Cmd3, 14, Kind::Byte},
    {u"QVUnit", Cmd3, 19, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadObserve), Reason(TransmitterView::Observe),
                           kCommands, kValues};
} // namespace observe

namespace changeCounters {
enum : std::uint8_t
{
    Cmd142,
};
constexpr ReadCommand kCommands[] = {{142}};
// Twelve one-byte counters without gaps, offsets 0 to 11; a line's position equals its offset.
constexpr ReadValue kValues[] = {
    {u"Var scale counter", Cmd142, 0, Kind::Byte},
    {u"Var function counter", Cmd142, 1, Kind::Byte},
    {u"Var 4ma_trim counter", Cmd142, 2, Kind::Byte},
    {u"Var 20ma_trim counter", Cmd142, 3, Kind::Byte},
    {u"Var user_trim counter", Cmd142, 4, Kind::Byte},
    {u"Var fail_safe counter", Cmd142, 5, Kind::Byte},
    {u"Var sensor_type counter", Cmd142, 6, Kind::Byte},
    {u"Var temperature trim counter", Cmd142, 7, Kind::Byte},
    {u"Var damping counter", Cmd142, 8, Kind::Byte},
    {u"Var cold junction counter", Cmd142, 9, Kind::Byte},
    {u"Var multidrop counter", Cmd142, 10, Kind::Byte},
    {u"Var van dusen counter", Cmd142, 11, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadChangeCounters), Reason(TransmitterView::ChangeCounters),
                           kCommands, kValues};
} // namespace changeCounters

namespace temperature {
enum : std::uint8_t
{
    Cmd1,
};
constexpr ReadCommand kCommands[] = {{1}};
// The unit byte comes first, so the float fills bytes 1 to 4.
constexpr ReadValue kValues[] = {
    {u"Unit Temp", Cmd1, 0, Kind::Byte},
    {u"Temp", Cmd1, 1, Kind::Float},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadTemperature), Reason(TransmitterView::Temperature),
                           kCommands, kValues};
} // namespace temperature

namespace calTemperature {
enum : std::uint8_t
{
    Cmd3,
};
constexpr ReadCommand kCommands[] = {{3}};
// The secondary variable, under the tags group 14 gives the primary one.
constexpr ReadValue kValues[] = {
    {u"Unit Temp", Cmd3, 9, Kind::Byte},
    {u"Temp", Cmd3, 10, Kind::Float},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadCalTemperature), Reason(TransmitterView::CalTemperature),
                           kCommands, kValues};
} // namespace calTemperature

namespace current {
enum : std::uint8_t
{
    Cmd2,
};
constexpr ReadCommand kCommands[] = {{2}};
// The same four bytes the observe group answers as "LoopCurrent".
constexpr ReadValue kValues[] = {
    {u"Current", Cmd2, 0, Kind::Float},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadCurrent), Reason(TransmitterView::Current), kCommands,
                           kValues};
} // namespace current

namespace maxMin {
enum : std::uint8_t
{
    Cmd148,
    Cmd1,
};
constexpr ReadCommand kCommands[] = {{148}, {1}};
// Four adjacent floats, minimum before maximum, fill bytes 0 to 15 of command 148; their unit is
// fetched separately with command 1.
constexpr ReadValue kValues[] = {
    {u"Min PV Value", Cmd148, 0, Kind::Float},
    {u"Max PV Value", Cmd148, 4, Kind::Float},
    {u"Min SV Value", Cmd148, 8, Kind::Float},
    {u"Max SV Value", Cmd148, 12, Kind::Float},
    {u"Var_Pv_Units", Cmd1, 0, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(TransmitterReadGroup::ReadMaxMin), Reason(TransmitterView::MaxMin), kCommands,
                           kValues};
} // namespace maxMin
// clang-format on

} // namespace

// Maps a group to its constant table. The reference is to an object of static storage duration, so
// callers may keep it and must not free it. A new group needs its namespace above and a case here.
const ReadGroup& TransmitterReadGroupTable(TransmitterReadGroup group)
{
    // There is no default label, so a compiler that checks enum switches can report an enumerator
    // without a case.
    switch (group)
    {
    case TransmitterReadGroup::ReadInformation: return information::kGroup;
    case TransmitterReadGroup::ReadHartInformation: return hartInformation::kGroup;
    case TransmitterReadGroup::ReadSensorInformation: return sensorInformation::kGroup;
    case TransmitterReadGroup::ReadSensorConfiguration: return sensorConfiguration::kGroup;
    case TransmitterReadGroup::ReadCallendarVanDusen: return callendarVanDusen::kGroup;
    case TransmitterReadGroup::ReadWorkingRange: return workingRange::kGroup;
    case TransmitterReadGroup::ReadTable: return table::kGroup;
    case TransmitterReadGroup::ReadDisplay: return display::kGroup;
    case TransmitterReadGroup::ReadOutputRelay: return outputRelay::kGroup;
    case TransmitterReadGroup::ReadDeviceIdAndWriteProtect: return deviceIdAndWriteProtect::kGroup;
    case TransmitterReadGroup::ReadDiagnosis: return diagnosis::kGroup;
    case TransmitterReadGroup::ReadObserve: return observe::kGroup;
    case TransmitterReadGroup::ReadChangeCounters: return changeCounters::kGroup;
    case TransmitterReadGroup::ReadTemperature: return temperature::kGroup;
    case TransmitterReadGroup::ReadCalTemperature: return calTemperature::kGroup;
    case TransmitterReadGroup::ReadCurrent: return current::kGroup;
    case TransmitterReadGroup::ReadMaxMin: return maxMin::kGroup;
    case TransmitterReadGroup::ReadHartConfiguration: return hartConfiguration::kGroup;
    // Leaves the switch for the throw below, so a caller must sort out None before asking for a
    // table.
    case TransmitterReadGroup::None: break; // a page without a read
    }
    // Also reached by a number cast to the enum that matches no enumerator.
    throw std::out_of_range("No such transmitter read group");
}
