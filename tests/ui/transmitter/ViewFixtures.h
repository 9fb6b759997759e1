// The answers of the transmitter's views as its read groups give them, one
// fixture per view with what each fills, and the reading and marking of the
// controls a view fills; for the view tests and the on-screen pages.
//
//   for (const ViewFixture& fixture : Fixtures())
//       control.Notice(static_cast<LONG>(fixture.view), Answer(fixture.answer));
#pragma once

#include "tests/ui/common/TextTrace.h"

#include "ui/common/mFunctionsHART.h"

#include "devices/TransmitterRequestIds.h"

#include "framework/documents/ViewDataDocument.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shape.h"
#include "platform/ui/TextBox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TransmitterViewFixtures {

using mFunctionsHART::EncodeAsciiHex;
using mFunctionsHART::EncodePackedAscii;

// ---- Answers ---------------------------------------------------------------------

/// One value of an answer: its tag and its text.
using Value = std::pair<std::u16string, std::u16string>;

/// The answer text of `values`, as a read group builds it.
inline std::u16string Answer(const std::vector<Value>& values)
{
    // The document is local, so every call starts from an empty answer.
    CViewDataDocument document;
    // Values go in by vector order, and a tag given twice is passed on twice. Each key and text is
    // copied into a `_bstr_t` because that is what the document takes; the third argument stays
    // empty for every value.
    for (const auto& [tag, value] : values)
        document.AddControlData(_bstr_t(std::u16string_view(tag)), _bstr_t(std::u16string_view(value)), _bstr_t(u""),
                                true, false);
    // The view points at text that does not outlive this function, so it is copied into a string
    // of its own before the return.
    return std::u16string(document.GetXML().view());
}

/// `values` with the value of `tag` replaced, or without it when `value` is none.
inline std::vector<Value> Changed(std::vector<Value> values, std::u16string_view tag,
                                  std::optional<std::u16string> value)
{
    // `values` is a copy taken by the parameter, so the caller's list, usually a fixture's
    // `answer`, stays as it was and one fixture can serve many changed answers.
    for (auto it = values.begin(); it != values.end(); ++it)
    {
        // Tags are compared whole and by case. Only the first match is changed; a second entry
        // with the same tag would be kept.
        if (it->first != tag)
            continue;
        // An optional that holds an empty string is still a value: it leaves the tag in the answer
        // with empty text. Only `std::nullopt` takes the tag out.
        if (value)
            it->second = *value;
        else
            values.erase(it);
        // The return must follow the erase at once, since `erase` makes `it` invalid and a further
        // `++it` would be undefined.
        return values;
    }
    // A mistyped tag would otherwise hand back the full answer and let a test pass without testing
    // anything. ADD_FAILURE marks the test as failed but lets it run on, which a function with a
    // return value needs; the fatal FAIL() works only in void functions.
    ADD_FAILURE() << "no tag " << Narrow(tag);
    return values;
}

// ---- What a page shows -------------------------------------------------------------

/// One control a view fills, read back as text.
struct Shown
{
    // The enumerators share their names with the helper functions below, so outside this struct
    // they are written `Shown::Box`, while a plain `Box(3)` calls the helper. A new kind needs a
    // case in Describe, Read, OldText and MakeOld.
    enum Kind
    {
        // Text and background of one text box are two separate kinds, so each is marked and read
        // without touching the other.
        Box,     // txtParameter(index)'s text
        Back,    // txtParameter(index)'s background: "window" or "old"
        Combo,   // `name`'s selected item
        Caption, // lbArray(index)
        Shape,   // ShapeDiagnosis(index): "red", "blue" or "old"
        Button,  // `name`: "enabled" or "disabled"
    } kind;
    // Index within the control array; it stays 0 for Combo and Button, which are found by name.
    int index = 0;
    // Empty for the kinds found by index. The view does not own its characters, so it must point
    // at text that lives as long as this object, such as a string literal.
    std::u16string_view name = {};

    // Compares kind, index and name, the name by its characters. `Box(5)` and `Back(5)` therefore
    // differ although they concern the same text box, and two Combos with the same name are equal
    // wherever their literals are stored.
    friend bool operator==(const Shown&, const Shown&) = default;
};

