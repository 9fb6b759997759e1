// Fuzz target: what any IUpdateUI caller can hand a bound transmitter control
// (a reason, a VARIANT of any type, any text), and the date text a user types
// for the HART date.
//
// Input: byte 0 chooses the target (even: an update, odd: a date). An update
// takes the reason from bytes 1-4 (little-endian), the VARIANT's type from
// byte 5 and the text from the rest (UTF-16LE, an odd last byte dropped); a
// date takes its text from bytes 1 on.
//
// Properties: UpdateUI answers S_OK and nothing escapes it; the connection
// state and panel 1 are what the notice parser gives (a state notice of 26
// characters or more decides, "Online" exactly connects, any other text leaves
// the state); a date either fails with one of its two errors (and the control's
// GetConverteDate with the matching HRESULT) or gives six upper-case hex digits
// whose day, month and year are in range and are the text's numbers.
#include "ui/common/RequestDocument.h"
#include "ui/transmitter/TransmitterUserCntrl.h"

#include "host/StandInBusinessObject.h"

#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TextBox.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "TransmitterUpdateFuzzer: %s\n", what);
    std::abort();
}

void Require(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

/// One bound control and its business object on the fuzzer's thread, made once.
class Fixture
{
public:
    Fixture()
    {
        Require(SUCCEEDED(CComObject<CStandInBusinessObject>::CreateInstance(&m_dtm)), "business object");
        m_dtm->AddRef();
        Require(SUCCEEDED(CComObject<CTransmitterUserCntrlClass<PrjTMX330DTM>>::CreateInstance(&m_control)), "control");
        m_control->AddRef();
        m_control->Form().SetMessageBoxes(std::make_shared<ui::ScriptedMessageBoxes>());
        VARIANT_BOOL bound = VARIANT_FALSE;
        Require(m_control->Init(_bstr_t(u"fuzz").GetBSTR(), nullptr, m_dtm->GetUnknown(), &bound) == S_OK &&
                    bound == VARIANT_TRUE,
                "binding");
        // The start-up timer arms the first-connect read the first online notice sends.
        m_control->Form().Clock().Advance(1200);
    }

    CTransmitterUserCntrl& Control() { return *m_control; }
    CStandInBusinessObject& Dtm() { return *m_dtm; }

private:
    CComObject<CStandInBusinessObject>* m_dtm = nullptr;
    CComObject<CTransmitterUserCntrlClass<PrjTMX330DTM>>* m_control = nullptr;
};

std::u16string Utf16(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t k = 0; k + 1 < size; k += 2)
        text.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
    return text;
}

/// The state the notice parser leaves after `before`.
std::u16string ExpectedState(const std::u16string& before, std::u16string_view text)
{
    constexpr std::u16string_view prefix = u"<DTMInfo state='";
    constexpr std::u16string_view online = u"<DTMInfo state='Online' />";
    if (text.size() < online.size() || text.substr(0, prefix.size()) != prefix)
        return before;
    return std::u16string(text.substr(0, online.size()) == online ? u"Connected" : u"Disconnected");
}

void FuzzUpdate(Fixture& fixture, const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return;
    const LONG reason = static_cast<LONG>(static_cast<std::uint32_t>(data[1]) | (data[2] << 8) | (data[3] << 16) |
                                          (static_cast<std::uint32_t>(data[4]) << 24));
    const std::u16string text = Utf16(data + 6, size - 6);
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

    try
    {
        Require(fixture.Control().UpdateUI(reason, details) == S_OK, "UpdateUI answers S_OK");
    }
    catch (...)
    {
        Fail("an exception escaped UpdateUI");
    }

    const std::u16string after = isText ? ExpectedState(before, given) : before;
    Require(fixture.Control().ConnectionState() == after, "the connection state is the parser's");
    const std::u16string& panel = fixture.Control().Controls().StatusBar.Panel(1).Text();
    if (isText)
        Require(panel == (after == u"Connected" ? u"Connected" : u"Disconnected"), "panel 1 shows the state");
    else
        Require(panel == panelBefore, "an update without a text leaves panel 1");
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
        Require((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'), "upper-case hex digits");
        value = value * 16 + (c <= u'9' ? c - u'0' : c - u'A' + 10);
    }
    return value;
}

void FuzzDate(Fixture& fixture, const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = Utf16(data + 1, size - 1);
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
        Require(digits.size() == 6, "six hex digits");
        const int day = HexByte(std::u16string_view(digits).substr(0, 2));
        const int month = HexByte(std::u16string_view(digits).substr(2, 2));
        const int year = HexByte(std::u16string_view(digits).substr(4, 2)) + 1900;
        Require(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year <= 2155, "values in range");
        // The fields as the walk takes them: up to "/", the year up to the next one.
        std::u16string_view rest(text);
        std::u16string_view fields[3];
        for (int f = 0; f < 3; ++f)
        {
            const std::size_t slash = rest.find(u'/');
            fields[f] = rest.substr(0, slash);
            rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        }
        Require(IsFieldsNumber(fields[0], day) && IsFieldsNumber(fields[1], month) && IsFieldsNumber(fields[2], year),
                "each value is the text's number");
    }

    // The control's dispatch method reads the date box, which keeps its text up to a U+0000.
    const std::u16string boxText = text.substr(0, text.find(u'\0'));
    if (boxText != text)
        return;
    fixture.Control().Controls().dateBox.SetText(text);
    _UserCntrl* own = nullptr;
    Require(fixture.Control().GetUnknown()->QueryInterface(PrjTMX330DTM::kProfile.userCntrlId,
                                                           reinterpret_cast<void**>(&own)) == S_OK,
            "the control's own interface");
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = own->GetConverteDate(&converted);
    own->Release();
    const HRESULT expected = outcome == Outcome::Digits       ? S_OK
                             : outcome == Outcome::Unreadable ? DISP_E_TYPEMISMATCH
                                                              : DISP_E_OVERFLOW;
    Require(hr == expected, "GetConverteDate answers as the conversion does");
    if (hr == S_OK)
        Require(converted.vt == VT_BSTR && BstrView(converted.bstrVal) == digits, "the same digits");
    VariantClear(&converted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        FuzzUpdate(fixture, data, size);
    else
        FuzzDate(fixture, data, size);
    return 0;
}
