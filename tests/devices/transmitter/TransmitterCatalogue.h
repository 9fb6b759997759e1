// The expected catalogue of the transmitter's read groups and write requests:
// a simulated transmitter given the distinct state, and per group the commands
// it must send and the tagged values it must answer, in order; per request the
// commands and request data it must send and its answer's code.
//
//   auto device = std::make_shared<CSimTransmitter>(model, catalogue::DistinctOptions());
//   catalogue::GiveDistinctState(*device);
//   for (const catalogue::ExpectedRead& group : catalogue::ReadCatalogue(model)) ...
#pragma once

#include "tests/devices/common/DeviceCatalogue.h"
#include "tests/devices/transmitter/TransmitterTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include "devices/DeviceCommandSet.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace catalogue {

/// Writes the distinct state into `device` through its own commands, and sets its
/// live values: PV 100 (after 10), terminal temperature 30.25 (after 20), additional
/// status 5, 2, 4, change counters 1 to 12. The device ends write-protected.
inline void GiveDistinctState(CSimTransmitter& device)
{
    std::vector<DeviceWrite> writes = IdentificationWrites();
    const DeviceWrite configuration[] = {
        {6, u"0300"}, // the same address, loop current mode off
        {35, u"21" + F(150) + F(-50)},
        {34, F(2.5f)},
        {133, u"01"},
        {59, u"08"},
        {31, u"0480000F04"},
        {31, u"04830002"},
        {31, u"04840020" + F(21.5f)},
        {31, u"048500" + F(0.00390625f) + F(-5.9604644775390625e-08f) + F(-0.25f) + F(1000)},
        {137, u"010521" + F(-10) + F(250)},
        {135, u"00" + F(0.5f) + F(1.5f)},
        {135, u"01" + F(2.5f) + F(3.5f)},
        {135, u"02" + F(4.5f) + F(5.5f)},
        {135, u"03" + F(6.5f) + F(7.5f)},
        {135, u"04" + F(8.5f) + F(9.5f)},
        {147, u"4B454C2020"},
        {139, u"0102"},
        {141, u"02" + F(1.5f) + F(60) + u"03" + F(2) + F(80)},
        {132, u"FF"},
    };
    writes.insert(writes.end(), std::begin(configuration), std::end(configuration));
    WriteThroughDevice(device, writes);
    device.SetProcessValue(10.0f);
    device.SetProcessValue(100.0f);
    device.SetTerminalTemperature(20.0f);
    device.SetTerminalTemperature(30.25f);
    device.SetAdditionalStatus(5, 2, 4);
    device.SetChangeCounters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}

/// The values of group 7 that the distinct state's table gives, which request 5 writes too.
inline TaggedValues TableValues()
{
    return {{"Var_Table_Function", "1"},      {"Var_Table_Number_Points", "5"}, {"Var_Table_Lower_Limit", "-10"},
            {"Var_Table_Upper_Limit", "250"}, {"Var_Table_Units", "33"},        {"Var_Special_Unit", "4B454C2020"},
            {"table_coordinate_x0", "0.5"},   {"table_coordinate_y0", "1.5"},   {"table_coordinate_x1", "2.5"},
            {"table_coordinate_y1", "3.5"},   {"table_coordinate_x2", "4.5"},   {"table_coordinate_y2", "5.5"},
            {"table_coordinate_x3", "6.5"},   {"table_coordinate_y3", "7.5"},   {"table_coordinate_x4", "8.5"},
            {"table_coordinate_y4", "9.5"}};
}

/// The values of group 4 in the distinct state, which request 2 writes too.
inline TaggedValues SensorConfigurationValues()
{
    return {{"Var Sensor Type", "15"},
            {"Var Sensor Connection", "4"},
            {"Var Cold Junction", "2"},
            {"Manual CJC Temp", "21.5"}};
}

/// The relays of group 9 in the distinct state, which request 7 writes too; after the
/// relay function `function` unless that is empty.
inline TaggedValues RelayValues(const std::string& function)
{
    TaggedValues values;
    if (!function.empty())
        values.emplace_back("Var Relay Function", function);
    for (const auto& value : TaggedValues{{"Var Relay1 Selection", "2"},
                                          {"Var Relay1 Hysteresis", "1.5"},
                                          {"Var Relay1 Value", "60"},
                                          {"Var Relay2 Selection", "3"},
                                          {"Var Relay2 Hysteresis", "2"},
                                          {"Var Relay2 Value", "80"}})
        values.push_back(value);
    return values;
}

