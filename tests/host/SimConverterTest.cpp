// The simulated converters' own commands, for both models: read lengths,
// the guarded write protection, the change counters, the master
// enable and the loop current from the sub-device (their write-then-read and
// refusal rows stand with all models' in SimHartDeviceTest).
#include "SimDeviceTestSupport.h"

#include "devices/DeviceCommandSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CSimConverter::Model kModels[] = {CSimConverter::Model::CNV40P, CSimConverter::Model::CNV40F};

// Everything but CNV40P comes out as CNV40-F, so a model added to kModels needs its own case here.
std::string NameOf(CSimConverter::Model model)
{
    return model == CSimConverter::Model::CNV40P ? "CNV40-P" : "CNV40-F";
}

TEST(SimConverter, ReadCommandsAnswerTheirFullLength)
{
    struct Row
    {
        BYTE command;
        // Counts the data bytes alone; the reply's code and status are separate fields.
        size_t length;
    };
    const Row rows[] = {{0, 22}, {2, 8},   {7, 2},   {12, 24}, {13, 21},  {15, 18},
                        {16, 3}, {20, 32}, {128, 1}, {130, 1}, {140, 10}, {142, 24}};
    for (const CSimConverter::Model model : kModels)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(NameOf(model) + ": command " + std::to_string(row.command));
            // A new device for each row keeps one command's effects out of the next row's reply.
            CSimConverter device(model);
            const CHartReply reply = Ask(device, row.command);
            EXPECT_EQ(reply.code, CSimHartDevice::kSuccess);
            EXPECT_EQ(reply.data.size(), row.length);
        }
}

TEST(SimConverter, ChangeCountersReset)
{
    CSimConverter device(CSimConverter::Model::CNV40P);
    ASSERT_EQ(Ask(device, 129, u"02").code, CSimHartDevice::kSuccess);
    // The flag still shows in the reply to 146, after the write by 129, while the two-byte counter
    // checked next stands at 1, not 2.
    EXPECT_EQ(Ask(device, 146, u"00").status & CSimHartDevice::kStatusConfigurationChanged,
              CSimHartDevice::kStatusConfigurationChanged);
    EXPECT_EQ(Field(Ask(device, 0), 14, 2), u"0001") << "the master enable is no configuration write";
    EXPECT_EQ(Hex(Ask(device, 141, u"C3").data), u"C3");
    EXPECT_EQ(Ask(device, 140).data, std::vector<BYTE>(10, 0));

    // Ten different values show that each counter comes back in its own place; 131 then moves the
    // ninth, at offset 8, from 09 to 0A.
    device.SetChangeCounters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(Hex(Ask(device, 140).data), u"0102030405060708090A");
    ASSERT_EQ(Ask(device, 131, u"02").code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 140), 8, 1), u"0A") << "counting goes on from there";
}

TEST(SimConverter, MasterEnableAndGuardedWriteProtection)
{
    CSimConverter device(CSimConverter::Model::CNV40P);
    EXPECT_EQ(Hex(Ask(device, 146, u"01").data), u"01");
    EXPECT_TRUE(device.MasterEnabled());
    EXPECT_EQ(Ask(device, 146, u"00").code, CSimHartDevice::kSuccess);
    EXPECT_FALSE(device.MasterEnabled());

    // Command 133 takes two bytes here: 01 to protect, then the guard byte.
    const std::u16string protect =
        u"01" + HexText::FromBytes(std::vector<BYTE>{DeviceCommandSet::kConverterWriteProtectGuard});
    ASSERT_EQ(Ask(device, 133, protect).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Field(Ask(device, 15), 15, 1), u"01");
    EXPECT_EQ(Ask(device, 144, u"01").code, CSimHartDevice::kWriteProtected);
    EXPECT_EQ(Ask(device, 146, u"01").code, CSimHartDevice::kWriteProtected);
    // Command 133 must be accepted while protection is on, or nothing here could lift it; the 144
    // refused above then succeeds.
    EXPECT_EQ(Ask(device, 133, u"003C").code, CSimHartDevice::kSuccess);
    EXPECT_EQ(Ask(device, 144, u"01").code, CSimHartDevice::kSuccess);
}

TEST(SimConverter, LoopCurrentFollowsTheSubDevice)
{
    struct Row
    {
        const char* name;
        BYTE outSafePoint;
        float current; // while the sub-device has a fault
    };
    const Row rows[] = {
        {"High", 0x00, CSimConverter::kHighAlarmCurrent},
        {"Low", 0x01, CSimConverter::kLowAlarmCurrent},
        {"Last Value", 0xEF, 12.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CSimConverter device(CSimConverter::Model::CNV40F);
        // ASSERT leaves the whole test, not just this row, so later rows do not run after a
        // failure.
        ASSERT_EQ(Ask(device, 144, HexText::FromBytes(std::vector<BYTE>{row.outSafePoint})).code,
                  CSimHartDevice::kSuccess);
        device.SetSubDeviceValue(50.0f);
        // The current comes first, then the value: 50 % of the 4 to 20 mA span is 4 + 16 * 0.5 =
        // 12.
        EXPECT_EQ(Hex(Ask(device, 2).data), F(12) + F(50));
        device.SetSubDeviceFault(true);
        // Moving the value during the fault proves the hold: a current that still followed it
        // would read 16, not 12.
        device.SetSubDeviceValue(75.0f);
        EXPECT_EQ(Field(Ask(device, 2), 0, 4), F(row.current));
        ASSERT_EQ(Ask(device, 40, F(8)).code, CSimHartDevice::kSuccess);
        EXPECT_EQ(Field(Ask(device, 2), 0, 4), F(8)) << "a fixed current goes before the out-safe point";
        // Zero ends the fixed current, so the last check sees the sub-device again.
        ASSERT_EQ(Ask(device, 40, F(0)).code, CSimHartDevice::kSuccess);
        device.SetSubDeviceFault(false);
        // The 75 set during the fault was kept: 4 + 16 * 0.75 = 16.
        EXPECT_EQ(Field(Ask(device, 2), 0, 4), F(16));
    }
}

} // namespace
