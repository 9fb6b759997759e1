// The Write button's builders, one per page name, and the field readers they share.
#include "ui/transmitter/TransmitterWrites.h"

#include "ui/common/PageWriting.h"

#include "ui/common/ModFloatIeee.h"
#include "ui/common/NumberText.h"
#include "ui/common/RequestDocument.h"
#include "ui/common/mEnumerated.h"
#include "ui/common/mFunctionsHART.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/TextBox.h"
#include "platform/win32/TextCase.h"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace TransmitterWrites {
namespace {

using namespace PageWriting;

/// The largest Final Assembly number: three bytes.
constexpr std::int64_t kMaxFinalAssembly = 0xFFFFFF;
/// The largest Number of Points: one byte.
constexpr std::int64_t kMaxPoints = 0xFF;
/// The damping a device accepts, in seconds.
constexpr float kMaxDamping = 60.0f;

// ---- The builders, each in its page's order ----------------------------------

void BuildInformation(PageFields& page)
{
    // The date box needs at least eight characters: seven fail, eight go on to the conversion. The
    // test comes first, so a short date stops the write before any other field is read, and this
    // check carries no message.
    if (page.Box(51).size() <= 7)
        throw CheckNotMet{};
    // HART packs each character into six bits, so the 8 characters of the tag take 6 bytes, the 16
    // of the descriptor 12 and the 32 of the message 24. The order of the Add calls is the order
    // of the request's attributes.
    page.Add(page.PackedAscii(0, 8, u"Tag"));
    page.Add(page.PackedAscii(2, 16, u"Descriptor"));
    page.Add(page.Date(51));
    page.Add(page.PackedAscii(3, 32, u"Message"));
    page.Add(page.AsciiHex(1, 32, u"Long Tag"));
    // The last number is the width in hex digits that suits the limit: 0xFFFFFF needs six, just as
    // the one-byte limit of the table's point count needs two.
    page.Add(page.Whole(6, kMaxFinalAssembly, 6, u"Final Assembly"));
}

void BuildHartConfiguration(PageFields& page)
{
    using namespace mEnumerated;
    // Each combo box is turned back from the shown name to its code, the reverse of the Named rows
    // that filled it; the last argument names the field.
    page.Add(page.Code(u"cmbLoopCurrentMode", DisabledEnabledTable, GetDisabledEnabledCode, u"Loop Current Mode"));
    page.Add(page.Address(47, u"Device Address"));
    page.Add(page.Code(u"cmbResponsePreambles", PreamblesTable, GetPreamblesCode, u"Response Preambles"));
    page.Add(page.Code(u"cmbWriteProtection", WriteProtectTable, GetWriteProtectCode, u"Write Protection"));
}

void BuildSensorConfiguration(PageFields& page)
{
    using namespace mEnumerated;
    page.Add(page.Code(u"cmbSnsType", SensorTypeTable, GetSensorTypeCode, u"Sensor Type"));
    page.Add(page.Code(u"cmbSnsConnection", SensorConnectionTable, GetSensorConnectionCode, u"Sensor Connection"));
    page.Add(page.Code(u"cmbColdJunction", ColdJunctionTable, GetColdJunctionCode, u"Cold Junction"));
    page.Add(page.IeeeOfBox(4));
}

void BuildCallendarVanDusen(PageFields& page)
{
    // All four coefficients are checked before the first is converted, so a blank box stops the
    // write with nothing added.
    page.RequireFilled({27, 28, 29, 30});
    for (int box : {27, 28, 29, 30})
        page.Add(page.IeeeOfBox(box));
}

/// The code of the PV unit selected on the Working Range page.
std::u16string PvUnitCode(PageFields& page)
{
    // Shared by the full page write and the unit change, so both send the same code for the same
    // selection.
    return page.Code(u"cmbPVUnits", mEnumerated::UnitTable, mEnumerated::GetUnitCode, u"Unit");
}

void BuildWorkingRange(PageFields& page)
{
    using namespace mEnumerated;
    page.RequireFilled({31, 32, 36});
    // The damping is checked as it will be written: the single its text converts to.
    const std::u16string damping = page.IeeeOfBox(36);
    // Converting back from the IEEE text tests the value the device will get. A typed 60.000001
    // rounds to the single 60.0 and passes, while 60.5 is refused; 0 and 60 themselves are
    // allowed.
    const float seconds = ModFloatIeee::ConvertIeeeToSingle(damping);
    if (seconds < 0.0f || seconds > kMaxDamping)
        throw CheckNotMet{Message{kInvalidValue, u"Damping"}};
    page.Add(page.Code(u"cmbLoopAlarm", LoopAlarmTable, GetLoopAlarmCode, u"Safe Position"));
    page.Add(PvUnitCode(page));
    page.Add(page.IeeeOfBox(31));
    page.Add(page.IeeeOfBox(32));
    // Converted first for the check but added last, because the request expects it after the two
    // range values.
    page.Add(damping);
}

void BuildTable(PageFields& page)
{
    using namespace mEnumerated;
    // The x and y boxes of a point share an index in the two arrays, and the numbers are those the
    // kTable view fills. They are not consecutive, so they cannot be computed from the point
    // number.
    constexpr int kX[] = {18, 48, 49, 50, 81};
    constexpr int kY[] = {52, 53, 54, 55, 56};
    page.RequireFilled({44, 43});
    page.RequireFilled({kX[0], kX[1], kX[2], kX[3], kX[4], kY[0], kY[1], kY[2], kY[3], kY[4]});
    page.Add(page.Code(u"cmbFunctionTable", TableFunctionTable, GetTableFunctionCode, u"Function"));
    page.Add(page.Whole(34, kMaxPoints, 2, u"Number of Points"));
    page.Add(page.Code(u"cmbUnitTable", UnitTable, GetUnitCode, u"Unit"));
    page.Add(page.IeeeOfBox(44));
    page.Add(page.IeeeOfBox(43));
    page.Add(page.AsciiHex(45, 5, u"Special Unit"));
    // Each point is one attribute, x followed directly by y, so the loop adds five attributes and
    // not ten. Splitting the pair would shift every attribute after it.
    for (int point = 0; point < 5; ++point)
        page.Add(page.IeeeOfBox(kX[point]) + page.IeeeOfBox(kY[point]));
}

void BuildDisplay(PageFields& page)
{
    using namespace mEnumerated;
    page.Add(page.Code(u"cmbFirstvar", DisplayVarTable, GetDisplayVarCode, u"First  Var"));
    page.Add(page.Code(u"cmbSecondVar", DisplayVarTable, GetDisplayVarCode, u"Second Var"));
}

void BuildOutputRelay(PageFields& page)
{
    using namespace mEnumerated;
    // Selection, hysteresis and value are added for relay 1 and then for relay 2.
    page.Add(page.Code(u"cmbRelay1Selection", RelaySelectionTable, GetRelaySelectionCode, u"Relay 1 Selection"));
    page.Add(page.IeeeOfBox(38));
    page.Add(page.IeeeOfBox(39));
    page.Add(page.Code(u"cmbRelay2Selection", RelaySelectionTable, GetRelaySelectionCode, u"Relay 2 Selection"));
    page.Add(page.IeeeOfBox(41));
    page.Add(page.IeeeOfBox(42));
}

// Setting a range by the applied reference needs no field from the page; the request chosen in
// kPageBuilders says it all.
void BuildWithoutData(PageFields&) {}

void BuildPointTrim(PageFields& page)
{
    // The HART unit codes of the applied signal: millivolts or ohms.
    page.Add(page.SensorFamily() == u"mV" ? u"24" : u"25");
    // The trim value follows its unit code. Every family text but "mV", an empty one included, is
    // sent as ohms.
    page.Add(page.IeeeOfBox(67));
}

void BuildTemperatureTrim(PageFields& page)
{
    // The unit is taken from the label beside the reading, so a temperature view must have filled
    // label 117 before this trim is built.
    page.Add(PageFields::CodeOfName(page.Form().Get<ui::Label>(u"lbArray", 117).Caption(), mEnumerated::UnitTable,
                                    mEnumerated::GetUnitCode, u"Cal Temp"));
    page.Add(page.IeeeOfBox(67));
}

void BuildCurrentTrim(PageFields& page)
{
    // Sends the measured current alone, with no unit code. Trim 4mA and Trim 20mA share this
    // builder and differ only in their request.
    page.Add(page.IeeeOfBox(67));
}

void BuildLoopTest(PageFields& page)
{
    page.Add(page.LoopTestCurrent());
}

using Builder = void (*)(PageFields&);

struct PageBuilder
{
    std::u16string_view pageName;
    TransmitterWriteRequest request;
    Builder build;
};

// Names are matched exactly and the first match wins, so each must be unique and spelled as the
// caller passes it. Pages that send the same data share a builder and differ in the request.
constexpr PageBuilder kPageBuilders[] = {
    {u"Information", TransmitterWriteRequest::WriteInformation, BuildInformation},
    {u"Conf HART", TransmitterWriteRequest::WriteHartConfiguration, BuildHartConfiguration},
    {u"Sensor Config", TransmitterWriteRequest::WriteSensorConfiguration, BuildSensorConfiguration},
    {u"Callendar Van Dusen", TransmitterWriteRequest::WriteCallendarVanDusen, BuildCallendarVanDusen},
    {u"Working Range", TransmitterWriteRequest::WriteWorkingRange, BuildWorkingRange},
    {u"Table", TransmitterWriteRequest::WriteTable, BuildTable},
    {u"Display", TransmitterWriteRequest::WriteDisplay, BuildDisplay},
    {u"Output Relay", TransmitterWriteRequest::WriteOutputRelay, BuildOutputRelay},
    {u"Upper With Reference", TransmitterWriteRequest::SetUpperRangeWithReference, BuildWithoutData},
    {u"Lower With Reference", TransmitterWriteRequest::SetLowerRangeWithReference, BuildWithoutData},
    {u"Cal Point High", TransmitterWriteRequest::TrimSensorHighPoint, BuildPointTrim},
    {u"Cal Point Low", TransmitterWriteRequest::TrimSensorLowPoint, BuildPointTrim},
    {u"Cal Temp", TransmitterWriteRequest::TrimTemperature, BuildTemperatureTrim},
    {u"Trim 4mA", TransmitterWriteRequest::TrimCurrentZero, BuildCurrentTrim},
    {u"Trim 20mA", TransmitterWriteRequest::TrimCurrentGain, BuildCurrentTrim},
    {u"Loop Test", TransmitterWriteRequest::LoopTest, BuildLoopTest},
};

/// The Working Range page's Change Unit: the unit selected, as the page's write reads it.
void BuildPvUnit(PageFields& page)
{
    page.Add(PvUnitCode(page));
}

} // namespace

// An unknown page name is no error: the result has every attribute set to kNone and no builder has
// read the form.
PageWrite Build(std::u16string_view pageName, ui::Form& form, std::u16string_view sensorFamily)
{
    for (const PageBuilder& builder : kPageBuilders)
        if (builder.pageName == pageName)
            return Run(builder.request, builder.build, form, sensorFamily);
    PageWrite none;
    none.attributes.fill(std::u16string(RequestDocument::kNone));
    return none;
}

PageWrite BuildUnitChange(ui::Form& form)
{
    // Called directly and not through the table, as changing the unit is an action within the
    // Working Range page and has no page name of its own. No sensor family is passed, since this
    // builder does not use one.
    return Run(TransmitterWriteRequest::WritePvUnit, BuildPvUnit, form);
}

} // namespace TransmitterWrites