inline std::string ModelName(CSimTransmitter::Model model)
{
    switch (model)
    {
    case CSimTransmitter::Model::TMX310: return Narrow(DeviceCommandSet::kModelNameTMX310);
    case CSimTransmitter::Model::TMX330: return Narrow(DeviceCommandSet::kModelNameTMX330);
    case CSimTransmitter::Model::TMX370: return Narrow(DeviceCommandSet::kModelNameTMX370);
    }
    return "";
}

/// Groups 1 to 10 and 18 on a device in the distinct state.
inline std::vector<ExpectedRead> IdentificationCatalogue(CSimTransmitter::Model model)
{
    using Model = CSimTransmitter::Model;
    const std::string revision = model == Model::TMX310 ? "1" : model == Model::TMX330 ? "2" : "3";
    const std::string orderingCode = AsciiHex("TMX" + ModelName(model).substr(2) + "-HT-PT100-4W", 24);
    const std::string meter = model == Model::TMX370 ? "0" : "1"; // 0 is installed
    const std::string relay = model == Model::TMX330 ? "0" : "1";
    return {
        {1,
         100,
         {{13, ""}, {12, ""}, {20, ""}, {7, ""}, {16, ""}, {0, ""}, {144, ""}},
         IdentificationValues(orderingCode)},
        {2,
         200,
         {{0, ""}, {204, "18"}},
         {{"Manufacturer Id", "32769"},
          {"Device Type", "53904"},
          {"Device Profile", "1"},
          {"Private Label Distributor", "27413"},
          {"Universal Revision", "7"},
          {"Transmitter Revision", revision},
          {"Hardware Revision", "40"},
          {"Request Preambles", "5"},
          {"Response Preambles", "8"},
          {"Software Version", "12"},
          {"Model Name", "18" + AsciiHex(ModelName(model), 5)}}},
        {3,
         300,
         {{31, "040100"}, {15, ""}, {150, ""}},
         {{"Var Sensor Type", "15"},
          {"Var Sensor Connection", "4"},
          {"Upper Range Value", "150"},
          {"Lower Range Value", "-50"},
          {"Var Pv Units", "33"},
          {"Meter Installation", meter},
          {"Var Relay Function", relay}}},
        {4, 400, {{31, "040100"}, {31, "040200"}}, SensorConfigurationValues()},
        {5,
         500,
         {{31, "040300"}},
         {{"Var Base Resistance", "1000"},
          {"Var Constant A", "0.00390625"},
          {"Var Constant B", "-5.9604644775390625e-08"},
          {"Var Constant C", "-0.25"}}},
        {6,
         600,
         {{15, ""}, {14, ""}, {1, ""}, {136, ""}},
         {{"UpperSensorLimit", "850"},
          {"LowerSensorLimit", "-200"},
          {"Var_Table_Function", "1"},
          {"UpperRange_Value", "150"},
          {"LowerRange_Value", "-50"},
          {"Var_Pv_Damping", "2.5"},
          {"Var_Pv_MinSpan", "10"},
          {"Loop_Alarm", "1"},
          {"Var_Pv_Units", "33"}}},
        {7,
         700,
         {{136, ""}, {146, ""}, {134, "00"}, {134, "01"}, {134, "02"}, {134, "03"}, {134, "04"}},
         TableValues()},
        {8,
         800,
         {{150, ""}, {138, ""}},
         {{"Meter_Installation", meter}, {"Var_Pv_Display", "1"}, {"Var_Sv_Display", "2"}}},
        {9, 900, {{150, ""}, {140, ""}}, RelayValues(relay)},
        {10, 1000, {{0, ""}, {131, ""}}, {{"Device Id", "9046796"}, {"Var Write Protect", "255"}}},
        {18,
         1800,
         {{7, ""}, {0, ""}, {15, ""}},
         {{"CurrentMode", "0"},
          {"ReqPreambles", "5"},
          {"RespPreambles", "8"},
          {"WriteProtect", "1"},
          {"Polling_Address", "3"}}},
    };
}

