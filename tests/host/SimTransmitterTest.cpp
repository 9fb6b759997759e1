// The simulated transmitters' own commands, per model: read lengths and
// identity, write-then-read, refusals, change counters and the values they
// report.
#include "SimDeviceTestSupport.h"

#include "devices/DeviceCommandSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const TransmitterModel kModels[] = {TransmitterModel::TMX310, TransmitterModel::TMX330, TransmitterModel::TMX370};

std::string NameOf(TransmitterModel model)
{
    switch (model)
    {
    case TransmitterModel::TMX310: return "TMX310";
    case TransmitterModel::TMX330: return "TMX330";
    case TransmitterModel::TMX370: return "TMX370";
    }
    return "";
}

TEST(SimTransmitter, ReadCommandsAnswerTheirFullLength)
{
    struct Row
    {
        BYTE command;
        const char16_t* data;
        size_t length;
    };
    const Row rows[] = {
        {0, u"", 22},        {1, u"", 5},         {2, u"", 8},    {3, u"", 24},   {7, u"", 2},     {12, u"", 24},
        {13, u"", 21},       {14, u"", 16},       {15, u"", 18},  {16, u"", 3},   {20, u"", 32},   {31, u"040100", 5},
        {31, u"040200", 10}, {31, u"040300", 19}, {48, u"", 14},  {131, u"", 1},  {134, u"04", 9}, {136, u"", 11},
        {138, u"", 2},       {140, u"", 18},      {142, u"", 12}, {144, u"", 24}, {146, u"", 5},   {148, u"", 16},
        {150, u"", 2},       {204, u"18", 6},
    };
    for (const TransmitterModel model : kModels)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(NameOf(model) + ": command " + std::to_string(row.command));
            CSimTransmitter device(model);
            const CHartReply reply = Ask(device, row.command, row.data);
            EXPECT_EQ(reply.code, CSimHartDevice::kSuccess);
            EXPECT_EQ(reply.data.size(), row.length);
        }
}

