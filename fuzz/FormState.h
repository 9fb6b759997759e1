// FormState: what the update fuzz targets of both controls compare before and
// after an update: each control's state as one text, and the page frame it lies
// on. For fuzz targets only.
//
//   const std::u16string before = FormState::StateOf(control);
#pragma once

#include "fuzz/ControlFuzzSupport.h"

#include "platform/ui/CaptionedControl.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Shape.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"
#include "platform/com/Utf.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/win32/CrtText.h"

#include <cstdio>
#include <map>

#include <string>
#include <string_view>
#include <vector>

namespace FormState {

/// The page frame `control` lies on, or "" for the rest of the form.
inline std::u16string_view PageOf(const ui::Control& control)
{
    for (const ui::Control* container = control.Container(); container; container = container->Container())
        if (container->Kind() == ui::ControlKind::Frame && container->Name().starts_with(u"frm") &&
            container->Name() != u"frmTreeView")
            return container->Name();
    return {};
}

inline std::u16string Flag(bool value)
{
    return value ? u"1" : u"0";
}

/// What a control shows and holds, as one text.
inline std::u16string StateOf(const ui::Control& control)
{
    std::u16string state = Flag(control.Visible()) + Flag(control.Enabled());
    switch (control.Kind())
    {
    case ui::ControlKind::TextBox:
    {
        const auto& box = static_cast<const ui::TextBox&>(control);
        return state + box.Text() + u"|" + FormatHex(box.BackColour()) + Flag(box.Locked());
    }
    case ui::ControlKind::ComboBox:
    {
        const auto& combo = static_cast<const ui::ComboBox&>(control);
        state += FormatInt32(combo.ListIndex()) + u"|" + FormatHex(combo.BackColour());
        for (const std::u16string& item : combo.Items())
            state += u"|" + item;
        return state;
    }
    case ui::ControlKind::Frame:
    case ui::ControlKind::Label:
    case ui::ControlKind::CommandButton: return state + static_cast<const ui::CaptionedControl&>(control).Caption();
    case ui::ControlKind::OptionButton:
    {
        const auto& option = static_cast<const ui::OptionButton&>(control);
        return state + option.Caption() + Flag(option.Checked());
    }
    case ui::ControlKind::Shape:
    {
        const auto& shape = static_cast<const ui::Shape&>(control);
        return state + FormatHex(shape.FillColour()) + u"|" + FormatHex(shape.BorderColour()) + u"|" +
               FormatHex(shape.BackColour());
    }
    case ui::ControlKind::TabControl:
        return state + FormatInt32(static_cast<const ui::TabControl&>(control).CurrentTab());
    case ui::ControlKind::TreeView:
    {
        const auto& tree = static_cast<const ui::TreeView&>(control);
        return state + FormatInt32(tree.NodeCount()) + u"|" + FormatInt32(tree.SelectedNode());
    }
    case ui::ControlKind::Timer:
    {
        const auto& timer = static_cast<const ui::Timer&>(control);
        return state + FormatInt32(static_cast<std::int32_t>(timer.Interval())) + Flag(timer.IsRunning());
    }
    case ui::ControlKind::Picture: return state + static_cast<const ui::Picture&>(control).Image();
    case ui::ControlKind::StatusBar:
    case ui::ControlKind::ImageList: return state;
    }
    return state;
}

/// UpdateUI of `fixture`'s control with `details`, and what every update keeps: it
/// answers S_OK and nothing escapes; the states `outside(form, reason)` gives are
/// the same after it; every combo box selects one of its items or none; a message
/// box opens only for reason 3000, titled "Response Code" with the critical icon.
template <class Fixture, class Outside>
void RequireUpdateKeepsTheRest(Fixture& fixture, LONG reason, VARIANT details, Outside outside)
{
    ui::Form& form = fixture.Control().Form();
    const std::map<std::u16string, std::u16string> before = outside(form, reason);
    const std::size_t boxesBefore = fixture.Boxes().Shown().size();
    try
    {
        FUZZ_CHECK(fixture.Control().UpdateUI(reason, details) == S_OK, "UpdateUI answers S_OK");
    }
    catch (...)
    {
        FUZZ_FAIL("an exception escaped UpdateUI");
    }
    const std::map<std::u16string, std::u16string> after = outside(form, reason);
    for (const auto& [path, state] : before)
    {
        if (after.at(path) == state)
            continue;
        std::fprintf(stderr, "reason %d changed %s\n", static_cast<int>(reason), Utf16ToUtf8(path).c_str());
        FUZZ_FAIL("no control outside the view's pages changes");
    }
    for (const ui::Control* control : form.Controls())
    {
        if (control->Kind() != ui::ControlKind::ComboBox)
            continue;
        const auto& combo = static_cast<const ui::ComboBox&>(*control);
        FUZZ_CHECK(combo.ListIndex() >= -1 && combo.ListIndex() < combo.ItemCount(), "a combo selects an item or none");
    }
    const std::vector<ui::ShownMessageBox>& boxes = fixture.Boxes().Shown();
    for (std::size_t box = boxesBefore; box < boxes.size(); ++box)
        FUZZ_CHECK(reason == 3000 && boxes[box].title == u"Response Code" &&
                       boxes[box].icon == ui::MessageBoxIcon::Critical,
                   "only a response code opens a box");
}

} // namespace FormState
