// The transmitter's read groups on a reader wired to a stand-in parent HART
// channel with a simulated transmitter of each model: the commands each group
// sends and the values it answers, how values are decoded (unsigned numbers,
// singles, texts for values that are not finite), the rule that a value needs
// all of its bytes, and the failures that leave reason 0 and an empty answer.
#include "tests/devices/transmitter/TransmitterCatalogue.h"
#include "tests/devices/transmitter/TransmitterTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Model = CSimTransmitter::Model;

/// A group's catalogue entry; its commands and reason hold in any state.
catalogue::ExpectedRead Expected(int group)
{
    // Always searches the TMX330 entries, also for tests whose rig holds a TMX310 or TMX370. Those
    // tests take only the commands and the reason from the result, since the values expected of
    // another model come from its own catalogue.
    for (const catalogue::ExpectedRead& expected : catalogue::ReadCatalogue(Model::TMX330))
        if (expected.group == group)
            return expected;
    ADD_FAILURE() << "no group " << group;
    return {};
}

std::vector<SentCommand> CommandsOf(int group)
{
    return Expected(group).commands;
}

TEST(TransmitterReadGroups, EachGroupSendsItsCommandsAndAnswersItsValuesInOrder)
{
    for (const auto& [name, model] : TransmitterModels())
    {
        CTransmitterRig rig(model, catalogue::DistinctOptions());
        catalogue::GiveDistinctState(rig.Device());
        ASSERT_TRUE(rig.GoOnline());
        for (const catalogue::ExpectedRead& expected : catalogue::ReadCatalogue(model))
        {
            SCOPED_TRACE(std::string(name) + ": group " + std::to_string(expected.group));
            catalogue::ExpectRead(rig, expected);
        }
    }
}

