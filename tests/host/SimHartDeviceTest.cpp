// The rules and common commands every simulated device follows, for all five
// models: write-then-read (with the rows of each device kind), refusals, the
// status bits, the configuration change count, fixed current, reset and the
// loop current.
#include "SimDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr BYTE kConfigurationChanged = CSimHartDevice::kStatusConfigurationChanged;

/// The device kinds a row applies to.
enum class Family
{
    Any,
    Transmitter,
    Converter,
};

bool Applies(Family family, const DeviceModel& model)
{
    return family == Family::Any || (family == Family::Transmitter) == model.transmitter;
}

/// A write, and the read that must return its bytes.
struct WriteRead
{
    Family family;
    const char* name;
    BYTE write;
    std::u16string writeData;
    BYTE read;
    std::u16string readData;
    size_t offset; // where the read's data hold the written bytes
    std::u16string written;
};

std::vector<WriteRead> CommonWriteReads()
{
    const std::u16string tagDescriptorDate = u"514B71C31820"
                                             u"0420C4820820820820820820"
                                             u"1F0C64";
    const std::u16string message = u"0420C4" + std::u16string(42, u'0');
    const std::u16string longTag = u"4C4F4E47205441472031" + std::u16string(44, u'0');
    const Family any = Family::Any;
    return {
        {any, "18/13 tag, descriptor, date", 18, tagDescriptorDate, 13, u"", 0, tagDescriptorDate},
        {any, "17/12 message", 17, message, 12, u"", 0, message},
        {any, "22/20 long tag", 22, longTag, 20, u"", 0, longTag},
        {any, "19/16 final assembly", 19, u"00002A", 16, u"", 0, u"00002A"},
        {any, "6/7 polling address and loop current mode", 6, u"0500", 7, u"", 0, u"0500"},
        {any, "35/15 range unit and values", 35, u"21" + F(200) + F(-50), 15, u"", 2, u"21" + F(200) + F(-50)},
        {any, "44/15 unit", 44, u"21", 15, u"", 2, u"21"},
        {any, "59/0 response preambles", 59, u"08", 0, u"", 12, u"08"},
    };
}

std::vector<WriteRead> AllWriteReads()
{
    std::vector<WriteRead> rows = CommonWriteReads();
    const std::u16string vanDusen = F(3.9e-3f) + F(-5.8e-7f) + F(-4.2e-12f) + F(1000);
    const std::u16string table = u"010521" + F(-10) + F(90);
    const std::u16string relays = u"02" + F(1.5f) + F(60) + u"03" + F(2) + F(80);
    const Family transmitter = Family::Transmitter;
    const Family converter = Family::Converter;
    rows.insert(
        rows.end(),
        {
            {transmitter, "44/1 unit", 44, u"21", 1, u"", 0, u"21"},
            {transmitter, "34/15 damping", 34, F(5), 15, u"", 11, F(5)},
            {transmitter, "133/15 loop alarm", 133, u"01", 15, u"", 0, u"01"},
            {transmitter, "132/131 write protection", 132, u"FF", 131, u"", 0, u"FF"},
            {transmitter, "0480/0401 sensor type and connection", 31, u"0480000F04", 31, u"040100", 3, u"0F04"},
            {transmitter, "0483/0402 cold junction", 31, u"04830002", 31, u"040200", 4, u"02"},
            {transmitter, "0484/0402 manual cold junction", 31, u"04840020" + F(21.5f), 31, u"040200", 5,
             u"20" + F(21.5f)},
            {transmitter, "0485/0403 Callendar-Van Dusen", 31, u"048500" + vanDusen, 31, u"040300", 3, vanDusen},
            {transmitter, "137/136 table", 137, table, 136, u"", 0, table},
            {transmitter, "135/134 table point", 135, u"03" + F(1) + F(2), 134, u"03", 0, u"03" + F(1) + F(2)},
            {transmitter, "147/146 special unit", 147, u"4B454C2020", 146, u"", 0, u"4B454C2020"},
            {transmitter, "139/138 display", 139, u"00FF", 138, u"", 0, u"00FF"},
            {transmitter, "141/140 relays", 141, relays, 140, u"", 0, relays},
            {converter, "129/128 sub-device address", 129, u"05", 128, u"", 0, u"05"},
            {converter, "131/130 sub-device variable", 131, u"81", 130, u"", 0, u"81"},
            {converter, "131/130 variable 30", 131, u"1E", 130, u"", 0, u"1E"},
            {converter, "144/15 out-safe point", 144, u"EF", 15, u"", 0, u"EF"},
            {converter, "133/15 write protection", 133, u"013C", 15, u"", 15, u"01"},
        });
    return rows;
}

