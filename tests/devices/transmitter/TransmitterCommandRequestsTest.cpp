// The transmitter's calibration, trim and device-command requests on a writer
// wired to a stand-in parent HART channel with a simulated transmitter of each
// model: the one command each sends, the requests that share an operation, the
// effect on the device (shown by the read groups) and its refusals reaching the
// answer, and the check of the request data before anything is sent.
#include "tests/devices/transmitter/TransmitterCatalogue.h"
#include "tests/devices/transmitter/TransmitterTestRig.h"
#include "tests/host/SimDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Model = CSimTransmitter::Model;
using Step = RigStep<CTransmitterRig>;

// Neither this nor Read receives a rig when called: the arguments are only packed into a Step, and
// the work happens when the loop of a test hands that step its rig. A case table can therefore
// list Write(...) and Read(...) before any device exists.
constexpr auto Write = &WriteAnswers<CTransmitterRig>;
constexpr auto Read = &ReadShows<CTransmitterRig>;

// The step holds its own copy of the value, so it can run long after this call has returned.
Step ProcessValue(float value)
{
    return [value](CTransmitterRig& rig) { rig.Device().SetProcessValue(value); };
}

TEST(TransmitterCommandRequests, EachRequestConnectsThenSendsItsOneCommand)
{
    for (const auto& [name, model] : TransmitterModels())
        for (const catalogue::ExpectedWrite& expected : catalogue::CommandWrites())
        {
            SCOPED_TRACE(std::string(name) + ": request " + std::to_string(expected.id));
            // Each request needs its own rig because the expected answers assume an untouched
            // device. Requests 10 and 11, for instance, move the range limits to the present
            // value, which would carry over into the requests after them.
            CTransmitterRig rig(model);
            catalogue::ExpectWriteConnectingFirst(rig, expected);
        }
}

TEST(TransmitterCommandRequests, PairedRequestsSendTheSame)
{
    struct Case
    {
        int first;
        int second;
        WriteAttributes attributes;
    };
    // Each pair is tried with usable data and with data that is not: a unit that is not hex, and
    // an empty current. Even those rows must send one command, so the pair is compared up to the
    // device's answer.
    const Case cases[] = {
        {14, 15, Attributes({u"21", F(30)})},
        {14, 15, Attributes({u"ZZ", F(-5)})},
        {16, 20, Attributes({u"41A00000"})},
        {16, 20, Attributes({u""})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second) + " with " + Narrow(c.attributes[0]));
        // Two devices, so that the second request meets the same starting state as the first and
        // not one its partner has already changed.
        CTransmitterRig first(Model::TMX330);
        CTransmitterRig second(Model::TMX330);
        const Answer firstAnswer = first.Write(c.first, c.attributes);
        const Answer secondAnswer = second.Write(c.second, c.attributes);
        // Without this, two requests that both sent nothing would count as equal below.
        ASSERT_EQ(first.SentCommands().size(), 1u);
        EXPECT_EQ(second.SentCommands(), first.SentCommands());
        EXPECT_EQ(secondAnswer.reason, firstAnswer.reason);
        EXPECT_EQ(ValuesOf(secondAnswer), ValuesOf(firstAnswer));
    }
}

