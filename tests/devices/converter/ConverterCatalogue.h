// The expected catalogue of the converter's read groups and write requests: a
// simulated converter given the distinct state, and per group the commands it
// must send and the tagged values it must answer, in order; per request the
// commands and request data it must send on a new device and its answer's
// code; and the writes whose values a read group then shows. Both variants
// answer alike.
//
//   auto device = std::make_shared<CSimConverter>(model, catalogue::DistinctOptions());
//   catalogue::converter::GiveDistinctState(*device);
//   for (const catalogue::ExpectedRead& group : catalogue::converter::ReadCatalogue(model)) ...
#pragma once

#include "tests/devices/common/DeviceCatalogue.h"
#include "tests/devices/converter/ConverterTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include "devices/DeviceCommandSet.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace catalogue::converter {

/// The write-protect data of request 2 (Attribute3) as the user interface builds
/// them: the code, then the guard byte of the devices' command set.
inline std::u16string WriteProtect(bool on)
{
    return (on ? u"01" : u"00") + HexText::FromBytes(std::vector<BYTE>{DeviceCommandSet::kConverterWriteProtectGuard});
}

/// Writes the distinct state into `device` through its own commands: range 33,
/// 150 to -50, 8 response preambles, the out-safe point "Last Value", sub-device
/// address 7 and variable code 2; then the sub-device value 100 (16 mA) and the
/// change counters 1 to 10. The device ends write-protected.
inline void GiveDistinctState(CSimConverter& device)
{
    std::vector<DeviceWrite> writes = IdentificationWrites();
    const DeviceWrite configuration[] = {
        {35, u"21" + F(150) + F(-50)}, {59, u"08"}, {144, u"EF"}, {129, u"07"}, {131, u"02"}, {133, WriteProtect(true)},
    };
    writes.insert(writes.end(), std::begin(configuration), std::end(configuration));
    WriteThroughDevice(device, writes);
    device.SetSubDeviceValue(100.0f);
    device.SetChangeCounters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

/// The ordering code the variant reports through command 142, as hex.
inline std::string OrderingCode(CSimConverter::Model model)
{
    return AsciiHex(model == CSimConverter::Model::CNV40P ? "CNV40-P-HART-4W" : "CNV40-F-HART-4W", 24);
}

/// Groups 1 to 6 on a device in the distinct state.
inline std::vector<ExpectedRead> ReadCatalogue(CSimConverter::Model model)
{
    return {
        {1,
         100,
         {{146, "00"}, {13, ""}, {12, ""}, {20, ""}, {7, ""}, {16, ""}, {0, ""}, {142, ""}},
         IdentificationValues(OrderingCode(model))},
        {2,
         200,
         {{0, ""}},
         {{"Manufacturer Id", "32769"},
          {"Device Type", "53921"},
          {"Device Profile", "1"},
          {"Private Label Distributor", "27413"},
          {"Universal Revision", "7"},
          {"Transmitter Revision", "1"},
          {"Hardware Revision", "40"},
          {"Request Preambles", "5"},
          {"Response Preambles", "8"},
          {"Software Version", "12"}}},
        {3,
         300,
         {{0, ""}, {15, ""}, {15, ""}, {7, ""}},
         {{"Req Preambles", "5"},
          {"Resp Preambles", "8"},
          {"Out Safe Point", "239"},
          {"Write Protect", "1"},
          {"CurrentMode", "1"},
          {"Polling_Address", "3"}}},
        {4,
         400,
         {{128, ""}, {130, ""}, {15, ""}},
         {{"Poll Address", "7"}, {"Var Code 1", "2"}, {"PV Range Unit", "33"}, {"PV URV", "150"}, {"PV LRV", "-50"}}},
        {5,
         500,
         {{140, ""}},
         {{"Multidrop Counter", "1"},
          {"Pv Range Counter", "2"},
          {"Sub dev Address Counter", "8"},
          {"Sub dev Variable Counter", "9"},
          {"Softw Wp Counter", "10"}}},
        {6, 600, {{2, ""}}, {{"Current", "16"}}},
    };
}

/// The attributes of the converter's own configuration writes.
namespace written {
/// Request 2: 8 preambles, the out-safe point "Low", not protected, loop current
/// mode on, polling address 3.
inline WriteAttributes HartConfiguration()
{
    return Attributes({u"08", u"01", WriteProtect(false), u"01", u"03"});
}
/// Request 3: sub-device address 7, variable code 2, unit 57, range 150 to -50.
inline WriteAttributes SubDevice()
{
    return Attributes({u"07", u"02", u"39", F(150), F(-50)});
}
} // namespace written

/// Write requests 1 to 10 on a new device (sub-device value 25 of a range of 0 to
/// 100, 8 mA, loop current not fixed).
inline std::vector<ExpectedWrite> Writes()
{
    using namespace catalogue::written;
    using namespace written;
    return {
        {1, Information(), InformationCommands(), "0"},
        {2, HartConfiguration(), {{59, "08"}, {144, "01"}, {133, Narrow(WriteProtect(false))}, {6, "0301"}}, "0"},
        {3, SubDevice(), {{129, "07"}, {131, "02"}, {44, "39"}, {35, "39" + Narrow(F(150) + F(-50))}}, "0"},
        {4, Attributes({F(4)}), {{40, Narrow(F(4))}}, "0"},
        // Trims of the loop current need it fixed at 4 or 20 mA.
        {5, Attributes({F(4.02f)}), {{45, Narrow(F(4.02f))}}, "9"},
        {6, Attributes({F(20.1f)}), {{46, Narrow(F(20.1f))}}, "9"},
        {7, Attributes({}), {{42, ""}}, "0"},
        {8, Attributes({}), {{146, "01"}}, "0"},
        {9, Attributes({}), {{141, ConfirmationData(DeviceCommandSet::kConverterResetCountersConfirmation)}}, "0"},
        {10, Attributes({F(4)}), {{40, Narrow(F(4))}}, "0"},
    };
}

/// Each configuration write on a new device, and the read group that shows what it wrote.
inline std::vector<RoundTrip> RoundTrips()
{
    return {
        {1, catalogue::written::Information(), 1, catalogue::written::InformationValues()},
        // The device moved to address 5 at the request's last command.
        {2,
         Attributes({u"0A", u"EF", WriteProtect(false), u"00", u"05"}),
         3,
         {{"Resp Preambles", "10"},
          {"Out Safe Point", "239"},
          {"Write Protect", "0"},
          {"CurrentMode", "0"},
          {"Polling_Address", "5"}}},
        {3,
         written::SubDevice(),
         4,
         {{"Poll Address", "7"}, {"Var Code 1", "2"}, {"PV Range Unit", "57"}, {"PV URV", "150"}, {"PV LRV", "-50"}}},
        {4, Attributes({F(4)}), 6, {{"Current", "4"}}},
        {10, Attributes({F(20)}), 6, {{"Current", "20"}}},
    };
}

} // namespace catalogue::converter