TEST(SimTransmitter, ModelsDifferInIdentityAndFittings)
{
    struct Row
    {
        TransmitterModel model;
        const char16_t* relayAndMeter; // 0 installed, 1 not
        std::u16string_view name;
        const char16_t* revision;
    };
    const Row rows[] = {
        {TransmitterModel::TMX310, u"0101", DeviceCommandSet::kModelNameTMX310, u"01"},
        {TransmitterModel::TMX330, u"0001", DeviceCommandSet::kModelNameTMX330, u"02"},
        {TransmitterModel::TMX370, u"0100", DeviceCommandSet::kModelNameTMX370, u"03"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(NameOf(row.model));
        CSimTransmitter device(row.model);
        EXPECT_EQ(Hex(Ask(device, 150).data), row.relayAndMeter);
        std::vector<BYTE> name{DeviceCommandSet::kModelNameRequest};
        HartData::AppendAscii(name, row.name, 5);
        EXPECT_EQ(Ask(device, 204, u"18").data, name);
        EXPECT_EQ(Field(Ask(device, 0), 5, 1), row.revision);
        const std::vector<BYTE> code = Ask(device, 144).data;
        EXPECT_EQ(std::u16string(code.begin(), code.begin() + 6), u"TMX" + std::u16string(row.name.substr(2)));
    }
}

struct WriteRead
{
    const char* name;
    BYTE write;
    std::u16string writeData;
    BYTE read;
    std::u16string readData;
    size_t offset;
    std::u16string written;
};

std::vector<WriteRead> TransmitterWriteReads()
{
    const std::u16string vanDusen = F(3.9e-3f) + F(-5.8e-7f) + F(-4.2e-12f) + F(1000);
    const std::u16string table = u"010521" + F(-10) + F(90);
    const std::u16string relays = u"02" + F(1.5f) + F(60) + u"03" + F(2) + F(80);
    return {
        {"44/1 unit", 44, u"21", 1, u"", 0, u"21"},
        {"34/15 damping", 34, F(5), 15, u"", 11, F(5)},
        {"133/15 loop alarm", 133, u"01", 15, u"", 0, u"01"},
        {"132/131 write protection", 132, u"FF", 131, u"", 0, u"FF"},
        {"0480/0401 sensor type and connection", 31, u"0480000F04", 31, u"040100", 3, u"0F04"},
        {"0483/0402 cold junction", 31, u"04830002", 31, u"040200", 4, u"02"},
        {"0484/0402 manual cold junction", 31, u"04840020" + F(21.5f), 31, u"040200", 5, u"20" + F(21.5f)},
        {"0485/0403 Callendar-Van Dusen", 31, u"048500" + vanDusen, 31, u"040300", 3, vanDusen},
        {"137/136 table", 137, table, 136, u"", 0, table},
        {"135/134 table point", 135, u"03" + F(1) + F(2), 134, u"03", 0, u"03" + F(1) + F(2)},
        {"147/146 special unit", 147, u"4B454C2020", 146, u"", 0, u"4B454C2020"},
        {"139/138 display", 139, u"00FF", 138, u"", 0, u"00FF"},
        {"141/140 relays", 141, relays, 140, u"", 0, relays},
    };
}

TEST(SimTransmitter, WritesAreReadBackByteForByte)
{
    for (const TransmitterModel model : kModels)
        for (const WriteRead& row : TransmitterWriteReads())
        {
            SCOPED_TRACE(NameOf(model) + ": " + row.name);
            CSimTransmitter device(model);
            const CHartReply write = Ask(device, row.write, row.writeData);
            EXPECT_EQ(write.code, CSimHartDevice::kSuccess);
            EXPECT_EQ(Hex(write.data), row.writeData);
            const CHartReply read = Ask(device, row.read, row.readData);
            EXPECT_EQ(read.code, CSimHartDevice::kSuccess);
            EXPECT_EQ(Field(read, row.offset, row.written.size() / 2), row.written);
        }
}

TEST(SimTransmitter, RefusedCommandsAnswerTheirCode)
{
    struct Row
    {
        const char* name;
        BYTE command;
        std::u16string data;
        BYTE code;
        bool tmx310Only = false;
    };
    const std::vector<Row> rows = {
        {"34 damping 61 s", 34, F(61), 3},
        {"34 damping -1 s", 34, F(-1), 4},
        {"0480 unknown sensor type", 31, u"0480000B03", 2},
        {"0480 connection 10", 31, u"0480000C0A", 2},
        {"0480 connection 1", 31, u"0480000C01", 2},
        {"0480 too short", 31, u"0480000C", 5},
        {"0483 cold junction 3", 31, u"04830003", 2},
        {"0484 unit degF", 31, u"04840021" + F(20), 2},
        {"128 millivolt unit for an Ohm sensor", 128, u"24" + F(100), 2},
        {"130 unit degF", 130, u"21" + F(20), 2},
        {"132 code 1", 132, u"01", 2},
        {"133 alarm 2", 133, u"02", 2},
        {"134 point 5", 134, u"05", 2},
        {"135 point 5", 135, u"05" + F(1) + F(2), 2},
        {"137 function 2", 137, u"020520" + F(0) + F(1), 2},
        {"137 unit 0", 137, u"010500" + F(0) + F(1), 2},
        {"137 six points", 137, u"010620" + F(0) + F(1), 3},
        {"137 no point", 137, u"010020" + F(0) + F(1), 4},
        {"139 display code 4", 139, u"0004", 2},
        {"141 relay selection 4", 141, u"04" + F(1) + F(1) + u"00" + F(1) + F(1), 2},
        {"143 wrong confirmation", 143, u"00", 2},
        {"145 wrong confirmation", 145, u"00", 2},
        {"204 other request byte", 204, u"17", 2},
        {"204 without request byte", 204, u"", 5},
        {"0480 4-20 mA input", 31, u"048000F903", 2, true},
        {"0480 differential connection", 31, u"0480000C05", 2, true},
    };
    for (const TransmitterModel model : kModels)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(NameOf(model) + ": " + row.name);
            CSimTransmitter device(model);
            const CHartReply reply = Ask(device, row.command, row.data);
            const bool refused = !row.tmx310Only || model == TransmitterModel::TMX310;
            EXPECT_EQ(reply.code, refused ? row.code : CSimHartDevice::kSuccess);
            if (refused)
            {
                EXPECT_TRUE(reply.data.empty());
            }
        }
}

