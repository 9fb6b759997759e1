// The transmitter's write and command requests as data: the commands each
// sends, and the parts its request data are made of, in order.
//
// Fixed parts are hexadecimal texts ("048000" is 0x04 0x80 0x00); command 31
// reaches an expanded command by the first two bytes of its request data.
#include "devices/transmitter/TransmitterHartAccess.h"

#include "devices/DeviceCommandSet.h"

#include <stdexcept>

namespace {

// One command per line, as the tables are read and checked.
// clang-format off
constexpr WriteCommand kWriteSensorConfiguration[] = {
    {31, {Fixed(u"048000"), Attribute(1), Attribute(2)}}, // sensor type, connection
    {31, {Fixed(u"048300"), Attribute(3)}},               // cold junction
    {31, {Fixed(u"04840020"), Attribute(4)}},             // manual cold-junction temperature in degC
};

// Attribute1, R0, goes last: the layout in which expanded 0x0403 reports A, B, C and R0.
constexpr WriteCommand kWriteCallendarVanDusen[] = {
    {31, {Fixed(u"048500"), Attribute(2), Attribute(3), Attribute(4), Attribute(1)}},
};

constexpr WriteCommand kWriteWorkingRange[] = {
    {133, {Attribute(1)}},                             // loop alarm
    {35, {Attribute(2), Attribute(3), Attribute(4)}},  // range unit, upper and lower range value
    {34, {Attribute(5)}},                              // damping
};

// All five points are written, whatever the number of points says.
constexpr WriteCommand kWriteTable[] = {
    {137, {Attribute(1), Attribute(2), Attribute(3), Attribute(4), Attribute(5)}},
    {147, {Attribute(6)}},
    {135, {Fixed(u"00"), Attribute(7)}},
    {135, {Fixed(u"01"), Attribute(8)}},
    {135, {Fixed(u"02"), Attribute(9)}},
    {135, {Fixed(u"03"), Attribute(10)}},
    {135, {Fixed(u"04"), Attribute(11)}},
};

constexpr WriteCommand kWriteDisplay[] = {
    {139, {Attribute(1), Attribute(2)}},
};

constexpr WriteCommand kWriteOutputRelay[] = {
    {141, {Attribute(1), Attribute(2), Attribute(3), Attribute(4), Attribute(5), Attribute(6)}},
};

constexpr WriteCommand kSetWriteProtect[] = {
    {132, {Attribute(1)}},
};

constexpr WriteCommand kWritePvUnit[] = {
    {44, {Attribute(1)}},
};

// Command 6 takes the polling address (Attribute2) first, then the loop current mode.
constexpr WriteCommand kWriteHartConfiguration[] = {
    {6, {Attribute(2), Attribute(1)}},
    {132, {Attribute(4)}},
    {59, {Attribute(3)}},
};

// The confirmation bytes that guard two device commands, from the devices' command set.
constexpr HexByteText kResetCountersConfirmation = HexByte(DeviceCommandSet::kTransmitterResetCountersConfirmation);
constexpr HexByteText kRestoreTrimConfirmation = HexByte(DeviceCommandSet::kTransmitterRestoreTrimConfirmation);

constexpr WriteCommand kResetChangeCounters[] = {
    {143, {Fixed(kResetCountersConfirmation.Text())}},
};

constexpr WriteCommand kSetUpperRangeWithReference[] = {
    {36},
};

constexpr WriteCommand kSetLowerRangeWithReference[] = {
    {37},
};

constexpr WriteCommand kTrimSensorHighPoint[] = {
    {129, {Attribute(1), Attribute(2)}}, // unit (mV or Ohm), applied value
};

constexpr WriteCommand kTrimSensorLowPoint[] = {
    {128, {Attribute(1), Attribute(2)}},
};

// Always degC (0x20): Attribute1 never reaches the device.
constexpr WriteCommand kTrimTemperature[] = {
    {130, {Fixed(u"20"), Attribute(2)}},
};

constexpr WriteCommand kRestoreFactoryTrim[] = {
    {145, {Fixed(kRestoreTrimConfirmation.Text())}},
};
// clang-format on

} // namespace

const WriteRequest& TransmitterWriteRequestTable(TransmitterWriteRequest request)
{
    using Id = TransmitterWriteRequest;
    switch (request)
    {
    case Id::WriteInformation: return DeviceWriteRequests::WriteInformation;
    case Id::WriteSensorConfiguration: return kRequestOf<kWriteSensorConfiguration>;
    case Id::WriteCallendarVanDusen: return kRequestOf<kWriteCallendarVanDusen>;
    case Id::WriteWorkingRange: return kRequestOf<kWriteWorkingRange>;
    case Id::WriteTable: return kRequestOf<kWriteTable>;
    case Id::WriteDisplay: return kRequestOf<kWriteDisplay>;
    case Id::WriteOutputRelay: return kRequestOf<kWriteOutputRelay>;
    case Id::SetWriteProtect: return kRequestOf<kSetWriteProtect>;
    case Id::ResetChangeCounters: return kRequestOf<kResetChangeCounters>;
    case Id::SetUpperRangeWithReference: return kRequestOf<kSetUpperRangeWithReference>;
    case Id::SetLowerRangeWithReference: return kRequestOf<kSetLowerRangeWithReference>;
    case Id::TrimSensorHighPoint: return kRequestOf<kTrimSensorHighPoint>;
    case Id::TrimSensorLowPoint: return kRequestOf<kTrimSensorLowPoint>;
    case Id::TrimTemperature:
    case Id::TrimTemperatureAlt: return kRequestOf<kTrimTemperature>;
    case Id::SetFixedCurrent:
    case Id::LoopTest: return DeviceWriteRequests::SetFixedCurrent;
    case Id::TrimCurrentZero: return DeviceWriteRequests::TrimCurrentZero;
    case Id::TrimCurrentGain: return DeviceWriteRequests::TrimCurrentGain;
    case Id::ResetDevice: return DeviceWriteRequests::ResetDevice;
    case Id::RestoreFactoryTrim: return kRequestOf<kRestoreFactoryTrim>;
    case Id::WritePvUnit: return kRequestOf<kWritePvUnit>;
    case Id::WriteHartConfiguration: return kRequestOf<kWriteHartConfiguration>;
    }
    throw std::out_of_range("No such transmitter write request");
}
