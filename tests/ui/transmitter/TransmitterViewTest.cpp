// The transmitter control's views: each page filled from a full answer as the
// read groups give it, a view that stops at the first value missing and keeps
// what it filled, the conversions, the identity texts of the build's model, the
// unit families of the working range, the status indicators, the response-code
// boxes, and the tags every view reads against those its read group answers.
#include "tests/ui/transmitter/ControlHarness.h"
#include "tests/ui/transmitter/DevicePartTables.h"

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
using mFunctionsHART::EncodeAsciiHex;
using mFunctionsHART::EncodePackedAscii;

// ---- Answers ---------------------------------------------------------------------

/// One value of an answer: its tag and its text.
using Value = std::pair<std::u16string, std::u16string>;

/// The answer text of `values`, as a read group builds it.
std::u16string Answer(const std::vector<Value>& values)
{
    CViewDataDocument document;
    for (const auto& [tag, value] : values)
        document.AddControlData(_bstr_t(std::u16string_view(tag)), _bstr_t(std::u16string_view(value)), _bstr_t(u""),
                                true, false);
    return std::u16string(document.GetXML().view());
}

/// `values` with the value of `tag` replaced, or without it when `value` is none.
std::vector<Value> Changed(std::vector<Value> values, std::u16string_view tag, std::optional<std::u16string> value)
{
    for (auto it = values.begin(); it != values.end(); ++it)
    {
        if (it->first != tag)
            continue;
        if (value)
            it->second = *value;
        else
            values.erase(it);
        return values;
    }
    ADD_FAILURE() << "no tag " << Narrow(tag);
    return values;
}

// ---- What a page shows -------------------------------------------------------------

