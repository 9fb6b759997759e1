// Fuzz target: the answers any IUpdateUI caller can hand a bound converter
// control: a view reason (or another) and any text.
//
// Input: byte 0 chooses the reason (one of the converter's seven by its value
// modulo 8, the eighth an online notice's reason), the rest is the text
// (UTF-16LE, an odd last byte dropped).
//
// Properties: UpdateUI answers S_OK and nothing escapes it; no control outside
// the pages of the update's view changes (the status bar aside); every combo
// box selects one of its items or none; a message box opens only for reason
// 3000, titled "Response Code" with the critical icon.
#include "fuzz/ControlFuzzSupport.h"

#include "framework/foundation/LittleEndian.h"

#include "fuzz/FormState.h"

#include "ui/converter/ConverterUserCntrl.h"

#include "host/StandInBusinessObject.h"

#include "platform/com/Utf.h"
#include "platform/ui/ScriptedMessageBoxes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Fixture = BoundControl<CConverterUserCntrlClass<PrjCNV40DTM>>;

constexpr LONG kReasons[] = {100, 200, 300, 400, 500, 600, 3000, 0};

/// The page frames the view of `reason` may change.
std::vector<std::u16string_view> PagesOf(LONG reason)
{
    switch (reason)
    {
    case 100: return {u"frmInfoGeneral"};
    case 200: return {u"frmInfoHart"};
    case 300: return {u"frmConfiguration"};
    case 400: return {u"frmSubDevice"};
    case 500: return {u"frmChangeCounters"};
    case 600: return {u"frmTrimCurrent", u"frmLoopTest"};
    default: return {};
    }
}

/// The state of every control the update of `reason` must leave as it is.
std::map<std::u16string, std::u16string> OutsideTheView(ui::Form& form, LONG reason)
{
    const std::vector<std::u16string_view> pages = PagesOf(reason);
    std::map<std::u16string, std::u16string> states;
    for (const ui::Control* control : form.Controls())
    {
        // The status bar shows the connection and the activity.
        if (control->Kind() == ui::ControlKind::StatusBar)
            continue;
        const std::u16string_view page = FormState::PageOf(*control);
        if (!page.empty() && std::find(pages.begin(), pages.end(), page) != pages.end())
            continue;
        states.emplace(control->Path(), FormState::StateOf(*control));
    }
    return states;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size == 0)
        return 0;
    const LONG reason = kReasons[data[0] % std::size(kReasons)];
    const std::u16string text = CLittleEndian::ReadUtf16(data + 1, (size - 1) / 2);
    const _bstr_t owned(std::u16string_view{text});
    VARIANT details;
    VariantInit(&details);
    details.vt = VT_BSTR;
    details.bstrVal = owned.GetBSTR();
    FormState::RequireUpdateKeepsTheRest(fixture, reason, details, OutsideTheView);
    fixture.Dtm().Log().Clear();
    return 0;
}