TEST(SimHartDevice, WritesAreReadBackByteForByte)
{
    for (const DeviceModel& model : AllModels())
        for (const WriteRead& row : AllWriteReads())
        {
            if (!Applies(row.family, model))
                continue;
            SCOPED_TRACE(std::string(model.name) + ": " + row.name);
            const auto device = model.make({});
            const CHartReply write = Ask(*device, row.write, row.writeData);
            EXPECT_EQ(write.code, CSimHartDevice::kSuccess);
            EXPECT_EQ(Hex(write.data), row.writeData) << "a write echoes its request";
            const CHartReply read = Ask(*device, row.read, row.readData);
            EXPECT_EQ(read.code, CSimHartDevice::kSuccess);
            EXPECT_EQ(Field(read, row.offset, row.written.size() / 2), row.written);
        }
}

/// A command that the device refuses, after an optional setup command.
struct Refusal
{
    Family family;
    const char* name;
    BYTE setup; // 0: none
    std::u16string setupData;
    BYTE command;
    std::u16string data;
    BYTE code;
};

std::vector<Refusal> Refusals()
{
    const Family any = Family::Any;
    const Family transmitter = Family::Transmitter;
    const Family converter = Family::Converter;
    return {
        {any, "unknown command", 0, u"", 201, u"", 64},
        {any, "expanded command unknown", 0, u"", 31, u"0499", 64},
        {any, "expanded number below 256", 0, u"", 31, u"0011", 64},
        {any, "31 without its number", 0, u"", 31, u"04", 5},
        {any, "6 with one byte", 0, u"", 6, u"05", 5},
        {any, "35 with eight bytes", 0, u"", 35, u"20" + F(100) + u"000000", 5},
        {any, "18 with twenty bytes", 0, u"", 18, std::u16string(40, u'0'), 5},
        {any, "6 address 64", 0, u"", 6, u"4001", 2},
        {any, "6 mode 2", 0, u"", 6, u"0502", 12},
        {any, "44 unit 0", 0, u"", 44, u"00", 2},
        {any, "35 unit 0", 0, u"", 35, u"00" + F(100) + F(0), 2},
        {any, "59 21 preambles", 0, u"", 59, u"15", 3},
        {any, "59 4 preambles", 0, u"", 59, u"04", 4},
        {any, "40 above the range", 0, u"", 40, F(21.0f), 3},
        {any, "40 below the range", 0, u"", 40, F(3.0f), 4},
        {any, "40 not a number", 0, u"", 40, u"7FC00000", 3},
        {any, "40 with loop current mode off", 6, u"0000", 40, F(4.0f), 11},
        {any, "45 without fixed current", 0, u"", 45, F(4.0f), 9},
        {any, "45 fixed at 20 mA", 40, F(20.0f), 45, F(4.0f), 9},
        {any, "46 fixed at 4 mA", 40, F(4.0f), 46, F(20.0f), 9},
        {any, "45 measured too high", 40, F(4.0f), 45, F(5.5f), 3},
        {any, "45 measured too low", 40, F(4.0f), 45, F(2.5f), 4},
        {any, "46 measured too high", 40, F(20.0f), 46, F(21.5f), 3},
        {transmitter, "34 damping 61 s", 0, u"", 34, F(61), 3},
        {transmitter, "34 damping -1 s", 0, u"", 34, F(-1), 4},
        {transmitter, "0480 unknown sensor type", 0, u"", 31, u"0480000B03", 2},
        {transmitter, "0480 connection 10", 0, u"", 31, u"0480000C0A", 2},
        {transmitter, "0480 connection 1", 0, u"", 31, u"0480000C01", 2},
        {transmitter, "0480 too short", 0, u"", 31, u"0480000C", 5},
        {transmitter, "0483 cold junction 3", 0, u"", 31, u"04830003", 2},
        {transmitter, "0484 unit degF", 0, u"", 31, u"04840021" + F(20), 2},
        {transmitter, "128 millivolt unit for an Ohm sensor", 0, u"", 128, u"24" + F(100), 2},
        {transmitter, "130 unit degF", 0, u"", 130, u"21" + F(20), 2},
        {transmitter, "132 code 1", 0, u"", 132, u"01", 2},
        {transmitter, "133 alarm 2", 0, u"", 133, u"02", 2},
        {transmitter, "134 point 5", 0, u"", 134, u"05", 2},
        {transmitter, "135 point 5", 0, u"", 135, u"05" + F(1) + F(2), 2},
        {transmitter, "137 function 2", 0, u"", 137, u"020520" + F(0) + F(1), 2},
        {transmitter, "137 unit 0", 0, u"", 137, u"010500" + F(0) + F(1), 2},
        {transmitter, "137 six points", 0, u"", 137, u"010620" + F(0) + F(1), 3},
        {transmitter, "137 no point", 0, u"", 137, u"010020" + F(0) + F(1), 4},
        {transmitter, "139 display code 4", 0, u"", 139, u"0004", 2},
        {transmitter, "141 relay selection 4", 0, u"", 141, u"04" + F(1) + F(1) + u"00" + F(1) + F(1), 2},
        {transmitter, "143 wrong confirmation", 0, u"", 143, u"00", 2},
        {transmitter, "145 wrong confirmation", 0, u"", 145, u"00", 2},
        {transmitter, "204 other request byte", 0, u"", 204, u"17", 2},
        {transmitter, "204 without request byte", 0, u"", 204, u"", 5},
        {converter, "129 address 64", 0, u"", 129, u"40", 2},
        {converter, "131 variable 31", 0, u"", 131, u"1F", 2},
        {converter, "131 variable 132", 0, u"", 131, u"84", 2},
        {converter, "133 wrong guard", 0, u"", 133, u"0100", 2},
        {converter, "133 code 2", 0, u"", 133, u"023C", 2},
        {converter, "133 without guard", 0, u"", 133, u"01", 5},
        {converter, "141 wrong confirmation", 0, u"", 141, u"00", 2},
        {converter, "144 out-safe point 2", 0, u"", 144, u"02", 2},
        {converter, "146 code 2", 0, u"", 146, u"02", 2},
        {converter, "transmitter command 1", 0, u"", 1, u"", 64},
        {converter, "transmitter command 48", 0, u"", 48, u"", 64},
        {converter, "transmitter command 204", 0, u"", 204, u"18", 64},
    };
}

