// The transmitter control's command buttons: the sensor, temperature and current
// trims with their sub-pages, messages and polls, the ranges set with a
// reference, the loop test, Back with the return to normal loop current, the
// device commands with their questions, the commands while disconnected, what
// the builds do differently, and the release of a fixed current on closing.
#include "tests/ui/transmitter/PageTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Harness = ControlHarness<PrjTMX330DTM>;

/// One thing the user does, or time passing.
struct Step
{
    // Only Click and Node read `name`; the other kinds leave it empty. The meaning of `index`
    // follows the kind: OnTab(4) is {Tab, {}, 4}, while Wait(6000) is {Wait, {}, 6000}, six
    // seconds of test time.
    enum Kind
    {
        Click,   // command button `name` (element `index` of an array)
        Node,    // the tree node `name`
        Tab,     // tab `index` of the diagnosis page
        Wait,    // `index` milliseconds
        Offline, // the business object reports the device offline
    } kind;
    // A view, not a copy, so the text must outlive the step; the tables below pass string
    // literals, which do.
    std::u16string_view name = {};
    int index = -1;
};

// The default of -1 stands for a button that is not part of an array. Only the factory trim rows
// pass an element, Press(u"cmdRestoreFactoryTrim", 0).
Step Press(std::u16string_view button, int index = -1)
{
    return {Step::Click, button, index};
}
Step Visit(std::u16string_view node)
{
    return {Step::Node, node};
}
Step OnTab(int tab)
{
    return {Step::Tab, {}, tab};
}
// Time moves only through such a step, so a poll that falls due later than the summed waits of a
// row does not appear in its expected requests.
Step Wait(int milliseconds)
{
    return {Step::Wait, {}, milliseconds};
}
// Placed in the `before` list of a scenario, this puts the control offline after the page was
// reached, so the command under test meets an open page without a connection.
Step GoOffline()
{
    return {Step::Offline};
}

// A template over the harness type, so the same steps could drive any build. The checks inside are
// EXPECT, not ASSERT: a step that fails is reported and the remaining steps still run, so later
// failures of the same scenario may only be consequences of the first.
template <class H>
void Take(H& control, const Step& step)
{
    switch (step.kind)
    {
    // The button's name is added to the failure text because the scenario trace alone does not
    // tell which of several clicks was refused.
    case Step::Click: EXPECT_TRUE(PressButton(control, step.name, step.index)) << Narrow(step.name); break;
    case Step::Node: EXPECT_TRUE(control.ClickNode(step.name)); break;
    case Step::Tab: EXPECT_TRUE(control.SelectTab(step.index)); break;
    // The cast turns a negative number into a huge one, so a Wait step must carry its
    // milliseconds; the -1 that `index` holds by default is not a usable time.
    case Step::Wait: control.Advance(static_cast<std::uint64_t>(step.index)); break;
    case Step::Offline: control.Notice(UpdateReason::OnlineState, kOffline); break;
    }
}

// The expected record of a plain message: no icon, one OK button, answered with OK. It is compared
// as a whole with what the control showed, so a different icon or button set fails the row just as
// a different text does.
ui::ShownMessageBox Note(std::u16string_view text, std::u16string_view title)
{
    return {std::u16string(text), std::u16string(title), ui::MessageBoxIcon::None, ui::MessageBoxButtons::Ok, ui::IDOK};
}

/// What a check of a control expects; a field of the form read back.
template <class Control>
std::u16string Shown(Control& c, const Field& field)
{
    // Box and Caption are found by array index, the others by name. Everything that is neither is
    // read as a combo box, so a field of another kind, such as an option button, does not belong
    // in the `shows` list of a scenario.
    ui::Form& form = c.Form();
    switch (field.kind)
    {
    case Field::Box: return form.Get<ui::TextBox>(u"txtParameter", field.index).Text();
    case Field::Caption: return form.Get<ui::Label>(u"lbArray", field.index).Caption();
    default: return form.Get<ui::ComboBox>(field.name).Text();
    }
}

// Compared character for character, so the missing space after the exclamation mark and the
// trailing space are part of the expectation. The lower range's text differs in a single word.
const std::u16string kUpperMessage =
    u"Control Loop should be in MANUAL!Please Apply UPPER RANGE temperature and wait few seconds ";
const std::u16string kLowerMessage =
    u"Control Loop should be in MANUAL!Please Apply LOWER RANGE temperature and wait few seconds ";

