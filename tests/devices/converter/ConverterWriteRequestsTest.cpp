// The converter's write and command requests on a writer wired to a stand-in
// parent HART channel with a simulated converter of each variant: the connect
// first, the commands and request data each request sends, the requests that
// share an operation, the values the read groups then show, the answer with the
// first response code that is not 0, the device's refusals and effects, and the
// check of the assembled request data before anything is sent.
#include "tests/devices/converter/ConverterCatalogue.h"
#include "tests/devices/converter/ConverterTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include "devices/DeviceCommandSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Model = CSimConverter::Model;
using Step = RigStep<CConverterRig>;
namespace cc = catalogue::converter;

// With these two, the case tables can list writes and reads as steps: a call such as Write(8,
// Attributes({}), "0") is kept in the table and runs only when a rig is handed to it.
constexpr auto Write = &WriteAnswers<CConverterRig>;
constexpr auto Read = &ReadShows<CConverterRig>;

/// The next step's commands, from here.
Step ClearLog()
{
    // Needed before Sent, which compares the whole log: commands of earlier steps would otherwise
    // be part of it.
    return [](CConverterRig& rig) { rig.ClearLog(); };
}

/// The commands sent since the last ClearLog.
Step Sent(const std::vector<SentCommand>& commands)
{
    // The list is captured by value because the step runs long after the call. Callers pass parts
    // of temporaries, and a reference to those would dangle by then.
    return [commands](CConverterRig& rig) { EXPECT_EQ(rig.SentCommands(), commands); };
}

// Looks at the device's flag when the step runs, not when the case table is built.
Step MasterEnabled(bool enabled)
{
    return [enabled](CConverterRig& rig) { EXPECT_EQ(rig.Device().MasterEnabled(), enabled); };
}

// Sets the protection by asking the device itself instead of going through the writer under test.
// The assertion leaves only this lambda, so after a failure the rest of the case still runs.
Step Protect()
{
    return [](CConverterRig& rig) {
        ASSERT_EQ(Ask(rig.Device(), 133, cc::WriteProtect(true)).code, CSimHartDevice::kSuccess);
    };
}

// The rig is not taken online here, so the connect has to come from the request. Each request gets
// its own rig, since a second request on the same one would find the connection already made.
TEST(ConverterWriteRequests, EachRequestConnectsThenSendsItsCommands)
{
    for (const auto& [name, model] : ConverterModels())
        for (const catalogue::ExpectedWrite& expected : cc::Writes())
        {
            SCOPED_TRACE(std::string(name) + ": request " + std::to_string(expected.id));
            CConverterRig rig(model, {.pollingAddress = 2});
            catalogue::ExpectWriteConnectingFirst(rig, expected);
        }
}

// Compares requests 4 and 10 on two fresh rigs, so that the current fixed by the first cannot
// influence the second. The values include 0, which leaves fixed-current mode, and an empty text.
TEST(ConverterWriteRequests, TheFixedCurrentAndTheLoopTestSendTheSame)
{
    for (const std::u16string& current : {F(4), F(12.5f), F(0), std::u16string(u"")})
    {
        SCOPED_TRACE(Narrow(current));
        CConverterRig first(Model::CNV40P);
        CConverterRig second(Model::CNV40P);
        const Answer firstAnswer = first.Write(4, Attributes({current}));
        const Answer secondAnswer = second.Write(10, Attributes({current}));
        // Checked first, because two empty logs would also compare equal. It also shows that an
        // empty current still leads to one command.
        ASSERT_EQ(first.SentCommands().size(), 1u);
        EXPECT_EQ(second.SentCommands(), first.SentCommands());
        EXPECT_EQ(secondAnswer.reason, firstAnswer.reason);
        EXPECT_EQ(ValuesOf(secondAnswer), ValuesOf(firstAnswer));
    }
}

TEST(ConverterWriteRequests, WrittenValuesComeBackThroughTheReadGroups)
{
    for (const auto& [name, model] : ConverterModels())
        for (const catalogue::RoundTrip& trip : cc::RoundTrips())
        {
            SCOPED_TRACE(std::string(name) + ": request " + std::to_string(trip.write) + ", then group " +
                         std::to_string(trip.group));
            // A new rig for each trip, so the value read back cannot be left over from an earlier
            // write.
            CConverterRig rig(model);
            catalogue::ExpectRoundTrip(rig, trip);
        }
}

