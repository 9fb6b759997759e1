// The transmitter control's views: each page filled from a full answer as the
// read groups give it, a view that stops at the first value missing and keeps
// what it filled, the conversions, the identity texts of the build's model, the
// unit families of the working range, the status indicators, the response-code
// boxes, and the tags every view reads against those its read group answers.
#include "tests/ui/transmitter/ControlHarness.h"
#include "tests/ui/transmitter/DevicePartTables.h"
#include "tests/ui/transmitter/ViewFixtures.h"

#include "ui/transmitter/TransmitterViews.h"

#include "ui/common/UnitLists.h"
#include "ui/common/mFunctionsHART.h"

#include "framework/documents/ViewDataDocument.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shape.h"
#include "platform/ui/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Harness = ControlHarness<PrjTMX330DTM>;
using namespace TransmitterViewFixtures;
using mFunctionsHART::EncodeAsciiHex;
using mFunctionsHART::EncodePackedAscii;

/// The answer delivered with the view's reason, every control of `fills` made old first.
void Deliver(Harness& control, TransmitterView view, const std::u16string& answer, const std::vector<Fill>& fills)
{
    // The controls are made old before the notice, so a control the view never touches still shows
    // its old state afterwards. Without this step, text left by an earlier delivery could pass for
    // text the view had just filled.
    control.OnControl([&](auto& c) {
        for (const Fill& fill : fills)
            MakeOld(c, fill.control);
    });
    // The view's number serves as the notice's reason, so the same enumerator picks the fixture,
    // the read group and the branch of the control under test.
    control.Notice(static_cast<LONG>(view), answer);
}

/// Checks each of `fills`; those from position `stop` on still show the old state.
void ExpectFilled(Harness& control, const std::vector<Fill>& fills, std::size_t stop)
{
    // The position in `fills` is the order in which the view fills its page. With `stop` 2 the
    // controls at 0 and 1 must show their new text and those from 2 on the old one; with `stop`
    // equal to the size, no control may still be old.
    control.OnControl([&](auto& c) {
        for (std::size_t k = 0; k < fills.size(); ++k)
        {
            const Fill& fill = fills[k];
            const std::u16string expected = k < stop ? fill.text : OldText(fill.control);
            EXPECT_EQ(Narrow(Read(c, fill.control)), Narrow(expected)) << Describe(fill.control);
        }
    });
}