/// Groups 11 to 17 on a device in the distinct state: loop current mode off (4 mA),
/// 75 percent of the range.
inline std::vector<ExpectedRead> LiveCatalogue()
{
    return {
        {11,
         1200,
         {{48, ""}},
         {{"Device Status", "80"}, // more status available, configuration changed
          {"Device specific status 0", "5"},
          {"Extended fld device status", "2"},
          {"Standardized status 0", "4"}}},
        {12,
         1300,
         {{2, ""}, {3, ""}},
         {{"LoopCurrent", "4"},
          {"PercentRange", "75"},
          {"PV", "100"},
          {"SV", "30.25"},
          {"TV", "75"},
          {"QV", "4"},
          {"PVUnit", "33"},
          {"SVUnit", "32"},
          {"TVUnit", "57"},
          {"QVUnit", "39"}}},
        {13,
         1100,
         {{142, ""}},
         {{"Var scale counter", "1"},
          {"Var function counter", "2"},
          {"Var 4ma_trim counter", "3"},
          {"Var 20ma_trim counter", "4"},
          {"Var user_trim counter", "5"},
          {"Var fail_safe counter", "6"},
          {"Var sensor_type counter", "7"},
          {"Var temperature trim counter", "8"},
          {"Var damping counter", "9"},
          {"Var cold junction counter", "10"},
          {"Var multidrop counter", "11"},
          {"Var van dusen counter", "12"}}},
        {14, 1400, {{1, ""}}, {{"Unit Temp", "33"}, {"Temp", "100"}}},
        {15, 1500, {{3, ""}}, {{"Unit Temp", "32"}, {"Temp", "30.25"}}},
        {16, 1600, {{2, ""}}, {{"Current", "4"}}},
        {17,
         1700,
         {{148, ""}, {1, ""}},
         {{"Min PV Value", "10"},
          {"Max PV Value", "100"},
          {"Min SV Value", "20"},
          {"Max SV Value", "30.25"},
          {"Var_Pv_Units", "33"}}},
    };
}

/// The attributes of the configuration writes, as the user interface encodes them.
namespace written {
inline const std::u16string kR0 = u"42C80000"; // 100
inline const std::u16string kTablePoints[5] = {F(0.5f) + F(1.5f), F(2.5f) + F(3.5f), F(4.5f) + F(5.5f),
                                               F(6.5f) + F(7.5f), F(8.5f) + F(9.5f)};

inline WriteAttributes SensorConfiguration()
{
    return Attributes({u"0F", u"04", u"02", F(21.5f)});
}
inline WriteAttributes CallendarVanDusen()
{
    return Attributes({kR0, F(0.00390625f), F(-5.9604644775390625e-08f), F(-0.25f)});
}
inline WriteAttributes WorkingRange()
{
    return Attributes({u"01", u"21", F(150), F(-50), F(2.5f)});
}
inline WriteAttributes Table()
{
    return Attributes({u"01", u"05", u"21", F(-10), F(250), u"4B454C2020", kTablePoints[0], kTablePoints[1],
                       kTablePoints[2], kTablePoints[3], kTablePoints[4]});
}
inline WriteAttributes OutputRelay()
{
    return Attributes({u"02", F(1.5f), F(60), u"03", F(2), F(80)});
}
inline WriteAttributes HartConfiguration()
{
    return Attributes({u"00", u"05", u"08", u"00"}); // mode 0, address 5, 8 preambles, not protected
}
} // namespace written

/// Write requests 1 to 8, 22 and 23 on a new device, all accepted.
inline std::vector<ExpectedWrite> ConfigurationWrites()
{
    using namespace written;
    const std::string points[5] = {Narrow(kTablePoints[0]), Narrow(kTablePoints[1]), Narrow(kTablePoints[2]),
                                   Narrow(kTablePoints[3]), Narrow(kTablePoints[4])};
    return {
        {1, Information(), InformationCommands(), "0"},
        {2, SensorConfiguration(), {{31, "0480000F04"}, {31, "04830002"}, {31, "04840020" + Narrow(F(21.5f))}}, "0"},
        {3,
         CallendarVanDusen(),
         {{31, "048500" + Narrow(F(0.00390625f) + F(-5.9604644775390625e-08f) + F(-0.25f)) + "42C80000"}},
         "0"},
        {4, WorkingRange(), {{133, "01"}, {35, "21" + Narrow(F(150) + F(-50))}, {34, Narrow(F(2.5f))}}, "0"},
        {5,
         Table(),
         {{137, "010521" + Narrow(F(-10) + F(250))},
          {147, "4B454C2020"},
          {135, "00" + points[0]},
          {135, "01" + points[1]},
          {135, "02" + points[2]},
          {135, "03" + points[3]},
          {135, "04" + points[4]}},
         "0"},
        {6, Attributes({u"01", u"02"}), {{139, "0102"}}, "0"},
        {7, OutputRelay(), {{141, "02" + Narrow(F(1.5f) + F(60)) + "03" + Narrow(F(2) + F(80))}}, "0"},
        {8, Attributes({u"FF"}), {{132, "FF"}}, "0"},
        {22, Attributes({u"21"}), {{44, "21"}}, "0"},
        {23, HartConfiguration(), {{6, "0500"}, {132, "00"}, {59, "08"}}, "0"},
    };
}