TEST(TransmitterReadGroups, ValuesAreDecodedUnsignedAndFloatsAsTheirTexts)
{
    struct Case
    {
        const char* name;
        CSimDeviceOptions options;
        std::vector<std::pair<BYTE, std::u16string>> writes; // through the device's own commands
        int group;
        TaggedValues expected; // these tags of the answer
    };
    // 80 01 would be -32767 as a signed 16-bit number; unsigned it is 8 * 4096 + 1 = 32769.
    // Command 35 takes the unit byte 20, then the upper and the lower range value. 3D CC CC CD is
    // the single nearest to 0.1, and the expected text shows its 18 digits, not a rounded 0.1.
    // Command 31 carries the constants A, B and C and the base resistance last, so FF 80 00 00
    // comes back as -1.#INF, while FF C0 00 01 loses its sign and reads 1.#QNAN.
    const Case cases[] = {
        {"device id FF FF FF", {.deviceId = 0xFFFFFF}, {}, 1, {{"DeviceSerialNumber", "16777215"}}},
        {"device id FF FF FF", {.deviceId = 0xFFFFFF}, {}, 10, {{"Device Id", "16777215"}}},
        {"final assembly 00 00 2A", {}, {{19, u"00002A"}}, 1, {{"Final Assembly", "42"}}},
        {"manufacturer 80 01", {.manufacturerId = 0x8001}, {}, 2, {{"Manufacturer Id", "32769"}}},
        {"URV 41 A4 00 00", {}, {{35, u"2041A40000" + F(0)}}, 3, {{"Upper Range Value", "20.5"}}},
        // A span below the minimum is a warning: the device keeps the values.
        {"URV 3D CC CC CD", {}, {{35, u"203DCCCCCD" + F(0)}}, 3, {{"Upper Range Value", "0.100000001490116119"}}},
        {"values that are not finite",
         {},
         {{31, u"048500"
               u"7FC00000"
               u"FFC00001"
               u"7F800000"
               u"FF800000"}},
         5,
         {{"Var Base Resistance", "-1.#INF"},
          {"Var Constant A", "1.#QNAN"},
          {"Var Constant B", "1.#QNAN"},
          {"Var Constant C", "1.#INF"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ": group " + std::to_string(c.group));
        CTransmitterRig rig(Model::TMX330, c.options);
        for (const auto& [command, data] : c.writes)
        {
            const BYTE code = Ask(rig.Device(), command, data).code;
            // A warning has to pass too: the 0.1 span draws one and is still stored. The unary
            // plus prints the BYTE as a number instead of a character.
            ASSERT_TRUE(code == CSimHartDevice::kSuccess || CSimHartDevice::IsWarning(code)) << +code;
        }
        ASSERT_TRUE(rig.GoOnline());
        const Answer answer = rig.Read(c.group);
        ASSERT_EQ(answer.reason, Expected(c.group).reason);
        EXPECT_EQ(Pick(ValuesOf(answer), c.expected), c.expected);
    }
}

TEST(TransmitterReadGroups, TagDescriptorAndDateAreTheWholeCommand13Text)
{
    CTransmitterRig rig(Model::TMX310);
    // Command 18 writes what command 13 reads back: 6 bytes of tag, 12 of descriptor and 3 of
    // date, so 21 bytes or 42 hex digits.
    ASSERT_EQ(Ask(rig.Device(), 18, catalogue::kTagDescriptorDate).code, CSimHartDevice::kSuccess);
    ASSERT_TRUE(rig.GoOnline());
    const TaggedValues values = ValuesOf(rig.Read(1));
    ASSERT_EQ(values.size(), 9u);
    // The entries at 0, 2 and 4 each repeat all 42 digits; the group does not cut the text into
    // its three parts. The size check above keeps these indexes inside the answer.
    for (const size_t index : {0u, 2u, 4u})
    {
        EXPECT_EQ(values[index].second, Narrow(catalogue::kTagDescriptorDate)) << values[index].first;
        EXPECT_EQ(values[index].second.size(), 42u);
    }
}

TEST(TransmitterReadGroups, AValueNeedsAllOfItsBytes)
{
    // A row is the command, the group that uses it and the fewest data bytes that will do, which
    // is the last offset read plus one. Damping at 11 to 14 needs 15 bytes, so a reply of 14 holds
    // only three of its four bytes and the group has no value to give. The last row needs 5: one
    // unit byte and a four-byte single.
    const catalogue::LengthBoundary cases[] = {
        {15, 6, 15},  // damping at 11-14
        {15, 18, 16}, // write-protect code at 15
        {14, 6, 16},  // minimum span at 12-15
        {31, 5, 19},  // R0 at 15-18 of the expanded 0x0403
        {0, 2, 22},   // profile at 21
        {0, 10, 12},  // device id at 9-11
        {48, 11, 9},  // standardized status 0 at 8
        {2, 12, 8},   // percent of range at 4-7
        {2, 16, 4},   // the loop current
        {3, 12, 24},  // QV at 20-23
        {3, 15, 14},  // SV at 10-13
        {148, 17, 16}, {1, 14, 5},
    };
    for (const catalogue::LengthBoundary& c : cases)
    {
        CTransmitterRig rig(Model::TMX330);
        ASSERT_TRUE(rig.GoOnline());
        catalogue::ExpectLengthBoundary(rig, c, Expected(c.group));
    }
}

TEST(TransmitterReadGroups, AFailureAnswersNothingAndTheNextReadIsServed)
{
    struct Case
    {
        const char* name;
        bool online;
        std::function<void(CTransmitterRig&)> arm;
        std::vector<SentCommand> sent; // of group 6
        bool silent = false;           // the answer never comes: the test clock ends the wait
    };
    // Builds the arm step for one command. The inner lambda captures by copy because it runs
    // later, in the loop, when the parameters of this call are gone.
    const auto fault = [](BYTE command, CChannelFault channelFault) {
        return [command, channelFault](CTransmitterRig& rig) {
            rig.Channel().Faults().Queue(CFaultTarget::Command(command), channelFault);
        };
    };
    // Group 6 sends 15, 14, 1 and 136. The faults hit the second command, so the data of command
    // 15 have already arrived and must still not be answered, and commands 1 and 136 must not
    // follow.
    const std::vector<SentCommand> upTo14 = {{15, ""}, {14, ""}};
    const Case cases[] = {
        {"not connected", false, [](CTransmitterRig&) {}, {}},
        {"command 14 refused without data", true,
         fault(14, {.content = AnswerContent::ForcedCode, .value = CSimHartDevice::kNotImplemented}), upTo14},
        {"no response", true, fault(14, {.answers = 0}), upTo14, true},
        {"a communication error", true, fault(14, {.content = AnswerContent::CommunicationError, .word = u"busy"}),
         upTo14},
        {"an odd-length byte array", true, fault(14, {.content = AnswerContent::OddByteArray}), upTo14},
        {"a byte array that is not hex", true, fault(14, {.content = AnswerContent::NonHexByteArray}), upTo14},
        {"no Status", true, fault(14, {.content = AnswerContent::NoStatus}), upTo14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTransmitterRig rig(Model::TMX370);
        if (c.online)
        {
            ASSERT_TRUE(rig.GoOnline());
        }
        rig.ClearLog();
        c.arm(rig);
        // Starts with values that no read is expected to give, so an answer left untouched fails
        // the checks below.
        Answer answer{-1, u"-"};
        if (c.silent)
            rig.RunPastSilence([&] { answer = rig.Read(6); }, c.sent.size(), kTransactionTimeout);
        else
            answer = rig.Read(6);
        EXPECT_EQ(answer.reason, 0);
        EXPECT_EQ(answer.text, u"");
        EXPECT_EQ(rig.SentCommands(), c.sent);

        if (!c.online)
        {
            ASSERT_TRUE(rig.GoOnline());
        }
        rig.ClearLog();
        // The armed fault was used up by the first read, so this one runs all four commands. A rig
        // that started unconnected has been taken online just above, and the cleared log holds
        // this read alone.
        const Answer next = rig.Read(6);
        EXPECT_EQ(next.reason, 600);
        EXPECT_EQ(ValuesOf(next).size(), 9u);
        EXPECT_EQ(rig.SentCommands(), CommandsOf(6));
    }
}

TEST(TransmitterReadGroups, ResponseCodesDoNotStopAGroup)
{
    struct Case
    {
        int group;
        BYTE command;
        BYTE code; // forced, with the device's data
    };
    const Case cases[] = {
        {6, 15, CSimHartDevice::kBusy},          {6, 14, CSimHartDevice::kBusy}, {6, 1, CSimHartDevice::kBusy},
        {6, 136, CSimHartDevice::kBusy},         {12, 2, CSimHartDevice::kBusy}, {15, 3, CSimHartDevice::kSetToNearest},
        {11, 48, CSimHartDevice::kSpanTooSmall},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("group " + std::to_string(c.group) + ", command " + std::to_string(c.command) + " with code " +
                     std::to_string(c.code));
        CTransmitterRig rig(Model::TMX330);
        ASSERT_TRUE(rig.GoOnline());
        const Answer normal = rig.Read(c.group);
        ASSERT_EQ(normal.reason, Expected(c.group).reason);
        // Queued only after the normal read, which would otherwise use it up. withData matters: a
        // forced code without data ends a group, as the refused command 14 does in the failure
        // test.
        rig.Channel().Faults().Queue(CFaultTarget::Command(c.command),
                                     {.content = AnswerContent::ForcedCode, .value = c.code, .withData = true});
        const Answer answer = rig.Read(c.group);
        EXPECT_EQ(answer.reason, normal.reason);
        EXPECT_EQ(answer.text, normal.text);
    }
}

TEST(TransmitterReadGroups, LiveValuesAsTheDeviceReportsThem)
{
    struct Case
    {
        const char* name;
        std::function<void(CTransmitterRig&)> arm;
        int group;
        TaggedValues expected; // empty: no answer
    };
    // Fourteen bytes, 0 to 13, reach just to the end of SV at 10 to 13. Group 15 needs no more and
    // answers 25, while group 12 also wants QV at 20 to 23 and answers nothing.
    const auto cutCommand3 = [](CTransmitterRig& rig) {
        rig.Channel().Faults().Queue(CFaultTarget::Command(3), {.content = AnswerContent::DataCut, .bytes = 14});
    };
    const Case cases[] = {
        {"status 0x10 with the additional status 1, 2, 4",
         [](CTransmitterRig& rig) { rig.Device().SetAdditionalStatus(1, 2, 4); },
         11,
         {{"Device Status", "16"},
          {"Device specific status 0", "1"},
          {"Extended fld device status", "2"},
          {"Standardized status 0", "4"}}},
        {"command 48 refused with 64 and no data",
         [](CTransmitterRig& rig) {
             rig.Channel().Faults().Queue(CFaultTarget::Command(48),
                                          {.content = AnswerContent::ForcedCode, .value = 64});
         },
         11,
         {}},
        {"SV 25 in degC whatever the PV",
         [](CTransmitterRig& rig) { rig.Device().SetProcessValue(77.0f); },
         15,
         {{"Unit Temp", "32"}, {"Temp", "25"}}},
        {"loop current 40 80 00 00",
         [](CTransmitterRig& rig) { ASSERT_EQ(Ask(rig.Device(), 40, u"40800000").code, CSimHartDevice::kSuccess); },
         16,
         {{"Current", "4"}}},
        {"command 3 with 14 data bytes", cutCommand3, 12, {}},
        {"command 3 with 14 data bytes", cutCommand3, 15, {{"Unit Temp", "32"}, {"Temp", "25"}}},
        {"QV not available",
         [](CTransmitterRig& rig) {
             // A process value of 50 gives 50 percent of range, and the loop current follows as 4
             // + 16 * 0.5 = 12. With QV off its value reads 1.#QNAN, but the group still answers
             // all ten values.
             rig.Device().SetProcessValue(50.0f);
             rig.Device().SetQvAvailable(false);
         },
         12,
         {{"LoopCurrent", "12"},
          {"PercentRange", "50"},
          {"PV", "50"},
          {"SV", "25"},
          {"TV", "50"},
          {"QV", "1.#QNAN"},
          {"PVUnit", "32"},
          {"SVUnit", "32"},
          {"TVUnit", "57"},
          {"QVUnit", "39"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ": group " + std::to_string(c.group));
        CTransmitterRig rig(Model::TMX370);
        ASSERT_TRUE(rig.GoOnline());
        rig.ClearLog();
        // Armed after the connect and the clearing. Commands that a case asks of the device
        // directly must not turn up in the log, which is compared with the group's own list.
        c.arm(rig);
        const Answer answer = rig.Read(c.group);
        EXPECT_EQ(rig.SentCommands(), CommandsOf(c.group));
        EXPECT_EQ(answer.reason, c.expected.empty() ? 0 : Expected(c.group).reason);
        EXPECT_EQ(ValuesOf(answer), c.expected);
    }
}

TEST(TransmitterReadGroups, EveryReadAsksTheDeviceAgain)
{
    CTransmitterRig rig(Model::TMX330);
    ASSERT_TRUE(rig.GoOnline());
    rig.Device().SetProcessValue(20.0f);
    EXPECT_EQ(ValuesOf(rig.Read(14)), (TaggedValues{{"Unit Temp", "32"}, {"Temp", "20"}}));
    // A reader that kept the first reply would answer 20 again; the new value and the second full
    // set of commands show that nothing is held back between reads.
    rig.Device().SetProcessValue(61.5f);
    rig.ClearLog();
    EXPECT_EQ(ValuesOf(rig.Read(14)), (TaggedValues{{"Unit Temp", "32"}, {"Temp", "61.5"}}));
    EXPECT_EQ(rig.SentCommands(), CommandsOf(14));
}

TEST(TransmitterReadGroups, TheTableAlwaysReadsFivePoints)
{
    CTransmitterRig rig(Model::TMX310); // a new device's table has two points
    ASSERT_TRUE(rig.GoOnline());
    const Answer answer = rig.Read(7);
    EXPECT_EQ(rig.SentCommands(), CommandsOf(7));
    const TaggedValues values = ValuesOf(answer);
    // Two points are in use, yet the answer has 16 values. Five x and y pairs fill the last ten
    // places from index 6, so x1 is at 6 + 2 * 1 = 8 and y4 at 6 + 2 * 4 + 1 = 15.
    ASSERT_EQ(values.size(), 16u);
    EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"Var_Table_Number_Points", "2"}));
    EXPECT_EQ(values[8], (std::pair<std::string, std::string>{"table_coordinate_x1", "100"}));
    EXPECT_EQ(values[15], (std::pair<std::string, std::string>{"table_coordinate_y4", "0"}));
}

TEST(TransmitterReadGroups, AReaderWithoutProviderAnswersNothing)
{
    CTransmitterHartAccess reader;
    LONG reason = 0;
    _bstr_t answer(u"");
    EXPECT_EQ(reader.ReadInformation(_bstr_t(kRigTag), 0, reason, answer), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(Text(answer), u"");
}

} // namespace
