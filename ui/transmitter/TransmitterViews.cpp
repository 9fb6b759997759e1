// The views' rows, their conversions, the status indicators and the response codes.
#include "ui/transmitter/TransmitterViews.h"

#include "ui/transmitter/TransmitterForm.h"
#include "ui/transmitter/TransmitterLists.h"

#include "ui/common/FormLayout.h"
#include "ui/common/AnswerDocument.h"
#include "ui/common/NumberText.h"
#include "ui/common/ResponseCodeBox.h"
#include "ui/common/ViewTexts.h"
#include "ui/common/mEnumerated.h"
#include "ui/common/mFunctionsHART.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/Shape.h"
#include "platform/ui/TextBox.h"
#include "platform/win32/CrtText.h"

#include <algorithm>
#include <span>

namespace TransmitterViews {
namespace {

// Colours keep red in the low byte and blue in the third, so 0x0000FF is pure red and 0x400000 a
// quarter-strength blue. Written in the usual RRGGBB order, the two would swap their hues.
constexpr ui::Colour kAlarmColour = 0x0000FF;   // red
constexpr ui::Colour kNoAlarmColour = 0x400000; // dark blue
// Compared before any shape is looked up, so 255 can never serve as the index of a real indicator.
constexpr int kNoIndicator = 255;

/// The maker's texts the HART information page shows for a device of the build's model.
constexpr std::u16string_view kMakerCode = u"27413";
constexpr std::u16string_view kMakerName = u"Korvalent Instrumentation";
// Codes are compared as text, not as numbers: only this exact spelling matches, so a leading zero
// or a space in the answer would leave the number on the page.
constexpr std::u16string_view kFamilyCode = u"53904";
constexpr std::u16string_view kFamilyName = u"TMX";

/// One view's run: its context and what an earlier row left for a later one.
struct ViewRun
{
    // A reference, so what a conversion writes to the sensor or unit family lands in the caller's
    // strings and outlasts the view, even one that ends early.
    ViewContext& context;
    /// The user's decimal separator, read once for the whole view.
    std::u16string separator = context.form.Locale().DecimalSeparator();
    // Empty until KeepModelName has run, so a row whose conversion asks IsOwnModel must come after
    // the "Model Name" row.
    std::u16string modelName = {}; // decoded from "Model Name"