/// One scenario: the page the user came to, what they did, and what followed.
struct Scenario
{
    // Goes into the trace, so it should tell the rows apart in a failure report.
    const char* name;
    std::vector<Step> before; // the way to the page; its requests are not counted
    Page page;                // fields and sensor family as the views left them
    // Queued before the first step. The table does not check that they are used up: the device
    // reset while disconnected queues a Yes and expects no question at all.
    std::vector<int> answers; // to the Yes/No questions, in order
    std::vector<Step> steps;  // counted from the first step, at 0 ms
    // The messages and questions together, in the order shown. A question is listed with the
    // answer it received, and an empty list means that nothing may have popped up.
    std::vector<ui::ShownMessageBox> boxes;
    // In order, with the time in milliseconds since the steps began. A poll due exactly at the end
    // of a wait counts: the resistance trim waits 6000 and expects three requests, at 0, 3000 and
    // 6000.
    std::vector<Sent> sent;
    // Checked apart from the page name because the two can differ: after the counters are reset
    // the frame is still frmDiagnosis while the name is "Reset Counter", and a sub-page command
    // given offline leaves no frame but still a name.
    std::u16string_view frame; // the page frame on show ("" none)
    std::u16string_view pageName;
    bool writeEnabled;
    // True on the sub-pages, where there is somewhere to return to, and also after a sub-page
    // command given offline, although no frame is on show then.
    bool backEnabled;
    // Whether the loop is still held at a fixed current after the last step. Only the row that
    // ends on the 20 mA trim page expects true; leaving by Back or by a tree click sends the
    // normal value and clears it.
    bool fixedCurrent;
    // Has a default so that rows without captions to check can leave it out; being the last
    // member, it can be omitted from the braces.
    std::vector<Field> shows = {}; // captions and texts on the form afterwards
};

const std::vector<Step> kToTrim = {Visit(u"TRIM")};
const std::vector<Step> kToMaintenance = {Visit(u"Maintenance")};
const std::vector<Step> kToRange = {Visit(u"Configuration")};