/// One control a view fills, read back as text.
struct Shown
{
    enum Kind
    {
        Box,     // txtParameter(index)'s text
        Back,    // txtParameter(index)'s background: "window" or "old"
        Combo,   // `name`'s selected item
        Caption, // lbArray(index)
        Shape,   // ShapeDiagnosis(index): "red", "blue" or "old"
        Button,  // `name`: "enabled" or "disabled"
    } kind;
    int index = 0;
    std::u16string_view name = {};

    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown Box(int index)
{
    return {Shown::Box, index};
}
Shown Back(int index)
{
    return {Shown::Back, index};
}
Shown Combo(std::u16string_view name)
{
    return {Shown::Combo, 0, name};
}
Shown Caption(int label)
{
    return {Shown::Caption, label};
}
Shown Shape(int index)
{
    return {Shown::Shape, index};
}
Shown Button(std::u16string_view name)
{
    return {Shown::Button, 0, name};
}

constexpr ui::Colour kOldColour = 0x123456;

std::string Describe(const Shown& shown)
{
    switch (shown.kind)
    {
    case Shown::Box: return "txtParameter(" + std::to_string(shown.index) + ")";
    case Shown::Back: return "background of txtParameter(" + std::to_string(shown.index) + ")";
    case Shown::Combo: return Narrow(shown.name);
    case Shown::Caption: return "lbArray(" + std::to_string(shown.index) + ")";
    case Shown::Shape: return "ShapeDiagnosis(" + std::to_string(shown.index) + ")";
    case Shown::Button: return Narrow(shown.name);
    }
    return {};
}

std::u16string ColourName(ui::Colour colour)
{
    switch (colour)
    {
    case 0x0000FF: return u"red";
    case 0x400000: return u"blue";
    case kOldColour: return u"old";
    case ui::SystemWindowColour: return u"window";
    default: return u"?";
    }
}

template <class Control>
std::u16string Read(Control& c, const Shown& shown)
{
    ui::Form& form = c.Form();
    switch (shown.kind)
    {
    case Shown::Box: return form.template Get<ui::TextBox>(u"txtParameter", shown.index).Text();
    case Shown::Back: return ColourName(form.template Get<ui::TextBox>(u"txtParameter", shown.index).BackColour());
    case Shown::Combo: return form.template Get<ui::ComboBox>(shown.name).Text();
    case Shown::Caption: return form.template Get<ui::Label>(u"lbArray", shown.index).Caption();
    case Shown::Shape:
    {
        const ui::Shape& shape = form.template Get<ui::Shape>(u"ShapeDiagnosis", shown.index);
        if (shape.BorderColour() != shape.FillColour() || shape.BackColour() != shape.FillColour())
            return u"mixed";
        return ColourName(shape.FillColour());
    }
    case Shown::Button: return form.template Get<ui::CommandButton>(shown.name).Enabled() ? u"enabled" : u"disabled";
    }
    return {};
}

/// What a control shows before any answer came, as Read gives it.
std::u16string OldText(const Shown& shown)
{
    switch (shown.kind)
    {
    case Shown::Back:
    case Shown::Shape:
    case Shown::Box:
    case Shown::Caption: return u"old";
    case Shown::Combo: return u"";
    case Shown::Button: return u"disabled";
    }
    return {};
}

/// Gives the control its "old" state.
template <class Control>
void MakeOld(Control& c, const Shown& shown)
{
    ui::Form& form = c.Form();
    switch (shown.kind)
    {
    case Shown::Box: form.template Get<ui::TextBox>(u"txtParameter", shown.index).SetText(u"old"); break;
    case Shown::Back: form.template Get<ui::TextBox>(u"txtParameter", shown.index).SetBackColour(kOldColour); break;
    case Shown::Combo: form.template Get<ui::ComboBox>(shown.name).SetListIndex(-1); break;
    case Shown::Caption: form.template Get<ui::Label>(u"lbArray", shown.index).SetCaption(u"old"); break;
    case Shown::Shape:
    {
        ui::Shape& shape = form.template Get<ui::Shape>(u"ShapeDiagnosis", shown.index);
        shape.SetFillColour(kOldColour);
        shape.SetBorderColour(kOldColour);
        shape.SetBackColour(kOldColour);
        break;
    }
    case Shown::Button: form.template Get<ui::CommandButton>(shown.name).SetEnabled(false); break;
    }
}

/// One control a view fills, the tag whose value it shows ("" for a control filled
/// before any value is read) and what it shows then.
struct Fill
{
    std::u16string_view tag;
    Shown control;
    std::u16string text;
};

/// One view's full answer, what it fills in the view's order, and the tag whose
/// absence stops the view in the middle.
struct ViewFixture
{
    const char* name;
    TransmitterView view;
    std::vector<Value> answer;
    std::vector<Fill> fills;
    std::u16string_view stopAt;
};

// The command-13 data: tag, descriptor and the date 5 March 2009.
const std::u16string kTagDescriptorDate =
    EncodePackedAscii(u"TT-101", 8) + EncodePackedAscii(u"INLET TEMP", 16) + u"05036D";
const std::u16string kModelTX330 = u"18" + EncodeAsciiHex(u"TX330", 5);

std::u16string Padded(std::u16string text, std::size_t length)
{
    text.resize(length, u' ');
    return text;
}

std::vector<ViewFixture> Fixtures()
{
    const std::u16string red = u"red", blue = u"blue";
    return {
        {"information",
         TransmitterView::Information,
         {{u"Tag", kTagDescriptorDate},
          {u"Long Tag", EncodeAsciiHex(u"Inlet temperature 1", 32)},
          {u"Descriptor", kTagDescriptorDate},
          {u"Message", EncodePackedAscii(u"CHECKED 2009", 32)},
          {u"Date", kTagDescriptorDate},
          {u"Polling Address", u"0"},
          {u"Final Assembly", u"4660"},
          {u"DeviceSerialNumber", u"1193046"},
          {u"Var Ordering Code", EncodeAsciiHex(u"ORD-330-A", 24)}},
         {{u"Tag", Box(0), u"TT-101  "},
          {u"Tag", Back(0), u"window"},
          {u"Long Tag", Box(1), Padded(u"Inlet temperature 1", 32)},
          {u"Long Tag", Back(1), u"window"},
          {u"Descriptor", Box(2), Padded(u"INLET TEMP", 16)},
          {u"Message", Box(3), Padded(u"CHECKED 2009", 32)},
          {u"Polling Address", Box(5), u"0"},
          {u"Polling Address", Back(5), u"old"},
          {u"Final Assembly", Box(6), u"4660"},
          {u"DeviceSerialNumber", Box(9), u"1193046"},
          {u"Var Ordering Code", Box(10), Padded(u"ORD-330-A", 24)},
          {u"Date", Box(51), u"5/3/2009"},
          {u"Date", Back(51), u"window"}},
         u"Message"},
        {"HART information",
         TransmitterView::HartInformation,
         {{u"Manufacturer Id", u"27413"},
          {u"Device Type", u"53904"},
          {u"Device Profile", u"1"},
          {u"Private Label Distributor", u"27413"},
          {u"Universal Revision", u"7"},
          {u"Transmitter Revision", u"2"},
          {u"Hardware Revision", u"41"},
          {u"Request Preambles", u"5"},
          {u"Response Preambles", u"5"},
          {u"Software Version", u"18"},
          {u"Model Name", kModelTX330}},
         {{u"Manufacturer Id", Box(11), u"Korvalent Instrumentation"},
          {u"Device Type", Box(12), u"TMX"},
          {u"Device Profile", Box(13), u"1"},
          {u"Private Label Distributor", Box(14), u"Korvalent Instrumentation"},
          {u"Universal Revision", Box(16), u"7"},
          {u"Transmitter Revision", Box(17), u"2"},
          {u"Hardware Revision", Box(19), u"5"},
          {u"Hardware Revision", Box(15), u"Bell 202 Voltage"},
          {u"Software Version", Box(21), u"1.2"}},
         u"Universal Revision"},
        {"sensor information",
         TransmitterView::SensorInformation,
         {{u"Var Sensor Type", u"12"},
          {u"Var Sensor Connection", u"3"},
          {u"Upper Range Value", u"100"},
          {u"Lower Range Value", u"-3.456"},
          {u"Var Pv Units", u"32"},
          {u"Meter Installation", u"0"},
          {u"Var Relay Function", u"1"}},
         {{u"", Button(u"cmdCalPointLow"), u"enabled"},
          {u"", Button(u"cmdCalPointHigh"), u"enabled"},
          {u"Var Sensor Type", Box(22), u"Pt 100 IEC"},
          {u"Var Sensor Connection", Box(23), u"Three wires"},
          {u"Upper Range Value", Box(24), u"100.00"},
          {u"Lower Range Value", Box(25), u"-3.46"},
          {u"Var Pv Units", Box(26), u"degC"},
          {u"Meter Installation", Box(7), u"Installed"},
          {u"Var Relay Function", Box(8), u"Not installed"}},
         u"Upper Range Value"},
        {"sensor configuration",
         TransmitterView::SensorConfiguration,
         {{u"Var Sensor Type", u"12"},
          {u"Var Sensor Connection", u"4"},
          {u"Var Cold Junction", u"2"},
          {u"Manual CJC Temp", u"25"}},
         {{u"Var Sensor Type", Combo(u"cmbSnsType"), u"Pt 100 IEC"},
          {u"Var Sensor Connection", Combo(u"cmbSnsConnection"), u"Four wires"},
          {u"Var Cold Junction", Combo(u"cmbColdJunction"), u"Fixed CJC Value"},
          {u"Manual CJC Temp", Box(4), u"25.00"}},
         u"Var Cold Junction"},
        {"Callendar-Van Dusen",
         TransmitterView::CallendarVanDusen,
         {{u"Var Base Resistance", u"100"},
          {u"Var Constant A", u"0.00390830007381737232"},
          {u"Var Constant B", u"-5.77499990351498127e-07"},
          {u"Var Constant C", u"-4.18300010542e-12"}},
         {{u"Var Base Resistance", Box(27), u"100.00"},
          {u"Var Constant A", Box(28), u"0.003908300074"},
          {u"Var Constant B", Box(29), u"-0.000000577500"},
          {u"Var Constant C", Box(30), u"-0.000000000004"}},
         u"Var Constant B"},
        {"working range",
         TransmitterView::WorkingRange,
         {{u"UpperSensorLimit", u"850"},
          {u"LowerSensorLimit", u"-200"},
          {u"Var_Table_Function", u"0"},
          {u"UpperRange_Value", u"100"},
          {u"LowerRange_Value", u"0"},
          {u"Var_Pv_Damping", u"2"},
          {u"Var_Pv_MinSpan", u"10"},
          {u"Loop_Alarm", u"1"},
          {u"Var_Pv_Units", u"32"}},
         {{u"UpperSensorLimit", Box(20), u"850.00"},
          {u"LowerSensorLimit", Box(70), u"-200.00"},
          {u"UpperRange_Value", Box(31), u"100.00"},
          {u"Var_Table_Function", Combo(u"cmbFunctionTable"), u"Disable"},
          {u"LowerRange_Value", Box(32), u"0.00"},
          {u"Var_Pv_MinSpan", Box(33), u"10.00"},
          {u"Loop_Alarm", Combo(u"cmbLoopAlarm"), u"Low"},
          {u"Var_Pv_Units", Combo(u"cmbPVUnitsFamily"), u"Temperature"},
          {u"Var_Pv_Units", Combo(u"cmbPVUnits"), u"degC"},
          {u"Var_Pv_Damping", Box(36), u"2.00"}},
         u"LowerRange_Value"},
        {"table",
         TransmitterView::Table,
         {{u"Var_Table_Function", u"1"},
          {u"Var_Table_Number_Points", u"5"},
          {u"Var_Table_Lower_Limit", u"0"},
          {u"Var_Table_Upper_Limit", u"100"},
          {u"Var_Table_Units", u"32"},
          {u"Var_Special_Unit", EncodeAsciiHex(u"ABC", 5)},
          {u"table_coordinate_x0", u"0"},
          {u"table_coordinate_y0", u"1"},
          {u"table_coordinate_x1", u"2"},
          {u"table_coordinate_y1", u"3"},
          {u"table_coordinate_x2", u"4"},
          {u"table_coordinate_y2", u"5"},
          {u"table_coordinate_x3", u"6"},
          {u"table_coordinate_y3", u"7"},
          {u"table_coordinate_x4", u"8"},
          {u"table_coordinate_y4", u"9"}},
         {{u"Var_Table_Function", Combo(u"cmbFunctionTable"), u"Enable"},
          {u"Var_Table_Number_Points", Box(34), u"5"},
          {u"Var_Table_Lower_Limit", Box(44), u"0.00"},
          {u"Var_Table_Upper_Limit", Box(43), u"100.00"},
          {u"Var_Table_Units", Combo(u"cmbUnitTableFamily"), u"Temperature"},
          {u"Var_Table_Units", Combo(u"cmbUnitTable"), u"degC"},
          {u"Var_Special_Unit", Box(45), u"ABC  "},
          {u"table_coordinate_x0", Box(18), u"0.00"},
          {u"table_coordinate_y0", Box(52), u"1.00"},
          {u"table_coordinate_x1", Box(48), u"2.00"},
          {u"table_coordinate_y1", Box(53), u"3.00"},
          {u"table_coordinate_x2", Box(49), u"4.00"},
          {u"table_coordinate_y2", Box(54), u"5.00"},
          {u"table_coordinate_x3", Box(50), u"6.00"},
          {u"table_coordinate_y3", Box(55), u"7.00"},
          {u"table_coordinate_x4", Box(81), u"8.00"},
          {u"table_coordinate_y4", Box(56), u"9.00"}},
         u"Var_Special_Unit"},
        {"display",
         TransmitterView::Display,
         {{u"Meter_Installation", u"0"}, {u"Var_Pv_Display", u"2"}, {u"Var_Sv_Display", u"0"}},
         {{u"Meter_Installation", Combo(u"cmbIntegralMeter"), u"Installed"},
          {u"Var_Pv_Display", Combo(u"cmbFirstvar"), u"PV"},
          {u"Var_Sv_Display", Combo(u"cmbSecondVar"), u"mA"}},
         u"Var_Pv_Display"},
        {"output relay",
         TransmitterView::OutputRelay,
         {{u"Var Relay Function", u"0"},
          {u"Var Relay1 Selection", u"1"},
          {u"Var Relay1 Hysteresis", u"0.5"},
          {u"Var Relay1 Value", u"10"},
          {u"Var Relay2 Selection", u"2"},
          {u"Var Relay2 Hysteresis", u"1.25"},
          {u"Var Relay2 Value", u"90"}},
         {{u"Var Relay Function", Combo(u"cmbRelayFunction"), u"Installed"},
          {u"Var Relay1 Selection", Combo(u"cmbRelay1Selection"), u"Low"},
          {u"Var Relay1 Hysteresis", Box(38), u"0.50"},
          {u"Var Relay1 Value", Box(39), u"10.00"},
          {u"Var Relay2 Selection", Combo(u"cmbRelay2Selection"), u"High"},
          {u"Var Relay2 Hysteresis", Box(41), u"1.25"},
          {u"Var Relay2 Value", Box(42), u"90.00"}},
         u"Var Relay2 Selection"},
        {"HART configuration",
         TransmitterView::HartConfiguration,
         {{u"CurrentMode", u"1"},
          {u"ReqPreambles", u"5"},
          {u"RespPreambles", u"6"},
          {u"WriteProtect", u"0"},
          {u"Polling_Address", u"5"}},
         {{u"ReqPreambles", Combo(u"cmbRequestPreambles"), u"5"},
          {u"RespPreambles", Combo(u"cmbResponsePreambles"), u"6"},
          {u"WriteProtect", Combo(u"cmbWriteProtection"), u"Disabled"},
          {u"Polling_Address", Box(47), u"5"},
          {u"CurrentMode", Combo(u"cmbLoopCurrentMode"), u"Enabled"}},
         u"WriteProtect"},
        {"change counters",
         TransmitterView::ChangeCounters,
         {{u"Var scale counter", u"1"},
          {u"Var function counter", u"2"},
          {u"Var 4ma_trim counter", u"3"},
          {u"Var 20ma_trim counter", u"4"},
          {u"Var user_trim counter", u"5"},
          {u"Var fail_safe counter", u"6"},
          {u"Var sensor_type counter", u"7"},
          {u"Var temperature trim counter", u"8"},
          {u"Var damping counter", u"9"},
          {u"Var cold junction counter", u"10"},
          {u"Var multidrop counter", u"11"},
          {u"Var van dusen counter", u"12"}},
         {{u"Var scale counter", Box(37), u"1"},
          {u"Var function counter", Box(40), u"2"},
          {u"Var 4ma_trim counter", Box(46), u"3"},
          {u"Var 20ma_trim counter", Box(57), u"4"},
          {u"Var user_trim counter", Box(58), u"5"},
          {u"Var fail_safe counter", Box(59), u"6"},
          {u"Var sensor_type counter", Box(60), u"7"},
          {u"Var temperature trim counter", Box(61), u"8"},
          {u"Var damping counter", Box(62), u"9"},
          {u"Var cold junction counter", Box(63), u"10"},
          {u"Var multidrop counter", Box(64), u"11"},
          {u"Var van dusen counter", Box(65), u"12"}},
         u"Var sensor_type counter"},
        {"diagnosis",
         TransmitterView::Diagnosis,
         {{u"Device Status", u"129"},
          {u"Device specific status 0", u"4"},
          {u"Extended fld device status", u"2"},
          {u"Standardized status 0", u"64"}},
         {{u"Device Status", Shape(7), red},
          {u"Device Status", Shape(1), blue},
          {u"Device Status", Shape(0), red},
          {u"Device specific status 0", Shape(13), red},
          {u"Device specific status 0", Shape(15), blue},
          {u"Extended fld device status", Shape(22), red},
          {u"Extended fld device status", Shape(21), blue},
          {u"Standardized status 0", Shape(25), red},
          {u"Standardized status 0", Shape(31), blue}},
         u"Extended fld device status"},
        {"observe",
         TransmitterView::Observe,
         {{u"LoopCurrent", u"12"},
          {u"PercentRange", u"50"},
          {u"PVUnit", u"32"},
          {u"PV", u"25.5"},
          {u"SVUnit", u"33"},
          {u"SV", u"77.9"},
          {u"TVUnit", u"39"},
          {u"TV", u"12"},
          {u"QVUnit", u"57"},
          {u"QV", u"1.#QNAN"}},
         {{u"LoopCurrent", Box(77), u"12.00"},
          {u"PercentRange", Box(76), u"50.00"},
          {u"PV", Box(75), u"25.50"},
          {u"SV", Box(74), u"77.90"},
          {u"TV", Box(73), u"12.00"},
          {u"QV", Box(72), u"1.#QNAN"},
          {u"PVUnit", Caption(43), u"degC"},
          {u"SVUnit", Caption(38), u"degF"},
          {u"TVUnit", Caption(15), u"mA"},
          {u"QVUnit", Caption(10), u"%"}},
         u"TV"},
        {"temperature",
         TransmitterView::Temperature,
         {{u"Unit Temp", u"32"}, {u"Temp", u"21.256"}},
         {{u"Unit Temp", Caption(118), u"degC"},
          {u"Unit Temp", Caption(117), u"degC"},
          {u"Unit Temp", Caption(137), u"degC"},
          {u"Temp", Box(66), u"21.26"},
          {u"Temp", Box(35), u"21.26"}},
         u"Temp"},
        {"calibration temperature",
         TransmitterView::CalTemperature,
         {{u"Unit Temp", u"33"}, {u"Temp", u"70"}},
         {{u"Unit Temp", Caption(117), u"degF"}, {u"Unit Temp", Caption(137), u"degF"}, {u"Temp", Box(35), u"70.00"}},
         u"Temp"},
        {"current",
         TransmitterView::Current,
         {{u"Current", u"4.0012"}},
         {{u"", Caption(117), u"mA"},
          {u"", Caption(137), u"mA"},
          {u"Current", Box(35), u"4.00"},
          {u"Current", Box(69), u"4.00"}},
         u"Current"},
        {"minimum and maximum",
         TransmitterView::MaxMin,
         {{u"Min PV Value", u"-10"},
          {u"Max PV Value", u"120"},
          {u"Min SV Value", u"15"},
          {u"Max SV Value", u"1.#INF"},
          {u"Var_Pv_Units", u"32"}},
         {{u"Min PV Value", Box(85), u"-10.00"},
          {u"Max PV Value", Box(86), u"120.00"},
          {u"Min SV Value", Box(83), u"15.00"},
          {u"Max SV Value", Box(84), u"1.#INF"},
          {u"Var_Pv_Units", Caption(75), u"degC"},
          {u"Var_Pv_Units", Caption(86), u"degC"},
          {u"Var_Pv_Units", Caption(87), u"degC"},
          {u"Var_Pv_Units", Caption(88), u"degC"}},
         u"Min SV Value"},
    };
}

/// The answer delivered with the view's reason, every control of `fills` made old first.
void Deliver(Harness& control, TransmitterView view, const std::u16string& answer, const std::vector<Fill>& fills)
{
    control.OnControl([&](auto& c) {
        for (const Fill& fill : fills)
            MakeOld(c, fill.control);
    });
    control.Notice(static_cast<LONG>(view), answer);
}

/// Checks each of `fills`; those from position `stop` on still show the old state.
void ExpectFilled(Harness& control, const std::vector<Fill>& fills, std::size_t stop)
{
    control.OnControl([&](auto& c) {
        for (std::size_t k = 0; k < fills.size(); ++k)
        {
            const Fill& fill = fills[k];
            const std::u16string expected = k < stop ? fill.text : OldText(fill.control);
            EXPECT_EQ(Narrow(Read(c, fill.control)), Narrow(expected)) << Describe(fill.control);
        }
    });
}

TEST(TransmitterViewTest, EveryViewFillsItsPageAndStopsAtTheFirstValueMissing)
{
    for (const ViewFixture& fixture : Fixtures())
    {
        SCOPED_TRACE(fixture.name);
        const int failedBefore = FailedChecks();
        Harness control;
        control.Connect();

        Deliver(control, fixture.view, Answer(fixture.answer), fixture.fills);
        ExpectFilled(control, fixture.fills, fixture.fills.size());

        // Without one value the view ends there: what came before it is filled.
        const auto stop = std::find_if(fixture.fills.begin(), fixture.fills.end(),
                                       [&](const Fill& fill) { return fill.tag == fixture.stopAt; });
        ASSERT_NE(stop, fixture.fills.end());
        Deliver(control, fixture.view, Answer(Changed(fixture.answer, fixture.stopAt, std::nullopt)), fixture.fills);
        ExpectFilled(control, fixture.fills, static_cast<std::size_t>(stop - fixture.fills.begin()));

        // A text that is no document changes nothing, not even what comes first.
        Deliver(control, fixture.view, u"<ViewData><ControlData tag=\"Tag\"", fixture.fills);
        const auto first = std::find_if(fixture.fills.begin(), fixture.fills.end(),
                                        [](const Fill& fill) { return !fill.tag.empty(); });
        ExpectFilled(control, fixture.fills, static_cast<std::size_t>(first - fixture.fills.begin()));

        EXPECT_EQ(control.Panel(4), u"");
        EXPECT_TRUE(control.Get([&](auto&) { return control.Boxes().Shown(); }).empty());
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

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
    EXPECT_TRUE(TransmitterViews::Tags(TransmitterView::DeviceIdAndWriteProtect).empty());
}

/// The fixture of `view`.
ViewFixture FixtureOf(TransmitterView view)
{
    for (ViewFixture& fixture : Fixtures())
        if (fixture.view == view)
            return fixture;
    ADD_FAILURE() << "no fixture";
    return {};
}

TEST(TransmitterViewTest, ConversionsOfNumbersDatesRevisionsAndSensorTypes)
{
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
        Harness control;
        control.Connect();
        control.OnControl(
            [&](auto& c) { c.Form().SetLocale(std::make_shared<ui::FixedLocale>(std::u16string(row.separator))); });
        const ViewFixture fixture = FixtureOf(row.view);
        control.Notice(static_cast<LONG>(row.view),
                       Answer(Changed(fixture.answer, row.tag, std::u16string(row.value))));
        EXPECT_EQ(Narrow(control.Get([&](auto& c) { return Read(c, row.control); })), Narrow(row.shown));
    }
}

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
    control.Notice(static_cast<LONG>(TransmitterView::HartInformation),
                   Answer(Changed(FixtureOf(TransmitterView::HartInformation).answer, u"Model Name",
                                  u"18" + EncodeAsciiHex(model, 5))));
    return control.Get([](auto& c) {
        return std::pair(c.Form().template Get<ui::TextBox>(u"txtParameter", 11).Text(),
                         c.Form().template Get<ui::TextBox>(u"txtParameter", 12).Text());
    });
}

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
    control.OnControl([](auto& c) { c.Form().template Get<ui::TextBox>(u"txtParameter", 36).SetText(u"old damping"); });
    std::vector<Value> answer = FixtureOf(TransmitterView::WorkingRange).answer;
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
    return {views.begin(), views.end()};
}

