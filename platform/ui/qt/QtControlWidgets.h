// QtControlWidgets: the widget of each kind of model control and the way each
// mirrors its control, both ways. Inside libdtmuiqt (QtFormWindow makes them).
//
// Model to widget: Sync(property) pushes one change with the widget's signals
// blocked, so that Qt's own signals (a cleared list, a new current index) never
// reach the logic. Widget to model, user actions only: a combo's `activated`,
// a line edit's `textEdited`, a button's or option's `clicked`, a tree item
// clicked or Enter on the current item, a tab chosen on the tab bar; each runs
// the control's User... method once and then syncs the widget again from the
// model, which may have refused the action or kept its own rule (an option
// stays checked, a refused tab stays where it was). Each widget is named after
// its control's path ("txtParameter(47)"); a status bar's labels are "panel1"..
// and panel 1's picture "panel1Picture".
#pragma once

#include "platform/ui/Control.h"

#include <QWidget>

#include <memory>

class QButtonGroup;

namespace ui::qt {

class ControlMirror
{
public:
    virtual ~ControlMirror();
    ControlMirror(const ControlMirror&) = delete;
    ControlMirror& operator=(const ControlMirror&) = delete;

    ui::Control& Control() const noexcept { return m_control; }
    QWidget* Widget() const noexcept { return m_widget; }
    /// The widget the controls on page `tab` of this control lie in (a tab control's
    /// page); the widget itself for a frame.
    virtual QWidget* ChildParent(int tab);
    /// Pushes one property of the model to the widget, signals blocked.
    void Sync(Property property);
    /// Pushes every property.
    void SyncAll();

protected:
    ControlMirror(ui::Control& control, QWidget* widget);
    /// The properties of the kind (geometry, visibility and enabled are done here).
    virtual void SyncOwn(Property property) = 0;
    virtual void SyncAllOwn() = 0;

private:
    ui::Control& m_control;
    QWidget* m_widget; // owned by its Qt parent
};

/// The mirror of `control` with its widget made in `parent`; null for the kinds
/// that show nothing (timers, image lists). `group` holds the option buttons of
/// the control's container.
std::unique_ptr<ControlMirror> MakeMirror(ui::Control& control, QWidget* parent, QButtonGroup* group);

} // namespace ui::qt