// Each row runs on a control of its own, from connecting to the final checks, so rows can be
// added, removed or reordered without affecting one another.
TEST(TransmitterCommandTest, EachCommandRunsItsDialogueAndSendsWhatItSays)
{
    // Also the expectation for requests that carry no values, such as the polls of 14 and 15 and
    // the device reset.
    const std::vector<std::u16string> none = Attributes({});
    // The current as the hex digits of a single precision float: 40800000 has exponent bits 129,
    // so 2 to the power of 2, and an empty fraction, which gives 4.0.
    const std::vector<std::u16string> at4mA = Attributes({u"40800000"});
    // Exponent bits 131 give 16 and the fraction adds a quarter: 1.25 times 16 is 20.0. The loop
    // test row's 41400000 works out the same way, 1.5 times 8, to 12.0.
    const std::vector<std::u16string> at20mA = Attributes({u"41A00000"});
    // Zero is the value that ends a fixed current. It goes to 16 even when the current was set
    // through 20, as the loop test row shows.
    const std::vector<std::u16string> normal = Attributes({u"00000000"});
    const std::vector<std::u16string> degF = Attributes({u"21"});
    // The times tell how long a page keeps polling. The 20 mA trim asks at 1 and 3001 ms, Back at
    // 3001 sends the normal current, and the 6000 ms after that bring nothing more. The upper
    // range with a reference differs: Back comes at once, yet requests follow at 3000, 6000 and
    // 9000. The 20 mA trim left standing has no wait, so the clock never reaches 1 ms and only the
    // write at 0 is expected.
    const Scenario scenarios[] = {
        {"point high trim of a differential sensor",
         kToTrim,
         {u"", {Box(23, u"Differential")}, u"Ohm"},
         {},
         {Press(u"cmdCalPointHigh"), Wait(6000)},
         {Note(u"Sensor not single!", u"Cal Point High")},
         {},
         u"frmTrim",
         u"Trim",
         false,
         false,
         false},
        {"point low trim before the sensor's family is known",
         kToTrim,
         {u"", {Box(23, u"Two wires")}},
         {},
         {Press(u"cmdCalPointLow"), Wait(6000)},
         {Note(u"Please, Verify the Sensor Type", u"Cal Point Low")},
         {},
         u"frmTrim",
         u"Trim",
         false,
         false,
         false},
        {"point high trim of a resistance",
         kToTrim,
         {u"", {Box(23, u"Two wires")}, u"Ohm"},
         {},
         {Press(u"cmdCalPointHigh"), Wait(6000)},
         {Note(u"Please, Apply High Resistance!", u"Cal Point High")},
         {R(u"14", none, 0), R(u"14", none, 3000), R(u"14", none, 6000)},
         u"frmSensorTrim",
         u"Cal Point High",
         true,
         true,
         false,
         {Caption(133, u"Cal Point High"), Caption(123, u"Temperature"), Caption(136, u"Resistance")}},
        {"point low trim of a voltage",
         kToTrim,
         {u"", {Box(23, u"Four wires"), Box(67, u"old")}, u"mV"},
         {},
         {Press(u"cmdCalPointLow")},
         {Note(u"Please, Apply Low Voltage!", u"Cal Point Low")},
         {R(u"14", none, 0)},
         u"frmSensorTrim",
         u"Cal Point Low",
         true,
         true,
         false,
         {Caption(136, u"Voltage"), Box(67, u"")}},
        {"4 mA trim, then a tree click",
         kToTrim,
         {},
         {},
         {Press(u"cmd4mA"), Wait(2000), Visit(u"Information"), Wait(6000)},
         {},
         {W(u"16", at4mA, 0), R(u"16", at4mA, 1), R(u"1", at4mA, 2000), W(u"16", normal, 2000)},
         u"frmInfo",
         u"Information",
         true,
         false,
         false,
         {Caption(133, u"4 mA"), Caption(123, u"Current"), Caption(136, u"Trim Current")}},
        {"20 mA trim, then Back",
         kToTrim,
         {},
         {},
         {Press(u"cmd20mA"), Wait(3001), Press(u"cmdBack"), Wait(6000)},
         {},
         {W(u"16", at20mA, 0), R(u"16", at20mA, 1), R(u"16", at20mA, 3001), W(u"16", normal, 3001)},
         u"frmTrim",
         u"Trim",
         false,
         false,
         false,
         {Caption(133, u"20 mA")}},
        {"20 mA trim, left standing",
         kToTrim,
         {},
         {},
         {Press(u"cmd20mA")},
         {},
         {W(u"16", at20mA, 0)},
         u"frmSensorTrim",
         u"Trim 20mA",
         true,
         true,
         true},
        {"temperature trim, then Back",
         kToTrim,
         {},
         {},
         {Press(u"cmdCalTemp"), Wait(3000), Press(u"cmdBack"), Wait(6000)},
         {},
         {R(u"15", none, 0), R(u"15", none, 3000)},
         u"frmTrim",
         u"Trim",
         false,
         false,
         false,
         {Caption(133, u"Cal Temperature"), Caption(123, u"Temperature"), Caption(136, u"Temp. Value")}},
        {"upper range with a reference, then Back",
         kToRange,
         {},
         {},
         {Press(u"cmdUpperWithRef"), Press(u"cmdBack"), Wait(9000)},
         {Note(kUpperMessage, u"Upper With Reference")},
         {R(u"14", none, 0), R(u"14", none, 3000), R(u"14", none, 6000), R(u"14", none, 9000)},
         u"frmConf_Range",
         u"Working Range",
         true,
         false,
         false,
         {Caption(135, u"Upper With Reference")}},
        {"lower range with a reference",
         kToRange,
         {},
         {},
         {Press(u"cmdLowerWithRef")},
         {Note(kLowerMessage, u"Lower With Reference")},
         {R(u"14", none, 0)},
         u"frmMethWithReference",
         u"Lower With Reference",
         true,
         true,
         false,
         {Caption(135, u"Lower With Reference")}},
        {"loop test at 12 mA, then Back",
         kToMaintenance,
         {u"", {Option(u"Op12mA")}},
         {},
         {Press(u"cmdLoopTest"), Wait(1000), Press(u"cmdWriteParameter"), Wait(1000), Press(u"cmdBack"), Wait(6000)},
         {},
         {R(u"16", none, 0), W(u"20", Attributes({u"41400000"}), 1000), W(u"16", normal, 2000)},
         u"frmMaintenance",
         u"Maintenance",
         false,
         false,
         false},
        {"device reset answered No",
         kToMaintenance,
         {},
         {ui::IDNO},
         {Press(u"cmdDeviceReset"), Wait(3000)},
         {Question(u"Do you want to reset the device?", u"Device Reset", ui::IDNO)},
         {},
         u"frmMaintenance",
         u"Maintenance",
         false,
         false,
         false},
        {"device reset answered Yes",
         kToMaintenance,
         {},
         {ui::IDYES},
         {Press(u"cmdDeviceReset"), Wait(3000)},
         {Question(u"Do you want to reset the device?", u"Device Reset", ui::IDYES)},
         {W(u"19", none, 0)},
         u"frmMaintenance",
         u"Maintenance",
         false,
         false,
         false},
        {"counters reset answered Yes",
         {Visit(u"Diagnosis"), OnTab(4)},
         {},
         {ui::IDYES},
         {Press(u"cmdResetCounter"), Wait(2000)},
         {Question(u"Would you like to reset the counters?", u"Reset Counter", ui::IDYES)},
         {W(u"9", none, 0), R(u"13", none, 2000)},
         u"frmDiagnosis",
         u"Reset Counter",
         false,
         false,
         false},
        {"factory trim restored while disconnected",
         {Visit(u"Maintenance"), GoOffline()},
         {},
         {ui::IDYES},
         {Press(u"cmdRestoreFactoryTrim", 0), Wait(3000)},
         {Question(u"Do you want to restore factory trim?", u"Restore Factory Trim", ui::IDYES)},
         {W(u"21", none, 0)},
         u"frmMaintenance",
         u"Restore Factory Trim",
         false,
         false,
         false},
        {"factory trim restore answered No",
         kToMaintenance,
         {},
         {ui::IDNO},
         {Press(u"cmdRestoreFactoryTrim", 0)},
         {Question(u"Do you want to restore factory trim?", u"Restore Factory Trim", ui::IDNO)},
         {},
         u"frmMaintenance",
         u"Maintenance",
         false,
         false,
         false},
        {"unit changed to degF",
         kToRange,
         {u"", {Combo(u"cmbPVUnitsFamily", u"Temperature"), Combo(u"cmbPVUnits", u"degF")}},
         {},
         {Press(u"cmdChangeUnit"), Wait(2000)},
         {},
         {W(u"22", degF, 0), R(u"6", degF, 2000)},
         u"frmConf_Range",
         u"Working Range",
         true,
         false,
         false},
        {"unit change with no unit selected",
         kToRange,
         {u"", {Cleared(u"cmbPVUnits")}},
         {},
         {Press(u"cmdChangeUnit"), Wait(3000)},
         {Information(u"Please select a value!", u"Unit")},
         {},
         u"frmConf_Range",
         u"Working Range",
         true,
         false,
         false},
        // Disconnected, a command that opens a sub-page leaves the page area empty with Back enabled.
        {"4 mA trim while disconnected",
         {Visit(u"TRIM"), GoOffline()},
         {},
         {},
         {Press(u"cmd4mA"), Wait(3000)},
         {},
         {},
         u"",
         u"Information",
         false,
         true,
         false},
        {"point high trim while disconnected",
         {Visit(u"TRIM"), GoOffline()},
         {u"", {}, u"Ohm"},
         {},
         {Press(u"cmdCalPointHigh")},
         {},
         {},
         u"",
         u"Information",
         false,
         true,
         false},
        {"loop test while disconnected",
         {Visit(u"Maintenance"), GoOffline()},
         {},
         {},
         {Press(u"cmdLoopTest")},
         {},
         {},
         u"",
         u"Maintenance",
         false,
         true,
         false},
        {"upper range with a reference while disconnected",
         {Visit(u"Configuration"), GoOffline()},
         {},
         {},
         {Press(u"cmdUpperWithRef")},
         {},
         {},
         u"",
         u"Working Range",
         true,
         true,
         false},
        // The device commands do nothing at all.
        {"unit change while disconnected",
         {Visit(u"Configuration"), GoOffline()},
         {},
         {},
         {Press(u"cmdChangeUnit"), Wait(3000)},
         {},
         {},
         u"frmConf_Range",
         u"Working Range",
         true,
         false,
         false},
        {"device reset while disconnected",
         {Visit(u"Maintenance"), GoOffline()},
         {},
         {ui::IDYES},
         {Press(u"cmdDeviceReset")},
         {},
         {},
         u"frmMaintenance",
         u"Maintenance",
         false,
         false,
         false},
    };
    for (const Scenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        // The count before this row, so that the end of the loop can tell a failure of this row
        // from one of an earlier row.
        const int failedBefore = FailedChecks();
        Harness control;
        control.Connect();
        // Runs before the fields are filled, so whatever the navigation itself writes to the form
        // cannot overwrite the values the row prescribes.
        for (const Step& step : scenario.before)
            Take(control, step);
        control.OnControl([&](auto& c) {
            // An empty name keeps the one the navigation left behind.
            if (!scenario.page.pageName.empty())
                c.SetPageName(scenario.page.pageName);
            // Set without a condition, unlike the page name. A row that gives no family therefore
            // runs with the default of Page, which is what the low trim row needs to be asked to
            // verify the sensor type.
            c.SetSensorFamily(scenario.page.sensorFamily);
            for (const Field& field : scenario.page.fields)
                Fill(c, field);
            // As the sensor information's answer leaves them.
            c.Controls().cmdCalPointLow.SetEnabled(true);
            c.Controls().cmdCalPointHigh.SetEnabled(true);
            for (int answer : scenario.answers)
                control.Boxes().Answer(answer);
        });
        // Drops the requests made by connecting and by the way to the page. It has to come before
        // the steps and after the navigation, or the expected lists would have to name those
        // requests too.
        control.Dtm().Log().Clear();
        // Makes the present moment 0 ms, so the expected times do not depend on how long
        // connecting and navigating took.
        control.StampRequests(control.Now());

        for (const Step& step : scenario.steps)
            Take(control, step);

        // The whole list is compared, so an extra box fails the row as surely as a missing one.
        EXPECT_EQ(control.Get([&](auto&) { return control.Boxes().Shown(); }), scenario.boxes);
        EXPECT_EQ(SentOf(control), scenario.sent);
        EXPECT_EQ(Narrow(control.ShownFrame()), Narrow(scenario.frame));
        EXPECT_EQ(Narrow(control.Get([](auto& c) { return c.PageName(); })), Narrow(scenario.pageName));
        EXPECT_EQ(control.Get([](auto& c) { return c.Controls().cmdWriteParameter.Enabled(); }), scenario.writeEnabled);
        EXPECT_EQ(control.Get([](auto& c) { return c.Controls().cmdBack.Enabled(); }), scenario.backEnabled);
        EXPECT_EQ(control.Get([](auto& c) { return c.FixedCurrentActive(); }), scenario.fixedCurrent);
        for (const Field& field : scenario.shows)
            EXPECT_EQ(Narrow(control.Get([&](auto& c) { return Shown(c, field); })), Narrow(field.value));
        // The description of the control is added only for a row that failed, to keep the output
        // of the other rows short.
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

// ---- The builds -------------------------------------------------------------------

/// Whether Write is enabled after a range command on the Working Range page with Write disabled.
template <class Build>
bool WriteEnabledAfterARangeWithAReference(std::u16string_view button)
{
    // The build is the template argument because the same clicks must be repeated on several
    // control classes; only the result differs.
    ControlHarness<Build> control;
    control.Connect();
    EXPECT_TRUE(control.ClickNode(u"Configuration"));
    // Must follow the click on the node. The range page comes up with Write enabled, as the unit
    // rows above show, so without this line the function would return true for a build whose
    // command leaves the button alone.
    control.OnControl([](auto& c) { c.Controls().cmdWriteParameter.SetEnabled(false); });
    EXPECT_TRUE(PressButton(control, button));
    return control.Get([](auto& c) { return c.Controls().cmdWriteParameter.Enabled(); });
}

TEST(TransmitterCommandTest, TheTmx310EnablesWriteForTheRangesSetWithAReference)
{
    for (std::u16string_view button : {u"cmdUpperWithRef", u"cmdLowerWithRef"})
    {
        SCOPED_TRACE(Narrow(button));
        // Both buttons are tried on three builds: the first re-enables Write, the other two leave
        // it as it was. The negative checks keep the difference from spreading unnoticed to the
        // other builds.
        EXPECT_TRUE(WriteEnabledAfterARangeWithAReference<TMX310DTM>(button));
        EXPECT_FALSE(WriteEnabledAfterARangeWithAReference<PrjTMX330DTM>(button));
        EXPECT_FALSE(WriteEnabledAfterARangeWithAReference<PrjTMX370DTM>(button));
    }
}

// ---- Closing ------------------------------------------------------------------------

/// The calls the business object received, each with its group when it is a write.
std::vector<std::string> CallsOf(Harness& control)
{
    // Keeps the order of the log, since the closing tests are about which call comes first.
    std::vector<std::string> calls;
    for (const CCall& call : control.Dtm().Log().Calls())
    {
        std::string name = call.Name();
        if (name == "IUIServices::WriteRequest")
        {
            // Argument 0 is the group and argument 1 the request document, from which one value is
            // read back. A write of zero to 16 becomes "IUIServices::WriteRequest 16 00000000". A
            // document without a value would make at(0) throw and end the test.
            const std::vector<_bstr_t> values = CViewDataRequest::Read(_bstr_t(std::u16string_view(call.Text(1))), 1);
            name += " " + Narrow(call.Text(0)) + " " + Narrow(values.at(0).view());
        }
        calls.push_back(std::move(name));
    }
    return calls;
}

// The current must be released while the control is still bound, so the write is expected ahead of
// the unregistration or the close request.
TEST(TransmitterCommandTest, ClosingReleasesAFixedLoopCurrentFirst)
{
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
        // True ends the control through PrepareToRelease, which unregisters it; false only drops
        // the reference, and the control then sends a close request instead.
        bool prepareToRelease;
        std::vector<std::string> calls;
    };
    const std::string normal = "IUIServices::WriteRequest 16 00000000";
    // The third row shows that the release is not repeated: Back has already sent the normal
    // current before the log is cleared, so closing only unregisters. The last row has no fixed
    // current and closes without a write.
    const Row rows[] = {
        {"4 mA trim, released",
         {Visit(u"TRIM"), Press(u"cmd4mA")},
         true,
         {normal, "IDTMBaseServices::UnregisterActiveXControl"}},
        {"loop test written, destroyed",
         {Visit(u"Maintenance"), Press(u"cmdLoopTest"), Press(u"cmdWriteParameter")},
         false,
         {normal, "IDTMBaseServices::CloseRequest"}},
        {"4 mA trim left with Back, released",
         {Visit(u"TRIM"), Press(u"cmd4mA"), Press(u"cmdBack")},
         true,
         {"IDTMBaseServices::UnregisterActiveXControl"}},
        {"nothing fixed, destroyed", {Visit(u"TRIM")}, false, {"IDTMBaseServices::CloseRequest"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Harness control;
        control.Connect();
        // Chosen for all rows, though only the loop test uses it: its Write button sends the
        // current of the selected option.
        control.OnControl([](auto& c) { Fill(c, Option(u"Op4mA")); });
        for (const Step& step : row.steps)
            Take(control, step);
        // From here on only closing is recorded; the binding calls and the writes that fixed the
        // current are gone.
        control.Dtm().Log().Clear();
        if (row.prepareToRelease)
        {
            control.OnControl([](auto& c) {
                VARIANT_BOOL released = VARIANT_FALSE;
                EXPECT_EQ(c.PrepareToRelease(&released), S_OK);
                // Already cleared at this point, so the destruction that follows has nothing left
                // to release and the write appears once.
                EXPECT_FALSE(c.FixedCurrentActive());
            });
        }
        // Ends the control. The log belongs to the business object, which outlives it, so the
        // calls can still be read below.
        control.Ref().Reset();
        std::vector<std::string> calls = CallsOf(control);
        // Reads are left out because the rows are only about the writes and the base service
        // calls.
        std::erase_if(calls, [](const std::string& call) { return call == "IUIServices::ReadRequest"; });
        EXPECT_EQ(calls, row.calls);
    }
}

TEST(TransmitterCommandTest, ARefusedBindingSendsNothingOnClosing)
{
    Harness control;
    // Answers the first lock request with False, so Init stops before the registration.
    control.Dtm().Script().Queue("IDTMBaseServices::LockDataSet", {.flag = VARIANT_FALSE});
    EXPECT_EQ(control.Init(), VARIANT_FALSE);
    control.OnControl([](auto& c) {
        // Set by hand, because a control that was refused cannot get there through its pages.
        // Neither the release nor the destruction may then try to write.
        c.SetFixedCurrentActive(true);
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(c.PrepareToRelease(&released), S_OK);
    });
    control.Ref().Reset();
    // The log was not cleared, so this covers the control's whole life: the refused lock is the
    // only call it made.
    EXPECT_EQ(CallsOf(control), std::vector<std::string>{"IDTMBaseServices::LockDataSet"});
}

} // namespace