// Requests 2 and 3 send four commands each, and a refusal does not stop the ones after it. The
// answer carries the first code other than 0, as a decimal text.
TEST(ConverterWriteRequests, TheAnswerIsTheFirstCodeThatIsNotZero)
{
    struct Case
    {
        const char* name;
        std::function<void(CConverterRig&)> arm;
        int id;
        WriteAttributes attributes;
        size_t commands; // all of them are sent
        std::string code;
    };
    const auto force = &ForceCode<CConverterRig>;
    const auto none = [](CConverterRig&) {};
    // Request 2 takes preambles, out safe point, protection code with its guard byte, loop current
    // mode and polling address. Request 3 takes sub-device address, variable code, unit, upper and
    // lower range value. All are hex texts: "1E" is 30 preambles, which is answered with 3
    // although the other commands are accepted, and "40" is sub-device address 64.
    const Case cases[] = {
        // 59 and 144 are refused, 133 lifts the protection, 6 is accepted: where only
        // the last command's code was reported, this read "0".
        {"a write-protected device", Protect(), 2, cc::written::HartConfiguration(), 4, "7"},
        {"144 refused with 2, the rest accepted", force(144, CSimHartDevice::kInvalidSelection), 2,
         cc::written::HartConfiguration(), 4, "2"},
        {"30 preambles", none, 2, Attributes({u"1E", u"01", cc::WriteProtect(false), u"01", u"03"}), 4, "3"},
        {"a wrong guard byte", none, 2, Attributes({u"08", u"01", u"0100", u"01", u"03"}), 4, "2"},
        {"the guard byte left out", none, 2, Attributes({u"08", u"01", u"01", u"01", u"03"}), 4, "5"},
        // The protection that 133 sets refuses command 6 after it.
        {"the protection set in the same request", none, 2,
         Attributes({u"08", u"01", cc::WriteProtect(true), u"01", u"03"}), 4, "7"},
        {"loop current mode 2", none, 2, Attributes({u"08", u"01", cc::WriteProtect(false), u"02", u"03"}), 4, "12"},
        {"sub-device address 64", none, 3, Attributes({u"40", u"02", u"21", F(150), F(-50)}), 4, "2"},
        {"a variable code the converter does not map", none, 3, Attributes({u"07", u"FF", u"21", F(150), F(-50)}), 4,
         "2"},
        {"35 busy after 44 accepted", force(35, CSimHartDevice::kBusy), 3, cc::written::SubDevice(), 4, "32"},
        {"the master enable on a write-protected device", Protect(), 8, Attributes({}), 1, "7"},
        {"the counter reset on a write-protected device", Protect(), 9, Attributes({}), 1, "7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CConverterRig rig(Model::CNV40F);
        ASSERT_TRUE(rig.GoOnline());
        // Arming comes after going online, so a queued fault or a set protection meets the request
        // and not the connect. The log is cleared after both, so the count below covers the
        // request alone.
        c.arm(rig);
        rig.ClearLog();
        const Answer answer = rig.Write(c.id, c.attributes);
        EXPECT_EQ(rig.SentCommands().size(), c.commands);
        // A refusal by the device is still a completed request: the reason stays 3000 and only the
        // code in the text tells the difference.
        EXPECT_EQ(answer.reason, 3000);
        EXPECT_EQ(ValuesOf(answer), ResponseCode(c.code));
    }
}

// Runs each case's steps in order on one rig, so a later step sees what the earlier ones did to
// the device.
TEST(ConverterWriteRequests, EffectsThroughTheDevice)
{
    // A new device: sub-device value 25 of a range of 0 to 100 (8 mA), loop current mode on.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Where fixed-current mode has ended, the loop current follows the sub-device value again: 25
    // of 0 to 100 is a quarter of the 16 mA span, so 4 + 4 = 8 mA. On the protected device, the
    // values of the refused commands 59 and 144 stay as they were, while 133 and 6 take effect, so
    // the protection reads 0 and the address 3.
    const Case cases[] = {
        {"the master enable, then the identification read",
         {Write(8, Attributes({}), "0"), MasterEnabled(true), ClearLog(), Read(1, {{"Polling Address", "0"}}),
          Sent(cc::ReadCatalogue(Model::CNV40P).at(0).commands), MasterEnabled(false)}},
        {"the counters reset",
         {[](CConverterRig& rig) {
              // Ten different values, none of them 0, so a 0 read afterwards can only come from
              // the reset.
              rig.Device().SetChangeCounters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
          },
          Write(9, Attributes({}), "0"),
          Read(5, {{"Multidrop Counter", "0"},
                   {"Pv Range Counter", "0"},
                   {"Sub dev Address Counter", "0"},
                   {"Sub dev Variable Counter", "0"},
                   {"Softw Wp Counter", "0"}})}},
        {"the sub-device writes count",
         {Write(3, cc::written::SubDevice(), "0"),
          Read(5, {{"Pv Range Counter", "1"}, {"Sub dev Address Counter", "1"}, {"Sub dev Variable Counter", "1"}})}},
        {"a write-protected device takes request 2's protection code and address",
         {Protect(), Write(2, cc::written::HartConfiguration(), "7"),
          Read(3,
               {{"Resp Preambles", "5"}, {"Out Safe Point", "0"}, {"Write Protect", "0"}, {"Polling_Address", "3"}})}},
        {"fixed at 4 mA, then the zero trim",
         {Write(4, Attributes({F(4)}), "0"), Read(6, {{"Current", "4"}}), Write(5, Attributes({F(4.02f)}), "0")}},
        {"the loop test at 20 mA, then the gain trim",
         {Write(10, Attributes({F(20)}), "0"), Read(6, {{"Current", "20"}}), Write(6, Attributes({F(19.9f)}), "0")}},
        {"fixed, then left",
         {Write(4, Attributes({F(4)}), "0"), Write(10, Attributes({F(0)}), "0"), Read(6, {{"Current", "8"}})}},
        {"the reset ends fixed-current mode",
         {Write(4, Attributes({F(4)}), "0"), Write(7, Attributes({}), "0"), Read(6, {{"Current", "8"}})}},
        {"no fixed current with loop current mode off",
         {Write(2, Attributes({u"08", u"01", cc::WriteProtect(false), u"00", u"00"}), "0"),
          Write(4, Attributes({F(4)}), "11")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CConverterRig rig(Model::CNV40P);
        ASSERT_TRUE(rig.GoOnline());
        for (const Step& step : c.steps)
            step(rig);
    }
}

// The whole request is assembled and checked first, so a bad last attribute also keeps the
// commands before it from being sent. Otherwise the device would be left with half of a
// configuration.
TEST(ConverterWriteRequests, RequestDataAreCheckedBeforeAnythingIsSent)
{
    struct Case
    {
        const char* name;
        int id;
        WriteAttributes attributes;
        std::vector<SentCommand> sent; // empty: refused whole, no connect
    };
    // Taken from the command set's own constant, so the data expected for command 141 follow it.
    const std::string confirmation = catalogue::ConfirmationData(DeviceCommandSet::kConverterResetCountersConfirmation);
    // The refused cases fail at the fifth, fourth and third attribute. A single needs eight hex
    // digits, as in 42C80000 for 100, so 42C8000 is one short. Requests 7, 8 and 9 take no
    // attributes by their table rows, so even texts that are not hex do no harm there.
    const Case cases[] = {
        // 59, 144 and 133 would have been sent before the odd address.
        {"a polling address of one digit", 2, Attributes({u"08", u"01", cc::WriteProtect(false), u"01", u"3"}), {}},
        {"an upper range value of seven digits", 3, Attributes({u"07", u"02", u"21", u"42C8000", F(-50)}), {}},
        {"a unit that is not hex", 3, Attributes({u"07", u"02", u"2G", F(150), F(-50)}), {}},
        {"the master enable looks at no attribute", 8, Attributes({u"ZZ", u"0", u"0x12"}), {{146, "01"}}},
        {"the counter reset looks at no attribute", 9, Attributes({u"ZZ", u"0"}), {{141, confirmation}}},
        {"the reset looks at no attribute", 7, Attributes({u"ZZ"}), {{42, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CConverterRig rig(Model::CNV40P);
        // The rig has not gone online, so an accepted request must connect by itself. That makes
        // the number of connects show whether the check came before the connect.
        const Answer answer = rig.Write(c.id, c.attributes);
        EXPECT_EQ(rig.SentCommands(), c.sent);
        EXPECT_EQ(rig.Connects().size(), c.sent.empty() ? 0u : 1u);
        // A request refused by the check answers reason 0 with an empty text, and one that was
        // sent answers 3000 with a text.
        EXPECT_EQ(answer.reason, c.sent.empty() ? 0 : 3000);
        EXPECT_EQ(answer.text.empty(), c.sent.empty());
    }
}

} // namespace
