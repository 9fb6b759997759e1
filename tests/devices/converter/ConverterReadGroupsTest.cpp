// The converter's read groups on a reader wired to a stand-in parent HART
// channel with a simulated converter of each variant: the commands each group
// sends and the values it answers, the command 146 that opens the
// identification read, the two exchanges of command 15 in the HART
// configuration, the decoding of unsigned numbers and singles, the rule that a
// value needs all of its bytes, and a reader that is not online.
#include "tests/devices/converter/ConverterCatalogue.h"
#include "tests/devices/converter/ConverterTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Model = CSimConverter::Model;
namespace cc = catalogue::converter;

/// A group's catalogue entry; its commands and reason hold in any state.
catalogue::ExpectedRead Expected(int group)
{
    for (const catalogue::ExpectedRead& expected : cc::ReadCatalogue(Model::CNV40P))
        if (expected.group == group)
            return expected;
    ADD_FAILURE() << "no group " << group;
    return {};
}

/// The first `count` commands of group `group`.
std::vector<SentCommand> FirstCommandsOf(int group, size_t count)
{
    std::vector<SentCommand> commands = Expected(group).commands;
    commands.resize(count);
    return commands;
}

TEST(ConverterReadGroups, EachGroupSendsItsCommandsAndAnswersItsValuesInOrder)
{
    for (const auto& [name, model] : ConverterModels())
    {
        CConverterRig rig(model, catalogue::DistinctOptions());
        cc::GiveDistinctState(rig.Device());
        ASSERT_TRUE(rig.GoOnline());
        for (const catalogue::ExpectedRead& expected : cc::ReadCatalogue(model))
        {
            SCOPED_TRACE(std::string(name) + ": group " + std::to_string(expected.group));
            catalogue::ExpectRead(rig, expected);
        }
    }
}

TEST(ConverterReadGroups, AReaderThatIsNotOnlineSendsNothing)
{
    for (const auto& [name, model] : ConverterModels())
    {
        CConverterRig rig(model);
        for (const catalogue::ExpectedRead& expected : cc::ReadCatalogue(model))
        {
            SCOPED_TRACE(std::string(name) + ": group " + std::to_string(expected.group));
            const Answer answer = rig.Read(expected.group);
            EXPECT_EQ(answer.reason, 0);
            EXPECT_EQ(answer.text, u"");
        }
        EXPECT_TRUE(rig.Channel().ChannelLog().Requests().empty()) << "not even a connect";
    }
}