TEST(SimHartDevice, RefusedCommandsAnswerTheirCodeWithoutData)
{
    for (const DeviceModel& model : AllModels())
        for (const Refusal& row : Refusals())
        {
            if (!Applies(row.family, model))
                continue;
            SCOPED_TRACE(std::string(model.name) + ": " + row.name);
            const auto device = model.make({});
            if (row.setup != 0)
            {
                ASSERT_EQ(Ask(*device, row.setup, row.setupData).code, CSimHartDevice::kSuccess);
            }
            const BYTE before = device->Status();
            const CHartReply reply = Ask(*device, row.command, row.data);
            EXPECT_EQ(reply.code, row.code);
            EXPECT_TRUE(reply.data.empty());
            EXPECT_EQ(reply.status & kConfigurationChanged, before & kConfigurationChanged)
                << "a refused write changes no configuration";
        }
}

TEST(SimHartDevice, ChangeCountersCountTheirWrites)
{
    struct Row
    {
        Family family;
        const char* name;
        BYTE command;
        std::u16string data;
        size_t counter; // byte of command 142 (transmitters) or 140 (converters)
    };
    const Family transmitter = Family::Transmitter;
    const Family converter = Family::Converter;
    const std::vector<Row> rows = {
        {transmitter, "35 scale", 35, u"20" + F(50) + F(0), 0},
        {transmitter, "36 scale", 36, u"", 0},
        {transmitter, "37 scale", 37, u"", 0},
        {transmitter, "137 function", 137, u"010520" + F(0) + F(1), 1},
        {transmitter, "128 user trim", 128, u"25" + F(100), 4},
        {transmitter, "129 user trim", 129, u"25" + F(300), 4},
        {transmitter, "133 fail safe", 133, u"01", 5},
        {transmitter, "0480 sensor type", 31, u"0480000D03", 6},
        {transmitter, "130 temperature trim", 130, u"20" + F(24), 7},
        {transmitter, "34 damping", 34, F(2), 8},
        {transmitter, "0483 cold junction", 31, u"04830001", 9},
        {transmitter, "0484 cold junction", 31, u"04840020" + F(20), 9},
        {transmitter, "6 address change", 6, u"0201", 10},
        {transmitter, "0485 van dusen", 31, u"048500" + std::u16string(32, u'0'), 11},
        {converter, "6 multidrop", 6, u"0301", 0},
        {converter, "35 range", 35, u"20" + F(50) + F(0), 1},
        {converter, "44 unit", 44, u"21", 2},
        {converter, "144 out-safe point", 144, u"01", 5},
        {converter, "59 preambles", 59, u"07", 6},
        {converter, "129 sub-device address", 129, u"02", 7},
        {converter, "131 sub-device variable", 131, u"80", 8},
        {converter, "133 write protection", 133, u"013C", 9},
    };
    for (const DeviceModel& model : AllModels())
        for (const Row& row : rows)
        {
            if (!Applies(row.family, model))
                continue;
            SCOPED_TRACE(std::string(model.name) + ": " + row.name);
            const auto device = model.make({});
            if (auto* transmitterDevice = dynamic_cast<CSimTransmitter*>(device.get()))
                transmitterDevice->SetProcessValue(10.0f); // 36 and 37 need a span from the other value
            ASSERT_EQ(Ask(*device, row.command, row.data).code, CSimHartDevice::kSuccess);
            std::vector<BYTE> counters(model.transmitter ? 12 : 10, 0);
            counters[row.counter] = 1;
            EXPECT_EQ(Ask(*device, model.transmitter ? 142 : 140).data, counters);
        }
}

