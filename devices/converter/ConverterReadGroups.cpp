// The converter's read groups as data: the commands each sends, and the tag,
// source command, offset and kind of each value it answers, in answer order.
//
// Offsets count from the first data byte of a response. The names of the
// command indices say which command of the group they stand for.
#include "devices/converter/ConverterHartAccess.h"

#include <cstdint>
#include <stdexcept>

namespace {

using Kind = ReadValueKind;

constexpr LONG Reason(ConverterView view)
{
    return static_cast<LONG>(view);
}

constexpr int Id(ConverterReadGroup group)
{
    return static_cast<int>(group);
}

// One value per line, as the tables are read and checked.
// clang-format off
namespace information {
enum : std::uint8_t
{
    Cmd146,
    Cmd13,
    Cmd12,
    Cmd20,
    Cmd7,
    Cmd16,
    Cmd0,
    Cmd142,
};
// 146 with 0 first, every time: the device's protocol asks for it before the
// identification. Its answer gives no value, but a failed exchange ends the group.
constexpr ReadCommand kCommands[] = {{146, u"00"}, {13}, {12}, {20}, {7}, {16}, {0}, {142}};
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
    {u"Var Ordering Code", Cmd142, 0, Kind::Hex},
};
constexpr ReadGroup kGroup{Id(ConverterReadGroup::ReadInformation), Reason(ConverterView::Information), kCommands,
                           kValues};
} // namespace information

namespace hartInformation {
enum : std::uint8_t
{
    Cmd0,
};
constexpr ReadCommand kCommands[] = {{0}};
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
};
constexpr ReadGroup kGroup{Id(ConverterReadGroup::ReadHartInformation), Reason(ConverterView::HartInformation),
                           kCommands, kValues};
} // namespace hartInformation

namespace hartConfiguration {
enum : std::uint8_t
{
    Cmd0,
    FirstCmd15,
    SecondCmd15,
    Cmd7,
};
constexpr ReadCommand kCommands[] = {{0}, {15}, {15}, {7}};
constexpr ReadValue kValues[] = {
    {u"Req Preambles", Cmd0, 3, Kind::Byte},
    {u"Resp Preambles", Cmd0, 12, Kind::Byte},
    {u"Out Safe Point", FirstCmd15, 0, Kind::Byte},
    {u"Write Protect", SecondCmd15, 15, Kind::Byte},
    {u"CurrentMode", Cmd7, 1, Kind::Byte},
    {u"Polling_Address", Cmd7, 0, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(ConverterReadGroup::ReadHartConfiguration),
                           Reason(ConverterView::HartConfiguration), kCommands, kValues};
} // namespace hartConfiguration

namespace subDevice {
enum : std::uint8_t
{
    Cmd128,
    Cmd130,
    Cmd15,
};
constexpr ReadCommand kCommands[] = {{128}, {130}, {15}};
// The sub-device's polling address, and the code of its variable that drives the loop current.
constexpr ReadValue kValues[] = {
    {u"Poll Address", Cmd128, 0, Kind::Byte},
    {u"Var Code 1", Cmd130, 0, Kind::Byte},
    {u"PV Range Unit", Cmd15, 2, Kind::Byte},
    {u"PV URV", Cmd15, 3, Kind::Float},
    {u"PV LRV", Cmd15, 7, Kind::Float},
};
constexpr ReadGroup kGroup{Id(ConverterReadGroup::ReadSubDevice), Reason(ConverterView::SubDevice), kCommands,
                           kValues};
} // namespace subDevice

namespace changeCounters {
enum : std::uint8_t
{
    Cmd140,
};
constexpr ReadCommand kCommands[] = {{140}};
// Bytes 2 to 6 are not reported.
constexpr ReadValue kValues[] = {
    {u"Multidrop Counter", Cmd140, 0, Kind::Byte},
    {u"Pv Range Counter", Cmd140, 1, Kind::Byte},
    {u"Sub dev Address Counter", Cmd140, 7, Kind::Byte},
    {u"Sub dev Variable Counter", Cmd140, 8, Kind::Byte},
    {u"Softw Wp Counter", Cmd140, 9, Kind::Byte},
};
constexpr ReadGroup kGroup{Id(ConverterReadGroup::ReadChangeCounters), Reason(ConverterView::ChangeCounters),
                           kCommands, kValues};
} // namespace changeCounters

namespace current {
enum : std::uint8_t
{
    Cmd2,
};
constexpr ReadCommand kCommands[] = {{2}};
constexpr ReadValue kValues[] = {
    {u"Current", Cmd2, 0, Kind::Float},
};
constexpr ReadGroup kGroup{Id(ConverterReadGroup::ReadCurrent), Reason(ConverterView::Current), kCommands, kValues};
} // namespace current
// clang-format on

} // namespace

const ReadGroup& ConverterReadGroupTable(ConverterReadGroup group)
{
    switch (group)
    {
    case ConverterReadGroup::ReadInformation: return information::kGroup;
    case ConverterReadGroup::ReadHartInformation: return hartInformation::kGroup;
    case ConverterReadGroup::ReadHartConfiguration: return hartConfiguration::kGroup;
    case ConverterReadGroup::ReadSubDevice: return subDevice::kGroup;
    case ConverterReadGroup::ReadChangeCounters: return changeCounters::kGroup;
    case ConverterReadGroup::ReadCurrent: return current::kGroup;
    case ConverterReadGroup::None: break; // a page without a read
    }
    throw std::out_of_range("No such converter read group");
}
