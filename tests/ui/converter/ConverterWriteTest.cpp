// The converter control's Write button and command buttons: what each page
// writes, the refusals and silent failures, the trim question with its answers,
// the current buttons, Back, the change counters, the loop test and the three
// device commands. Every write sent also passes the business object's check of
// its request data where the device part has one.
#include "tests/ui/converter/ConverterDevicePart.h"
#include "tests/ui/transmitter/PageTestSupport.h"

#include "ui/converter/ConverterUserCntrl.h"

#include "ui/common/mFunctionsHART.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Another test file defines a class of the same name. The unnamed namespace keeps the two apart
// when both are linked into one program.
template <class Build>
class CTestConverterControl : public CConverterUserCntrlClass<Build>
{
public:
    void Bind(CFrameThread&) {}
    using CUserCntrlBase::SetFixedCurrentActive;
    using CUserCntrlBase::SetPageName;
};

using Harness = ControlHarness<PrjCNV40DTM, CTestConverterControl<PrjCNV40DTM>>;

/// One thing the user does, or time passing.
struct Step
{
    // The kind decides which of the other members counts: Click and Node use the name, Set the
    // field and Wait the time. The rest keep their defaults.
    enum Kind
    {
        Click, // command button `name`
        Node,  // the tree node `name`
        Set,   // fills `field`
        Wait,  // `ms` milliseconds
    } kind;
    std::u16string_view name = {};
    Field field = {Field::Box, {}};
    int ms = 0;
};
Step Press(std::u16string_view button)
{
    return {Step::Click, button};
}
Step Visit(std::u16string_view node)
{
    return {Step::Node, node};
}
// Builds a step and touches no control. The field is filled later, when Take reaches the step.
Step Fill(Field field)
{
    return {Step::Set, {}, field};
}
Step Wait(int ms)
{
    return {Step::Wait, {}, {Field::Box, {}}, ms};
}

struct Scenario
{
    const char* name;
    std::vector<Step> before; // the way to the page; its requests are not counted
    // Answers for the message boxes, in the order in which the boxes come up. Scenarios that ask
    // no question leave this empty.
    std::vector<int> answers;
    std::vector<Step> steps;
    std::vector<ui::ShownMessageBox> boxes;
    // The requests in order, with their time in milliseconds since the steps began. A write at 0
    // followed by a read at 2000 is the re-read after a write.
    std::vector<Sent> sent;
    std::u16string_view pageName;
    // Whether the device is still held at a fixed current at the end. The 4 mA trim answered Yes
    // closes with write 4 of 00000000 and ends with false. The 20 mA trim answered No sends no
    // release, ends with true and goes on polling the current.
    bool fixedCurrent;
};

template <class H>
void Take(H& control, const Step& step)
{
    // A missing button or node is recorded as a failure, but the remaining steps still run, so one
    // scenario can report several failures.
    switch (step.kind)
    {
    case Step::Click: EXPECT_TRUE(PressButton(control, step.name)) << Narrow(step.name); break;
    case Step::Node: EXPECT_TRUE(control.ClickNode(step.name)); break;
    // The leading :: picks the global helper that fills a field of the control. Without it the
    // name would find the Fill above, which just builds a step.
    case Step::Set: control.OnControl([&](auto& c) { ::Fill(c, step.field); }); break;
    case Step::Wait: control.Advance(static_cast<std::uint64_t>(step.ms)); break;
    }
}