TEST(ConverterReadGroups, ValuesAreDecodedUnsignedAndFloatsAsTheirTexts)
{
    struct Case
    {
        const char* name;
        CSimDeviceOptions options;
        std::vector<catalogue::DeviceWrite> writes; // through the device's own commands
        int group;
        TaggedValues expected; // these tags of the answer
    };
    const Case cases[] = {
        {"final assembly 00 00 2A", {}, {{19, u"00002A"}}, 1, {{"Final Assembly", "42"}}},
        {"device identifier FF FF FF", {.deviceId = 0xFFFFFF}, {}, 1, {{"DeviceSerialNumber", "16777215"}}},
        {"URV 42 C8 00 00", {}, {{35, u"2042C80000" + F(0)}}, 4, {{"PV URV", "100"}}},
        {"LRV C1 A4 00 00", {}, {{35, u"2042C80000C1A40000"}}, 4, {{"PV LRV", "-20.5"}}},
        {"manufacturer 80 01", {.manufacturerId = 0x8001}, {}, 2, {{"Manufacturer Id", "32769"}}},
        {"variable code 131 of the sub-device", {}, {{131, u"83"}}, 4, {{"Var Code 1", "131"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ": group " + std::to_string(c.group));
        CConverterRig rig(Model::CNV40F, c.options);
        catalogue::WriteThroughDevice(rig.Device(), c.writes);
        ASSERT_TRUE(rig.GoOnline());
        const Answer answer = rig.Read(c.group);
        ASSERT_EQ(answer.reason, Expected(c.group).reason);
        EXPECT_EQ(Pick(ValuesOf(answer), c.expected), c.expected);
    }
}

TEST(ConverterReadGroups, Command146OpensEveryIdentificationReadAndOnlyItsExchangeMustSucceed)
{
    struct Case
    {
        const char* name;
        std::function<void(CConverterRig&)> arm;
        bool answered;       // else only 146 was sent
        bool silent = false; // 146 is never answered: the test clock ends the wait
    };
    const auto fault146 = [](CChannelFault fault) {
        return [fault](CConverterRig& rig) { rig.Channel().Faults().Queue(CFaultTarget::Command(146), fault); };
    };
    const Case cases[] = {
        {"accepted", [](CConverterRig&) {}, true},
        {"refused with 64 and no data",
         fault146({.content = AnswerContent::ForcedCode, .value = CSimHartDevice::kNotImplemented}), true},
        {"refused by a write-protected device",
         [](CConverterRig& rig) { ASSERT_EQ(Ask(rig.Device(), 133, cc::WriteProtect(true)).code, 0); }, true},
        {"a HART communication failure in place of the response code",
         fault146({.content = AnswerContent::CommunicationStatus, .value = 0x90}), true},
        {"no response", fault146({.answers = 0}), false, true},
        {"an FDT communication error", fault146({.content = AnswerContent::CommunicationError, .word = u"busy"}),
         false},
        {"an odd-length byte array", fault146({.content = AnswerContent::OddByteArray}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CConverterRig rig(Model::CNV40P);
        ASSERT_TRUE(rig.GoOnline());
        rig.ClearLog();
        c.arm(rig);
        Answer answer{-1, u"-"};
        if (c.silent)
            rig.RunPastSilence([&] { answer = rig.Read(1); }, 1, kTransactionTimeout);
        else
            answer = rig.Read(1);
        if (c.answered)
        {
            EXPECT_EQ(rig.SentCommands(), Expected(1).commands);
            EXPECT_EQ(answer.reason, 100);
            EXPECT_EQ(ValuesOf(answer).size(), 9u);
        }
        else
        {
            EXPECT_EQ(rig.SentCommands(), FirstCommandsOf(1, 1)) << "13 is never sent";
            EXPECT_EQ(answer.reason, 0);
            EXPECT_EQ(answer.text, u"");
        }

        rig.ClearLog();
        const Answer next = rig.Read(1);
        EXPECT_EQ(next.reason, 100);
        EXPECT_EQ(rig.SentCommands(), Expected(1).commands) << "the next read starts with 146 again";
    }
}

TEST(ConverterReadGroups, TheOutSafePointComesFromTheFirstCommand15AndTheWriteProtectionFromTheSecond)
{
    struct Case
    {
        const char* name;
        size_t firstBytes;  // data bytes the first command 15 keeps
        size_t secondBytes; // and the second
        size_t sent;        // commands sent; all four answer the group
    };
    constexpr size_t kAll = 18;
    const Case cases[] = {
        {"both whole", kAll, kAll, 4},
        {"the first with its byte 0 only", 1, kAll, 4},
        {"the second up to its byte 15", kAll, 16, 4},
        {"the first without data", 0, kAll, 2},
        {"the second without data", kAll, 0, 3},
        {"the second without its byte 15", kAll, 15, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CConverterRig rig(Model::CNV40F);
        ASSERT_EQ(Ask(rig.Device(), 144, u"EF").code, CSimHartDevice::kSuccess);
        ASSERT_EQ(Ask(rig.Device(), 133, cc::WriteProtect(true)).code, CSimHartDevice::kSuccess);
        ASSERT_TRUE(rig.GoOnline());
        rig.ClearLog();
        rig.Channel().Faults().Queue(CFaultTarget::Command(15),
                                     {.content = AnswerContent::DataCut, .bytes = c.firstBytes});
        rig.Channel().Faults().Queue(CFaultTarget::Command(15),
                                     {.content = AnswerContent::DataCut, .bytes = c.secondBytes});
        const Answer answer = rig.Read(3);
        EXPECT_EQ(rig.SentCommands(), FirstCommandsOf(3, c.sent));
        if (c.sent < 4)
        {
            EXPECT_EQ(answer.reason, 0);
            EXPECT_EQ(answer.text, u"");
            continue;
        }
        EXPECT_EQ(answer.reason, 300);
        EXPECT_EQ(Pick(ValuesOf(answer), {{"Out Safe Point", ""}, {"Write Protect", ""}}),
                  (TaggedValues{{"Out Safe Point", "239"}, {"Write Protect", "1"}}));
    }
}

TEST(ConverterReadGroups, AValueNeedsAllOfItsBytes)
{
    const catalogue::LengthBoundary cases[] = {
        {7, 1, 1},    // the polling address
        {16, 1, 3},   // the final assembly number
        {0, 1, 12},   // the device identifier at 9-11
        {0, 2, 22},   // the profile at 21
        {0, 3, 13},   // the response preambles at 12
        {7, 3, 2},    // the loop current mode at 1
        {128, 4, 1},  // the sub-device's address
        {130, 4, 1},  // its variable code
        {15, 4, 11},  // the lower range value at 7-10
        {140, 5, 10}, // the write-protect counter at 9
        {2, 6, 4},    // the loop current
    };
    for (const catalogue::LengthBoundary& c : cases)
    {
        CConverterRig rig(Model::CNV40P);
        ASSERT_TRUE(rig.GoOnline());
        catalogue::ExpectLengthBoundary(rig, c, Expected(c.group));
    }
}

} // namespace
