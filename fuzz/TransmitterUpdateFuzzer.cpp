// Fuzz target: what any IUpdateUI caller can hand a bound transmitter control
// (a reason, a VARIANT of any type, any text; the answer of a view), and the
// date text a user types for the HART date.
//
// Input: byte 0 chooses the target (0 and 4 modulo 4: an update, 2: a view's
// answer, odd: a date). An update takes the reason from bytes 1-4
// (little-endian), the VARIANT's type from byte 5 and the text from the rest
// (UTF-16LE, an odd last byte dropped); a view's answer takes one of the view
// reasons (3000 among them) by byte 1 and its text from bytes 2 on; a date
// takes its text from bytes 1 on.
//
// Properties: UpdateUI answers S_OK and nothing escapes it; the connection
// state and panel 1 are what the notice parser gives (a state notice of 26
// characters or more decides, "Online" exactly connects, any other text leaves
// the state); no control outside the pages of the update's view changes (the
// status bar and the point-trim buttons aside), every combo box selects one of
// its items or none, and a message box opens only for reason 3000, titled
// "Response Code"; a date either fails with one of its two errors (and the
// control's GetConverteDate with the matching HRESULT) or gives six upper-case
// hex digits whose day, month and year are in range and are the text's numbers.
#include "fuzz/ControlFuzzSupport.h"

#include "framework/foundation/LittleEndian.h"

#include "fuzz/FormState.h"

#include "ui/common/RequestDocument.h"
#include "ui/transmitter/TransmitterUserCntrl.h"

#include "host/StandInBusinessObject.h"

#include "platform/ui/CaptionedControl.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Picture.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/Shape.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"
#include "platform/com/Utf.h"
#include "platform/win32/CrtText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Fixture = BoundControl<CTransmitterUserCntrlClass<PrjTMX330DTM>>;

/// The state the notice parser leaves after `before`.
std::u16string ExpectedState(const std::u16string& before, std::u16string_view text)
{
    constexpr std::u16string_view prefix = u"<DTMInfo state='";
    constexpr std::u16string_view online = u"<DTMInfo state='Online' />";
    if (text.size() < online.size() || text.substr(0, prefix.size()) != prefix)
        return before;
    return std::u16string(text.substr(0, online.size()) == online ? u"Connected" : u"Disconnected");
}

/// The reasons of the control's views, in the order byte 1 of a view's answer picks them.
constexpr LONG kViewReasons[] = {100,  200,  300,  400,  500,  600,  700,  800,  900, 1000,
                                 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 3000};

/// The page frames the view of `reason` may change.
std::vector<std::u16string_view> PagesOf(LONG reason)
{
    switch (reason)
    {
    case 100: return {u"frmInfo"};
    case 200: return {u"frmInfoHart"};
    case 300: return {u"frmInfoSensor"};
    case 400: return {u"frmConf_Sensor"};
    case 500: return {u"frmConf_CallendarVanDusen"};
    case 600: return {u"frmConf_Range"};
    case 700: return {u"frmConf_Table"};
    case 800: return {u"frmConf_Display"};
    case 900: return {u"frmOutputRelay"};
    case 1100:
    case 1200:
    case 1700: return {u"frmDiagnosis"};
    case 1300: return {u"frmObserve"};
    case 1400: return {u"frmSensorTrim", u"frmMethWithReference"};
    case 1500: return {u"frmSensorTrim"};
    case 1600: return {u"frmSensorTrim", u"frmLoopTest"};
    case 1800: return {u"frmConfHART"};
    default: return {};
    }
}

/// The state of every control the view of `reason` must leave as it is.
std::map<std::u16string, std::u16string> OutsideTheView(ui::Form& form, LONG reason)
{
    const std::vector<std::u16string_view> pages = PagesOf(reason);
    std::map<std::u16string, std::u16string> states;
    for (const ui::Control* control : form.Controls())
    {
        const std::u16string path = control->Path();
        // The status bar shows the connection and the activity; every answer of the
        // sensor information enables the point trims.
        if (control->Kind() == ui::ControlKind::StatusBar || path == u"cmdCalPointLow" || path == u"cmdCalPointHigh")
            continue;
        // The working range shows the table function in the Table page's list, whose
        // text chooses the unit families it offers.
        if (reason == 600 && path == u"cmbFunctionTable")
            continue;
        const std::u16string_view page = FormState::PageOf(*control);
        if (!page.empty() && std::find(pages.begin(), pages.end(), page) != pages.end())
            continue;
        states.emplace(path, FormState::StateOf(*control));
    }
    return states;
}

/// UpdateUI with `details`, and the properties every update keeps.
void Update(Fixture& fixture, LONG reason, VARIANT details)
{
    FormState::RequireUpdateKeepsTheRest(fixture, reason, details, OutsideTheView);
}

void FuzzView(Fixture& fixture, const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const LONG reason = kViewReasons[data[1] % std::size(kViewReasons)];
    const std::u16string text = CLittleEndian::ReadUtf16(data + 2, (size - 2) / 2);
    const _bstr_t owned(std::u16string_view{text});
    VARIANT details;
    VariantInit(&details);
    details.vt = VT_BSTR;
    details.bstrVal = owned.GetBSTR();
    Update(fixture, reason, details);
    fixture.Dtm().Log().Clear();
}

