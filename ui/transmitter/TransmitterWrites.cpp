// The Write button's builders, one per page name, and the field readers they share.
#include "ui/transmitter/TransmitterWrites.h"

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

// What ends a build early; Build turns each into its outcome.
struct CheckNotMet
{
    std::optional<Message> message;
};
struct Refusal
{
    Message message;
};
struct ConversionFailed
{};

/// The largest Final Assembly number: three bytes.
constexpr std::int64_t kMaxFinalAssembly = 0xFFFFFF;
/// The largest Number of Points: one byte.
constexpr std::int64_t kMaxPoints = 0xFF;
/// The damping a device accepts, in seconds.
constexpr float kMaxDamping = 60.0f;

/// The loop-test options and the current each one fixes, in the order they are asked.
struct LoopTestOption
{
    std::u16string_view option;
    std::u16string_view current;
};
constexpr LoopTestOption kLoopTestOptions[] = {
    {u"Op4mA", u"4"}, {u"Op8mA", u"8"}, {u"Op12mA", u"12"}, {u"Op16mA", u"16"}, {u"Op20mA", u"20"},
};

/// The page's fields as the builders read them, and the attributes they make.
class PageFields
{
public:
    PageFields(ui::Form& form, std::u16string_view sensorFamily) : m_form(form), m_sensorFamily(sensorFamily)
    {
        m_write.attributes.fill(std::u16string(RequestDocument::kNone));
    }

    std::u16string_view SensorFamily() const { return m_sensorFamily; }
    ui::Form& Form() { return m_form; }

    /// Text box `index` of `txtParameter`.
    const std::u16string& Box(int index) { return m_form.Get<ui::TextBox>(u"txtParameter", index).Text(); }

    /// Nothing is sent unless each of `boxes` holds a text.
    void RequireFilled(std::initializer_list<int> boxes)
    {
        for (int box : boxes)
            if (Box(box).empty())
                throw CheckNotMet{};
    }

    /// The eight hex digits of the IEEE-754 single of `text`.
    std::u16string Ieee(std::u16string_view text)
    {
        return ModFloatIeee::ConvertDecimalToIeee(text, m_form.Locale().DecimalSeparator());
    }
    std::u16string IeeeOfBox(int index) { return Ieee(Box(index)); }

    /// The code of the name selected in `combo`, once the name is known to be a row
    /// of `table`; otherwise the refusal titled `label`.
    template <class Row>
    std::u16string Code(std::u16string_view combo, std::span<const Row> table,
                        std::u16string (*toCode)(std::u16string_view), std::u16string_view label)
    {
        return CodeOfName(m_form.Get<ui::ComboBox>(combo).Text(), table, toCode, label);
    }
    template <class Row>
    static std::u16string CodeOfName(std::u16string_view name, std::span<const Row> table,
                                     std::u16string (*toCode)(std::u16string_view), std::u16string_view label)
    {
        if (!mEnumerated::FindByName(table, name))
            throw Refusal{{kSelectValue, label}};
        return toCode(name);
    }

    /// Packed ASCII of box `index` upper-cased, `characters` long.
    std::u16string PackedAscii(int index, int characters, std::u16string_view label)
    {
        std::u16string text = Box(index);
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
        return Encoded([&] { return mFunctionsHART::EncodePackedAscii(text, characters); }, label);
    }
    /// ASCII hex of box `index` as typed, `characters` long.
    std::u16string AsciiHex(int index, int characters, std::u16string_view label)
    {
        return Encoded([&] { return mFunctionsHART::EncodeAsciiHex(Box(index), characters); }, label);
    }

    /// Box `index` as a whole number in 0 to `max`, in hex of `digits` digits at least.
    std::u16string Whole(int index, std::int64_t max, std::size_t digits, std::u16string_view label)
    {
        const std::optional<std::int64_t> number = NumberText::ReadNearestInteger(Box(index));
        if (!number)
            throw ConversionFailed{};
        if (*number < 0 || *number > max)
            throw Refusal{{kInvalidValue, label}};
        std::u16string hex = mFunctionsHART::ByteToHex(static_cast<std::uint32_t>(*number));
        if (hex.size() < digits)
            hex.insert(0, digits - hex.size(), u'0');
        return hex;
    }

    /// Appends the next attribute.
    void Add(std::u16string value) { m_write.attributes.at(m_next++) = std::move(value); }

    PageWrite Finish(TransmitterWriteRequest request)
    {
        m_write.outcome = Outcome::Send;
        m_write.request = request;
        return std::move(m_write);
    }

private:
    template <class Encode>
    static std::u16string Encoded(Encode encode, std::u16string_view label)
    {
        try
        {
            return encode();
        }
        catch (const mFunctionsHART::HartTextError&)
        {
            throw Refusal{{kInvalidValue, label}};
        }
    }

    ui::Form& m_form;
    std::u16string_view m_sensorFamily;
    PageWrite m_write;
    std::size_t m_next = 0;
};

// ---- The builders, each in its page's order ----------------------------------