    const std::u16string& Separator() const { return separator; }
};

/// What a row's value becomes; a row without a tag gets an empty value.
using Convert = std::u16string (*)(ViewRun& run, std::u16string_view value);

/// Where a row puts what its conversion gave.
enum class Into
{
    Nothing, // the conversion did the row's work
    Box,     // txtParameter(index)
    Combo,   // selects the item of that name in `combo`
    Caption, // of lbArray(index)
};

// One step of a view. The tables are constexpr and hold only literals and function pointers, so a
// row owns nothing, and the tags and combo names stay valid for the whole run of the program.
struct ViewRow
{
    std::u16string_view tag; // empty: the row reads no value
    Convert convert;
    Into into = Into::Nothing;
    int index = 0;
    std::u16string_view combo = {};
    bool resetBackground = false; // the control's background becomes the window colour
};

// `reset` is for boxes whose background may have been changed since the last fill; Put gives them
// the window colour again once the new text is in.
constexpr ViewRow Box(std::u16string_view tag, int index, Convert convert, bool reset = false)
{
    return {tag, convert, Into::Box, index, {}, reset};
}
// The index stays 0 and is not read, since a combo box is found by its own name and not as a
// member of a control array.
constexpr ViewRow Combo(std::u16string_view tag, std::u16string_view combo, Convert convert, bool reset = false)
{
    return {tag, convert, Into::Combo, 0, combo, reset};
}
// Takes no `reset`, because Put changes nothing but the text of a label.
constexpr ViewRow Caption(std::u16string_view tag, int label, Convert convert)
{
    return {tag, convert, Into::Caption, label};
}
/// A row whose conversion does all its work.
constexpr ViewRow Act(std::u16string_view tag, Convert convert)
{
    return {tag, convert};
}

// ---- Conversions ----------------------------------------------------------------

std::u16string Raw(ViewRun&, std::u16string_view value)
{
    return std::u16string(value);
}

// The separator comes from the run, so every number of a view is written with the same one, even
// if a selection handler runs in between.
std::u16string Fixed2(ViewRun& run, std::u16string_view value)
{
    return NumberText::FormatFixed(value, 2, run.Separator());
}

// Twelve decimals for the Callendar-Van Dusen coefficients: a typical B of about -5.775E-7 would
// read as zero with two decimals, but shows as -0.000000577500 here.
std::u16string Fixed12(ViewRun& run, std::u16string_view value)
{
    return NumberText::FormatFixed(value, 12, run.Separator());
}

/// The name of the code by one of the code tables.
template <std::u16string (*NameOf)(std::int16_t)>
std::u16string Named(ViewRun&, std::u16string_view value)
{
    // NameOf is a template argument and not a parameter, so each table's lookup becomes a plain
    // function with the Convert signature, which a constexpr row can store.
    return NameOf(NumberText::ReadInt16(value));
}

/// The unit's name; the unit family becomes the unit's.
std::u16string UnitName(ViewRun& run, std::u16string_view value)
{
    // The family is handed over as an output, so each call overwrites the one before. Code that
    // needs the family of a certain unit must read it before the next unit is translated.
    return mEnumerated::GetUnitName(NumberText::ReadInt16(value), run.context.unitFamily);
}

// Ignores its value, so its rows carry no tag: the loop current has a fixed unit that the answer
// need not supply.
std::u16string Milliamps(ViewRun&, std::u16string_view)
{
    return u"mA";
}

// The HART identification: the command-13 data carry tag (bytes 1-6), descriptor
// (7-18) and date (19-21).
std::u16string TagText(ViewRun&, std::u16string_view value)
{
    return ViewTexts::TagText(value);
}

std::u16string DescriptorText(ViewRun&, std::u16string_view value)
{
    return ViewTexts::DescriptorText(value);
}

std::u16string MessageText(ViewRun&, std::u16string_view value)
{
    return ViewTexts::MessageText(value);
}

std::u16string LongTagText(ViewRun&, std::u16string_view value)
{
    return mFunctionsHART::DecodeLongTag(value);
}

std::u16string OrderingCodeText(ViewRun&, std::u16string_view value)
{
    return mFunctionsHART::DecodeOrderingCode(value);
}

std::u16string SpecialUnitText(ViewRun&, std::u16string_view value)
{
    return mFunctionsHART::DecodeSpecialUnit(value);
}

std::u16string DateText(ViewRun&, std::u16string_view value)
{
    return ViewTexts::DateText(value);
}

std::u16string PollingAddress(ViewRun&, std::u16string_view value)
{
    // The address goes through an integer, so the box gets its plain decimal form, whereas the
    // information view shows the answer's own text by Raw.
    return FormatInt32(NumberText::ReadInt16(value));
}

// The HART information: identity texts only for a device of the build's own model.
std::u16string KeepModelName(ViewRun& run, std::u16string_view value)
{
    // The name is kept for later rows. The empty result reaches no control, because the row is
    // made by Act and Put does nothing for it.
    run.modelName = mFunctionsHART::DecodeModelName(value);
    return {};
}

// Compares the decoded name with the profile's exactly, case included.
bool IsOwnModel(const ViewRun& run)
{
    return run.modelName == run.context.profile.modelName;
}

std::u16string MakerText(ViewRun& run, std::u16string_view value)
{
    // Both conditions must hold: 27413 becomes the maker's name on a device of the profile's
    // model, while the same code on another model, or another code on this model, stays a number.
    // The rows for the manufacturer and the private label distributor both use this rule.
    return std::u16string(value == kMakerCode && IsOwnModel(run) ? kMakerName : value);
}

std::u16string FamilyText(ViewRun& run, std::u16string_view value)
{
    // Works like MakerText, with the family's own code and name.
    return std::u16string(value == kFamilyCode && IsOwnModel(run) ? kFamilyName : value);
}

/// Bits 7-3 of the byte.
std::u16string HardwareRevision(ViewRun&, std::u16string_view value)
{
    return ViewTexts::HardwareRevision(value);
}

/// Bits 2-0 of the hardware-revision byte.
std::u16string PhysicalSignal(ViewRun&, std::u16string_view value)
{
    return ViewTexts::PhysicalSignal(value);
}

/// The byte's hex digits with a point between them ("1.2"; one digit: "5.").
std::u16string SoftwareVersion(ViewRun&, std::u16string_view value)
{
    return ViewTexts::SoftwareVersion(value);
}

/// The sensor's name; its family decides the point trims: ohms up to code 125, millivolts from 126.
std::u16string SensorType(ViewRun& run, std::u16string_view value)
{
    // Code 125 gives "Ohm" and 126 gives "mV". BuildPointTrim tells the same two texts apart to
    // pick the unit code it sends, so a change of spelling here must be made there too.
    const std::int16_t code = NumberText::ReadInt16(value);
    run.context.sensorFamily = code <= 125 ? u"Ohm" : u"mV";
    return mEnumerated::GetSensorTypeName(code);
}

std::u16string EnablePointTrims(ViewRun& run, std::u16string_view)
{
    // This is the first row of its view, so the buttons are already enabled if a later value fails
    // and ends the view.
    run.context.form.Get<ui::CommandButton>(u"cmdCalPointLow").SetEnabled(true);
    run.context.form.Get<ui::CommandButton>(u"cmdCalPointHigh").SetEnabled(true);
    return {};
}

/// Selects `name` in `combo` (running its selection handler); an empty name or one
/// it lacks ends the view.
void SelectItem(ui::ComboBox& combo, std::u16string_view name)
{
    // The match is exact, case included. Checking before SetText keeps a name the list lacks from
    // being written into the box, and the earlier selection stays when the view ends.
    const std::vector<std::u16string>& items = combo.Items();
    if (name.empty() || std::find(items.begin(), items.end(), name) == items.end())
        throw ViewStopped("the list has no such item");
    // The selection handler runs inside this call and may refill other lists, so rows that depend
    // on this choice have to come later. `items` is not used after this point.
    combo.SetText(name);
}

/// The working range's unit families: all of them, or with the table function
/// "Disable" those of the sensors.
std::u16string WorkingRangeFamilies(ViewRun& run, std::u16string_view)
{
    // Reads the table function from its combo box and not from the answer, so the row that selects
    // "Var_Table_Function" must have run. The refill must in turn precede the PV unit, whose
    // family is looked up in this list.
    ui::Form& form = run.context.form;
    FormLayout::Refill(form.Get<ui::ComboBox>(u"cmbPVUnitsFamily"),
                       TransmitterLists::WorkingRangeFamilyList(run.context.profile.model,
                                                                form.Get<ui::ComboBox>(u"cmbFunctionTable").Text()));
    return {};
}

/// The unit's family, which fills the unit list, then the unit.
void SelectUnit(ViewRun& run, std::u16string_view value, std::u16string_view familyCombo, std::u16string_view unitCombo)
{
    // The order matters: translating the code sets the context's unit family, selecting that
    // family fills the unit list, and only then can the unit's name be found there. Selecting the
    // unit first would search the list of the previous family and could end the view.
    const std::u16string unit = UnitName(run, value);
    SelectItem(run.context.form.Get<ui::ComboBox>(familyCombo), run.context.unitFamily);
    SelectItem(run.context.form.Get<ui::ComboBox>(unitCombo), unit);
}

// Selects through two combo boxes, which a Combo row cannot do, so it is used with Act and returns
// an empty text that goes nowhere.
std::u16string SelectPVUnit(ViewRun& run, std::u16string_view value)
{
    SelectUnit(run, value, u"cmbPVUnitsFamily", u"cmbPVUnits");
    return {};
}

std::u16string SelectTableUnit(ViewRun& run, std::u16string_view value)
{
    SelectUnit(run, value, u"cmbUnitTableFamily", u"cmbUnitTable");
    return {};
}

/// The indicators of a status byte, for bits 7 down to 0.
template <int B7, int B6, int B5, int B4, int B3, int B2, int B1, int B0>
std::u16string StatusBits(ViewRun& run, std::u16string_view value)
{
    // The template arguments are the indicator indices from the highest bit to the lowest, the
    // order ShowStatusBits expects. Having them in the type lets each status byte have its own
    // entry in a constexpr table.
    ShowStatusBits(run.context.form, NumberText::ReadInt16(value), {B7, B6, B5, B4, B3, B2, B1, B0});
    return {};
}

// ---- The views, each in its order -------------------------------------------------

constexpr ViewRow kInformation[] = {
    Box(u"Tag", 0, TagText, true),
    Box(u"Long Tag", 1, LongTagText, true),
    Box(u"Descriptor", 2, DescriptorText, true),
    Box(u"Message", 3, MessageText, true),
    Box(u"Polling Address", 5, Raw),
    Box(u"Final Assembly", 6, Raw, true),
    Box(u"DeviceSerialNumber", 9, Raw),
    Box(u"Var Ordering Code", 10, OrderingCodeText),
    Box(u"Date", 51, DateText, true),
};

// "Model Name" has to stay first, since the maker and family texts depend on it. "Hardware
// Revision" is read twice because one byte holds two fields, shown in boxes 19 and 15.
constexpr ViewRow kHartInformation[] = {
    Act(u"Model Name", KeepModelName),
    Box(u"Manufacturer Id", 11, MakerText),
    Box(u"Device Type", 12, FamilyText),
    Box(u"Device Profile", 13, Raw),
    Box(u"Private Label Distributor", 14, MakerText),
    Box(u"Universal Revision", 16, Raw),
    Box(u"Transmitter Revision", 17, Raw),
    Box(u"Hardware Revision", 19, HardwareRevision),
    Box(u"Hardware Revision", 15, PhysicalSignal),
    Box(u"Software Version", 21, SoftwareVersion),
};

// The sensor type row also sets the sensor family in the context, so the view affects later point
// trims as well as its own boxes. The last two rows share the installed/not-installed names.
constexpr ViewRow kSensorInformation[] = {
    Act({}, EnablePointTrims),
    Box(u"Var Sensor Type", 22, SensorType),
    Box(u"Var Sensor Connection", 23, Named<mEnumerated::GetSensorConnectionName>),
    Box(u"Upper Range Value", 24, Fixed2),
    Box(u"Lower Range Value", 25, Fixed2),
    Box(u"Var Pv Units", 26, UnitName),
    Box(u"Meter Installation", 7, Named<mEnumerated::GetInstalledName>),
    Box(u"Var Relay Function", 8, Named<mEnumerated::GetInstalledName>),
};

// Selects in combo boxes what the sensor information view shows as text. A code whose name is not
// in the list ends the view here, so the cold junction temperature is shown only if all three
// selections succeeded.
constexpr ViewRow kSensorConfiguration[] = {
    Combo(u"Var Sensor Type", u"cmbSnsType", Named<mEnumerated::GetSensorTypeName>),
    Combo(u"Var Sensor Connection", u"cmbSnsConnection", Named<mEnumerated::GetSensorConnectionName>),
    Combo(u"Var Cold Junction", u"cmbColdJunction", Named<mEnumerated::GetColdJunctionName>),
    Box(u"Manual CJC Temp", 4, Fixed2),
};

constexpr ViewRow kCallendarVanDusen[] = {
    Box(u"Var Base Resistance", 27, Fixed2),
    Box(u"Var Constant A", 28, Fixed12),
    Box(u"Var Constant B", 29, Fixed12),
    Box(u"Var Constant C", 30, Fixed12),
};

// Three rows depend on each other: the table function is selected first, the families are refilled
// to suit it, and the PV unit is then looked up in them. Other rows may move, but these must keep
// their order.
constexpr ViewRow kWorkingRange[] = {
    Box(u"UpperSensorLimit", 20, Fixed2),
    Box(u"LowerSensorLimit", 70, Fixed2),
    Box(u"UpperRange_Value", 31, Fixed2),
    Combo(u"Var_Table_Function", u"cmbFunctionTable", Named<mEnumerated::GetTableFunctionName>),
    Act({}, WorkingRangeFamilies),
    Box(u"LowerRange_Value", 32, Fixed2),
    Box(u"Var_Pv_MinSpan", 33, Fixed2),
    Combo(u"Loop_Alarm", u"cmbLoopAlarm", Named<mEnumerated::GetLoopAlarmName>),
    Act(u"Var_Pv_Units", SelectPVUnit),
    Box(u"Var_Pv_Damping", 36, Fixed2),
};

// The five points take x from boxes 18, 48, 49, 50 and 81 and y from boxes 52 to 56. BuildTable
// reads the same boxes through kX and kY, so renumbering a box means changing both places.
constexpr ViewRow kTable[] = {
    Combo(u"Var_Table_Function", u"cmbFunctionTable", Named<mEnumerated::GetTableFunctionName>),
    Box(u"Var_Table_Number_Points", 34, Raw),
    Box(u"Var_Table_Lower_Limit", 44, Fixed2),
    Box(u"Var_Table_Upper_Limit", 43, Fixed2),
    Act(u"Var_Table_Units", SelectTableUnit),
    Box(u"Var_Special_Unit", 45, SpecialUnitText),
    Box(u"table_coordinate_x0", 18, Fixed2),
    Box(u"table_coordinate_y0", 52, Fixed2),
    Box(u"table_coordinate_x1", 48, Fixed2),
    Box(u"table_coordinate_y1", 53, Fixed2),
    Box(u"table_coordinate_x2", 49, Fixed2),
    Box(u"table_coordinate_y2", 54, Fixed2),
    Box(u"table_coordinate_x3", 50, Fixed2),
    Box(u"table_coordinate_y3", 55, Fixed2),
    Box(u"table_coordinate_x4", 81, Fixed2),
    Box(u"table_coordinate_y4", 56, Fixed2),
};

constexpr ViewRow kDisplay[] = {
    Combo(u"Meter_Installation", u"cmbIntegralMeter", Named<mEnumerated::GetInstalledName>),
    Combo(u"Var_Pv_Display", u"cmbFirstvar", Named<mEnumerated::GetDisplayVarName>),
    Combo(u"Var_Sv_Display", u"cmbSecondVar", Named<mEnumerated::GetDisplayVarName>),
};

constexpr ViewRow kOutputRelay[] = {
    Combo(u"Var Relay Function", u"cmbRelayFunction", Named<mEnumerated::GetInstalledName>),
    Combo(u"Var Relay1 Selection", u"cmbRelay1Selection", Named<mEnumerated::GetRelaySelectionName>),
    Box(u"Var Relay1 Hysteresis", 38, Fixed2),
    Box(u"Var Relay1 Value", 39, Fixed2),
    Combo(u"Var Relay2 Selection", u"cmbRelay2Selection", Named<mEnumerated::GetRelaySelectionName>),
    Box(u"Var Relay2 Hysteresis", 41, Fixed2),
    Box(u"Var Relay2 Value", 42, Fixed2),
};

constexpr ViewRow kHartConfiguration[] = {
    Combo(u"ReqPreambles", u"cmbRequestPreambles", Named<mEnumerated::GetPreamblesName>, true),
    Combo(u"RespPreambles", u"cmbResponsePreambles", Named<mEnumerated::GetPreamblesName>, true),
    Combo(u"WriteProtect", u"cmbWriteProtection", Named<mEnumerated::GetWriteProtectName>, true),
    Box(u"Polling_Address", 47, PollingAddress),
    Combo(u"CurrentMode", u"cmbLoopCurrentMode", Named<mEnumerated::GetDisabledEnabledName>, true),
};

constexpr ViewRow kChangeCounters[] = {
    Box(u"Var scale counter", 37, Raw),       Box(u"Var function counter", 40, Raw),
    Box(u"Var 4ma_trim counter", 46, Raw),    Box(u"Var 20ma_trim counter", 57, Raw),
    Box(u"Var user_trim counter", 58, Raw),   Box(u"Var fail_safe counter", 59, Raw),
    Box(u"Var sensor_type counter", 60, Raw), Box(u"Var temperature trim counter", 61, Raw),
    Box(u"Var damping counter", 62, Raw),     Box(u"Var cold junction counter", 63, Raw),
    Box(u"Var multidrop counter", 64, Raw),   Box(u"Var van dusen counter", 65, Raw),
};

// A one-letter alias, so that the bit columns of the table below line up.
constexpr int X = kNoIndicator;
// The arguments stand for bits 7 down to 0. With "Device specific status 0" at 5 (binary 101), bit
// 2 turns indicator 13 red, bit 1 turns 14 dark blue and bit 0 turns 15 red; the five upper bits
// are skipped.
constexpr ViewRow kDiagnosis[] = {
    Act(u"Device Status", StatusBits<7, 6, 5, 4, 3, 2, 1, 0>),
    Act(u"Device specific status 0", StatusBits<X, X, X, X, X, 13, 14, 15>),
    Act(u"Extended fld device status", StatusBits<X, X, X, X, X, 21, 22, 23>),
    Act(u"Standardized status 0", StatusBits<X, 25, 26, 27, 28, 29, 30, 31>),
};

// The numbers come before the units, so a unit that cannot be translated still leaves all six
// values on the page. Afterwards the context's unit family is that of QV, the last one translated.
constexpr ViewRow kObserve[] = {
    Box(u"LoopCurrent", 77, Fixed2),  Box(u"PercentRange", 76, Fixed2), Box(u"PV", 75, Fixed2),
    Box(u"SV", 74, Fixed2),           Box(u"TV", 73, Fixed2),           Box(u"QV", 72, Fixed2),
    Caption(u"PVUnit", 43, UnitName), Caption(u"SVUnit", 38, UnitName), Caption(u"TVUnit", 15, UnitName),
    Caption(u"QVUnit", 10, UnitName),
};

// One unit fills three labels and one reading fills two boxes. BuildTemperatureTrim later turns
// the caption of label 117 back into a unit code, so that label must hold a bare unit name.
constexpr ViewRow kTemperature[] = {
    Caption(u"Unit Temp", 118, UnitName),
    Caption(u"Unit Temp", 117, UnitName),
    Caption(u"Unit Temp", 137, UnitName),
    Box(u"Temp", 66, Fixed2),
    Box(u"Temp", 35, Fixed2),
};

// A subset of the temperature rows that leaves label 118 and box 66 as they are.
constexpr ViewRow kCalTemperature[] = {
    Caption(u"Unit Temp", 117, UnitName),
    Caption(u"Unit Temp", 137, UnitName),
    Box(u"Temp", 35, Fixed2),
};

// Uses the labels 117 and 137 and the box 35 of the temperature views, so each of these views
// replaces what the other left there.
constexpr ViewRow kCurrent[] = {
    Caption({}, 117, Milliamps),
    Caption({}, 137, Milliamps),
    Box(u"Current", 35, Fixed2),
    Box(u"Current", 69, Fixed2),
};

// The SV values carry the PV unit's name too.
constexpr ViewRow kMaxMin[] = {
    Box(u"Min PV Value", 85, Fixed2),       Box(u"Max PV Value", 86, Fixed2),
    Box(u"Min SV Value", 83, Fixed2),       Box(u"Max SV Value", 84, Fixed2),
    Caption(u"Var_Pv_Units", 75, UnitName), Caption(u"Var_Pv_Units", 86, UnitName),
    Caption(u"Var_Pv_Units", 87, UnitName), Caption(u"Var_Pv_Units", 88, UnitName),
};

// The spans point into the constant tables above and never dangle. Show and Tags both get their
// rows here, so the tags requested and the tags read cannot drift apart.
std::span<const ViewRow> RowsOf(TransmitterView view)
{
    switch (view)
    {
    case TransmitterView::Information: return kInformation;
    case TransmitterView::HartInformation: return kHartInformation;
    case TransmitterView::SensorInformation: return kSensorInformation;
    case TransmitterView::SensorConfiguration: return kSensorConfiguration;
    case TransmitterView::CallendarVanDusen: return kCallendarVanDusen;
    case TransmitterView::WorkingRange: return kWorkingRange;
    case TransmitterView::Table: return kTable;
    case TransmitterView::Display: return kDisplay;
    case TransmitterView::OutputRelay: return kOutputRelay;
    // Its "Device Id" is the device's identifier, no polling address: nothing to show.
    case TransmitterView::DeviceIdAndWriteProtect: return {};
    case TransmitterView::ChangeCounters: return kChangeCounters;
    case TransmitterView::Diagnosis: return kDiagnosis;
    case TransmitterView::Observe: return kObserve;
    case TransmitterView::Temperature: return kTemperature;
    case TransmitterView::CalTemperature: return kCalTemperature;
    case TransmitterView::Current: return kCurrent;
    case TransmitterView::MaxMin: return kMaxMin;
    case TransmitterView::HartConfiguration: return kHartConfiguration;
    }
    // Reached only by a value that is none of the enumerators; it counts as a view without rows,
    // so Show returns without touching the form.
    return {};
}

void Put(ViewRun& run, const ViewRow& row, const std::u16string& shown)
{
    ui::Form& form = run.context.form;
    switch (row.into)
    {
    case Into::Nothing: return;
    case Into::Box:
    {
        ui::TextBox& box = form.Get<ui::TextBox>(u"txtParameter", row.index);
        box.SetText(shown);
        if (row.resetBackground)
            box.SetBackColour(ui::SystemWindowColour);
        return;
    }
    case Into::Combo:
    {
        ui::ComboBox& combo = form.Get<ui::ComboBox>(row.combo);
        // A failing selection throws from here, so the combo box keeps its background colour as
        // well as its text.
        SelectItem(combo, shown);
        if (row.resetBackground)
            combo.SetBackColour(ui::SystemWindowColour);
        return;
    }
    case Into::Caption: form.Get<ui::Label>(u"lbArray", row.index).SetCaption(shown); return;
    }
}

/// The texts of the response codes the transmitter control knows.
constexpr ResponseCodeBox::CodeText kUIResponseCodeMessages[] = {
    {2, u"Invalid Selection!"},
    {3, u"Passed parameter too large!"},
    {4, u"Passed parameter too small!"},
    {5, u"Too few data bytes received!"},
    {7, u"In Write Protect Mode!"},
    {9, u"Parameter Too High!"},
    {10, u"Parameter Too Low!"},
    {11, u"Upper Range too High!"},
    {14, u"Minimum Span Too Low!"},
    {29, u"Invalid Span!"},
    {32, u"Device is busy!"},
};

} // namespace

void Show(TransmitterView view, std::u16string_view answer, ViewContext& context)
{
    // A view without rows returns before the answer is parsed, so even a malformed answer cannot
    // make it fail.
    const std::span<const ViewRow> rows = RowsOf(view);
    if (rows.empty())
        return;
    const CAnswerDocument document(answer);
    // One run serves all rows, which is how the model name passes from one to the next. Creating
    // it also reads the decimal separator from the form.
    ViewRun run{context};
    for (const ViewRow& row : rows)
    {
        // The conversion receives only a view of this string, which lives until the row is done.
        // It runs before Put, so a value that cannot be converted leaves its control unchanged.
        const std::u16string value = row.tag.empty() ? std::u16string() : document.Value(row.tag);
        Put(run, row, row.convert(run, value));
    }
}

// Rows without a tag are left out, as they ask nothing of the device. The views point at literals
// and stay valid after the vector is gone.
std::vector<std::u16string_view> Tags(TransmitterView view)
{
    std::vector<std::u16string_view> tags;
    for (const ViewRow& row : RowsOf(view))
        if (!row.tag.empty())
            tags.push_back(row.tag);
    return tags;
}

void ShowStatusBits(ui::Form& form, std::int16_t status, const std::array<int, 8>& indices)
{
    for (int bit = 7; bit >= 0; --bit)
    {
        // Turns the bit number into a position in the list: bit 7 is at 0, bit 0 at 7.
        const int index = indices[static_cast<std::size_t>(7 - bit)];
        if (index == kNoIndicator)
            continue;
        // The shift binds tighter than the &, so this tests a single bit: with status 0x41, bits 6
        // and 0 give red and the others dark blue. A negative status is harmless, since its sign
        // extension lies above the bits tested.
        const ui::Colour colour = (status >> bit & 1) != 0 ? kAlarmColour : kNoAlarmColour;
        ui::Shape& indicator = form.Get<ui::Shape>(u"ShapeDiagnosis", index);
        indicator.SetFillColour(colour);
        indicator.SetBorderColour(colour);
        indicator.SetBackColour(colour);
    }
}

void ShowResponseCode(std::u16string_view answer, ui::Form& form)
{
    // Only the table of texts belongs to this control; reading the code and showing the box are
    // left to ResponseCodeBox.
    ResponseCodeBox::Show(answer, form, kUIResponseCodeMessages);
}

} // namespace TransmitterViews