TEST(SimHartDevice, RangeWritesAreCheckedAgainstTheLimits)
{
    // Both device kinds check against their limits in the unit of the primary variable.
    struct Row
    {
        const char* name;
        float upper;
        float lower;
        BYTE code;
    };
    for (const DeviceModel& model : AllModels())
    {
        const float limit = model.transmitter ? CSimTransmitter::kUpperSensorLimit : CSimConverter::kUpperLimit;
        const float bottom = model.transmitter ? CSimTransmitter::kLowerSensorLimit : CSimConverter::kLowerLimit;
        const float span = model.transmitter ? CSimTransmitter::kMinimumSpan : CSimConverter::kMinimumSpan;
        const Row rows[] = {
            {"lower above the upper limit", 100, limit + 1, 9},
            {"lower below the lower limit", 100, bottom - 1, 10},
            {"upper above the upper limit", limit + 1, 0, 11},
            {"upper below the lower limit", bottom - 1, bottom + 1, 12},
            {"both out", limit + 1, bottom - 1, 13},
            {"equal values", 50, 50, 29},
            {"upper below lower", 40, 50, 29},
            {"span too small (warning)", span / 2, 0, 14},
            {"the limits themselves", limit, bottom, 0},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(model.name) + ": " + row.name);
            const auto device = model.make({});
            const std::u16string request = u"20" + F(row.upper) + F(row.lower);
            const CHartReply reply = Ask(*device, 35, request);
            EXPECT_EQ(reply.code, row.code);
            const bool stored = row.code == 0 || row.code == CSimHartDevice::kSpanTooSmall;
            EXPECT_EQ(Hex(reply.data), stored ? request : u"") << "a warning carries its data";
            EXPECT_EQ(Field(Ask(*device, 15), 3, 8), stored ? F(row.upper) + F(row.lower) : F(100) + F(0));
        }
    }
}