// Delivers three answers to one control for each fixture: the full one, the same one without the
// `stopAt` value, and a cut-off document. Deliver makes the fixture's controls old again before
// each, so the three results don't mix although the control is reused.
TEST(TransmitterViewTest, EveryViewFillsItsPageAndStopsAtTheFirstValueMissing)
{
    for (const ViewFixture& fixture : Fixtures())
    {
        SCOPED_TRACE(fixture.name);
        // The count is taken per fixture, so the long description of the control at the end is
        // added only for a fixture whose own checks failed, not for those that follow it.
        const int failedBefore = FailedChecks();
        Harness control;
        control.Connect();

        Deliver(control, fixture.view, Answer(fixture.answer), fixture.fills);
        ExpectFilled(control, fixture.fills, fixture.fills.size());

        // Without one value the view ends there: what came before it is filled.
        const auto stop = std::find_if(fixture.fills.begin(), fixture.fills.end(),
                                       [&](const Fill& fill) { return fill.tag == fixture.stopAt; });
        // The guard comes before the subtraction below: a `stopAt` that no fill carries would give
        // the end position, and the check would then expect a completely filled page. Where
        // several fills share the tag, find_if takes the first, which is where the view has to
        // stop.
        ASSERT_NE(stop, fixture.fills.end());
        Deliver(control, fixture.view, Answer(Changed(fixture.answer, fixture.stopAt, std::nullopt)), fixture.fills);
        ExpectFilled(control, fixture.fills, static_cast<std::size_t>(stop - fixture.fills.begin()));

        // A text that is no document changes nothing, not even what comes first.
        Deliver(control, fixture.view, u"<ViewData><ControlData tag=\"Tag\"", fixture.fills);
        // Fills with an empty tag need no value from the answer. Those standing before the first
        // tagged fill are expected to be filled even when the text can't be read, so the old state
        // is demanded only from the first tagged fill on. The cut-off text does contain a tag
        // name, but it must not be used.
        const auto first = std::find_if(fixture.fills.begin(), fixture.fills.end(),
                                        [](const Fill& fill) { return !fill.tag.empty(); });
        ExpectFilled(control, fixture.fills, static_cast<std::size_t>(first - fixture.fills.begin()));

        // Neither a missing value nor an unreadable text is reported to the user: after all three
        // deliveries the status panel is empty and no message box was shown.
        EXPECT_EQ(control.Panel(4), u"");
        EXPECT_TRUE(control.Get([&](auto&) { return control.Boxes().Shown(); }).empty());
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

// Compares two separate tables: the tags a view reads and the tags its read group answers. A view
// stops at the first value missing, so a single tag the group doesn't answer would leave the rest
// of the page unfilled on each read. The fixture's own tags are held against the same list.
TEST(TransmitterViewTest, EveryTagAViewReadsIsOneItsReadGroupAnswers)
{
    for (const ViewFixture& fixture : Fixtures())
    {
        SCOPED_TRACE(fixture.name);
        const std::vector<std::u16string> answered = TagsAnsweredWith(static_cast<std::int32_t>(fixture.view));
        ASSERT_FALSE(answered.empty());
        for (std::u16string_view tag : TransmitterViews::Tags(fixture.view))
            EXPECT_NE(std::find(answered.begin(), answered.end(), tag), answered.end()) << Narrow(tag);
        // The fixture is what the group answers, so the checks above see every row.
        for (const Value& value : fixture.answer)
            EXPECT_NE(std::find(answered.begin(), answered.end(), value.first), answered.end()) << Narrow(value.first);
    }
    // This view reads no tags at all, so its number can arrive as a reason without any value being
    // taken from the answer. The polling address test below relies on that.
    EXPECT_TRUE(TransmitterViews::Tags(TransmitterView::DeviceIdAndWriteProtect).empty());
}

/// The fixture of `view`.
ViewFixture FixtureOf(TransmitterView view)
{
    // The first fixture with the view is returned as a copy, so callers can change its answer
    // freely without affecting other tests.
    for (ViewFixture& fixture : Fixtures())
        if (fixture.view == view)
            return fixture;
    // Fatal assertions can't be used in a function that returns a value, so the failure is only
    // recorded here. The caller goes on with an empty fixture, whose answer holds no values.
    ADD_FAILURE() << "no fixture";
    return {};
}

TEST(TransmitterViewTest, ConversionsOfNumbersDatesRevisionsAndSensorTypes)
{
    // A row replaces one value of the view's full answer and names the one control to look at. The
    // decimal separator is a point unless the row gives another.
    struct Row
    {
        const char* name;
        TransmitterView view;
        std::u16string_view tag;
        std::u16string_view value;
        Shown control;
        std::u16string_view shown;
        std::u16string_view separator = u".";
    };
    // Some results traced: 0.125 lies exactly between two roundings and must go up to 0.13, not to
    // the even 0.12. The date is taken from the last three bytes, 1F 0C 64, which are day 31,
    // month 12 and year 1900 + 100. Hardware revision 40 is 5 * 8 + 0: the upper five bits give
    // the 5 of box 19, the lower three the signal of box 15. A software version is written in hex
    // with a point after the first digit, so 255 gives "F.F" and 5 gives "5.".
    const Row rows[] = {
        {"not a number in a fixed-2 field", TransmitterView::Observe, u"PV", u"1.#QNAN", Box(75), u"1.#QNAN"},
        {"infinite in a fixed-2 field", TransmitterView::Observe, u"PV", u"1.#INF", Box(75), u"1.#INF"},
        {"not a number as a minimum", TransmitterView::MaxMin, u"Min PV Value", u"1.#QNAN", Box(85), u"1.#QNAN"},
        {"infinite sensor limit", TransmitterView::WorkingRange, u"UpperSensorLimit", u"1.#INF", Box(20), u"1.#INF"},
        {"not a number sensor limit", TransmitterView::WorkingRange, u"LowerSensorLimit", u"-1.#INF", Box(70),
         u"-1.#INF"},
        {"no number", TransmitterView::Observe, u"PV", u"abc", Box(75), u"0.00"},
        {"rounded on its decimal digits", TransmitterView::Observe, u"PV", u"0.125", Box(75), u"0.13"},
        {"the user's separator", TransmitterView::Observe, u"PV", u"0.125", Box(75), u"0,13", u","},
        {"twelve decimals", TransmitterView::CallendarVanDusen, u"Var Constant B", u"-5.77499990351498127e-07", Box(29),
         u"-0.000000577500"},
        {"date 31 December 2000", TransmitterView::Information, u"Date", u"0000000000000000000000000000000000001F0C64",
         Box(51), u"31/12/2000"},
        {"hardware revision of a current signal", TransmitterView::HartInformation, u"Hardware Revision", u"40",
         Box(15), u"Bell 202 Current"},
        {"hardware revision 5", TransmitterView::HartInformation, u"Hardware Revision", u"40", Box(19), u"5"},
        {"software version F.F", TransmitterView::HartInformation, u"Software Version", u"255", Box(21), u"F.F"},
        {"software version of one digit", TransmitterView::HartInformation, u"Software Version", u"5", Box(21), u"5."},
        {"an unknown sensor connection shows empty", TransmitterView::SensorInformation, u"Var Sensor Connection",
         u"77", Box(23), u""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new control for each row keeps the locale and the texts of one row out of the next.
        Harness control;
        control.Connect();
        // The locale has to be set before the notice, because the numbers are turned into text
        // while the answer is being shown.
        control.OnControl(
            [&](auto& c) { c.Form().SetLocale(std::make_shared<ui::FixedLocale>(std::u16string(row.separator))); });
        // The rest of the answer stays complete, because a view ends at the first value missing
        // and might otherwise never reach the control the row checks.
        const ViewFixture fixture = FixtureOf(row.view);
        control.Notice(static_cast<LONG>(row.view),
                       Answer(Changed(fixture.answer, row.tag, std::u16string(row.value))));
        EXPECT_EQ(Narrow(control.Get([&](auto& c) { return Read(c, row.control); })), Narrow(row.shown));
    }
}

// The codes 125 and 126 sit on the two sides of the change from "Ohm" to "mV"; 0 and 249 are
// further values on each side. The family is kept by the control rather than only shown, because
// the point trims need it later.
TEST(TransmitterViewTest, TheSensorTypeChoosesTheFamilyOfThePointTrims)
{
    struct Row
    {
        std::u16string_view code;
        std::u16string_view family;
    };
    for (const Row& row : {Row{u"125", u"Ohm"}, Row{u"126", u"mV"}, Row{u"0", u"Ohm"}, Row{u"249", u"mV"}})
    {
        SCOPED_TRACE(Narrow(row.code));
        Harness control;
        control.Connect();
        // Both buttons are disabled beforehand, so finding them enabled afterwards proves that the
        // sensor answer enabled them.
        control.OnControl([](auto& c) {
            c.Controls().cmdCalPointLow.SetEnabled(false);
            c.Controls().cmdCalPointHigh.SetEnabled(false);
        });
        control.Notice(static_cast<LONG>(TransmitterView::SensorInformation),
                       Answer(Changed(FixtureOf(TransmitterView::SensorInformation).answer, u"Var Sensor Type",
                                      std::u16string(row.code))));
        EXPECT_EQ(Narrow(control.Get([](auto& c) { return c.SensorFamily(); })), Narrow(row.family));
        EXPECT_TRUE(control.Get([](auto& c) { return c.Controls().cmdCalPointLow.Enabled(); }));
        EXPECT_TRUE(control.Get([](auto& c) { return c.Controls().cmdCalPointHigh.Enabled(); }));
    }
}

/// The HART information page of build `Build` for a device that names itself `model`.
template <class Build>
std::pair<std::u16string, std::u16string> MakerAndFamily(std::u16string_view model)
{
    ControlHarness<Build> control;
    control.Connect();
    // Only the model name in the answer is replaced: its text follows a fixed "18" prefix and is
    // encoded with a length of five characters. The maker and family values remain those of the
    // fixture, so a different result can come only from the model or the build.
    control.Notice(static_cast<LONG>(TransmitterView::HartInformation),
                   Answer(Changed(FixtureOf(TransmitterView::HartInformation).answer, u"Model Name",
                                  u"18" + EncodeAsciiHex(model, 5))));
    return control.Get([](auto& c) {
        // The pair holds copies of the two texts, so they stay valid after the control is gone.
        // The `template` keyword is required because the type of `c` depends on a template
        // parameter.
        return std::pair(c.Form().template Get<ui::TextBox>(u"txtParameter", 11).Text(),
                         c.Form().template Get<ui::TextBox>(u"txtParameter", 12).Text());
    });
}

// The same model name is tried on two builds to show that the comparison is with the build's own
// model, not with a list of known ones. "tx310" shows that upper and lower case count. Without a
// match the numeric codes are shown instead of names.
TEST(TransmitterViewTest, MakerAndFamilyAreNamedOnlyForTheBuildsOwnModel)
{
    using Texts = std::pair<std::u16string, std::u16string>;
    const Texts named{u"Korvalent Instrumentation", u"TMX"};
    const Texts codes{u"27413", u"53904"};
    EXPECT_EQ(MakerAndFamily<PrjTMX330DTM>(u"TX330"), named);
    EXPECT_EQ(MakerAndFamily<PrjTMX370DTM>(u"TX330"), codes);
    EXPECT_EQ(MakerAndFamily<PrjTMX370DTM>(u"TX370"), named);
    EXPECT_EQ(MakerAndFamily<TMX310DTM>(u"TX310"), named);
    EXPECT_EQ(MakerAndFamily<TMX310DTM>(u"tx310"), codes);
}

/// The working-range page of build `Build` after an answer with `function` and `unit`.
struct RangeShown
{
    // The lists and the selections are kept separately: a family can be offered without being
    // selected, and an empty `family` text is how a test sees that the selection wasn't made.
    std::vector<std::u16string> families;
    std::u16string family;
    std::vector<std::u16string> units;
    std::u16string unit;
    std::u16string damping;
};

template <class Build>
RangeShown WorkingRangeWith(std::u16string_view function, std::u16string_view unit)
{
    ControlHarness<Build> control;
    control.Connect();
    // The damping is filled after the family and the unit, so its old text tells whether the view
    // got that far. If "old damping" is still there, the view stopped earlier.
    control.OnControl([](auto& c) { c.Form().template Get<ui::TextBox>(u"txtParameter", 36).SetText(u"old damping"); });
    std::vector<Value> answer = FixtureOf(TransmitterView::WorkingRange).answer;
    // Two values are replaced one after the other in a copy of the full answer. The table function
    // decides which families are offered, and the unit code then decides which of them has to be
    // selected.
    answer = Changed(answer, u"Var_Table_Function", std::u16string(function));
    answer = Changed(answer, u"Var_Pv_Units", std::u16string(unit));
    control.Notice(static_cast<LONG>(TransmitterView::WorkingRange), Answer(answer));
    return control.Get([](auto& c) {
        const ui::ComboBox& family = c.Controls().cmbPVUnitsFamily;
        const ui::ComboBox& units = c.Controls().cmbPVUnits;
        return RangeShown{family.Items(), family.Text(), units.Items(), units.Text(),
                          c.Form().template Get<ui::TextBox>(u"txtParameter", 36).Text()};
    });
}

std::vector<std::u16string> Texts(const std::vector<std::u16string_view>& views)
{
    // The range constructor builds a string from each view explicitly, which a plain conversion
    // from a view to a string would not allow. The owned strings are needed to compare with the
    // items of a combo box.
    return {views.begin(), views.end()};
}

TEST(TransmitterViewTest, TheWorkingRangeOffersTheFamiliesItsTableFunctionAllows)
{
    const std::vector<std::u16string> pressureUnits =
        Texts(UnitLists::UnitList(u"Pressure", UnitLists::UnitListKind::WorkingRange));
    // The expected lists come from UnitLists itself, so this part checks that the view offers the
    // whole lists in their order; it doesn't pin down their contents.
    const auto all = UnitLists::UnitFamilyList();

    // "Enable" with a pressure unit (psi, 6): every family.
    const RangeShown enabled = WorkingRangeWith<PrjTMX330DTM>(u"1", u"6");
    EXPECT_EQ(enabled.families, std::vector<std::u16string>(all.begin(), all.end()));
    EXPECT_EQ(Narrow(enabled.family), "Pressure");
    EXPECT_EQ(enabled.units, pressureUnits);
    EXPECT_EQ(Narrow(enabled.unit), "psi");
    EXPECT_EQ(Narrow(enabled.damping), "2.00");

    // With function 0 the pressure family is missing from the list. Unit 32 is degC, whose family
    // is still offered, so here the view can select both the family and the unit.
    const RangeShown disabled = WorkingRangeWith<PrjTMX330DTM>(u"0", u"32");
    EXPECT_EQ(disabled.families, (std::vector<std::u16string>{u"Temperature", u"Voltage", u"Resistance", u"Current"}));
    EXPECT_EQ(Narrow(disabled.family), "Temperature");
    EXPECT_EQ(Narrow(disabled.unit), "degC");

    // The same answer on the TMX310 gives one family fewer: this build has no "Current".
    EXPECT_EQ(WorkingRangeWith<TMX310DTM>(u"0", u"32").families,
              (std::vector<std::u16string>{u"Temperature", u"Voltage", u"Resistance"}));

    // The pressure family is not offered: the view stops and the damping keeps its text.
    const RangeShown stopped = WorkingRangeWith<PrjTMX330DTM>(u"0", u"6");
    EXPECT_EQ(Narrow(stopped.family), "");
    EXPECT_EQ(Narrow(stopped.damping), "old damping");
}

TEST(TransmitterViewTest, TheColdJunctionShowsTheManualValueOnlyWhenFixed)
{
    // One control goes through all three answers, because the change is what matters: code 2 shows
    // the value, 1 hides it, and the second 2 proves that it comes back. With a new control for
    // each code, a label that could only be hidden would go unnoticed.
    Harness control;
    control.Connect();
    for (const auto& [code, shown] : {std::pair(u"2", true), std::pair(u"1", false), std::pair(u"2", true)})
    {
        SCOPED_TRACE(Narrow(code));
        control.Notice(static_cast<LONG>(TransmitterView::SensorConfiguration),
                       Answer(Changed(FixtureOf(TransmitterView::SensorConfiguration).answer, u"Var Cold Junction",
                                      std::u16string(code))));
        control.OnControl([&](auto& c) {
            EXPECT_EQ(c.Form().template Get<ui::TextBox>(u"txtParameter", 4).Visible(), shown);
            EXPECT_EQ(c.Form().template Get<ui::Label>(u"lbArray", 98).Visible(), shown);
        });
    }
    // The user's choice does the same.
    EXPECT_TRUE(control.ClickNode(u" Sensor"));
    // The last answer was code 2, so the manual value is visible at this point. That it is hidden
    // after the user picks "Internal" is therefore the work of the pick, without a new answer from
    // the device.
    control.OnControl([](auto& c) {
        ui::ComboBox& junction = c.Form().template Get<ui::ComboBox>(u"cmbColdJunction");
        const auto& items = junction.Items();
        EXPECT_TRUE(
            junction.UserSelect(static_cast<int>(std::find(items.begin(), items.end(), u"Internal") - items.begin())));
        EXPECT_FALSE(c.Form().template Get<ui::TextBox>(u"txtParameter", 4).Visible());
    });
}

// Red is a set bit and blue a cleared one. The order of the shapes differs between groups: in the
// device status bit 7 is shape 7 and bit 0 is shape 0, while bit 0 of the standardized status is
// shape 31.
TEST(TransmitterViewTest, StatusBitsPaintTheirIndicators)
{
    // The "Alarm" and "No Alarm" shapes of each tab.
    constexpr int kLegend[] = {8, 9, 10, 11, 12, 16, 17, 18};
    struct Row
    {
        const char* name;
        std::u16string_view tag;
        std::u16string_view status;
        std::vector<std::pair<int, std::u16string_view>> painted; // every indicator of the group
    };
    const std::u16string_view r = u"red", b = u"blue";
    // The status values are decimal: 128 is bit 7 alone, 5 is bits 0 and 2. 257 is 256 + 1, so
    // with only the low eight bits used it must look like 1, with shape 0 red. A set bit without a
    // shape, such as standardized bit 7, leaves the group blue.
    const Row rows[] = {
        {"device malfunction",
         u"Device Status",
         u"128",
         {{7, r}, {6, b}, {5, b}, {4, b}, {3, b}, {2, b}, {1, b}, {0, b}}},
        {"device specific, all bits", u"Device specific status 0", u"255", {{13, r}, {14, r}, {15, r}}},
        {"extended, bits 0 and 2", u"Extended fld device status", u"5", {{23, r}, {22, b}, {21, r}}},
        {"simulation active",
         u"Standardized status 0",
         u"1",
         {{31, r}, {30, b}, {29, b}, {28, b}, {27, b}, {26, b}, {25, b}}},
        {"standardized bit 7 has no indicator",
         u"Standardized status 0",
         u"128",
         {{31, b}, {30, b}, {29, b}, {28, b}, {27, b}, {26, b}, {25, b}}},
        {"only the low 8 bits",
         u"Device Status",
         u"257",
         {{7, b}, {6, b}, {5, b}, {4, b}, {3, b}, {2, b}, {1, b}, {0, r}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Harness control;
        control.Connect();
        std::vector<Fill> everything; // every indicator, the legend included
        // The list has gaps at 19, 20 and 24. The shapes are made old first, so that a colour
        // found later was painted by this answer and an unpainted shape can be recognised.
        for (int shape :
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31})
            everything.push_back({u"", Shape(shape), u"old"});
        control.OnControl([&](auto& c) {
            for (const Fill& fill : everything)
                MakeOld(c, fill.control);
        });
        control.Notice(
            static_cast<LONG>(TransmitterView::Diagnosis),
            Answer(Changed(FixtureOf(TransmitterView::Diagnosis).answer, row.tag, std::u16string(row.status))));
        control.OnControl([&](auto& c) {
            // Three cases: a shape the row lists must have the row's colour, a legend shape must
            // still be old, and a shape of another group passes without a check. The legend test
            // catches a view that paints a whole run of shape numbers instead of its own
            // indicators.
            for (const Fill& fill : everything)
            {
                const int index = fill.control.index;
                const auto painted = std::find_if(row.painted.begin(), row.painted.end(),
                                                  [&](const auto& p) { return p.first == index; });
                if (painted != row.painted.end())
                {
                    EXPECT_EQ(Narrow(Read(c, fill.control)), Narrow(painted->second)) << Describe(fill.control);
                }
                else if (std::find(std::begin(kLegend), std::end(kLegend), index) != std::end(kLegend))
                {
                    EXPECT_EQ(Narrow(Read(c, fill.control)), "old") << "the legend " << Describe(fill.control);
                }
            }
        });
    }
}

// The index list runs from bit 7 to bit 0. Status 6 is binary 110, so bits 1 and 2 are set: the
// last entry but one, shape 2, turns red and the last, shape 4, blue. Bit 2 has the entry 255,
// which means no indicator, so it is passed over and the work goes on.
TEST(TransmitterViewTest, AnIndexWithoutIndicatorSkipsItsBitOnly)
{
    Harness control;
    control.Connect();
    control.OnControl([](auto& c) {
        for (int shape : {2, 4, 5})
            MakeOld(c, Shape(shape));
        TransmitterViews::ShowStatusBits(c.Form(), 6, {255, 255, 255, 255, 255, 255, 2, 4});
        EXPECT_EQ(Narrow(Read(c, Shape(2))), "red");  // bit 1
        EXPECT_EQ(Narrow(Read(c, Shape(4))), "blue"); // bit 0
        EXPECT_EQ(Narrow(Read(c, Shape(5))), "old");
        // An index that names no indicator fails, after the bits before it.
        EXPECT_THROW(TransmitterViews::ShowStatusBits(c.Form(), 255, {5, 99, 255, 255, 255, 255, 255, 4}),
                     std::exception);
        // In the second call all bits are set. Bit 7 painted shape 5 red before the unknown index
        // 99 threw; shape 4 belongs to bit 0 and would have turned red, but keeps the blue of the
        // first call. What was painted before the failure isn't undone.
        EXPECT_EQ(Narrow(Read(c, Shape(5))), "red");
        EXPECT_EQ(Narrow(Read(c, Shape(4))), "blue");
    });
}

TEST(TransmitterViewTest, ResponseCodesThatAreNoSuccessAreShown)
{
    struct Row
    {
        std::u16string_view code; // "" leaves the value out
        std::u16string_view text; // "" shows no box
    };
    // 0 and 8 count as success. 7, 2 and 32 have texts of their own, while 16 and 64 get the
    // general text with the code in it. A missing value and one that is no number are both passed
    // over in silence.
    const Row rows[] = {
        {u"0", u""},
        {u"8", u""},
        {u"7", u"In Write Protect Mode!"},
        {u"2", u"Invalid Selection!"},
        {u"32", u"Device is busy!"},
        {u"16", u"Device returned response code 16!"},
        {u"64", u"Device returned response code 64!"},
        {u"", u""},
        {u"x", u""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.code));
        Harness control;
        control.Connect();
        // For the row without a code the answer is still a valid document, only with another tag
        // in it. That separates "value missing" from "text that can't be read".
        control.Notice(UpdateReason::ResponseCode, row.code.empty()
                                                       ? Answer({{u"Other", u"7"}})
                                                       : Answer({{u"Response Code", std::u16string(row.code)}}));
        const std::vector<ui::ShownMessageBox> boxes = control.Get([&](auto&) { return control.Boxes().Shown(); });
        if (row.text.empty())
        {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        // The comparison covers the whole box: text, title, icon, buttons and the answer it was
        // closed with. The vector having exactly one element also rules out a second box.
        EXPECT_EQ(boxes, (std::vector<ui::ShownMessageBox>{{std::u16string(row.text), u"Response Code",
                                                            ui::MessageBoxIcon::Critical, ui::MessageBoxButtons::Ok,
                                                            ui::IDOK}}));
    }
}

// Code 7 opens a box, and while it is open a second notice with code 16 comes in. The second call
// must return S_OK at once but show nothing until the first box has closed, so the boxes appear in
// the order of the notices and never nested.
TEST(TransmitterViewTest, ANoticeArrivingWhileABoxIsOpenRunsAfterItCloses)
{
    Harness control;
    control.Connect();
    const std::u16string second = Answer({{u"Response Code", u"16"}});
    bool queuedWhileOpen = false;
    // The callback has to be in place before the first notice, since that notice opens the box.
    // The flag starts as false, so the test also fails if the callback is never run.
    control.OnControl([&](auto& c) {
        control.Boxes().Answer(ui::IDOK, [&] {
            VARIANT details;
            VariantInit(&details);
            // The variant only borrows the string: `text` owns it and outlives the call, so the
            // variant is not cleared here. Clearing it would free the same string twice.
            const _bstr_t text(std::u16string_view{second});
            details.vt = VT_BSTR;
            details.bstrVal = text.GetBSTR();
            EXPECT_EQ(c.UpdateUI(UpdateReason::ResponseCode, details), S_OK);
            const auto& shown = control.Boxes().Shown();
            queuedWhileOpen = std::none_of(shown.begin(), shown.end(), [](const ui::ShownMessageBox& box) {
                return box.text == u"Device returned response code 16!";
            });
        });
    });
    control.Notice(UpdateReason::ResponseCode, Answer({{u"Response Code", u"7"}}));
    EXPECT_TRUE(queuedWhileOpen);
    const std::vector<ui::ShownMessageBox> boxes = control.Get([&](auto&) { return control.Boxes().Shown(); });
    // This has to be a fatal check, because the two lines below index the vector.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[0].text), "In Write Protect Mode!");
    EXPECT_EQ(Narrow(boxes[1].text), "Device returned response code 16!");
}

TEST(TransmitterViewTest, ThePollingAddressComesFromTheHartConfigurationOnly)
{
    Harness control;
    control.Connect();
    // The 3 stands in the box before either answer. The first notice must leave it alone although
    // its answer holds other identity values; only the HART configuration replaces it, with 5.
    control.OnControl([](auto& c) { c.Form().template Get<ui::TextBox>(u"txtParameter", 47).SetText(u"3"); });
    control.Notice(static_cast<LONG>(TransmitterView::DeviceIdAndWriteProtect),
                   Answer({{u"Device Id", u"1193046"}, {u"Var Write Protect", u"0"}}));
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Box(47)); })), "3");
    control.Notice(static_cast<LONG>(TransmitterView::HartConfiguration),
                   Answer(FixtureOf(TransmitterView::HartConfiguration).answer));
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Box(47)); })), "5");
}

// The order of the two answers matters: the temperature answer first puts degC on caption 117, so
// the later mA is seen to replace it. The caption is more than decoration, as the temperature trim
// takes its unit code from it when writing; the write tests set it to degF for that.
TEST(TransmitterViewTest, ACurrentAnswerLabelsTheTrimPageInMilliamps)
{
    Harness control;
    control.Connect();
    control.Notice(static_cast<LONG>(TransmitterView::Temperature),
                   Answer(FixtureOf(TransmitterView::Temperature).answer));
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Caption(117)); })), "degC");
    control.Notice(static_cast<LONG>(TransmitterView::Current), Answer(FixtureOf(TransmitterView::Current).answer));
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Caption(117)); })), "mA");
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Caption(137)); })), "mA");
    // The with-reference page keeps its temperature unit.
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Caption(118)); })), "degC");
}

} // namespace
