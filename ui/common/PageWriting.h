// PageWriting: what the Write buttons of both controls share: the outcomes of a
// page's build, its messages, the reading of the page's fields into the
// attributes of a write (PageFields) and Run, which turns what ended a build
// into its outcome.
//
// A builder reads its page's fields in its attributes' order through PageFields;
// the first that fails ends the build, which then sends nothing:
//  - NotSent (CheckNotMet): a check of the page is not met;
//  - Failed (ConversionFailed, or a conversion's own error): nothing is shown;
//  - Refused (Refusal): a value that would give an attribute of another width or
//    code than the user sees; the message says which field.
// Every number is converted with the form's decimal separator.
//
// Called on the form's thread with a form that holds the page's controls.
//
//   const auto write = PageWriting::Run(ConverterWriteRequest::WriteSubDevice, BuildSubDevice, form);
#pragma once

#include "ui/common/ModFloatIeee.h"
#include "ui/common/NumberText.h"
#include "ui/common/RequestDocument.h"
#include "ui/common/mEnumerated.h"
#include "ui/common/mFunctionsHART.h"

#include "framework/documents/ViewDataRequest.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/TextBox.h"
#include "platform/win32/TextCase.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace PageWriting {

/// The messages of the checks and refusals, as the user sees them.
inline constexpr std::u16string_view kSelectValue = u"Please select a value!";
inline constexpr std::u16string_view kInvalidValue = u"Invalid Value!";

enum class Outcome
{
    Send,    ///< `request` with `attributes`
    NotSent, ///< a check not met, or a page without a write; `message` for the damping
    Failed,  ///< a conversion gave up; nothing to show
    Refused, ///< `message` says which field
};

/// A message box of the Write button: information icon, OK.
struct Message
{
    std::u16string_view text;
    std::u16string_view title; ///< the field's label, or the page's check ("Damping")
};

/// Attribute1 to Attribute11; "None" where unused.
using Attributes = std::array<std::u16string, CViewDataRequest::AttributeCount>;

template <class Request>
struct PageWrite
{
    Outcome outcome = Outcome::NotSent;
    Request request{}; ///< set for Send
    Attributes attributes;
    std::optional<Message> message;
};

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

/// The page's fields as the builders read them, and the attributes they make.
class PageFields
{
public:
    PageFields(ui::Form& form, std::u16string_view sensorFamily) : m_form(form), m_sensorFamily(sensorFamily)
    {
        m_attributes.fill(std::u16string(RequestDocument::kNone));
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

    /// The date of box `index` as its six hex digits: a date that cannot be read
    /// fails, one out of range is refused ("Date").
    std::u16string Date(int index)
    {
        try
        {
            return RequestDocument::ConvertDate(Box(index));
        }
        catch (const RequestDocument::UnreadableDate&)
        {
            throw ConversionFailed{};
        }
        catch (const RequestDocument::DateOutOfRange&)
        {
            throw Refusal{{kInvalidValue, u"Date"}};
        }
    }

    /// The polling address of box `index` as two hex digits; one out of 0 to 255
    /// is refused with `label`, a text that is no integer fails.
    std::u16string Address(int index, std::u16string_view label)
    {
        // A code of more than two digits would move every byte after it.
        std::u16string address = mEnumerated::GetAddressCode(Box(index));
        if (address.size() != 2)
            throw Refusal{{kInvalidValue, label}};
        return address;
    }

    /// The current of the loop test: the first option checked of 4 to 20 mA, else
    /// the box of "Other"; with no option checked the refusal titled "Loop Test".
    std::u16string LoopTestCurrent()
    {
        static constexpr std::pair<std::u16string_view, std::u16string_view> kOptions[] = {
            {u"Op4mA", u"4"}, {u"Op8mA", u"8"}, {u"Op12mA", u"12"}, {u"Op16mA", u"16"}, {u"Op20mA", u"20"},
        };
        for (const auto& [option, current] : kOptions)
            if (m_form.Get<ui::OptionButton>(option).Checked())
                return Ieee(current);
        if (!m_form.Get<ui::OptionButton>(u"OpOther").Checked())
            throw Refusal{{kSelectValue, u"Loop Test"}};
        return IeeeOfBox(68);
    }

    /// Sets attribute `position` (0 for Attribute1), for a page that works its
    /// attributes out in another order.
    void Put(std::size_t position, std::u16string value) { m_attributes.at(position) = std::move(value); }

    /// Appends the next attribute.
    void Add(std::u16string value) { m_attributes.at(m_next++) = std::move(value); }

    /// The attributes added, "None" after them.
    Attributes TakeAttributes() { return std::move(m_attributes); }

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
    Attributes m_attributes;
    std::size_t m_next = 0;
};

/// `request` as `build` makes it from the form, or what ended the build.
template <class Request, class Build>
PageWrite<Request> Run(Request request, Build build, ui::Form& form, std::u16string_view sensorFamily = {})
{
    PageWrite<Request> ended;
    PageFields page(form, sensorFamily);
    try
    {
        build(page);
        ended.outcome = Outcome::Send;
        ended.request = request;
        ended.attributes = page.TakeAttributes();
        return ended;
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

} // namespace PageWriting
