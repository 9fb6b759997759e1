// Control: what every control of a headless form has.
//
// A control is made by its form (Form::Add) and lives as long as the form. It
// has a name, and an index when it is an element of a control array
// (`txtParameter(47)`); a container: the form itself, a frame, or one page of a
// tab control (Place); a geometry in twips, which the model only stores; and the
// visible and enabled flags. Every change of its state is reported to the form's
// observers as (control, property).
//
// Threads: a control belongs to its form's thread. Every call that reads or
// changes state checks the calling thread and throws ThreadError from any other;
// kind, name and index never change and may be read anywhere.
//
//   ui::Frame& page = form.Add<ui::Frame>(u"frmInfo");
//   ui::TextBox& tag = form.Add<ui::TextBox>(u"txtParameter", 0, page);
//   tag.SetGeometry({120, 240, 2400, 285});
//   form.IsShown(tag);                       // page and box visible
#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Form;
class Control;

/// A colour as Windows keeps it: 0x00BBGGRR, or a system colour (high bit set).
using Colour = std::uint32_t;
/// The system's window background, the colour of an unchanged text box or list.
inline constexpr Colour SystemWindowColour = 0x80000005u;
/// The system's face of buttons and dialogs, the colour of an unchanged frame.
inline constexpr Colour SystemButtonFaceColour = 0x8000000Fu;

enum class ControlKind
{
    Frame,
    TextBox,
    Label,
    ComboBox,
    OptionButton,
    CommandButton,
    TreeView,
    ImageList,
    TabControl,
    Shape,
    Picture,
    StatusBar,
    Timer,
};

/// "TextBox", "ComboBox", ...: the kind's name as Describe() and errors print it.
DTM_PLATFORM_API std::u16string_view KindName(ControlKind kind);
/// "cmdBack", or "txtParameter(47)" for an element of a control array.
DTM_PLATFORM_API std::u16string ControlPath(std::u16string_view name, std::optional<int> index);

/// What changed, as the form's observers are told.
enum class Property
{
    Geometry,
    Visible,
    Enabled,
    Text,    // a text box's text
    Caption, // the caption of a frame, label, option or command button
    Locked,  // a text box's read-only flag
    BackColour,
    Items, // a list's items
    ListIndex,
    Checked,
    Nodes, // a tree's nodes
    SelectedNode,
    TreeStyle, // label editing, line style, style, selection kept visible, image list
    Images,    // an image list's keys
    Tabs,      // a tab control's captions
    CurrentTab,
    FillColour,
    BorderColour,
    Image,    // a picture's image name
    Panels,   // a status bar's panels: count, texts, pictures
    Interval, // a timer's interval
};

/// Position and size in twips (1/1440 inch; 15 twips are one pixel at 96 dpi).
struct Geometry
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Geometry&, const Geometry&) = default;
};

/// Where a control lies: on the form (the default), in a frame, or on page `tab`
/// (from 0) of a tab control. Form::Add refuses any other control as container.
struct Place
{
    Place() = default;
    Place(Control& container) : container(&container) {}
    Place(Control& tabControl, int tabIndex) : container(&tabControl), tab(tabIndex) {}

    Control* container = nullptr;
    int tab = -1;
};

/// What a control is made with; only its form makes one (Form::Add).
class ControlSite
{
private:
    friend class Form;
    friend class Control;
    ControlSite(Form& form, std::u16string name, std::optional<int> index, Control* container, int tab)
        : m_form(form), m_name(std::move(name)), m_index(index), m_container(container), m_tab(tab)
    {}

    Form& m_form;
    std::u16string m_name;
    std::optional<int> m_index;
    Control* m_container;
    int m_tab;
};

class DTM_PLATFORM_API Control
{
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind Kind() const noexcept { return m_kind; }
    const std::u16string& Name() const noexcept { return m_name; }
    /// The index within its control array; none for a control of its own.
    std::optional<int> Index() const noexcept { return m_index; }
    /// "cmdBack" or "txtParameter(47)".
    std::u16string Path() const;
    Form& Owner() const noexcept { return m_form; }
    /// The frame or tab control it lies in; null on the form itself.
    Control* Container() const noexcept { return m_container; }
    /// The page of the tab control it lies on; -1 elsewhere.
    int Tab() const noexcept { return m_tab; }

    ui::Geometry Geometry() const;
    void SetGeometry(const ui::Geometry& geometry);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);

protected:
    /// A control starts visible, and enabled unless told otherwise.
    Control(const ControlSite& site, ControlKind kind, bool enabled = true);

    /// Throws ThreadError unless called on the form's thread.
    void CheckThread() const;
    /// Tells the form's observers.
    void Changed(Property property);
    /// Runs a user's action as an event of the form: refused (false) while a handler
    /// runs or a message box is open, or while this control is not shown or disabled.
    bool RunUserAction(std::u16string_view event, const std::function<void()>& action);
    /// Runs an event raised by code (a selection made by a view): inside a running
    /// handler at once, nested; otherwise as an event of its own. A failure ends
    /// only the event.
    void RaiseFromCode(std::u16string_view event, const std::function<void()>& action);
    /// Called after the enabled flag changed.
    virtual void EnabledChanged() {}
    /// Sets `member` to `value` and tells the observers when that changed it.
    template <class T, class U>
    void Assign(T& member, U&& value, Property property)
    {
        CheckThread();
        if (member == value)
            return;
        member = std::forward<U>(value);
        Changed(property);
    }

private:
    Form& m_form;
    const ControlKind m_kind;
    const std::u16string m_name;
    const std::optional<int> m_index;
    Control* const m_container;
    const int m_tab;
    ui::Geometry m_geometry;
    bool m_visible = true;
    bool m_enabled;
};

} // namespace ui