TEST(TransmitterCommandRequests, EffectsAndRefusalsThroughTheDevice)
{
    // A new device: PV 25 degC of a range of 0 to 100 (8 mA), an Ohm sensor.
    struct Case
    {
        const char* name;
        // Run in order on one rig, so a step sees what the earlier ones did to the device.
        std::vector<Step> steps;
    };
    // Currents follow from the range: PV 25 of 0 to 100 gives 4 + 16 * 0.25 = 8 mA, which is what
    // group 16 must show again once the fixed 4 mA ends. In the factory trim case the trims make a
    // process value of 90 read as 92, and request 21 brings it back to 90.
    const Case cases[] = {
        {"fixed at 4 mA, then the zero trim",
         {Write(16, Attributes({u"40800000"}), "0"), Read(16, {{"Current", "4"}}),
          Write(17, Attributes({F(4.02f)}), "0")}},
        {"the zero trim while not fixed", {Write(17, Attributes({F(4.02f)}), "9")}},
        {"fixed, then left",
         {Write(16, Attributes({u"40800000"}), "0"), Write(16, Attributes({u"00000000"}), "0"),
          Read(16, {{"Current", "8"}})}},
        {"a loop test without a current", {Write(20, Attributes({u""}), "5")}},
        {"the present value as the upper range value",
         {ProcessValue(42.5f), Write(10, Attributes({}), "0"), Read(6, {{"UpperRange_Value", "42.5"}})}},
        {"the present value as the lower range value",
         {ProcessValue(12.5f), Write(11, Attributes({}), "0"), Read(6, {{"LowerRange_Value", "12.5"}})}},
        {"an Ohm trim on a millivolt sensor",
         {[](CTransmitterRig& rig) { ASSERT_EQ(Ask(rig.Device(), 31, u"0480008902").code, 0); },
          Write(12, Attributes({u"25", F(20)}), "2"), Write(12, Attributes({u"24", F(20)}), "0")}},
        {"the temperature trim moves the SV to the reference",
         {Write(14, Attributes({u"21", F(27.5f)}), "0"), Read(15, {{"Unit Temp", "32"}, {"Temp", "27.5"}})}},
        {"the counters reset",
         {[](CTransmitterRig& rig) {
              // Nonzero start values, so that the zeros read later can only come from the reset.
              rig.Device().SetChangeCounters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
          },
          Write(9, Attributes({}), "0"),
          [](CTransmitterRig& rig) {
              const TaggedValues values = ValuesOf(rig.Read(13));
              // An empty answer would otherwise pass, as the loop below would check nothing.
              ASSERT_EQ(values.size(), 12u);
              for (const auto& [tag, value] : values)
                  EXPECT_EQ(value, "0") << tag;
          }}},
        {"the factory trim undoes the sensor trims",
         {ProcessValue(10), Write(13, Attributes({u"25", F(9)}), "0"), ProcessValue(90),
          Write(12, Attributes({u"25", F(92)}), "0"), Read(12, {{"PV", "92"}}), Write(21, Attributes({}), "0"),
          Read(12, {{"PV", "90"}})}},
        {"the reset ends fixed-current mode",
         {Write(16, Attributes({u"40800000"}), "0"), Write(19, Attributes({}), "0"), Read(16, {{"Current", "8"}})}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTransmitterRig rig(Model::TMX310);
        // A failed ASSERT inside a step leaves only that step; the remaining steps of the case
        // still run.
        for (const Step& step : c.steps)
            step(rig);
    }
}

TEST(TransmitterCommandRequests, AFailedConnectSendsNothing)
{
    CTransmitterRig rig(Model::TMX370);
    // Has to be queued before the write, whose connect uses it up.
    rig.Channel().Script().Queue("IFdtCommunication::ConnectRequest", {.flag = VARIANT_FALSE});
    const Answer answer = rig.Write(19, Attributes({}));
    EXPECT_EQ(answer.reason, 0);
    EXPECT_EQ(answer.text, u"");
    // One attempt shows that the request got as far as connecting; data refused beforehand leaves
    // this count at 0.
    EXPECT_EQ(rig.Connects().size(), 1u);
    EXPECT_TRUE(rig.SentCommands().empty());
}

TEST(TransmitterCommandRequests, RequestDataAreCheckedBeforeAnythingIsSent)
{
    struct Case
    {
        const char* name;
        int id;
        WriteAttributes attributes;
        // Decides all four expectations below: one connect, one command and an answer, or none of
        // them.
        bool sent;
    };
    // A float takes eight hex digits, so seven are refused, and so are eight characters that are
    // not hex. The unit "Z" passes because request 14 sends unit 20 whatever it is given, as the
    // catalogue shows with 21.
    const Case cases[] = {
        {"an applied value of seven digits", 12, Attributes({u"25", u"41A0000"}), false},
        {"a measured current that is not hex", 17, Attributes({u"XYZW1234"}), false},
        {"a fixed current of seven digits", 16, Attributes({u"4080000"}), false},
        {"the unit of the temperature trim is never looked at", 14, Attributes({u"Z", F(25)}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTransmitterRig rig(Model::TMX330);
        const Answer answer = rig.Write(c.id, c.attributes);
        EXPECT_EQ(rig.SentCommands().size(), c.sent ? 1u : 0u);
        EXPECT_EQ(rig.Connects().size(), c.sent ? 1u : 0u);
        // The literal 3000 fits because request 14 is the one row that is sent; reason 0 with
        // empty text means no answer came.
        EXPECT_EQ(answer.reason, c.sent ? 3000 : 0);
        EXPECT_EQ(answer.text.empty(), !c.sent);
    }
}

} // namespace
