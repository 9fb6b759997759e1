// The converter's views, one per read group, and its response codes.
#include "ui/converter/ConverterViews.h"

#include "ui/converter/mEnumeratedConverter.h"

#include "ui/common/AnswerDocument.h"
#include "ui/common/NumberText.h"
#include "ui/common/ResponseCodeBox.h"
#include "ui/common/ViewTexts.h"
#include "ui/common/mEnumerated.h"
#include "ui/common/mFunctionsHART.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/TextBox.h"
#include "platform/win32/CrtText.h"

#include <algorithm>
#include <vector>

namespace ConverterViews {
namespace {

// Fills one page of the converter's form from one tagged answer, and passes response codes to a
// shared box with this table. Show pairs the answer with the form in a Page and hands it to the
// function of the chosen view, which reads values by tag, turns them into text or names and puts
// them into numbered boxes and combos. Nothing is undone: when a value fails part way, the
// controls before it keep their new content and those after it their old. Only the sub-device view
// also touches the caller's unit family.
constexpr ResponseCodeBox::CodeText kUIResponseCodeMessages[] = {
    {2, u"Invalid Selection!"},     {5, u"Too few data bytes received!"},
    {7, u"In Write Protect Mode!"}, {12, u"Invalid mode selection!"},
    {32, u"Device is busy!"},
};

/// One view's answer and the form it fills.
class Page
{
public:
    // The form is held by reference, so a Page must not outlive it; Show makes one on its stack
    // for each call.
    Page(std::u16string_view answer, ui::Form& form) : m_answer(answer), m_form(form) {}

    std::u16string Value(std::u16string_view tag) const { return m_answer.Value(tag); }
    std::int16_t Integer(std::u16string_view tag) const { return NumberText::ReadInt16(Value(tag)); }
    // Two decimals with the form's separator: 12.5 reads "12,50" on a form whose separator is a
    // comma.
    std::u16string Number(std::u16string_view tag) const
    {
        return NumberText::FormatFixed(Value(tag), 2, m_form.Locale().DecimalSeparator());
    }