TEST(TransmitterViewTest, TheWorkingRangeOffersTheFamiliesItsTableFunctionAllows)
{
    const std::vector<std::u16string> pressureUnits =
        Texts(UnitLists::UnitList(u"Pressure", UnitLists::UnitListKind::WorkingRange));
    const auto all = UnitLists::UnitFamilyList();

    // "Enable" with a pressure unit (psi, 6): every family.
    const RangeShown enabled = WorkingRangeWith<PrjTMX330DTM>(u"1", u"6");
    EXPECT_EQ(enabled.families, std::vector<std::u16string>(all.begin(), all.end()));
    EXPECT_EQ(Narrow(enabled.family), "Pressure");
    EXPECT_EQ(enabled.units, pressureUnits);
    EXPECT_EQ(Narrow(enabled.unit), "psi");
    EXPECT_EQ(Narrow(enabled.damping), "2.00");

    const RangeShown disabled = WorkingRangeWith<PrjTMX330DTM>(u"0", u"32");
    EXPECT_EQ(disabled.families, (std::vector<std::u16string>{u"Temperature", u"Voltage", u"Resistance", u"Current"}));
    EXPECT_EQ(Narrow(disabled.family), "Temperature");
    EXPECT_EQ(Narrow(disabled.unit), "degC");

    EXPECT_EQ(WorkingRangeWith<TMX310DTM>(u"0", u"32").families,
              (std::vector<std::u16string>{u"Temperature", u"Voltage", u"Resistance"}));

    // The pressure family is not offered: the view stops and the damping keeps its text.
    const RangeShown stopped = WorkingRangeWith<PrjTMX330DTM>(u"0", u"6");
    EXPECT_EQ(Narrow(stopped.family), "");
    EXPECT_EQ(Narrow(stopped.damping), "old damping");
}

