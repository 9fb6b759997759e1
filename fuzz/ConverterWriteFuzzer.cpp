// Fuzz target: the converter control's Write button, whose input is what a user
// types and selects: ConverterWrites::Build over a headless form of the
// converter's controls.
//
// Input: byte 0 chooses the page name (one of the six with a write, or, from 6
// on, the text part below), byte 1 the decimal separator (".", ",", none, or a
// text part), byte 2 the loop-test option checked (none from 6 on), then one
// byte per combo box (an item by the byte's value, none when it is the item
// count or above), then UTF-16LE text (an odd last byte dropped) split at U+000A
// into the texts of the page boxes, the page name and the separator.
//
// Property: the outcome is a silent failure, a refusal with one of the Write
// button's messages, a not-sent check without one, or a write whose id is the
// page's and whose eleven attributes are "None" where unused and otherwise
// upper-case hex digits of the width their bytes take in the request data, and
// which the business object's write engine accepts; nothing else escapes.
#include "fuzz/ControlFuzzSupport.h"
#include "tests/ui/converter/ConverterDevicePart.h"

#include "ui/converter/ConverterForm.h"
#include "ui/converter/ConverterLists.h"
#include "ui/converter/ConverterWrites.h"

#include "ui/common/FormLayout.h"

#include "platform/ui/ComboBox.h"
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
    {u"HART", 2, {2, 2, 4, 2, 2}},
    {u"Sub Device", 3, {2, 2, 2, 8, 8}},
    {u"Trim 4mA", 5, {8}},
    {u"Trim 20mA", 6, {8}},
    {u"Loop Test", 10, {8}},
};

constexpr std::u16string_view kCombos[] = {
    u"cmbCurrentMode",  u"cmbSubDevVar1Code", u"cmbRespPreambles",
    u"cmbOutSafePoint", u"cmbWriteProtect",   u"cmbPVRangeUnit",
};

/// The boxes the writers read, in input order.
constexpr int kBoxes[] = {0, 1, 2, 3, 51, 6, 47, 22, 20, 24, 67, 68};

constexpr std::u16string_view kOptions[] = {u"Op4mA", u"Op8mA", u"Op12mA", u"Op16mA", u"Op20mA", u"OpOther"};

/// The converter's form with its fixed lists, made once.
class Fixture
{
public:
    Fixture() : m_controls(m_form)
    {
        for (const ComboList& list : ConverterLists::FixedLists())
            FormLayout::Refill(m_form.Get<ui::ComboBox>(list.combo), list.items);
    }

    ui::Form& Form() { return m_form; }

private:
    ui::Form m_form{u"UserCntrl"};
    CConverterForm m_controls;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    constexpr std::size_t kHeader = 3 + std::size(kCombos);
    if (size < kHeader)
        return 0;
    ui::Form& form = fixture.Form();
    std::vector<std::u16string> texts = TextParts(data + kHeader, size - kHeader);
    texts.resize(std::size(kBoxes) + 2);
    const std::size_t pagePart = std::size(kBoxes);

    FillWriteFields(form, kBoxes, texts, kCombos, data + 3, kOptions, data[2]);
    std::u16string pageName;
    const PageWidths* page = ChoosePage(kPages, data[0], texts[pagePart], pageName);
    SetFuzzedSeparator(form, data[1], texts[pagePart + 1]);

    ConverterWrites::PageWrite write;
    try
    {
        write = ConverterWrites::Build(pageName, form);
    }
    catch (...)
    {
        FUZZ_FAIL("an exception escaped the builder");
    }

    using ConverterWrites::Outcome;
    switch (write.outcome)
    {
    case Outcome::Failed:
        FUZZ_CHECK(!write.message, "a silent failure shows nothing");
        RequireAllNone(write);
        break;
    case Outcome::Refused:
        FUZZ_CHECK(
            write.message && !write.message->title.empty() &&
                (write.message->text == PageWriting::kSelectValue || write.message->text == PageWriting::kInvalidValue),
            "a refusal names its field");
        RequireAllNone(write);
        break;
    case Outcome::NotSent:
        FUZZ_CHECK(!write.message, "a check not met shows nothing");
        RequireAllNone(write);
        break;
    case Outcome::Send:
    {
        FUZZ_CHECK(page != nullptr, "only a page with a write sends");
        FUZZ_CHECK(static_cast<int>(write.request) == page->request, "the page's write");
        RequireWidths(write, page->widths);
        FUZZ_CHECK(ConverterEngineSends(page->request, write.attributes), "the write engine accepts the write");
        break;
    }
    }
    return 0;
}