    // The index picks one element of the `txtParameter` array. ConverterWrites reads boxes by
    // these same numbers, so a box moved here has to move there too.
    ui::TextBox& Box(int index) { return m_form.Get<ui::TextBox>(u"txtParameter", index); }
    void SetBox(int index, std::u16string_view text) { Box(index).SetText(text); }
    /// Box `index` shows `text` on the window's background.
    void SetEditedBox(int index, std::u16string_view text)
    {
        SetBox(index, text);
        Box(index).SetBackColour(ui::SystemWindowColour);
    }
    /// Selects `name` in `combo`; a name it lacks leaves nothing selected.
    ui::ComboBox& Select(std::u16string_view combo, std::u16string_view name)
    {
        ui::ComboBox& box = m_form.Get<ui::ComboBox>(combo);
        const std::vector<std::u16string>& items = box.Items();
        // The match is exact, and the empty name is ruled out first so that it cannot select an
        // empty item in the list.
        if (!name.empty() && std::find(items.begin(), items.end(), name) != items.end())
            box.SetText(name);
        else
            box.SetListIndex(-1);
        // Returned so that a caller can go on to set more on the same combo, as the loop current
        // mode does with its background.
        return box;
    }

private:
    const CAnswerDocument m_answer;
    ui::Form& m_form;
};

void ShowInformation(Page& page)
{
    // The boxes filled through SetEditedBox (0, 1, 2, 3, 6 and 51) are the six that
    // BuildInformation reads back; the others here are display only.
    page.SetEditedBox(0, ViewTexts::TagText(page.Value(u"Tag")));
    page.SetEditedBox(1, mFunctionsHART::DecodeLongTag(page.Value(u"Long Tag")));
    page.SetEditedBox(2, ViewTexts::DescriptorText(page.Value(u"Descriptor")));
    page.SetEditedBox(3, ViewTexts::MessageText(page.Value(u"Message")));
    page.SetBox(5, page.Value(u"Polling Address"));
    page.SetEditedBox(6, page.Value(u"Final Assembly"));
    page.SetBox(4, page.Value(u"DeviceSerialNumber"));
    page.SetBox(11, mFunctionsHART::DecodeOrderingCode(page.Value(u"Var Ordering Code")));
    page.SetEditedBox(51, ViewTexts::DateText(page.Value(u"Date")));
}

void ShowHartInformation(Page& page)
{
    // The answer names no model: the identity boxes show the numbers received.
    page.SetBox(8, page.Value(u"Manufacturer Id"));
    page.SetBox(12, page.Value(u"Device Type"));
    page.SetBox(13, page.Value(u"Device Profile"));
    page.SetBox(14, page.Value(u"Private Label Distributor"));
    page.SetBox(16, page.Value(u"Universal Revision"));
    page.SetBox(17, page.Value(u"Transmitter Revision"));
    // One received number feeds two boxes: both the hardware revision and the physical signal are
    // worked out from it.
    const std::u16string revision = page.Value(u"Hardware Revision");
    page.SetBox(19, ViewTexts::HardwareRevision(revision));
    page.SetBox(15, ViewTexts::PhysicalSignal(revision));
    page.SetBox(7, ViewTexts::SoftwareVersion(page.Value(u"Software Version")));
}

void ShowHartConfiguration(Page& page)
{
    // The request preambles go into a text box because BuildHartConfiguration does not write them;
    // the response preambles below get a combo because it does.
    page.SetBox(18, mEnumerated::GetPreamblesName(page.Integer(u"Req Preambles")));
    page.Select(u"cmbRespPreambles", mEnumerated::GetPreamblesName(page.Integer(u"Resp Preambles")));
    // Code 239 selects "Last Value"; code 5 has no row, so its name is empty and the combo ends
    // with nothing selected.
    page.Select(u"cmbOutSafePoint", mEnumeratedConverter::GetOutSafePointName(page.Integer(u"Out Safe Point")));
    page.Select(u"cmbWriteProtect", mEnumerated::GetDisabledEnabledName(page.Integer(u"Write Protect")));
    page.Select(u"cmbCurrentMode", mEnumerated::GetDisabledEnabledName(page.Integer(u"CurrentMode")))
        .SetBackColour(ui::SystemWindowColour);
    // This tag is spelled with an underscore, unlike the "Polling Address" of the information
    // view. Box 47 is the address BuildHartConfiguration sends.
    page.SetBox(47, FormatInt32(page.Integer(u"Polling_Address")));
}

void ShowSubDevice(Page& page, std::u16string& unitFamily)
{
    page.SetBox(22, FormatInt32(page.Integer(u"Poll Address")));
    page.Select(u"cmbSubDevVar1Code", mEnumeratedConverter::GetSubDeviceVariableName(page.Integer(u"Var Code 1")));
    const std::u16string unit = mEnumerated::GetUnitName(page.Integer(u"PV Range Unit"), unitFamily);
    // Select would clear the combo on an empty name, so a unit without a name must not reach it.
    if (!unit.empty())
        page.Select(u"cmbPVRangeUnit", unit);
    // BuildSubDevice reads these two boxes back in the same order, upper value first.
    page.SetBox(20, page.Number(u"PV URV"));
    page.SetBox(24, page.Number(u"PV LRV"));
}

void ShowChangeCounters(Page& page)
{
    // The box numbers follow no sequence (29, 30, 21, 31, 32), hence a table that ties each tag to
    // its box.
    constexpr std::pair<std::u16string_view, int> kCounters[] = {
        {u"Multidrop Counter", 29},        {u"Pv Range Counter", 30}, {u"Sub dev Address Counter", 21},
        {u"Sub dev Variable Counter", 31}, {u"Softw Wp Counter", 32},
    };
    for (const auto& [tag, box] : kCounters)
        page.SetBox(box, FormatInt32(page.Integer(tag)));
}

void ShowCurrent(Page& page)
{
    // Formatted before either box is touched, so a missing current leaves both as they were, and
    // both show the same text.
    const std::u16string current = page.Number(u"Current");
    page.SetBox(35, current);
    page.SetBox(69, current);
}

} // namespace

// Each case returns and there is no default: a value outside the enumerators changes nothing on
// the form, and a compiler can warn when a new view has no case.
void Show(ConverterView view, std::u16string_view answer, ui::Form& form, std::u16string& unitFamily)
{
    Page page(answer, form);
    switch (view)
    {
    case ConverterView::Information: ShowInformation(page); return;
    case ConverterView::HartInformation: ShowHartInformation(page); return;
    case ConverterView::HartConfiguration: ShowHartConfiguration(page); return;
    case ConverterView::SubDevice: ShowSubDevice(page, unitFamily); return;
    case ConverterView::ChangeCounters: ShowChangeCounters(page); return;
    case ConverterView::Current: ShowCurrent(page); return;
    }
}

void ShowResponseCode(std::u16string_view answer, ui::Form& form)
{
    ResponseCodeBox::Show(answer, form, kUIResponseCodeMessages);
}

} // namespace ConverterViews