void BuildInformation(PageFields& page)
{
    if (page.Box(51).size() <= 7)
        throw CheckNotMet{};
    page.Add(page.PackedAscii(0, 8, u"Tag"));
    page.Add(page.PackedAscii(2, 16, u"Descriptor"));
    try
    {
        page.Add(RequestDocument::ConvertDate(page.Box(51)));
    }
    catch (const RequestDocument::UnreadableDate&)
    {
        throw ConversionFailed{};
    }
    catch (const RequestDocument::DateOutOfRange&)
    {
        throw Refusal{{kInvalidValue, u"Date"}};
    }
    page.Add(page.PackedAscii(3, 32, u"Message"));
    page.Add(page.AsciiHex(1, 32, u"Long Tag"));
    page.Add(page.Whole(6, kMaxFinalAssembly, 6, u"Final Assembly"));
}

void BuildHartConfiguration(PageFields& page)
{
    using namespace mEnumerated;
    page.Add(page.Code(u"cmbLoopCurrentMode", DisabledEnabledTable, GetDisabledEnabledCode, u"Loop Current Mode"));
    // A code of more than two digits would move every byte after it.
    std::u16string address = GetAddressCode(page.Box(47));
    if (address.size() != 2)
        throw Refusal{{kInvalidValue, u"Device Address"}};
    page.Add(std::move(address));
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
    page.RequireFilled({27, 28, 29, 30});
    for (int box : {27, 28, 29, 30})
        page.Add(page.IeeeOfBox(box));
}

/// The code of the PV unit selected on the Working Range page.
std::u16string PvUnitCode(PageFields& page)
{
    return page.Code(u"cmbPVUnits", mEnumerated::UnitTable, mEnumerated::GetUnitCode, u"Unit");
}

void BuildWorkingRange(PageFields& page)
{
    using namespace mEnumerated;
    page.RequireFilled({31, 32, 36});
    // The damping is checked as it will be written: the single its text converts to.
    const std::u16string damping = page.IeeeOfBox(36);
    const float seconds = ModFloatIeee::ConvertIeeeToSingle(damping);
    if (seconds < 0.0f || seconds > kMaxDamping)
        throw CheckNotMet{Message{kInvalidValue, u"Damping"}};
    page.Add(page.Code(u"cmbLoopAlarm", LoopAlarmTable, GetLoopAlarmCode, u"Safe Position"));
    page.Add(PvUnitCode(page));
    page.Add(page.IeeeOfBox(31));
    page.Add(page.IeeeOfBox(32));
    page.Add(damping);
}

void BuildTable(PageFields& page)
{
    using namespace mEnumerated;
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
    page.Add(page.Code(u"cmbRelay1Selection", RelaySelectionTable, GetRelaySelectionCode, u"Relay 1 Selection"));
    page.Add(page.IeeeOfBox(38));
    page.Add(page.IeeeOfBox(39));
    page.Add(page.Code(u"cmbRelay2Selection", RelaySelectionTable, GetRelaySelectionCode, u"Relay 2 Selection"));
    page.Add(page.IeeeOfBox(41));
    page.Add(page.IeeeOfBox(42));
}

void BuildWithoutData(PageFields&) {}

void BuildPointTrim(PageFields& page)
{
    // The HART unit codes of the applied signal: millivolts or ohms.
    page.Add(page.SensorFamily() == u"mV" ? u"24" : u"25");
    page.Add(page.IeeeOfBox(67));
}

void BuildTemperatureTrim(PageFields& page)
{
    page.Add(PageFields::CodeOfName(page.Form().Get<ui::Label>(u"lbArray", 117).Caption(), mEnumerated::UnitTable,
                                    mEnumerated::GetUnitCode, u"Cal Temp"));
    page.Add(page.IeeeOfBox(67));
}

void BuildCurrentTrim(PageFields& page)
{
    page.Add(page.IeeeOfBox(67));
}

void BuildLoopTest(PageFields& page)
{
    for (const LoopTestOption& option : kLoopTestOptions)
    {
        if (page.Form().Get<ui::OptionButton>(option.option).Checked())
        {
            page.Add(page.Ieee(option.current));
            return;
        }
    }
    if (!page.Form().Get<ui::OptionButton>(u"OpOther").Checked())
        throw Refusal{{kSelectValue, u"Loop Test"}};
    page.Add(page.IeeeOfBox(68));
}

using Builder = void (*)(PageFields&);

struct PageBuilder
{
    std::u16string_view pageName;
    TransmitterWriteRequest request;
    Builder build;
};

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
void BuildUnitChange(PageFields& page)
{
    page.Add(PvUnitCode(page));
}

/// `request` as `build` makes it from the form, or what ended the build.
PageWrite Run(TransmitterWriteRequest request, Builder build, ui::Form& form, std::u16string_view sensorFamily)
{
    PageWrite ended;
    PageFields page(form, sensorFamily);
    try
    {
        build(page);
        return page.Finish(request);
    }
    catch (const CheckNotMet& check)
    {
        ended.outcome = Outcome::NotSent;
        ended.message = check.message;
    }
    catch (const Refusal& refusal)
    {
        ended.outcome = Outcome::Refused;
        ended.message = refusal.message;
    }
    catch (const ConversionFailed&)
    {
        ended.outcome = Outcome::Failed;
    }
    catch (const ModFloatIeee::FloatConversionError&)
    {
        ended.outcome = Outcome::Failed;
    }
    catch (const NumberText::NumberTextError&)
    {
        ended.outcome = Outcome::Failed; // a device address that is no integer
    }
    ended.attributes.fill(std::u16string(RequestDocument::kNone));
    return ended;
}

} // namespace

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
    return Run(TransmitterWriteRequest::WritePvUnit, BuildUnitChange, form, {});
}

} // namespace TransmitterWrites
