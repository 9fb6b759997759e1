// FormLayout: what the forms of both user-interface controls share: the areas
// of the form in twips, the header, navigation area, button bar and status bar
// around the pages, the page frames with their device picture, and PageBuilder,
// which lays a page's fields out in rows.
//
// Used by the controls' form classes while they build their forms, on the
// form's thread.
//
//   FormLayout::AddFrameOfTheForm(form, {u"TimerInit", u"TimerReadCurrent"});
//   FormLayout::PageBuilder info(form, FormLayout::AddPage(form, u"frmInfo", 0, true), ownLabel);
//   info.Field(0, u"Tag");
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Shape.h"
#include "platform/ui/TextBox.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace FormLayout {

// Layout in twips: the form is 10695 wide and 7965 high.
constexpr ui::Geometry kFormHeader{0, 0, 10695, 1130};
constexpr ui::Geometry kNavigationArea{0, 1140, 3195, 5950};
constexpr ui::Geometry kTree{120, 200, 2930, 5650};
constexpr ui::Geometry kPageArea{3160, 1140, 7530, 5950};
constexpr ui::Geometry kDevicePicture{200, 200, 1455, 1695};
constexpr ui::Geometry kButtonBar{0, 7200, 10695, 495};
constexpr ui::Geometry kBackButton{8400, 7240, 975, 360};
constexpr ui::Geometry kWriteButton{9480, 7240, 975, 360};
constexpr ui::Geometry kStatusBar{0, 7590, 10695, 375};

/// The widths of a page's columns in twips: caption labels, fields, unit labels.
struct Columns
{
    int label = 2400;
    int field = 2300;
    int unit = 700;
};

/// Identity pages: texts of up to 32 characters (Message, Long Tag) in their fields.
constexpr Columns kLongTextColumns{2000, 3500, 0};
/// Pages of names as long as a maker's, with long captions.
constexpr Columns kNameColumns{2400, 3000, 0};
/// Rows of a number and the unit a view names: the longest unit names fit.
constexpr Columns kUnitColumns{2000, 1500, 1700};

/// Adds a page's controls in rows: a caption label at the left, the field to its
/// right and, where given, a unit label after it. Labels the code never names get
/// indices of their own, from 200 up, clear of every index the code uses.
class PageBuilder
{
public:
    /// Rows from `left` in `columns`.
    PageBuilder(ui::Form& form, ui::Place place, int& nextOwnLabel, int left = 1800, Columns columns = {})
        : m_form(form), m_place(place), m_nextOwnLabel(nextOwnLabel), m_left(left), m_columns(columns)
    {}