/// Write requests 9 to 21 on a new device (PV 25, range 0 to 100, an Ohm sensor,
/// loop current not fixed), each sending its one command.
inline std::vector<ExpectedWrite> CommandWrites()
{
    return {
        {9, Attributes({}), {{143, ConfirmationData(DeviceCommandSet::kTransmitterResetCountersConfirmation)}}, "0"},
        {10, Attributes({}), {{36, ""}}, "0"},
        {11, Attributes({}), {{37, ""}}, "0"},
        // The device refuses the millivolt unit for its Ohm sensor.
        {12, Attributes({u"24", F(20)}), {{129, "24" + Narrow(F(20))}}, "2"},
        {13, Attributes({u"25", F(100)}), {{128, "25" + Narrow(F(100))}}, "0"},
        {14, Attributes({u"21", F(30)}), {{130, "20" + Narrow(F(30))}}, "0"},
        {15, Attributes({u"21", F(30)}), {{130, "20" + Narrow(F(30))}}, "0"},
        {16, Attributes({u"00000000"}), {{40, "00000000"}}, "0"},
        // Trims of the loop current need it fixed at 4 or 20 mA.
        {17, Attributes({F(4.1f)}), {{45, Narrow(F(4.1f))}}, "9"},
        {18, Attributes({F(20.1f)}), {{46, Narrow(F(20.1f))}}, "9"},
        {19, Attributes({}), {{42, ""}}, "0"},
        {20, Attributes({u"40800000"}), {{40, "40800000"}}, "0"},
        {21, Attributes({}), {{145, ConfirmationData(DeviceCommandSet::kTransmitterRestoreTrimConfirmation)}}, "0"},
    };
}

/// Each configuration write, and the read group that shows what it wrote.
inline std::vector<RoundTrip> ConfigurationRoundTrips()
{
    using namespace written;
    return {
        {1, Information(), 1, InformationValues()},
        {2, SensorConfiguration(), 4, SensorConfigurationValues()},
        {3,
         CallendarVanDusen(),
         5,
         {{"Var Base Resistance", "100"},
          {"Var Constant A", "0.00390625"},
          {"Var Constant B", "-5.9604644775390625e-08"},
          {"Var Constant C", "-0.25"}}},
        {4,
         WorkingRange(),
         6,
         {{"UpperRange_Value", "150"},
          {"LowerRange_Value", "-50"},
          {"Var_Pv_Damping", "2.5"},
          {"Loop_Alarm", "1"},
          {"Var_Pv_Units", "33"}}},
        {5, Table(), 7, TableValues()},
        {6, Attributes({u"01", u"02"}), 8, {{"Var_Pv_Display", "1"}, {"Var_Sv_Display", "2"}}},
        {7, OutputRelay(), 9, RelayValues("")},
        {8, Attributes({u"FF"}), 10, {{"Var Write Protect", "255"}}},
        {22, Attributes({u"21"}), 14, {{"Unit Temp", "33"}}},
        // The device moved to address 5 at the request's first command, and still answered the rest.
        {23,
         HartConfiguration(),
         18,
         {{"CurrentMode", "0"}, {"RespPreambles", "8"}, {"WriteProtect", "0"}, {"Polling_Address", "5"}}},
    };
}

/// Every read group, 1 to 18.
inline std::vector<ExpectedRead> ReadCatalogue(CSimTransmitter::Model model)
{
    std::vector<ExpectedRead> groups = IdentificationCatalogue(model);
    for (ExpectedRead& group : LiveCatalogue())
        groups.push_back(std::move(group));
    return groups;
}

} // namespace catalogue