TEST(ConverterWriteTest, EachPageAndCommandSendsWhatItSays)
{
    const std::vector<std::u16string> none = Attributes({});
    // 00000000 is the float 0. Written as request 4 it ends the fixed current. The other currents
    // are floats in hexadecimal too: 4 is 40800000, 5.5 is 40B00000, 12 is 41400000 and 20 is
    // 41A00000.
    const std::vector<std::u16string> normal = Attributes({u"00000000"});
    // Valid entries that single scenarios then spoil. The tag is typed in lower case and expected
    // as "TT", 1/1/2017 becomes 010175 because 2017 - 1900 is 117 or hexadecimal 75, and 255
    // becomes the three bytes 0000FF.
    const std::vector<Step> info = {Visit(u"Information"), Fill(Box(0, u"tt")), Fill(Box(1, u"AB")),
                                    Fill(Box(51, u"1/1/2017")), Fill(Box(6, u"255"))};
    // The order of the fills does not matter for the request; the attributes come in a fixed
    // order, starting with 05 for the preambles and EF for "Last Value" and ending with 03 for the
    // polling address.
    const std::vector<Step> hart = {Visit(u"HART "),
                                    Fill(Combo(u"cmbRespPreambles", u"5")),
                                    Fill(Combo(u"cmbOutSafePoint", u"Last Value")),
                                    Fill(Combo(u"cmbWriteProtect", u"Enabled")),
                                    Fill(Combo(u"cmbCurrentMode", u"Disabled")),
                                    Fill(Box(47, u"3"))};
    // Expected on the wire as 01 for the address, 81 for SV, 20 for degC (code 32), 42C80000 for
    // 100 and 00000000 for 0.
    const std::vector<Step> sub = {Visit(u"Configuration"),
                                   Fill(Box(22, u"1")),
                                   Fill(Combo(u"cmbSubDevVar1Code", u"SV")),
                                   Fill(Combo(u"cmbPVRangeUnit", u"degC")),
                                   Fill(Box(20, u"100")),
                                   Fill(Box(24, u"0"))};
    // Takes the steps by value, so the shared lists stay as they are. The added step runs last and
    // overrides the earlier fill of the same field, which leaves one bad entry on an otherwise
    // valid page.
    const auto with = [](std::vector<Step> steps, Step last) {
        steps.push_back(last);
        return steps;
    };
    const std::u16string tag = mFunctionsHART::EncodePackedAscii(u"TT", 8);
    // Descriptor and message are left empty in the steps. They are still written, as blanks over
    // their full width of 16 and 32 characters.
    const std::u16string blanks16 = mFunctionsHART::EncodePackedAscii(u"", 16);
    const std::u16string blanks32 = mFunctionsHART::EncodePackedAscii(u"", 32);
    const std::u16string longTag = mFunctionsHART::EncodeAsciiHex(u"AB", 32);
    // The limits come from the field widths: a final assembly of 16777215 is FFFFFF and just fits
    // three bytes, 16777216 is refused, and so is a sub-device address of 256, which needs more
    // than one byte. A date of 7 characters and a range value that is no number stop the write
    // without a message. Those two wait 3000 ms, longer than the 2000 ms of the re-read, to show
    // that no re-read was started either.
    const Scenario scenarios[] = {
        {"information",
         info,
         {},
         {Press(u"cmdWriteParameter"), Wait(2000)},
         {},
         {W(u"1", Attributes({tag, blanks16, u"010175", blanks32, longTag, u"0000FF"}), 0),
          R(u"1", Attributes({tag, blanks16, u"010175", blanks32, longTag, u"0000FF"}), 2000)},
         u"Information",
         false},
        {"information with a date of 7 characters",
         with(info, Fill(Box(51, u"1/1/201"))),
         {},
         {Press(u"cmdWriteParameter"), Wait(3000)},
         {},
         {},
         u"Information",
         false},
        {"final assembly 16777215",
         with(info, Fill(Box(6, u"16777215"))),
         {},
         {Press(u"cmdWriteParameter")},
         {},
         {W(u"1", Attributes({tag, blanks16, u"010175", blanks32, longTag, u"FFFFFF"}), 0)},
         u"Information",
         false},
        {"final assembly 16777216",
         with(info, Fill(Box(6, u"16777216"))),
         {},
         {Press(u"cmdWriteParameter")},
         {Information(u"Invalid Value!", u"Final Assembly")},
         {},
         u"Information",
         false},
        {"hart configuration",
         hart,
         {},
         {Press(u"cmdWriteParameter"), Wait(2000)},
         {},
         {W(u"2", Attributes({u"05", u"EF", u"013C", u"00", u"03"}), 0),
          R(u"3", Attributes({u"05", u"EF", u"013C", u"00", u"03"}), 2000)},
         u"HART",
         false},
        {"no write protection",
         with(hart, Fill(Cleared(u"cmbWriteProtect"))),
         {},
         {Press(u"cmdWriteParameter")},
         {Information(u"Please select a value!", u"Write Protect")},
         {},
         u"HART",
         false},
        {"sub device",
         sub,
         {},
         {Press(u"cmdWriteParameter"), Wait(2000)},
         {},
         {W(u"3", Attributes({u"01", u"81", u"20", u"42C80000", u"00000000"}), 0),
          R(u"4", Attributes({u"01", u"81", u"20", u"42C80000", u"00000000"}), 2000)},
         u"Sub Device",
         false},
        {"sub-device address 256",
         with(sub, Fill(Box(22, u"256"))),
         {},
         {Press(u"cmdWriteParameter")},
         {Information(u"Invalid Value!", u"Sub-Device Addr")},
         {},
         u"Sub Device",
         false},
        {"no PV range unit",
         with(sub, Fill(Cleared(u"cmbPVRangeUnit"))),
         {},
         {Press(u"cmdWriteParameter")},
         {Information(u"Please select a value!", u"PV Range Unit")},
         {},
         u"Sub Device",
         false},
        {"no variable",
         with(sub, Fill(Cleared(u"cmbSubDevVar1Code"))),
         {},
         {Press(u"cmdWriteParameter")},
         {Information(u"Please select a value!", u"Sub-Device Var1 Code")},
         {},
         u"Sub Device",
         false},
        {"URV no number",
         with(sub, Fill(Box(20, u"abc"))),
         {},
         {Press(u"cmdWriteParameter"), Wait(3000)},
         {},
         {},
         u"Sub Device",
         false},
        {"4 mA trim answered Yes",
         {Visit(u"Trim")},
         {ui::IDYES},
         {Press(u"cmd4mA"), Fill(Box(67, u"4")), Press(u"cmdWriteParameter"), Wait(3000)},
         {Question(u"Look at Current, is it correct?", u"Trim Current", ui::IDYES)},
         {W(u"4", Attributes({u"40800000"}), 0), W(u"5", Attributes({u"40800000"}), 0), W(u"4", normal, 0)},
         u"Trim",
         false},
        {"20 mA trim answered No",
         {Visit(u"Trim")},
         {ui::IDNO},
         {Press(u"cmd20mA"), Fill(Box(67, u"20")), Press(u"cmdWriteParameter"), Wait(4000)},
         {Question(u"Look at Current, is it correct?", u"Trim Current", ui::IDNO)},
         {W(u"4", Attributes({u"41A00000"}), 0), W(u"6", Attributes({u"41A00000"}), 0),
          R(u"6", Attributes({u"41A00000"}), 1000), R(u"6", Attributes({u"41A00000"}), 4000)},
         u"Trim 20mA",
         true},
        {"20 mA trim, then Back",
         {Visit(u"Trim")},
         {},
         {Press(u"cmd20mA"), Press(u"cmdBack"), Wait(3000)},
         {},
         {W(u"4", Attributes({u"41A00000"}), 0), W(u"4", normal, 0)},
         u"Trim",
         false},
        {"loop test at 12 mA, then Back and a tree click",
         {Visit(u"Maintenance")},
         {},
         {Press(u"cmdLoopTest"), Fill(Option(u"Op12mA")), Press(u"cmdWriteParameter"), Press(u"cmdBack"),
          Visit(u"Trim")},
         {},
         {R(u"6", none, 0), W(u"10", Attributes({u"41400000"}), 0), W(u"4", normal, 0), W(u"4", normal, 0)},
         u"Trim",
         false},
        {"loop test at another current",
         {Visit(u"Maintenance")},
         {},
         {Press(u"cmdLoopTest"), Fill(Option(u"OpOther")), Fill(Box(68, u"5.5")), Press(u"cmdWriteParameter"),
          Wait(3000)},
         {},
         {R(u"6", none, 0), W(u"10", Attributes({u"40B00000"}), 0), R(u"6", Attributes({u"40B00000"}), 3000)},
         u"Loop Test",
         true},
        {"loop test without a current",
         {Visit(u"Maintenance")},
         {},
         {Press(u"cmdLoopTest"), Press(u"cmdWriteParameter"), Wait(3000)},
         {Information(u"Please select a value!", u"Loop Test")},
         {R(u"6", none, 0)},
         u"Loop Test",
         false},
        {"change counters reset answered Yes",
         {Visit(u"Maintenance")},
         {ui::IDYES},
         {Press(u"cmdChangeCounters"), Press(u"cmdResetChangeCounters"), Wait(2000)},
         {Question(u"Would you like to reset parameters changed counters?", u"Master Reset", ui::IDYES)},
         {R(u"5", none, 0), W(u"9", none, 0), R(u"5", none, 2000)},
         u"Change Counters",
         false},
        {"change counters reset answered No",
         {Visit(u"Maintenance")},
         {ui::IDNO},
         {Press(u"cmdChangeCounters"), Press(u"cmdResetChangeCounters"), Wait(3000)},
         {Question(u"Would you like to reset parameters changed counters?", u"Master Reset", ui::IDNO)},
         {R(u"5", none, 0)},
         u"Change Counters",
         false},
        {"master reset answered Yes",
         {Visit(u"Maintenance")},
         {ui::IDYES},
         {Press(u"cmdMasterReset"), Wait(3000)},
         {Question(u"Do you want to reset device?", u"Master Reset", ui::IDYES)},
         {W(u"7", none, 0)},
         u"Maintenance",
         false},
        {"master enabled",
         {Visit(u"HART ")},
         {ui::IDYES},
         {Press(u"cmdEnableMaster")},
         {Question(u"Do you want to enable NDC60 Master?", u"Enable QRD20 Master", ui::IDYES)},
         {W(u"8", none, 0)},
         u"HART",
         false},
    };
    for (const Scenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        // Remembered so that the end of the pass can tell whether this scenario, and not an
        // earlier one, has failed.
        const int failedBefore = FailedChecks();
        Harness control;
        control.Connect();
        for (const Step& step : scenario.before)
            Take(control, step);
        // The answers have to be queued before the steps run, because a box comes up and wants its
        // answer while the button press is still being handled.
        control.OnControl([&](auto&) {
            for (int answer : scenario.answers)
                control.Boxes().Answer(answer);
        });
        // Removes the reads sent on the way to the page, such as read 1 from visiting Information,
        // so the expected list starts with the first real step.
        control.Dtm().Log().Clear();
        // Makes the present moment time zero for the requests that follow. It has to come after
        // the way to the page, or time spent there would count.
        control.StampRequests(control.Now());
        for (const Step& step : scenario.steps)
            Take(control, step);

        EXPECT_EQ(control.Get([&](auto&) { return control.Boxes().Shown(); }), scenario.boxes);
        const std::vector<Sent> sent = SentOf(control);
        EXPECT_EQ(sent, scenario.sent);
        for (const Sent& request : sent)
        {
            // Reads are left out, as the engine check is about the data of a write. The group
            // number of the write is passed on as the number of the converter request, and writes
            // without attributes, such as 7, 8 and 9, are checked too.
            if (request.write)
            {
                EXPECT_TRUE(ConverterEngineSends(std::stoi(Narrow(request.group)), request.attributes))
                    << "the engine sends write " << Narrow(request.group);
            }
        }
        EXPECT_EQ(Narrow(control.Get([](auto& c) { return c.PageName(); })), Narrow(scenario.pageName));
        EXPECT_EQ(control.Get([](auto& c) { return c.FixedCurrentActive(); }), scenario.fixedCurrent);
        // The description of the control is added just for a scenario in which a check has failed,
        // so passing ones stay quiet.
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

} // namespace