    /// A caption of our own and text box `index`.
    ui::TextBox& Field(int index, std::u16string_view caption, bool readOnly = false)
    {
        OwnLabel(caption, LabelAt());
        return Box(index, readOnly);
    }
    /// As Field, with a unit label of our own after the box.
    ui::TextBox& FieldWithUnit(int index, std::u16string_view caption, std::u16string_view unit, bool readOnly = false)
    {
        OwnLabel(unit, UnitAt());
        return Field(index, caption, readOnly);
    }
    /// A caption of our own, text box `index` and the unit label `unitLabel` (captioned by a view).
    ui::TextBox& FieldWithUnitLabel(int index, std::u16string_view caption, int unitLabel, bool readOnly = true)
    {
        AddLabel(unitLabel, u"", UnitAt());
        return Field(index, caption, readOnly);
    }
    /// Label `captionLabel` (the code names it) and text box `index`.
    ui::TextBox& NamedField(int captionLabel, std::u16string_view caption, int index, bool readOnly)
    {
        AddLabel(captionLabel, caption, LabelAt());
        return Box(index, readOnly);
    }
    /// As NamedField, with the unit label `unitLabel` (captioned by a view) after the box.
    ui::TextBox& NamedField(int captionLabel, std::u16string_view caption, int index, int unitLabel, bool readOnly)
    {
        AddLabel(unitLabel, u"", UnitAt());
        return NamedField(captionLabel, caption, index, readOnly);
    }
    /// A caption of our own and the combo `name`, `width` wide when given (wider
    /// than the fields for long items).
    ui::ComboBox& Combo(std::u16string_view name, std::u16string_view caption, bool enabled = true, int width = 0)
    {
        OwnLabel(caption, LabelAt());
        ui::ComboBox& combo = m_form.Add<ui::ComboBox>(std::u16string(name), m_place);
        ui::Geometry at = FieldAt();
        if (width > 0)
            at.width = width;
        combo.SetGeometry(at);
        combo.SetEnabled(enabled);
        NextRow();
        return combo;
    }
    /// A label the code names, alone on its row (a title or a caption).
    ui::Label& Title(int index, std::u16string_view caption)
    {
        ui::Label& label = AddLabel(index, caption, {m_left, Top(), 5200, 285});
        NextRow();
        return label;
    }
    ui::CommandButton& Button(std::u16string_view name, std::u16string_view caption)
    {
        return PlaceButton(m_form.Add<ui::CommandButton>(std::u16string(name), m_place), caption);
    }
    ui::CommandButton& Button(std::u16string_view name, int index, std::u16string_view caption)
    {
        return PlaceButton(m_form.Add<ui::CommandButton>(std::u16string(name), index, m_place), caption);
    }
    ui::OptionButton& Option(std::u16string_view name, std::u16string_view caption)
    {
        ui::OptionButton& option = m_form.Add<ui::OptionButton>(std::u16string(name), m_place);
        option.SetCaption(caption);
        option.SetGeometry({m_left, Top(), 2000, 285});
        NextRow();
        return option;
    }
    /// A status indicator and the label beside it.
    void Indicator(int index, std::u16string_view caption, ui::Colour colour = 0)
    {
        ui::Shape& shape = m_form.Add<ui::Shape>(u"ShapeDiagnosis", index, m_place);
        shape.SetGeometry({m_left, Top(), 240, 240});
        if (colour != 0)
        {
            shape.SetFillColour(colour);
            shape.SetBorderColour(colour);
            shape.SetBackColour(colour);
        }
        OwnLabel(caption, {m_left + 400, Top(), 4000, 285});
        NextRow();
    }
    /// A picture of the control array `name`.
    void Picture(std::u16string_view name, int index, const ui::Geometry& geometry)
    {
        m_form.Add<ui::Picture>(std::u16string(name), index, m_place).SetGeometry(geometry);
    }
    /// Leaves a row free.
    void Gap() { NextRow(); }

private:
    static constexpr int kRowPitch = 330;
    static constexpr int kFirstRow = 240;
    static constexpr int kSpacing = 100;

    int Top() const { return kFirstRow + m_row * kRowPitch; }
    ui::Geometry LabelAt() const { return {m_left, Top(), m_columns.label, 285}; }
    ui::Geometry FieldAt() const { return {m_left + m_columns.label + kSpacing, Top(), m_columns.field, 285}; }
    ui::Geometry UnitAt() const
    {
        return {m_left + m_columns.label + kSpacing + m_columns.field + kSpacing, Top(), m_columns.unit, 285};
    }
    void NextRow() { ++m_row; }

    ui::Label& AddLabel(int index, std::u16string_view caption, const ui::Geometry& geometry)
    {
        ui::Label& label = m_form.Add<ui::Label>(u"lbArray", index, m_place);
        label.SetCaption(caption);
        label.SetGeometry(geometry);
        return label;
    }
    void OwnLabel(std::u16string_view caption, const ui::Geometry& geometry)
    {
        AddLabel(m_nextOwnLabel++, caption, geometry);
    }
    ui::TextBox& Box(int index, bool readOnly)
    {
        ui::TextBox& box = m_form.Add<ui::TextBox>(u"txtParameter", index, m_place);
        box.SetGeometry(FieldAt());
        box.SetLocked(readOnly);
        NextRow();
        return box;
    }
    ui::CommandButton& PlaceButton(ui::CommandButton& button, std::u16string_view caption)
    {
        button.SetCaption(caption);
        button.SetGeometry({m_left, Top(), 2400, 360});
        m_row += 2;
        return button;
    }

    ui::Form& m_form;
    ui::Place m_place;
    int& m_nextOwnLabel;
    int m_left;
    Columns m_columns;
    int m_row = 0;
};

/// Adds page frame `name`, hidden unless `visible`, with its device picture `PictLQT(picture)`.
ui::Frame& AddPage(ui::Form& form, std::u16string_view name, int picture, bool visible = false);

/// Everything outside the pages: header, navigation area with the tree, its image
/// list and the timers `timers` (disabled), the button bar with Write and Back
/// (disabled), and the status bar with panel 1 "Disconnected" and panels 2 to 4.
void AddFrameOfTheForm(ui::Form& form, std::initializer_list<std::u16string_view> timers);

/// Replaces the items of `combo` with `items`, none selected.
void Refill(ui::ComboBox& combo, std::span<const std::u16string_view> items);

} // namespace FormLayout
