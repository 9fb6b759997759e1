// The converter's write and command requests as data: the commands each sends,
// and the parts its request data are made of, in order.
//
// Attribute texts go out as they stand: the guard byte of the write protection
// comes from the user interface inside Attribute3, the confirmation byte of the
// counter reset from the devices' command set.
#include "devices/converter/ConverterHartAccess.h"

#include "devices/DeviceCommandSet.h"

#include <stdexcept>

namespace {

// One command per line, as the tables are read and checked.
// clang-format off
// Command 6 takes the polling address (Attribute5) first, then the loop current mode.
constexpr WriteCommand kWriteHartConfiguration[] = {
    {59, {Attribute(1)}},              // response preambles
    {144, {Attribute(2)}},             // out-safe point
    {133, {Attribute(3)}},             // write-protect code and guard byte
    {6, {Attribute(5), Attribute(4)}},
};

// The unit goes out alone, and again in front of the range values.
constexpr WriteCommand kWriteSubDevice[] = {
    {129, {Attribute(1)}},                            // the sub-device's polling address
    {131, {Attribute(2)}},                            // the code of its variable on the loop current
    {44, {Attribute(3)}},                             // the unit
    {35, {Attribute(3), Attribute(4), Attribute(5)}}, // unit, upper and lower range value
};

constexpr WriteCommand kEnableMaster[] = {
    {146, {Fixed(u"01")}},
};

constexpr HexByteText kResetCountersConfirmation = HexByte(DeviceCommandSet::kConverterResetCountersConfirmation);

constexpr WriteCommand kResetChangeCounters[] = {
    {141, {Fixed(kResetCountersConfirmation.Text())}},
};
// clang-format on

} // namespace

const WriteRequest& ConverterWriteRequestTable(ConverterWriteRequest request)
{
    using Id = ConverterWriteRequest;
    switch (request)
    {
    case Id::WriteInformation: return DeviceWriteRequests::WriteInformation;
    case Id::WriteHartConfiguration: return kRequestOf<kWriteHartConfiguration>;
    case Id::WriteSubDevice: return kRequestOf<kWriteSubDevice>;
    case Id::SetFixedCurrent:
    case Id::LoopTest: return DeviceWriteRequests::SetFixedCurrent;
    case Id::TrimCurrentZero: return DeviceWriteRequests::TrimCurrentZero;
    case Id::TrimCurrentGain: return DeviceWriteRequests::TrimCurrentGain;
    case Id::ResetDevice: return DeviceWriteRequests::ResetDevice;
    case Id::EnableMaster: return kRequestOf<kEnableMaster>;
    case Id::ResetChangeCounters: return kRequestOf<kResetChangeCounters>;
    }
    throw std::out_of_range("No such converter write request");
}