TEST(SimHartDevice, WriteProtectionRefusesEveryWriteButItsOwn)
{
    for (const DeviceModel& model : AllModels())
    {
        SCOPED_TRACE(model.name);
        const auto device = model.make({});
        const BYTE protect = model.transmitter ? 132 : 133;
        const std::u16string on = model.transmitter ? u"FF" : u"013C";
        const std::u16string off = model.transmitter ? u"00" : u"003C";
        ASSERT_EQ(Ask(*device, protect, on).code, CSimHartDevice::kSuccess);
        for (const WriteRead& row : CommonWriteReads())
        {
            SCOPED_TRACE(row.name);
            const CHartReply reply = Ask(*device, row.write, row.writeData);
            EXPECT_EQ(reply.code, CSimHartDevice::kWriteProtected);
            EXPECT_TRUE(reply.data.empty());
        }
        EXPECT_EQ(Ask(*device, 40, F(4.0f)).code, CSimHartDevice::kWriteProtected);
        EXPECT_EQ(Ask(*device, 42).code, CSimHartDevice::kWriteProtected);
        EXPECT_EQ(Ask(*device, 13).code, CSimHartDevice::kSuccess) << "reads go on";
        EXPECT_EQ(Field(Ask(*device, 15), 15, 1), u"01");
        EXPECT_EQ(Ask(*device, protect, off).code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Field(Ask(*device, 15), 15, 1), u"00");
        EXPECT_EQ(Ask(*device, 17, std::u16string(48, u'0')).code, CSimHartDevice::kSuccess);
    }
}

TEST(SimHartDevice, AcceptedConfigurationWritesAreCountedAndFlagged)
{
    for (const DeviceModel& model : AllModels())
    {
        SCOPED_TRACE(model.name);
        const auto device = model.make({});
        EXPECT_EQ(Ask(*device, 0).status & kConfigurationChanged, 0);
        EXPECT_EQ(Field(Ask(*device, 0), 14, 2), u"0000");
        EXPECT_EQ(Ask(*device, 44, u"00").code, CSimHartDevice::kInvalidSelection);
        EXPECT_EQ(Ask(*device, 40, F(12.0f)).status & kConfigurationChanged, 0) << "fixing the current is no write";
        EXPECT_EQ(Ask(*device, 40, F(0.0f)).code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Field(Ask(*device, 0), 14, 2), u"0000");

        EXPECT_NE(Ask(*device, 44, u"21").status & kConfigurationChanged, 0);
        EXPECT_NE(Ask(*device, 13).status & kConfigurationChanged, 0) << "the bit is never cleared";
        EXPECT_EQ(Ask(*device, 6, u"0001").code, CSimHartDevice::kSuccess) << "the same address counts too";
        EXPECT_EQ(Ask(*device, 35, u"20" + F(50) + F(0)).code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Field(Ask(*device, 0), 14, 2), u"0003");
        for (int write = 0; write < 253; ++write)
            ASSERT_EQ(Ask(*device, 59, u"06").code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Field(Ask(*device, 0), 14, 2), u"0100");
    }
}

