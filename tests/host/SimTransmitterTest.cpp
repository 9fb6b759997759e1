// The simulated transmitters' own commands, per model: read lengths and
// identity, the TMX310's sensors, change counters and the values they report
// (their write-then-read and refusal rows stand with all models' in
// SimHartDeviceTest).
#include "SimDeviceTestSupport.h"

#include "devices/DeviceCommandSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CSimTransmitter::Model kModels[] = {CSimTransmitter::Model::TMX310, CSimTransmitter::Model::TMX330,
                                          CSimTransmitter::Model::TMX370};

std::string NameOf(CSimTransmitter::Model model)
{
    switch (model)
    {
    case CSimTransmitter::Model::TMX310: return "TMX310";
    case CSimTransmitter::Model::TMX330: return "TMX330";
    case CSimTransmitter::Model::TMX370: return "TMX370";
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
    for (const CSimTransmitter::Model model : kModels)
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
        CSimTransmitter::Model model;
        const char16_t* relayAndMeter; // 0 installed, 1 not
        std::u16string_view name;
        const char16_t* revision;
    };
    const Row rows[] = {
        {CSimTransmitter::Model::TMX310, u"0101", DeviceCommandSet::kModelNameTMX310, u"01"},
        {CSimTransmitter::Model::TMX330, u"0001", DeviceCommandSet::kModelNameTMX330, u"02"},
        {CSimTransmitter::Model::TMX370, u"0100", DeviceCommandSet::kModelNameTMX370, u"03"},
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

TEST(SimTransmitter, Tmx310RefusesTheSensorsItLacks)
{
    struct Row
    {
        const char* name;
        const char16_t* data;
    };
    const Row rows[] = {
        {"4-20 mA input", u"048000F903"},
        {"differential connection", u"0480000C05"},
        {"average of two sensors", u"0480000C09"},
    };
    for (const CSimTransmitter::Model model : kModels)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(NameOf(model) + ": " + row.name);
            CSimTransmitter device(model);
            const CHartReply reply = Ask(device, 31, row.data);
            const bool refused = model == CSimTransmitter::Model::TMX310;
            EXPECT_EQ(reply.code, refused ? CSimHartDevice::kInvalidSelection : CSimHartDevice::kSuccess);
            EXPECT_EQ(Hex(reply.data), refused ? u"" : row.data);
        }
}

TEST(SimTransmitter, ChangeCountersWrapAndReset)
{
    CSimTransmitter device(CSimTransmitter::Model::TMX370);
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

TEST(SimTransmitter, CountersAnUnavailableVariableAndTheProtectionAsATestSetsThem)
{
    CSimTransmitter device(CSimTransmitter::Model::TMX310);
    device.SetChangeCounters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(Hex(Ask(device, 142).data), u"0102030405060708090A0B0C");
    ASSERT_EQ(Ask(device, 34, F(3)).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 142), 8, 1), u"0A") << "counting goes on from there";

    const std::u16string available = Hex(Ask(device, 3).data);
    device.SetQvAvailable(false);
    EXPECT_EQ(Hex(Ask(device, 3).data), available.substr(0, 40) + u"7FC00000");
    device.SetQvAvailable(true);
    EXPECT_EQ(Hex(Ask(device, 3).data), available);

    device.SetWriteProtected(true);
    EXPECT_EQ(Hex(Ask(device, 131).data), u"FF");
    EXPECT_EQ(Ask(device, 34, F(3)).code, CSimHartDevice::kWriteProtected);
    device.SetWriteProtected(false);
    EXPECT_EQ(Hex(Ask(device, 131).data), u"00");
    EXPECT_EQ(Ask(device, 34, F(3)).code, CSimHartDevice::kSuccess);
}

TEST(SimTransmitter, SensorTrimsCorrectThePrimaryVariable)
{
    CSimTransmitter device(CSimTransmitter::Model::TMX330); // an Ohm sensor
    device.SetProcessValue(10.0f);
    ASSERT_EQ(Ask(device, 128, u"25" + F(9)).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 1), 1, 4), F(9)) << "one point: an offset";
    device.SetProcessValue(90.0f);
    ASSERT_EQ(Ask(device, 129, u"25" + F(92)).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 1), 1, 4), F(92));
    device.SetProcessValue(50.0f);
    EXPECT_EQ(Field(Ask(device, 1), 1, 4), F(50.5f)) << "two points: the line through them";
    EXPECT_EQ(Field(Ask(device, 3), 5, 4), F(50.5f));
    ASSERT_EQ(Ask(device, 36).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 15), 3, 4), F(50.5f)) << "the range takes the trimmed value";

    EXPECT_EQ(Ask(device, 145, u"5A").code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 1), 1, 4), F(50));
    ASSERT_EQ(Ask(device, 129, u"25" + F(55)).code, CSimHartDevice::kSuccess);
    device.SetProcessValue(60.0f);
    EXPECT_EQ(Field(Ask(device, 1), 1, 4), F(65));
}

TEST(SimTransmitter, ValuesFollowTheProcessAndTheTrims)
{
    CSimTransmitter device(CSimTransmitter::Model::TMX330);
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