TEST(SimTransmitter, ChangeCountersCountTheirWrites)
{
    struct Row
    {
        const char* name;
        BYTE command;
        std::u16string data;
        size_t counter; // byte of command 142
    };
    const std::vector<Row> rows = {
        {"35 scale", 35, u"20" + F(50) + F(0), 0},
        {"36 scale", 36, u"", 0},
        {"37 scale", 37, u"", 0},
        {"137 function", 137, u"010520" + F(0) + F(1), 1},
        {"128 user trim", 128, u"25" + F(100), 4},
        {"129 user trim", 129, u"25" + F(300), 4},
        {"133 fail safe", 133, u"01", 5},
        {"0480 sensor type", 31, u"0480000D03", 6},
        {"130 temperature trim", 130, u"20" + F(24), 7},
        {"34 damping", 34, F(2), 8},
        {"0483 cold junction", 31, u"04830001", 9},
        {"0484 cold junction", 31, u"04840020" + F(20), 9},
        {"6 address change", 6, u"0201", 10},
        {"0485 van dusen", 31, u"048500" + std::u16string(32, u'0'), 11},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CSimTransmitter device(TransmitterModel::TMX330);
        device.SetProcessValue(10.0f); // 36 and 37 need a span from the other range value
        ASSERT_EQ(Ask(device, row.command, row.data).code, CSimHartDevice::kSuccess);
        std::vector<BYTE> counters(12, 0);
        counters[row.counter] = 1;
        EXPECT_EQ(Ask(device, 142).data, counters);
    }

    CSimTransmitter device(TransmitterModel::TMX370);
    ASSERT_EQ(Ask(device, 6, u"0001").code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 142), 10, 1), u"00") << "the same address is no multidrop change";
    ASSERT_EQ(Ask(device, 40, F(4.0f)).code, CSimHartDevice::kSuccess);
    ASSERT_EQ(Ask(device, 45, F(4.0f)).code, CSimHartDevice::kSuccess);
    ASSERT_EQ(Ask(device, 40, F(20.0f)).code, CSimHartDevice::kSuccess);
    ASSERT_EQ(Ask(device, 46, F(20.0f)).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 142), 2, 2), u"0101") << "4 mA and 20 mA trims";
    for (int write = 0; write < 256; ++write)
        ASSERT_EQ(Ask(device, 34, F(3)).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 142), 8, 1), u"00") << "counters wrap modulo 256";
    ASSERT_EQ(Ask(device, 34, F(3)).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Hex(Ask(device, 143, u"A5").data), u"A5");
    EXPECT_EQ(Ask(device, 142).data, std::vector<BYTE>(12, 0));
}

TEST(SimTransmitter, ValuesFollowTheProcessAndTheTrims)
{
    CSimTransmitter device(TransmitterModel::TMX330);
    device.SetProcessValue(50.0f);
    device.SetTerminalTemperature(30.0f);
    EXPECT_EQ(Hex(Ask(device, 1).data), u"20" + F(50));
    EXPECT_EQ(Hex(Ask(device, 2).data), F(12) + F(50));
    EXPECT_EQ(Hex(Ask(device, 3).data), F(12) + u"20" + F(50) + u"20" + F(30) + u"39" + F(50) + u"27" + F(12));
    EXPECT_EQ(Field(Ask(device, 14), 3, 13), u"20" + F(850) + F(-200) + F(10));

    // Limits and saturation.
    device.SetProcessValue(200.0f);
    CHartReply reply = Ask(device, 2);
    EXPECT_EQ(Field(reply, 0, 4), F(CSimHartDevice::kMaximumCurrent));
    EXPECT_EQ(reply.status, CSimHartDevice::kStatusOutputSaturated);
    device.SetProcessValue(900.0f);
    EXPECT_NE(Ask(device, 0).status & CSimHartDevice::kStatusPvOutOfLimits, 0);
    EXPECT_EQ(Ask(device, 36).code, CSimHartDevice::kProcessTooHigh);
    device.SetProcessValue(-300.0f);
    EXPECT_EQ(Ask(device, 37).code, CSimHartDevice::kProcessTooLow);

    // The present value becomes a range value.
    device.SetProcessValue(80.0f);
    EXPECT_TRUE(Ask(device, 36).data.empty());
    EXPECT_EQ(Field(Ask(device, 15), 3, 8), F(80) + F(0));
    device.SetProcessValue(75.0f);
    EXPECT_EQ(Ask(device, 37).code, CSimHartDevice::kSpanTooSmall);
    EXPECT_EQ(Field(Ask(device, 15), 3, 8), F(80) + F(75));
    device.SetProcessValue(90.0f);
    EXPECT_EQ(Ask(device, 37).code, CSimHartDevice::kInvalidSpan);
    EXPECT_EQ(Hex(Ask(device, 148).data), F(-300) + F(900) + F(25) + F(30));

    // The temperature trim sets the secondary variable; the factory trim takes it back.
    ASSERT_EQ(Ask(device, 130, u"20" + F(32)).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 3), 10, 4), F(32));
    EXPECT_EQ(Ask(device, 145, u"5A").code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 3), 10, 4), F(30));

    // Sensor trims take the unit of the sensor family.
    EXPECT_EQ(Ask(device, 129, u"25" + F(300)).code, CSimHartDevice::kSuccess);
    ASSERT_EQ(Ask(device, 31,
                  u"04800089"
                  u"02")
                  .code,
              CSimHartDevice::kSuccess); // a thermocouple
    EXPECT_EQ(Ask(device, 129, u"25" + F(300)).code, CSimHartDevice::kInvalidSelection);
    EXPECT_EQ(Ask(device, 129, u"24" + F(20)).code, CSimHartDevice::kSuccess);

    // Additional status.
    device.SetAdditionalStatus(0xFF, 0x02, 0x04);
    reply = Ask(device, 48);
    EXPECT_EQ(Hex(reply.data), u"07000000000002000400000000"
                               u"00");
    EXPECT_NE(reply.status & CSimHartDevice::kStatusMoreStatus, 0);
}

} // namespace