inline Shown Box(int index)
{
    return {Shown::Box, index};
}
inline Shown Back(int index)
{
    return {Shown::Back, index};
}
inline Shown Combo(std::u16string_view name)
{
    return {Shown::Combo, 0, name};
}
inline Shown Caption(int label)
{
    return {Shown::Caption, label};
}
inline Shown Shape(int index)
{
    return {Shown::Shape, index};
}
inline Shown Button(std::u16string_view name)
{
    return {Shown::Button, 0, name};
}

// The mark for "not touched yet". It has to differ from each colour a view may paint; as a case
// label beside the others in ColourName it cannot equal one of those, or the switch would not
// compile.
constexpr ui::Colour kOldColour = 0x123456;

// Names the control for a failure message: `Back(51)` gives "background of txtParameter(51)",
// while a Combo or Button gives just its control name.
inline std::string Describe(const Shown& shown)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (shown.kind)
    {
    case Shown::Box: return "txtParameter(" + std::to_string(shown.index) + ")";
    case Shown::Back: return "background of txtParameter(" + std::to_string(shown.index) + ")";
    case Shown::Combo: return Narrow(shown.name);
    case Shown::Caption: return "lbArray(" + std::to_string(shown.index) + ")";
    case Shown::Shape: return "ShapeDiagnosis(" + std::to_string(shown.index) + ")";
    case Shown::Button: return Narrow(shown.name);
    }
    // Reached only if `kind` holds a value outside the enumerators.
    return {};
}

// Turns a colour into the word the fixtures use, so that a failed comparison prints "red" or "old"
// instead of a number.
inline std::u16string ColourName(ui::Colour colour)
{
    switch (colour)
    {
    // Red sits in the low byte and blue in the third one, the reverse of the usual RRGGBB
    // notation: 0x0000FF is full red and 0x400000 a dark blue.
    case 0x0000FF: return u"red";
    case 0x400000: return u"blue";
    case kOldColour: return u"old";
    case ui::SystemWindowColour: return u"window";
    // A colour outside the list matches no expected text, so an unexpected repaint shows up as a
    // mismatch.
    default: return u"?";
    }
}

// A template, so it takes any control class whose `Form()` gives a `ui::Form`. Its result is
// compared with a Fill's `text` or with OldText, so the words used in these three places must stay
// the same.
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
        // The `ui::` is needed, because plain `Shape` here means the helper function above.
        const ui::Shape& shape = form.template Get<ui::Shape>(u"ShapeDiagnosis", shown.index);
        // A view has to paint border, fill and background alike. If only the fill turned red and
        // the border kept kOldColour, the result is "mixed", which equals neither "red" nor "old",
        // so a half-painted shape fails either comparison.
        if (shape.BorderColour() != shape.FillColour() || shape.BackColour() != shape.FillColour())
            return u"mixed";
        return ColourName(shape.FillColour());
    }
    case Shown::Button: return form.template Get<ui::CommandButton>(shown.name).Enabled() ? u"enabled" : u"disabled";
    }
    return {};
}

/// What a control shows before any answer came, as Read gives it.
inline std::u16string OldText(const Shown& shown)
{
    // Has to agree with what Read returns right after MakeOld. A Fill shows that the view did its
    // work only when its text differs from this one: "enabled" for a button does, "disabled" would
    // look the same as a button never touched.
    switch (shown.kind)
    {
    case Shown::Back:
    case Shown::Shape:
    case Shown::Box:
    case Shown::Caption: return u"old";
    // MakeOld clears the selection instead of writing a mark, so the untouched state of a combo
    // box is empty text.
    case Shown::Combo: return u"";
    case Shown::Button: return u"disabled";
    }
    return {};
}

