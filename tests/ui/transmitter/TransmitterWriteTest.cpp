// The transmitter control's Write button: what each page writes, its checks,
// refusals and silent failures, the confirmations after a write with their
// page changes and polls, the fixed current of the trims and the loop test,
// the re-read 2000 ms later, and what the builds do differently. Every write
// sent also passes the business object's check of its request data.
#include "tests/ui/transmitter/DevicePartTables.h"
#include "tests/ui/transmitter/PageTestSupport.h"

#include "framework/documents/ViewDataRequest.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Harness = ControlHarness<PrjTMX330DTM>;

/// Every write sent is one the business object's engine sends on.
void ExpectEngineAccepts(const std::vector<Sent>& sent)
{
    // Read requests are skipped, since the check is for write data only. The group is sent as text
    // and has to be turned into a number for it.
    for (const Sent& request : sent)
    {
        if (request.write)
        {
            EXPECT_TRUE(PassesWriteEngineCheck(std::stoi(Narrow(request.group)), request.attributes))
                << "write " << Narrow(request.group);
        }
    }
}

// A packed blank is the six bits 100000. Four of them make 24 bits, the bytes 82 08 20, so sixteen
// blanks take these twelve bytes. The 32 blanks below are built from this constant and must stay
// after it, because constants of one file are initialised in the order they are written.
const std::u16string kBlanks16 = u"820820820820820820820820";
const std::u16string kBlanks32 = kBlanks16 + kBlanks16;
/// The long tag "AB" as ASCII hex: padded with 30 blanks.
std::u16string LongTagAB()
{
    // 41 and 42 are the letters A and B; with thirty times 20 behind them the tag has its full 32
    // characters, one byte each and not packed.
    std::u16string hex = u"4142";
    for (int blank = 0; blank < 30; ++blank)
        hex += u"20";
    return hex;
}

// The fields of complete pages, which rows vary.
const std::vector<Field> kWorkingRange = {Combo(u"cmbLoopAlarm", u"Low"),
                                          Combo(u"cmbPVUnitsFamily", u"Temperature"),
                                          Combo(u"cmbPVUnits", u"degC"),
                                          Box(31, u"100"),
                                          Box(32, u"0"),
                                          Box(36, u"60")};
// These fields are complete and valid, and the refusal rows change one of them at a time. A field
// made invalid here would make several refusal rows fail for the wrong reason.
const std::vector<Field> kHartConfiguration = {Combo(u"cmbLoopCurrentMode", u"Disabled"), Box(47, u"5"),
                                               Combo(u"cmbResponsePreambles", u"6"),
                                               Combo(u"cmbWriteProtection", u"Enabled")};
// The tag is in lower case on purpose: it has to be sent in upper case. The date has eight
// characters, the shortest length the rows here show being written.
const std::vector<Field> kInformation = {Box(0, u"tt-101"), Box(1, u"AB"), Box(51, u"1/3/2009"), Box(6, u"4660")};
const std::vector<Field> kSensorConfiguration = {Combo(u"cmbSnsType", u"Pt 100 IEC"),
                                                 Combo(u"cmbSnsConnection", u"Three wires"),
                                                 Combo(u"cmbColdJunction", u"Fixed CJC Value"), Box(4, u"25")};
// The five points are pairs of boxes: 18 with 52, 48 with 53, 49 with 54, 50 with 55 and 81 with
// 56. The numbers don't run on evenly, so take care when changing a point that both of its boxes
// are changed.
const std::vector<Field> kTable = {
    Combo(u"cmbFunctionTable", u"Disable"),
    Box(34, u"5"),
    Combo(u"cmbUnitTableFamily", u"Temperature"),
    Combo(u"cmbUnitTable", u"degC"),
    Box(44, u"0"),
    Box(43, u"100"),
    Box(45, u"AB"),
    Box(18, u"0"),
    Box(52, u"100"),
    Box(48, u"1"),
    Box(53, u"1"),
    Box(49, u"2"),
    Box(54, u"2"),
    Box(50, u"0.5"),
    Box(55, u"0.5"),
    Box(81, u"-1"),
    Box(56, u"-1"),
};

