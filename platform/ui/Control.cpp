// Control: identity, geometry, the two flags, and the way to the form's guard.
#include "platform/ui/Control.h"

#include "platform/ui/Form.h"

#include "platform/win32/CrtText.h"

namespace ui {

std::u16string_view KindName(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::Frame: return u"Frame";
    case ControlKind::TextBox: return u"TextBox";
    case ControlKind::Label: return u"Label";
    case ControlKind::ComboBox: return u"ComboBox";
    case ControlKind::OptionButton: return u"OptionButton";
    case ControlKind::CommandButton: return u"CommandButton";
    case ControlKind::TreeView: return u"TreeView";
    case ControlKind::ImageList: return u"ImageList";
    case ControlKind::TabControl: return u"TabControl";
    case ControlKind::Shape: return u"Shape";
    case ControlKind::Picture: return u"Picture";
    case ControlKind::StatusBar: return u"StatusBar";
    case ControlKind::Timer: return u"Timer";
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new kind has no name here.
    return u"Control";
}

Control::Control(const ControlSite& site, ControlKind kind, bool enabled)
    : m_form(site.m_form), m_kind(kind), m_name(site.m_name), m_index(site.m_index), m_container(site.m_container),
      m_tab(site.m_tab), m_enabled(enabled)
{}

Control::~Control() = default;

std::u16string ControlPath(std::u16string_view name, std::optional<int> index)
{
    std::u16string path(name);
    // Tests whether an index is present, not its value, so element 0 gives "txtParameter(0)" while
    // a control without an index keeps its bare name.
    if (index)
    {
        path += u'(';
        path += FormatInt32(*index);
        path += u')';
    }
    return path;
}

std::u16string Control::Path() const
{
    return ControlPath(m_name, m_index);
}

Geometry Control::Geometry() const
{
    CheckThread();
    return m_geometry;
}

// The type needs its ui:: prefix here because inside the class the plain name finds the Geometry()
// method.
void Control::SetGeometry(const ui::Geometry& geometry)
{
    Assign(m_geometry, geometry, Property::Geometry);
}

// This is the control's own flag; a hidden container does not alter it.
bool Control::Visible() const
{
    CheckThread();
    return m_visible;
}

void Control::SetVisible(bool visible)
{
    Assign(m_visible, visible, Property::Visible);
}

bool Control::Enabled() const
{
    CheckThread();
    return m_enabled;
}

// Written out instead of using Assign, which does not say whether the value changed:
// EnabledChanged must run only after a real change, once the flag is stored and the observers are
// told.
void Control::SetEnabled(bool enabled)
{
    CheckThread();
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Changed(Property::Enabled);
    EnabledChanged();
}

void Control::CheckThread() const
{
    m_form.CheckThread();
}

// Does no comparison of its own, so callers store the new value first and call this only for a
// real change.
void Control::Changed(Property property)
{
    m_form.Notify(*this, property);
}

bool Control::RunUserAction(std::u16string_view event, const std::function<void()>& action)
{
    return m_form.RunUserAction(*this, event, action);
}

// Unlike RunUserAction, this hands the form only a text such as "txtParameter(47).Click" and not
// the control, so the control's visible and enabled flags play no part in the call.
void Control::RaiseFromCode(std::u16string_view event, const std::function<void()>& action)
{
    m_form.RaiseFromCode(Path() + u"." + std::u16string(event), action);
}

} // namespace ui