TEST(TransmitterViewTest, TheColdJunctionShowsTheManualValueOnlyWhenFixed)
{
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
    control.OnControl([](auto& c) {
        ui::ComboBox& junction = c.Form().template Get<ui::ComboBox>(u"cmbColdJunction");
        const auto& items = junction.Items();
        EXPECT_TRUE(
            junction.UserSelect(static_cast<int>(std::find(items.begin(), items.end(), u"Internal") - items.begin())));
        EXPECT_FALSE(c.Form().template Get<ui::TextBox>(u"txtParameter", 4).Visible());
    });
}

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
        control.Notice(UpdateReason::ResponseCode, row.code.empty()
                                                       ? Answer({{u"Other", u"7"}})
                                                       : Answer({{u"Response Code", std::u16string(row.code)}}));
        const std::vector<ui::ShownMessageBox> boxes = control.Get([&](auto&) { return control.Boxes().Shown(); });
        if (row.text.empty())
        {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(boxes, (std::vector<ui::ShownMessageBox>{{std::u16string(row.text), u"Response Code",
                                                            ui::MessageBoxIcon::Critical, ui::MessageBoxButtons::Ok,
                                                            ui::IDOK}}));
    }
}

TEST(TransmitterViewTest, ANoticeArrivingWhileABoxIsOpenRunsAfterItCloses)
{
    Harness control;
    control.Connect();
    const std::u16string second = Answer({{u"Response Code", u"16"}});
    bool queuedWhileOpen = false;
    control.OnControl([&](auto& c) {
        control.Boxes().Answer(ui::IDOK, [&] {
            VARIANT details;
            VariantInit(&details);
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
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[0].text), "In Write Protect Mode!");
    EXPECT_EQ(Narrow(boxes[1].text), "Device returned response code 16!");
}

TEST(TransmitterViewTest, ThePollingAddressComesFromTheHartConfigurationOnly)
{
    Harness control;
    control.Connect();
    control.OnControl([](auto& c) { c.Form().template Get<ui::TextBox>(u"txtParameter", 47).SetText(u"3"); });
    control.Notice(static_cast<LONG>(TransmitterView::DeviceIdAndWriteProtect),
                   Answer({{u"Device Id", u"1193046"}, {u"Var Write Protect", u"0"}}));
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Box(47)); })), "3");
    control.Notice(static_cast<LONG>(TransmitterView::HartConfiguration),
                   Answer(FixtureOf(TransmitterView::HartConfiguration).answer));
    EXPECT_EQ(Narrow(control.Get([](auto& c) { return Read(c, Box(47)); })), "5");
}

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