/// `fields` with `changes` after them (a later field of the same control wins).
std::vector<Field> With(std::vector<Field> fields, std::initializer_list<Field> changes)
{
    // The changes go behind the fields rather than replacing them, so the page is filled with the
    // valid value first and then with the changed one. The order of the vector therefore has to be
    // kept.
    fields.insert(fields.end(), changes.begin(), changes.end());
    return fields;
}

// ---- Scenarios ---------------------------------------------------------------------

TEST(TransmitterWriteTest, EveryPageWritesWhatItShowsAndIsReadBack)
{
    // A row is one press of the Write button on a prepared page, with the requests, boxes, page
    // and fixed-current state expected 7000 ms later. The third argument of R is the time after
    // the press in milliseconds.
    struct Row
    {
        const char* name;
        Page page;
        std::vector<int> answers; // of the confirmation, in order
        std::vector<Sent> sent;   // within 7000 ms of the press
        std::vector<ui::ShownMessageBox> boxes;
        std::u16string_view pageAfter;
        bool fixedCurrentAfter = false;
    };
    // "tt-101" becomes "TT-101" with two blanks, eight characters of six bits each, in the six
    // bytes 514B71C31820. The date 1/3/2009 is 01, 03 and 6D, since 2009 - 1900 = 109. The final
    // assembly 4660 is 1234 in hex and is filled up to three bytes.
    const auto information = Attributes({u"514B71C31820", kBlanks16, u"01036D", kBlanks32, LongTagAB(), u"001234"});
    const auto hart = Attributes({u"00", u"05", u"06", u"FF"});
    // Numbers with decimals travel as 32-bit floats in hex: 41C80000 is 25, and 42C80000, found in
    // several of the following lists, is 100.
    const auto sensor = Attributes({u"0C", u"03", u"02", u"41C80000"});
    const auto vanDusen = Attributes({u"42C80000", u"3B801132", u"B51B057F", u"AC932D1D"});
    const auto range = Attributes({u"01", u"20", u"42C80000", u"00000000", u"42700000"});
    // The five-character special unit is padded with blanks, so "AB" becomes 4142202020. Each
    // point after it is a single attribute made of two floats: 0000000042C80000 is 0 followed by
    // 100.
    const auto table = Attributes({u"00", u"05", u"20", u"00000000", u"42C80000", u"4142202020", u"0000000042C80000",
                                   u"3F8000003F800000", u"4000000040000000", u"3F0000003F000000", u"BF800000BF800000"});
    const auto display = Attributes({u"02", u"00"});
    const auto relay = Attributes({u"01", u"3F800000", u"40000000", u"02", u"3F000000", u"BF800000"});
    // An empty list is also what a read carries if nothing was written before it. Otherwise the
    // reads in these rows repeat the attributes of the write they follow.
    const auto none = Attributes({});
    const std::u16string_view temperature = kTemperatureQuestion;
    const std::u16string_view current = PrjTMX330DTM::kProfile.currentTrimQuestion;

    // Ordinary pages are read back after 2000 ms. "Yes" to a question leaves the page: a reference
    // goes to Working Range and its read, a trim to the Trim menu. "No" stays and polls, every
    // 3000 ms. A confirmed 4 mA trim sends a second write with current 0, which ends the fixed
    // current; after "No" or in a loop test it stays on. A damping of 60 is accepted, 61 and 60,5
    // are not, yet the page is still read back. A point trim sends unit 25 for ohms or no family
    // and 24 for millivolts.
    const Row rows[] = {
        {"information",
         {u"Information", kInformation},
         {},
         {W(u"1", information), R(u"1", information, 2000)},
         {},
         u"Information"},
        {"information with a date of seven characters",
         {u"Information", With(kInformation, {Box(51, u"1/1/200")})},
         {},
         {R(u"1", none, 2000)},
         {},
         u"Information"},
        {"HART configuration",
         {u"Conf HART", kHartConfiguration},
         {},
         {W(u"23", hart), R(u"18", hart, 2000)},
         {},
         u"Conf HART"},
        {"sensor configuration",
         {u"Sensor Config", kSensorConfiguration},
         {},
         {W(u"2", sensor), R(u"4", sensor, 2000)},
         {},
         u"Sensor Config"},
        {"Callendar-Van Dusen",
         {u"Callendar Van Dusen",
          {Box(27, u"100"), Box(28, u"0.0039083"), Box(29, u"-0.0000005775"), Box(30, u"-0.000000000004183")}},
         {},
         {W(u"3", vanDusen), R(u"5", vanDusen, 2000)},
         {},
         u"Callendar Van Dusen"},
        {"Callendar-Van Dusen without C",
         {u"Callendar Van Dusen", {Box(27, u"100"), Box(28, u"0.0039083"), Box(29, u"-0.0000005775")}},
         {},
         {R(u"5", none, 2000)},
         {},
         u"Callendar Van Dusen"},
        {"working range",
         {u"Working Range", kWorkingRange},
         {},
         {W(u"4", range), R(u"6", range, 2000)},
         {},
         u"Working Range"},
        {"damping above 60",
         {u"Working Range", With(kWorkingRange, {Box(36, u"61")})},
         {},
         {R(u"6", none, 2000)},
         {Information(u"Invalid Value!", u"Damping")},
         u"Working Range"},
        {"damping 60,5 with the separator \",\"",
         {u"Working Range", With(kWorkingRange, {Box(36, u"60,5")}), {}, u","},
         {},
         {R(u"6", none, 2000)},
         {Information(u"Invalid Value!", u"Damping")},
         u"Working Range"},
        {"table", {u"Table", kTable}, {}, {W(u"5", table), R(u"7", table, 2000)}, {}, u"Table"},
        {"display",
         {u"Display", {Combo(u"cmbFirstvar", u"PV"), Combo(u"cmbSecondVar", u"mA")}},
         {},
         {W(u"6", display), R(u"8", display, 2000)},
         {},
         u"Display"},
        {"output relay",
         {u"Output Relay",
          {Combo(u"cmbRelay1Selection", u"Low"), Box(38, u"1"), Box(39, u"2"), Combo(u"cmbRelay2Selection", u"High"),
           Box(41, u"0.5"), Box(42, u"-1")}},
         {},
         {W(u"7", relay), R(u"9", relay, 2000)},
         {},
         u"Output Relay"},
        {"upper range with a reference, Yes",
         {u"Upper With Reference"},
         {ui::IDYES},
         {W(u"10", none), R(u"6", none, 2000)},
         {Question(temperature, u"Upper With Reference", ui::IDYES)},
         u"Working Range"},
        {"upper range with a reference, No",
         {u"Upper With Reference"},
         {ui::IDNO},
         {W(u"10", none), R(u"14", none, 3000), R(u"14", none, 6000)},
         {Question(temperature, u"Upper With Reference", ui::IDNO)},
         u"Upper With Reference"},
        {"lower range with a reference, Yes",
         {u"Lower With Reference"},
         {ui::IDYES},
         {W(u"11", none), R(u"6", none, 2000)},
         {Question(temperature, u"Lower With Reference", ui::IDYES)},
         u"Working Range"},
        {"high point trim, ohms",
         {u"Cal Point High", {Box(67, u"100")}, u"Ohm"},
         {ui::IDYES},
         {W(u"12", Attributes({u"25", u"42C80000"}))},
         {Question(temperature, u"Cal Point High", ui::IDYES)},
         u"Trim"},
        {"high point trim, no family",
         {u"Cal Point High", {Box(67, u"100")}},
         {ui::IDYES},
         {W(u"12", Attributes({u"25", u"42C80000"}))},
         {Question(temperature, u"Cal Point High", ui::IDYES)},
         u"Trim"},
        {"high point trim, millivolts, No",
         {u"Cal Point High", {Box(67, u"100")}, u"mV"},
         {ui::IDNO},
         {W(u"12", Attributes({u"24", u"42C80000"})), R(u"14", Attributes({u"24", u"42C80000"}), 3000),
          R(u"14", Attributes({u"24", u"42C80000"}), 6000)},
         {Question(temperature, u"Cal Point High", ui::IDNO)},
         u"Cal Point High"},
        {"low point trim",
         {u"Cal Point Low", {Box(67, u"0")}, u"Ohm"},
         {ui::IDYES},
         {W(u"13", Attributes({u"25", u"00000000"}))},
         {Question(temperature, u"Cal Point Low", ui::IDYES)},
         u"Trim"},
        {"temperature trim in degF, No",
         {u"Cal Temp", {Caption(117, u"degF"), Box(67, u"25")}},
         {ui::IDNO},
         {W(u"14", Attributes({u"21", u"41C80000"})), R(u"15", Attributes({u"21", u"41C80000"}), 3000),
          R(u"15", Attributes({u"21", u"41C80000"}), 6000)},
         {Question(temperature, u"Cal Point Low", ui::IDNO)},
         u"Cal Temp"},
        {"4 mA trim, Yes",
         {u"Trim 4mA", {Box(67, u"4")}},
         {ui::IDYES},
         {W(u"17", Attributes({u"40800000"})), W(u"16", Attributes({u"00000000"}))},
         {Question(current, u"Trim Current", ui::IDYES)},
         u"Trim"},
        {"20 mA trim, No",
         {u"Trim 20mA", {Box(67, u"20")}},
         {ui::IDNO},
         {W(u"18", Attributes({u"41A00000"})), R(u"16", Attributes({u"41A00000"}), 1000),
          R(u"16", Attributes({u"41A00000"}), 4000), R(u"16", Attributes({u"41A00000"}), 7000)},
         {Question(current, u"Trim Current", ui::IDNO)},
         u"Trim 20mA",
         true},
        {"loop test at 12 mA",
         {u"Loop Test", {Option(u"Op12mA")}},
         {},
         {W(u"20", Attributes({u"41400000"})), R(u"16", Attributes({u"41400000"}), 3000),
          R(u"16", Attributes({u"41400000"}), 6000)},
         {},
         u"Loop Test",
         true},
        {"loop test at another current",
         {u"Loop Test", {Option(u"OpOther"), Box(68, u"5.5")}},
         {},
         {W(u"20", Attributes({u"40B00000"})), R(u"16", Attributes({u"40B00000"}), 3000),
          R(u"16", Attributes({u"40B00000"}), 6000)},
         {},
         u"Loop Test",
         true},
        {"a page without a write", {u"Reset Counter"}, {}, {R(u"13", none, 2000)}, {}, u"Reset Counter"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const int failedBefore = FailedChecks();
        Harness control;
        control.Connect();
        // The answers have to be queued before the press, because the question opens while the
        // press is being handled. Panel 4 is emptied so that a text found there afterwards comes
        // from this press.
        control.OnControl([&](auto& c) {
            Prepare(c, row.page);
            c.Controls().StatusBar.Panel(4).SetText(u"");
            for (int answer : row.answers)
                control.Boxes().Answer(answer);
        });
        // Times are counted from here, just before the press, which is why the rows can give them
        // as round numbers.
        control.StampRequests(control.Now());

        ASSERT_TRUE(PressWrite(control));
        // The status text is expected only where the press itself sends a write. For a refused
        // value, a date that is too short or a page without a write, the panel must remain empty
        // even though a read follows later.
        const bool wrote = !row.sent.empty() && row.sent.front().write;
        EXPECT_EQ(Narrow(control.Panel(4)), wrote ? "Writting Xmtr Data..." : "");
        // 7000 ms is just enough for the third poll of the 20 mA trim, at 1000, 4000 and 7000. The
        // polls at 3000 and 6000 come twice, as their next one would be due at 9000.
        control.Advance(7000);

        const std::vector<Sent> sent = SentOf(control);
        EXPECT_EQ(sent, row.sent);
        ExpectEngineAccepts(sent);
        EXPECT_EQ(control.Get([&](auto&) { return control.Boxes().Shown(); }), row.boxes);
        EXPECT_EQ(Narrow(control.Get([](auto& c) { return c.PageName(); })), Narrow(row.pageAfter));
        EXPECT_EQ(control.Get([](auto& c) { return c.FixedCurrentActive(); }), row.fixedCurrentAfter);
        // The control remembers the group of its last write, and "0" stands for none. The
        // confirmed 4 mA trim writes 17 and then 16, so 16 must remain.
        std::u16string lastWrite = u"0";
        for (const Sent& request : row.sent)
            if (request.write)
                lastWrite = request.group;
        EXPECT_EQ(Narrow(control.Get([](auto& c) { return c.WriteGroupId(); })), Narrow(lastWrite));
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

// Checks the state right after the press, with no time passed: the page change, the buttons and
// the timer follow from the "Yes" itself and not from a later answer of the device.
TEST(TransmitterWriteTest, AConfirmedTrimOrReferenceLeavesForItsMenuOrPage)
{
    struct Row
    {
        const char* name;
        Page page;
        std::u16string_view frame;
        // The Trim menu has nothing to write, so the button goes off there. The working range page
        // that follows a reference is writable and keeps it on.
        bool writeEnabled;
    };
    const Row rows[] = {
        {"4 mA trim", {u"Trim 4mA", {Box(67, u"4")}}, u"frmTrim", false},
        {"high point trim", {u"Cal Point High", {Box(67, u"100")}, u"Ohm"}, u"frmTrim", false},
        {"temperature trim", {u"Cal Temp", {Caption(117, u"degC"), Box(67, u"25")}}, u"frmTrim", false},
        {"upper range with a reference", {u"Upper With Reference"}, u"frmConf_Range", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const int failedBefore = FailedChecks();
        Harness control;
        control.Connect();
        // Everything is first put into the state opposite to most of the expected results: both
        // buttons enabled and the temperature timer running. Otherwise a control that did nothing
        // would pass.
        control.OnControl([&](auto& c) {
            Prepare(c, row.page);
            c.Controls().cmdBack.SetEnabled(true);
            c.Controls().cmdWriteParameter.SetEnabled(true);
            c.Controls().TimerReadTemperature.SetInterval(3000);
            c.Controls().TimerReadTemperature.SetEnabled(true);
            control.Boxes().Answer(ui::IDYES);
        });
        ASSERT_TRUE(PressWrite(control));
        EXPECT_EQ(Narrow(control.ShownFrame()), Narrow(row.frame));
        EXPECT_EQ(control.Get([](auto& c) { return c.Controls().cmdWriteParameter.Enabled(); }), row.writeEnabled);
        EXPECT_FALSE(control.Get([](auto& c) { return c.Controls().cmdBack.Enabled(); }));
        // The timer must stop with the page change, or it would keep polling the temperature for a
        // page the user has left.
        EXPECT_FALSE(control.Get([](auto& c) { return c.Controls().TimerReadTemperature.IsRunning(); }));
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

// Unlike the damping and short-date rows above, a refusal here also leaves out the read back. The
// user's entries thus stay on the page to be corrected and aren't overwritten by the device's
// values.
TEST(TransmitterWriteTest, RefusedOrFailedWritesSendNothingAndReadNothingBack)
{
    struct Row
    {
        const char* name;
        Page page;
        // An empty list stands for entries that aren't numbers or aren't complete. They are
        // dropped without a word, while values that are out of range or not selected are named in
        // a box.
        std::vector<ui::ShownMessageBox> boxes; // none: a silent failure
    };
    const auto selectValue = [](std::u16string_view title) {
        return std::vector<ui::ShownMessageBox>{Information(u"Please select a value!", title)};
    };
    const auto invalidValue = [](std::u16string_view title) {
        return std::vector<ui::ShownMessageBox>{Information(u"Invalid Value!", title)};
    };
    // The values sit just past their limits: 256 and 16777216 are the first that no longer fit one
    // and three bytes, and a year byte counted from 1900 ends at 2155. "10/10/10" and "1//2009x"
    // both have eight characters, so they aren't passed over like the seven-character date above;
    // the first gets a box, the second fails silently. In "no PV unit" the family is changed to
    // Voltage, which doesn't offer degC, so no unit is selected.
    const Row rows[] = {
        {"no PV unit",
         {u"Working Range", With(kWorkingRange, {Combo(u"cmbPVUnitsFamily", u"Voltage")})},
         selectValue(u"Unit")},
        {"no write protection",
         {u"Conf HART", With(kHartConfiguration, {Cleared(u"cmbWriteProtection")})},
         selectValue(u"Write Protection")},
        {"no sensor type",
         {u"Sensor Config", With(kSensorConfiguration, {Cleared(u"cmbSnsType")})},
         selectValue(u"Sensor Type")},
        {"no table unit", {u"Table", With(kTable, {Combo(u"cmbUnitTableFamily", u"Pressure")})}, selectValue(u"Unit")},
        {"no first display variable", {u"Display", {Combo(u"cmbSecondVar", u"mA")}}, selectValue(u"First  Var")},
        {"a temperature trim beside no unit",
         {u"Cal Temp", {Caption(117, u"Temp."), Box(67, u"25")}},
         selectValue(u"Cal Temp")},
        {"loop test without a current", {u"Loop Test", {Box(68, u"5")}}, selectValue(u"Loop Test")},
        {"date of a two-digit year",
         {u"Information", With(kInformation, {Box(51, u"10/10/10")})},
         invalidValue(u"Date")},
        {"date after 2155", {u"Information", With(kInformation, {Box(51, u"1/1/2156")})}, invalidValue(u"Date")},
        {"final assembly of four bytes",
         {u"Information", With(kInformation, {Box(6, u"16777216")})},
         invalidValue(u"Final Assembly")},
        {"negative final assembly",
         {u"Information", With(kInformation, {Box(6, u"-1")})},
         invalidValue(u"Final Assembly")},
        {"256 points", {u"Table", With(kTable, {Box(34, u"256")})}, invalidValue(u"Number of Points")},
        {"device address 256",
         {u"Conf HART", With(kHartConfiguration, {Box(47, u"256")})},
         invalidValue(u"Device Address")},
        {"device address -1",
         {u"Conf HART", With(kHartConfiguration, {Box(47, u"-1")})},
         invalidValue(u"Device Address")},
        {"a tag beyond one byte", {u"Information", With(kInformation, {Box(0, u"\u20AC")})}, invalidValue(u"Tag")},
        {"a special unit beyond one byte",
         {u"Table", With(kTable, {Box(45, u"\u0100")})},
         invalidValue(u"Special Unit")},
        {"upper range value no number", {u"Working Range", With(kWorkingRange, {Box(31, u"abc")})}, {}},
        {"final assembly empty", {u"Information", With(kInformation, {Box(6, u"")})}, {}},
        {"device address empty", {u"Conf HART", With(kHartConfiguration, {Box(47, u"")})}, {}},
        {"date without a month", {u"Information", With(kInformation, {Box(51, u"1//2009x")})}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const int failedBefore = FailedChecks();
        Harness control;
        control.Connect();
        // The fixed current is switched on before the press so that the check at the end can show
        // that a refused write doesn't touch it.
        control.OnControl([&](auto& c) {
            Prepare(c, row.page);
            c.SetFixedCurrentActive(true);
        });
        ASSERT_TRUE(PressWrite(control));
        // Long enough for a read back after 2000 ms or a first poll after 3000 ms to show up if
        // one had been started by mistake.
        control.Advance(5000);

        EXPECT_EQ(SentOf(control), std::vector<Sent>{});
        EXPECT_EQ(control.Get([&](auto&) { return control.Boxes().Shown(); }), row.boxes);
        EXPECT_TRUE(control.Get([](auto& c) { return c.FixedCurrentActive(); }));
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

TEST(TransmitterWriteTest, WhileDisconnectedTheButtonDoesNothing)
{
    Harness control;
    // Init is used here in place of Connect, and the offline notice follows before the press, so
    // the control is disconnected when the button is used.
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    control.Advance(1200);
    control.Notice(UpdateReason::OnlineState, kOffline);
    // Requests sent while starting up are removed from the log; otherwise they would be counted as
    // the result of the press.
    control.Dtm().Log().Clear();
    // No current is selected on the page. While connected this would bring up "Please select a
    // value!", so the missing box also proves that the connection is checked before the entries.
    control.OnControl([&](auto& c) { Prepare(c, {u"Loop Test"}); });

    ASSERT_TRUE(PressWrite(control));
    control.Advance(5000);
    EXPECT_EQ(SentOf(control), std::vector<Sent>{});
    EXPECT_TRUE(control.Get([&](auto&) { return control.Boxes().Shown(); }).empty());
}

// ---- The builds -----------------------------------------------------------------

/// The writes a build's tree reaches from the Display and Output Relay pages.
template <class Build>
std::vector<std::u16string> WritesOfTheDisplayAndRelayPages()
{
    // The pages are reached through the tree as a user would reach them, so the result depends on
    // the nodes of the build. A page the tree doesn't have is skipped and adds nothing to the
    // list.
    ControlHarness<Build> control;
    control.Connect();
    const std::vector<TreeNodeSpec> nodes = TreeNodes(Build::kProfile);
    for (std::u16string_view page : {u"Display", u"Output Relay"})
    {
        if (std::none_of(nodes.begin(), nodes.end(), [&](const TreeNodeSpec& node) { return node.text == page; }))
            continue;
        EXPECT_TRUE(control.ClickNode(page));
        control.OnControl([](auto& c) {
            // The combo boxes of both pages are filled in each pass, so one list serves either
            // page. Without a selection the write would be refused and the page would look as if
            // it had none.
            for (const Field& field : {Combo(u"cmbFirstvar", u"PV"), Combo(u"cmbSecondVar", u"PV"),
                                       Combo(u"cmbRelay1Selection", u"Off"), Combo(u"cmbRelay2Selection", u"Off")})
                Fill(c, field);
        });
        EXPECT_TRUE(PressWrite(control));
    }
    // Reads are left out, and the groups stay in the order of the presses, Display before Output
    // Relay.
    std::vector<std::u16string> writes;
    for (const Sent& sent : SentOf(control))
        if (sent.write)
            writes.push_back(sent.group);
    return writes;
}

// The difference lies in the tree and not in the write itself: the "display" row above has the
// TMX330 write group 6 when the page is prepared directly. The TMX310 has neither node, so its
// list is empty.
TEST(TransmitterWriteTest, TheDisplayIsWrittenByTheTmx370AndTheRelaysByTheTmx330)
{
    EXPECT_EQ(WritesOfTheDisplayAndRelayPages<PrjTMX370DTM>(), std::vector<std::u16string>{u"6"});
    EXPECT_EQ(WritesOfTheDisplayAndRelayPages<PrjTMX330DTM>(), std::vector<std::u16string>{u"7"});
    EXPECT_EQ(WritesOfTheDisplayAndRelayPages<TMX310DTM>(), std::vector<std::u16string>{});
}

TEST(TransmitterWriteTest, TheTmx310AsksItsOwnQuestionsAfterTheHighPointAndCurrentTrims)
{
    struct Row
    {
        Page page;
        std::u16string_view question;
    };
    // The high point question is the only one of these without "Please", and the low point
    // question has it, so the two trims can't share one text in this build.
    const Row rows[] = {
        {{u"Cal Point High", {Box(67, u"100")}, u"Ohm"}, u"Look at Temperature, is it correct?"},
        {{u"Cal Point Low", {Box(67, u"100")}, u"Ohm"}, u"Please Look at Temperature, is it correct?"},
        {{u"Trim 4mA", {Box(67, u"4")}}, u"Please Look at Current, is it correct?"},
        {{u"Trim 20mA", {Box(67, u"20")}}, u"Please Look at Current, is it correct?"},
        {{u"Upper With Reference"}, u"Please Look at Temperature, is it correct?"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.page.pageName));
        ControlHarness<TMX310DTM> control;
        control.Connect();
        // No answer is queued, because only the question's text is compared and what happens after
        // it doesn't matter here.
        control.OnControl([&](auto& c) { Prepare(c, row.page); });
        ASSERT_TRUE(PressWrite(control));
        const std::vector<ui::ShownMessageBox> boxes = control.Get([&](auto&) { return control.Boxes().Shown(); });
        // The check is fatal because the next line reads the first box. It also makes sure that a
        // page asks exactly one question and that no refusal was shown in its place.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Narrow(boxes[0].text), Narrow(row.question));
    }
}

} // namespace