/// Gives the control its "old" state.
template <class Control>
void MakeOld(Control& c, const Shown& shown)
{
    // Run this for the controls of interest before the answer is given; whatever still reads as
    // OldText afterwards was not reached by the view.
    ui::Form& form = c.Form();
    switch (shown.kind)
    {
    case Shown::Box: form.template Get<ui::TextBox>(u"txtParameter", shown.index).SetText(u"old"); break;
    case Shown::Back: form.template Get<ui::TextBox>(u"txtParameter", shown.index).SetBackColour(kOldColour); break;
    // Index -1 means no item is selected. The items themselves remain, so the view can still pick
    // one.
    case Shown::Combo: form.template Get<ui::ComboBox>(shown.name).SetListIndex(-1); break;
    case Shown::Caption: form.template Get<ui::Label>(u"lbArray", shown.index).SetCaption(u"old"); break;
    case Shown::Shape:
    {
        // All three colours are set together; with one left out, Read would give "mixed" instead
        // of "old" before any answer came.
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
    // One tag may stand in several fills, as "Unit Temp" does for three captions. Like `name` in
    // Shown, this is a view that owns nothing, so it is meant for literals.
    std::u16string_view tag;
    Shown control;
    // Written exactly as Read returns it, trailing spaces included. It can also be "old", as for
    // `Back(5)` in the information view, where the address is filled in but the background keeps
    // its colour.
    std::u16string text;
};

/// One view's full answer, what it fills in the view's order, and the tag whose
/// absence stops the view in the middle.
struct ViewFixture
{
    // Only the pointer is stored, so it has to be a literal or other text that lasts for the whole
    // run.
    const char* name;
    TransmitterView view;
    // May hold tags that have no entry in `fills`, such as "Model Name" in the HART information
    // view.
    std::vector<Value> answer;
    // The order is that of filling and can differ from the answer's. In the observe view "PVUnit"
    // comes before "PV" in the answer, but its caption is filled only after all the value boxes.
    std::vector<Fill> fills;
    // Splits `fills` in two. For the information view it is "Message": Tag, Long Tag and
    // Descriptor come before it and get filled, while the boxes from `Box(3)` on keep their old
    // state. It has to be a tag found in `answer`, or Changed reports a failure.
    std::u16string_view stopAt;
};

// The command-13 data: tag, descriptor and the date 5 March 2009.
inline const std::u16string kTagDescriptorDate =
    EncodePackedAscii(u"TT-101", 8) + EncodePackedAscii(u"INLET TEMP", 16) + u"05036D";
// Stands in the answer of the HART information view only, and no fill there shows it. As an inline
// variable it is one object for all files that include this header.
inline const std::u16string kModelTX330 = u"18" + EncodeAsciiHex(u"TX330", 5);

// Gives the expected text of a fixed-width field, which is shown with its trailing spaces:
// `Padded(u"INLET TEMP", 16)` adds six to the ten characters.
inline std::u16string Padded(std::u16string text, std::size_t length)
{
    // `resize` also cuts, so text longer than `length` would lose its end without notice.
    text.resize(length, u' ');
    return text;
}

// Builds the whole list anew on each call. Looping directly over `Fixtures()` is fine, since the
// loop keeps the result alive, but a reference into `Fixtures()[0]` dangles once the statement
// ends; store the list first. Numbers are chosen so that rounding shows: -3.456 becomes "-3.46"
// and 21.256 becomes "21.26", while the Callendar-Van Dusen constants keep twelve decimals. The
// non-finite texts "1.#QNAN" and "1.#INF" come through unchanged.
inline std::vector<ViewFixture> Fixtures()
{
    // Must be the words ColourName returns, as the diagnosis fills are compared with them.
    const std::u16string red = u"red", blue = u"blue";
    // Some values are packed. The date 05036D is day 5, month 3 and year 1900 + 0x6D (109), shown
    // as "5/3/2009". Hardware revision 41 is 5 * 8 + 1: the upper five bits give revision 5, the
    // lower three the signalling code 1, "Bell 202 Voltage". Software version 18 is 0x12, shown as
    // "1.2". In the diagnosis view a set bit is red and a clear one blue: device status 129 is
    // 0x81, so shapes 7 and 0 are red and shape 1 is blue. The statuses 4, 2 and 64 have one bit
    // set each, checked with one red and one blue shape.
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

} // namespace TransmitterViewFixtures
