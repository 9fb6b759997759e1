// What the transmitter control's page tests share: the requests the business
// object received with their documents read back (Sent, SentOf), the fields a
// user fills in (Field, Fill), a page prepared as the user leaves it (Page,
// Prepare), the buttons pressed, and the message boxes expected.
//
//   control.OnControl([&](auto& c) { Prepare(c, {u"Loop Test", {Option(u"Op12mA")}}); });
//   PressWrite(control);
//   EXPECT_EQ(SentOf(control), (std::vector<Sent>{W(u"20", Attributes({u"41400000"}))}));
#pragma once

#include "tests/ui/transmitter/ControlHarness.h"

#include "framework/documents/ViewDataRequest.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/TextBox.h"

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// ---- What the business object received --------------------------------------

/// A request with its document read back: the eleven attributes.
struct Sent
{
    bool write = false;
    std::u16string group;
    std::vector<std::u16string> attributes;
    std::int64_t at = -1;

    friend bool operator==(const Sent&, const Sent&) = default;
    friend void PrintTo(const Sent& sent, std::ostream* out)
    {
        *out << (sent.write ? "write " : "read ") << Narrow(sent.group) << " {";
        for (const std::u16string& attribute : sent.attributes)
            *out << " " << Narrow(attribute);
        *out << " } at " << sent.at;
    }
};

/// `leading` followed by "None" up to eleven attributes.
inline std::vector<std::u16string> Attributes(std::initializer_list<std::u16string_view> leading)
{
    std::vector<std::u16string> attributes(leading.begin(), leading.end());
    attributes.resize(CViewDataRequest::AttributeCount, u"None");
    return attributes;
}

inline Sent W(std::u16string group, std::vector<std::u16string> attributes, std::int64_t at = 0)
{
    return {true, std::move(group), std::move(attributes), at};
}
inline Sent R(std::u16string group, std::vector<std::u16string> attributes, std::int64_t at)
{
    return {false, std::move(group), std::move(attributes), at};
}

template <class Control>
std::vector<Sent> SentOf(Control& control)
{
    std::vector<Sent> sent;
    for (const Request& request : control.Requests())
    {
        std::vector<std::u16string> attributes;
        for (const _bstr_t& value :
             CViewDataRequest::Read(_bstr_t(std::u16string_view(request.document)), CViewDataRequest::AttributeCount))
            attributes.emplace_back(value.view());
        sent.push_back({request.write, request.group, std::move(attributes), request.at});
    }
    return sent;
}

// ---- The page's fields ---------------------------------------------------------

/// One field the user filled in.
struct Field
{
    enum Kind
    {
        Box,     // txtParameter(index)
        Combo,   // `name` selects `value`
        Option,  // `name` checked
        Caption, // lbArray(index) shows `value`
        Cleared, // `name` selects nothing
    } kind;
    std::u16string_view name;
    int index = 0;
    std::u16string_view value = {};
};

inline Field Box(int index, std::u16string_view text)
{
    return {Field::Box, {}, index, text};
}
inline Field Combo(std::u16string_view name, std::u16string_view item)
{
    return {Field::Combo, name, 0, item};
}
inline Field Option(std::u16string_view name)
{
    return {Field::Option, name};
}
inline Field Caption(int label, std::u16string_view text)
{
    return {Field::Caption, {}, label, text};
}
inline Field Cleared(std::u16string_view name)
{
    return {Field::Cleared, name};
}

template <class Control>
void Fill(Control& c, const Field& field)
{
    ui::Form& form = c.Form();
    switch (field.kind)
    {
    case Field::Box: form.Get<ui::TextBox>(u"txtParameter", field.index).SetText(field.value); break;
    case Field::Combo: form.Get<ui::ComboBox>(field.name).SetText(field.value); break;
    case Field::Option: form.Get<ui::OptionButton>(field.name).SetChecked(true); break;
    case Field::Caption: form.Get<ui::Label>(u"lbArray", field.index).SetCaption(field.value); break;
    case Field::Cleared: form.Get<ui::ComboBox>(field.name).SetListIndex(-1); break;
    }
}

/// The page named `pageName` with its fields filled in, as the user leaves it
/// before pressing Write.
struct Page
{
    std::u16string_view pageName;
    std::vector<Field> fields = {};
    std::u16string_view sensorFamily = {};
    std::u16string_view separator = u".";
};

template <class Control>
void Prepare(Control& c, const Page& page)
{
    c.SetPageName(page.pageName);
    c.SetSensorFamily(page.sensorFamily);
    c.Form().SetLocale(std::make_shared<ui::FixedLocale>(std::u16string(page.separator)));
    for (const Field& field : page.fields)
        Fill(c, field);
}

/// The user presses Write; false when the form refused the click.
template <class H>
bool PressWrite(H& control)
{
    return control.Get([](auto& c) { return c.Controls().cmdWriteParameter.UserClick(); });
}

inline ui::ShownMessageBox Question(std::u16string_view text, std::u16string_view title, int answer)
{
    return {std::u16string(text), std::u16string(title), ui::MessageBoxIcon::None, ui::MessageBoxButtons::YesNo,
            answer};
}
inline ui::ShownMessageBox Information(std::u16string_view text, std::u16string_view title)
{
    return {std::u16string(text), std::u16string(title), ui::MessageBoxIcon::Information, ui::MessageBoxButtons::Ok,
            ui::IDOK};
}

/// The user clicks `button` (element `index` of a control array); false when the
/// form refused the click.
template <class H>
bool PressButton(H& control, std::u16string_view button, int index = -1)
{
    return control.Get([&](auto& c) {
        ui::Form& form = c.Form();
        return (index < 0 ? form.Get<ui::CommandButton>(button) : form.Get<ui::CommandButton>(button, index))
            .UserClick();
    });
}