void FuzzUpdate(Fixture& fixture, const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return;
    const LONG reason = static_cast<LONG>(static_cast<std::uint32_t>(data[1]) | (data[2] << 8) | (data[3] << 16) |
                                          (static_cast<std::uint32_t>(data[4]) << 24));
    const std::u16string text = CLittleEndian::ReadUtf16(data + 6, (size - 6) / 2);
    const _bstr_t owned(std::u16string_view{text});

    VARIANT details;
    VariantInit(&details);
    bool isText = false;
    switch (data[5] % 5)
    {
    case 0:
        details.vt = VT_BSTR;
        details.bstrVal = owned.GetBSTR();
        isText = true;
        break;
    case 1:
        details.vt = VT_BSTR; // a null text reads as an empty one
        details.bstrVal = nullptr;
        isText = true;
        break;
    case 2: details.vt = VT_EMPTY; break;
    case 3:
        details.vt = VT_I4;
        details.lVal = reason;
        break;
    default: details.vt = VT_NULL; break;
    }
    const std::u16string before = fixture.Control().ConnectionState();
    const std::u16string_view given = details.vt == VT_BSTR && details.bstrVal ? std::u16string_view(text) : u"";
    const std::u16string panelBefore = fixture.Control().Controls().StatusBar.Panel(1).Text();

    Update(fixture, reason, details);

    const std::u16string after = isText ? ExpectedState(before, given) : before;
    FUZZ_CHECK(fixture.Control().ConnectionState() == after, "the connection state is the parser's");
    const std::u16string& panel = fixture.Control().Controls().StatusBar.Panel(1).Text();
    if (isText)
        FUZZ_CHECK(panel == (after == u"Connected" ? u"Connected" : u"Disconnected"), "panel 1 shows the state");
    else
        FUZZ_CHECK(panel == panelBefore, "an update without a text leaves panel 1");
    fixture.Dtm().Log().Clear();
}

/// The field's number as the date reads it, independently: blanks, a sign,
/// digits with an optional fraction, blanks. None for any other text.
std::optional<double> FieldNumber(std::u16string_view field)
{
    std::string ascii;
    for (char16_t c : field)
    {
        if (c > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    const std::size_t first = ascii.find_first_not_of(" \t");
    const std::size_t last = ascii.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const std::string number = ascii.substr(first, last - first + 1);
    std::size_t k = number[0] == '+' || number[0] == '-' ? 1 : 0;
    bool digits = false;
    for (; k < number.size() && number[k] >= '0' && number[k] <= '9'; ++k)
        digits = true;
    if (k < number.size() && number[k] == '.')
        for (++k; k < number.size() && number[k] >= '0' && number[k] <= '9'; ++k)
            digits = true;
    if (!digits || k != number.size())
        return std::nullopt;
    return std::strtod(number.c_str(), nullptr);
}

/// True when `value` is a nearest integer of the field's number.
bool IsFieldsNumber(std::u16string_view field, int value)
{
    const std::optional<double> number = FieldNumber(field);
    return number && std::fabs(*number - value) <= 0.5 + 1e-9;
}

int HexByte(std::u16string_view digits)
{
    int value = 0;
    for (char16_t c : digits)
    {
        FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'), "upper-case hex digits");
        value = value * 16 + (c <= u'9' ? c - u'0' : c - u'A' + 10);
    }
    return value;
}

void FuzzDate(Fixture& fixture, const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = CLittleEndian::ReadUtf16(data + 1, (size - 1) / 2);
    enum class Outcome
    {
        Digits,
        Unreadable,
        OutOfRange,
    } outcome = Outcome::Digits;
    std::u16string digits;
    try
    {
        digits = RequestDocument::ConvertDate(text);
    }
    catch (const RequestDocument::UnreadableDate&)
    {
        outcome = Outcome::Unreadable;
    }
    catch (const RequestDocument::DateOutOfRange&)
    {
        outcome = Outcome::OutOfRange;
    }

    if (outcome == Outcome::Digits)
    {
        FUZZ_CHECK(digits.size() == 6, "six hex digits");
        const int day = HexByte(std::u16string_view(digits).substr(0, 2));
        const int month = HexByte(std::u16string_view(digits).substr(2, 2));
        const int year = HexByte(std::u16string_view(digits).substr(4, 2)) + 1900;
        FUZZ_CHECK(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year <= 2155, "values in range");
        // The fields as the walk takes them: up to "/", the year up to the next one.
        std::u16string_view rest(text);
        std::u16string_view fields[3];
        for (int f = 0; f < 3; ++f)
        {
            const std::size_t slash = rest.find(u'/');
            fields[f] = rest.substr(0, slash);
            rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        }
        FUZZ_CHECK(IsFieldsNumber(fields[0], day) && IsFieldsNumber(fields[1], month) &&
                       IsFieldsNumber(fields[2], year),
                   "each value is the text's number");
    }

    // The control's dispatch method reads the date box, which keeps its text up to a U+0000.
    const std::u16string boxText = text.substr(0, text.find(u'\0'));
    if (boxText != text)
        return;
    fixture.Control().Controls().dateBox.SetText(text);
    _UserCntrl* own = nullptr;
    FUZZ_CHECK(fixture.Control().GetUnknown()->QueryInterface(PrjTMX330DTM::kProfile.userCntrlId,
                                                              reinterpret_cast<void**>(&own)) == S_OK,
               "the control's own interface");
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = own->GetConverteDate(&converted);
    own->Release();
    const HRESULT expected = outcome == Outcome::Digits       ? S_OK
                             : outcome == Outcome::Unreadable ? DISP_E_TYPEMISMATCH
                                                              : DISP_E_OVERFLOW;
    FUZZ_CHECK(hr == expected, "GetConverteDate answers as the conversion does");
    if (hr == S_OK)
        FUZZ_CHECK(converted.vt == VT_BSTR && BstrView(converted.bstrVal) == digits, "the same digits");
    VariantClear(&converted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size == 0)
        return 0;
    if (data[0] % 4 == 2)
        FuzzView(fixture, data, size);
    else if (data[0] % 2 == 0)
        FuzzUpdate(fixture, data, size);
    else
        FuzzDate(fixture, data, size);
    return 0;
}