TEST(SimHartDevice, FixedCurrentResetAndColdStart)
{
    for (const DeviceModel& model : AllModels())
    {
        SCOPED_TRACE(model.name);
        const auto device = model.make({});
        CHartReply reply = Ask(*device, 40, F(12.0f));
        EXPECT_EQ(Hex(reply.data), F(12.0f));
        EXPECT_NE(reply.status & CSimHartDevice::kStatusCurrentFixed, 0);
        EXPECT_EQ(Field(Ask(*device, 2), 0, 4), F(12.0f));

        reply = Ask(*device, 40, F(4.0f));
        EXPECT_EQ(Hex(Ask(*device, 45, F(4.125f)).data), F(4.0f)) << "a trim answers the current it drives";
        EXPECT_EQ(Ask(*device, 40, F(20.0f)).code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Hex(Ask(*device, 46, F(19.75f)).data), F(20.0f));

        reply = Ask(*device, 42);
        EXPECT_EQ(reply.code, CSimHartDevice::kSuccess);
        EXPECT_TRUE(reply.data.empty());
        EXPECT_NE(reply.status & CSimHartDevice::kStatusCurrentFixed, 0) << "the reset follows its answer";
        EXPECT_EQ(reply.status & CSimHartDevice::kStatusColdStart, 0);
        reply = Ask(*device, 0);
        EXPECT_NE(reply.status & CSimHartDevice::kStatusColdStart, 0);
        EXPECT_EQ(reply.status & CSimHartDevice::kStatusCurrentFixed, 0);
        EXPECT_EQ(Ask(*device, 0).status & CSimHartDevice::kStatusColdStart, 0) << "reported once";
        EXPECT_EQ(Field(Ask(*device, 15), 2, 9), u"20" + F(100) + F(0)) << "the configuration stays";

        // Leaving fixed mode with 0 answers the current driven then.
        EXPECT_EQ(Ask(*device, 40, F(8.0f)).code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Hex(Ask(*device, 40, F(0.0f)).data), F(device->LoopCurrent()));
        EXPECT_EQ(Ask(*device, 0).status & CSimHartDevice::kStatusCurrentFixed, 0);
    }
}

TEST(SimHartDevice, StatusBitsFollowTheDevice)
{
    for (const DeviceModel& model : AllModels())
    {
        SCOPED_TRACE(model.name);
        const auto device = model.make({});
        EXPECT_EQ(Ask(*device, 0).status, 0);
        device->SetMalfunction(true);
        EXPECT_EQ(Ask(*device, 0).status, CSimHartDevice::kStatusMalfunction);
        device->SetMalfunction(false);
        device->SetAdditionalStatus(0x01, 0x02, 0x04);
        CHartReply reply = Ask(*device, 0);
        EXPECT_EQ(reply.status, CSimHartDevice::kStatusMoreStatus);
        EXPECT_EQ(Field(reply, 16, 1), u"02") << "the extended device status";
        device->SetAdditionalStatus(0, 0, 0);
        EXPECT_EQ(Ask(*device, 0).status, 0);
        // Loop current mode off: 4 mA whatever the primary variable.
        ASSERT_EQ(Ask(*device, 6, u"0300").code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Field(Ask(*device, 2), 0, 4), F(4.0f));
    }
}

TEST(SimHartDevice, IdentityOfCommandZero)
{
    for (const DeviceModel& model : AllModels())
    {
        SCOPED_TRACE(model.name);
        const auto device = model.make({.deviceId = 0xABCDEF, .pollingAddress = 7});
        const CHartReply reply = Ask(*device, 0);
        ASSERT_EQ(reply.data.size(), 22u);
        EXPECT_EQ(Field(reply, 0, 1), u"FE");
        EXPECT_EQ(Field(reply, 1, 2), model.transmitter ? u"D290" : u"D2A1");
        EXPECT_EQ(Field(reply, 3, 2), u"0507") << "request preambles, universal revision";
        EXPECT_EQ(Field(reply, 6, 1), u"0C") << "software revision";
        EXPECT_EQ(Field(reply, 9, 3), u"ABCDEF");
        EXPECT_EQ(Field(reply, 12, 1), u"05") << "response preambles";
        EXPECT_EQ(Field(reply, 17, 4), u"6B156B15") << "manufacturer and private label";
        EXPECT_EQ(device->PollingAddress(), 7);
        EXPECT_EQ(Field(Ask(*device, 7), 0, 2), u"0701");
    }
    // A manufacturer of its own leaves the private label the maker's.
    const auto other = AllModels().back().make({.manufacturerId = 0x8001});
    EXPECT_EQ(Field(Ask(*other, 0), 17, 4), u"80016B15");
    // Devices made without an identifier get distinct ones.
    const auto first = AllModels().front().make({});
    const auto second = AllModels().front().make({});
    EXPECT_NE(first->DeviceId(), second->DeviceId());
}

} // namespace
