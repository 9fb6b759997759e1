// Fuzz target: the transmitter control's Write button, whose input is what a
// user types and selects: TransmitterWrites::Build over a headless form of the
// transmitter's controls.
//
// Input: byte 0 chooses the page name (one of the sixteen with a write, or,
// from 16 on, the text part below), byte 1 the decimal separator (".", ",",
// none, or a text part), byte 2 SensorFamily ("Ohm", "mV", empty or a text
// part), byte 3 the loop-test option checked (none from 6 on), then one byte
// per combo box the writers read (an item by the byte's value, none when it is
// the item count or above), then UTF-16LE text (an odd last byte dropped) split
// at U+000A into the texts of the page boxes, the caption beside the measured
// temperature, the page name, the separator and the family.
//
// Property: the outcome is a silent failure, a refusal or a not-sent check with
// one of the Write button's messages, or a write whose id is the page's, whose
// eleven attributes are "None" where unused and otherwise upper-case hex
// digits of the width their bytes take in the request data, and which the
// business object's write engine accepts; nothing else escapes.
#include "fuzz/ControlFuzzSupport.h"

#include "tests/ui/transmitter/DevicePartTables.h"

#include "ui/transmitter/TransmitterForm.h"
#include "ui/transmitter/TransmitterLists.h"
#include "ui/transmitter/TransmitterWrites.h"

#include "ui/common/FormLayout.h"
#include "ui/common/UnitLists.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/Locale.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/TextBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<PageWidths> kPages = {
    {u"Information", 1, {12, 24, 6, 48, 64, 6}},
    {u"Conf HART", 23, {2, 2, 2, 2}},
    {u"Sensor Config", 2, {2, 2, 2, 8}},
    {u"Callendar Van Dusen", 3, {8, 8, 8, 8}},
    {u"Working Range", 4, {2, 2, 8, 8, 8}},
    {u"Table", 5, {2, 2, 2, 8, 8, 10, 16, 16, 16, 16, 16}},
    {u"Display", 6, {2, 2}},
    {u"Output Relay", 7, {2, 8, 8, 2, 8, 8}},
    {u"Upper With Reference", 10, {}},
    {u"Lower With Reference", 11, {}},
    {u"Cal Point High", 12, {2, 8}},
    {u"Cal Point Low", 13, {2, 8}},
    {u"Cal Temp", 14, {2, 8}},
    {u"Trim 4mA", 17, {8}},
    {u"Trim 20mA", 18, {8}},
    {u"Loop Test", 20, {8}},
};

/// The combo boxes the writers read, in input order; a family combo comes before
/// the unit list it fills.
constexpr std::u16string_view kCombos[] = {
    u"cmbLoopCurrentMode", u"cmbResponsePreambles", u"cmbWriteProtection", u"cmbSnsType",
    u"cmbSnsConnection",   u"cmbColdJunction",      u"cmbLoopAlarm",       u"cmbPVUnitsFamily",
    u"cmbPVUnits",         u"cmbFunctionTable",     u"cmbUnitTableFamily", u"cmbUnitTable",
    u"cmbFirstvar",        u"cmbSecondVar",         u"cmbRelay1Selection", u"cmbRelay2Selection",
};

/// The boxes the writers read, in input order.
constexpr int kBoxes[] = {0,  1,  2,  3,  51, 6,  47, 4,  27, 28, 29, 30, 31, 32, 36, 34, 45, 44,
                          43, 18, 48, 49, 50, 81, 52, 53, 54, 55, 56, 38, 39, 41, 42, 67, 68};

constexpr std::u16string_view kOptions[] = {u"Op4mA", u"Op8mA", u"Op12mA", u"Op16mA", u"Op20mA", u"OpOther"};

/// The transmitter's form with its fixed lists, made once.
class Fixture
{
public:
    Fixture() : m_controls(m_form)
    {
        for (const ComboList& list : TransmitterLists::FixedLists(TransmitterModel::TMX330))
            FormLayout::Refill(m_form.Get<ui::ComboBox>(list.combo), list.items);
        m_controls.cmbPVUnitsFamily.OnSelect([this] {
            FormLayout::Refill(m_controls.cmbPVUnits, UnitLists::UnitList(m_controls.cmbPVUnitsFamily.Text(),
                                                                          UnitLists::UnitListKind::WorkingRange));
        });
        m_controls.cmbUnitTableFamily.OnSelect([this] {
            FormLayout::Refill(m_controls.cmbUnitTable, UnitLists::UnitList(m_controls.cmbUnitTableFamily.Text(),
                                                                            UnitLists::UnitListKind::Table));
        });
    }

    ui::Form& Form() { return m_form; }

private:
    ui::Form m_form{u"UserCntrl"};
    CTransmitterForm m_controls;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    constexpr std::size_t kHeader = 4 + std::size(kCombos);
    if (size < kHeader)
        return 0;
    ui::Form& form = fixture.Form();
    std::vector<std::u16string> texts = TextParts(data + kHeader, size - kHeader);
    texts.resize(std::size(kBoxes) + 4);
    const auto text = [&](std::size_t part) -> const std::u16string& { return texts[part]; };
    const std::size_t captionPart = std::size(kBoxes);

    form.Get<ui::Label>(u"lbArray", 117).SetCaption(text(captionPart));
    FillWriteFields(form, kBoxes, texts, kCombos, data + 4, kOptions, data[3]);
    std::u16string pageName;
    const PageWidths* page = ChoosePage(kPages, data[0], text(captionPart + 1), pageName);
    SetFuzzedSeparator(form, data[1], text(captionPart + 2));
    const std::u16string families[] = {u"Ohm", u"mV", u"", text(captionPart + 3)};

    TransmitterWrites::PageWrite write;
    try
    {
        write = TransmitterWrites::Build(pageName, form, families[data[2] % 4]);
    }
    catch (...)
    {
        FUZZ_FAIL("an exception escaped the builder");
    }

    using TransmitterWrites::Outcome;
    switch (write.outcome)
    {
    case Outcome::Failed:
        FUZZ_CHECK(!write.message, "a silent failure shows nothing");
        RequireAllNone(write);
        break;
    case Outcome::Refused:
        FUZZ_CHECK(write.message && !write.message->title.empty() &&
                       (write.message->text == TransmitterWrites::kSelectValue ||
                        write.message->text == TransmitterWrites::kInvalidValue),
                   "a refusal names its field");
        RequireAllNone(write);
        break;
    case Outcome::NotSent:
        FUZZ_CHECK(page || !write.message, "a page without a write shows nothing");
        FUZZ_CHECK(!write.message ||
                       (write.message->text == TransmitterWrites::kInvalidValue && write.message->title == u"Damping"),
                   "only the damping check shows its message");
        RequireAllNone(write);
        break;
    case Outcome::Send:
    {
        FUZZ_CHECK(page != nullptr, "only a page with a write sends");
        FUZZ_CHECK(static_cast<int>(write.request) == page->request, "the page's write");
        RequireWidths(write, page->widths);
        FUZZ_CHECK(PassesWriteEngineCheck(page->request, write.attributes), "the write engine accepts the write");
        break;
    }
    }
    return 0;
}
