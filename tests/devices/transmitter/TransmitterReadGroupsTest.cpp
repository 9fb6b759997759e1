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

/// The commands a group sends while all goes well (the catalogue's, which any state sends).
std::vector<SentCommand> CommandsOf(int group)
{
    for (const catalogue::ExpectedRead& expected : catalogue::IdentificationCatalogue(Model::TMX330))
        if (expected.group == group)
            return expected.commands;
    ADD_FAILURE() << "no group " << group;
    return {};
}

TEST(TransmitterReadGroups, EachGroupSendsItsCommandsAndAnswersItsValuesInOrder)
{
    for (const auto& [name, model] : TransmitterModels())
    {
        CTransmitterRig rig(model, catalogue::DistinctOptions());
        catalogue::GiveDistinctState(rig.Device());
        ASSERT_TRUE(rig.GoOnline());
        for (const catalogue::ExpectedRead& expected : catalogue::IdentificationCatalogue(model))
        {
            SCOPED_TRACE(std::string(name) + ": group " + std::to_string(expected.group));
            rig.ClearLog();
            const Answer answer = rig.Read(expected.group);
            EXPECT_EQ(rig.SentCommands(), expected.commands);
            EXPECT_EQ(answer.reason, expected.reason);
            EXPECT_EQ(ValuesOf(answer), expected.values);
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
            ASSERT_TRUE(code == CSimHartDevice::kSuccess || CSimHartDevice::IsWarning(code)) << +code;
        }
        ASSERT_TRUE(rig.GoOnline());
        const Answer answer = rig.Read(c.group);
        ASSERT_EQ(answer.reason, c.group * 100);
        TaggedValues found;
        for (const auto& [tag, value] : ValuesOf(answer))
            for (const auto& wanted : c.expected)
                if (wanted.first == tag)
                    found.emplace_back(tag, value);
        EXPECT_EQ(found, c.expected);
    }
}

TEST(TransmitterReadGroups, TagDescriptorAndDateAreTheWholeCommand13Text)
{
    CTransmitterRig rig(Model::TMX310);
    ASSERT_EQ(Ask(rig.Device(), 18, catalogue::kTagDescriptorDate).code, CSimHartDevice::kSuccess);
    ASSERT_TRUE(rig.GoOnline());
    const TaggedValues values = ValuesOf(rig.Read(1));
    ASSERT_EQ(values.size(), 9u);
    for (const size_t index : {0u, 2u, 4u})
    {
        EXPECT_EQ(values[index].second, Narrow(catalogue::kTagDescriptorDate)) << values[index].first;
        EXPECT_EQ(values[index].second.size(), 42u);
    }
}

TEST(TransmitterReadGroups, AValueNeedsAllOfItsBytes)
{
    struct Case
    {
        BYTE command;
        int group;
        size_t sufficient; // data bytes that give the full answer; one less fails the group
    };
    const Case cases[] = {
        {15, 6, 15},  // damping at 11-14
        {15, 18, 16}, // write-protect code at 15
        {14, 6, 16},  // minimum span at 12-15
        {31, 5, 19},  // R0 at 15-18 of the expanded 0x0403
        {0, 2, 22},   // profile at 21
        {0, 10, 12},  // device id at 9-11
    };
    for (const Case& c : cases)
    {
        CTransmitterRig rig(Model::TMX330);
        ASSERT_TRUE(rig.GoOnline());
        const Answer whole = rig.Read(c.group);
        ASSERT_EQ(whole.reason, c.group * 100);
        const std::vector<SentCommand> all = CommandsOf(c.group);
        for (const size_t bytes : {c.sufficient, c.sufficient - 1})
        {
            SCOPED_TRACE("group " + std::to_string(c.group) + ", command " + std::to_string(c.command) + " cut to " +
                         std::to_string(bytes));
            rig.ClearLog();
            rig.Channel().Faults().Queue(CFaultTarget::Command(c.command),
                                         {.content = AnswerContent::DataCut, .bytes = bytes});
            const Answer answer = rig.Read(c.group);
            if (bytes == c.sufficient)
            {
                EXPECT_EQ(answer.reason, whole.reason);
                EXPECT_EQ(answer.text, whole.text);
                EXPECT_EQ(rig.SentCommands(), all);
                continue;
            }
            EXPECT_EQ(answer.reason, 0);
            EXPECT_EQ(answer.text, u"");
            // Nothing is sent after the short response.
            std::vector<SentCommand> upToCut;
            for (const SentCommand& sent : all)
            {
                upToCut.push_back(sent);
                if (sent.command == c.command)
                    break;
            }
            EXPECT_EQ(rig.SentCommands(), upToCut);
        }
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
    const auto fault = [](BYTE command, CChannelFault channelFault) {
        return [command, channelFault](CTransmitterRig& rig) {
            rig.Channel().Faults().Queue(CFaultTarget::Command(command), channelFault);
        };
    };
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
        const Answer next = rig.Read(6);
        EXPECT_EQ(next.reason, 600);
        EXPECT_EQ(ValuesOf(next).size(), 9u);
        EXPECT_EQ(rig.SentCommands(), CommandsOf(6));
    }
}

TEST(TransmitterReadGroups, ResponseCodesDoNotStopAGroup)
{
    CTransmitterRig rig(Model::TMX330);
    ASSERT_TRUE(rig.GoOnline());
    const Answer normal = rig.Read(6);
    ASSERT_EQ(normal.reason, 600);
    for (const BYTE command : {BYTE{15}, BYTE{14}, BYTE{1}, BYTE{136}})
    {
        SCOPED_TRACE("command " + std::to_string(command) + " answered with code 32 and its data");
        rig.Channel().Faults().Queue(
            CFaultTarget::Command(command),
            {.content = AnswerContent::ForcedCode, .value = CSimHartDevice::kBusy, .withData = true});
        const Answer answer = rig.Read(6);
        EXPECT_EQ(answer.reason, 600);
        EXPECT_EQ(answer.text, normal.text);
    }
}

TEST(TransmitterReadGroups, TheTableAlwaysReadsFivePoints)
{
    CTransmitterRig rig(Model::TMX310); // a new device's table has two points
    ASSERT_TRUE(rig.GoOnline());
    const Answer answer = rig.Read(7);
    EXPECT_EQ(rig.SentCommands(), CommandsOf(7));
    const TaggedValues values = ValuesOf(answer);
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
