// CConverterForm: the form of the converter control: the header, the navigation
// tree, the nine page frames with their fields, the button bar, the status bar
// and the three timers, in their starting states.
//
// It adds its controls to an empty form and keeps references to those the
// control's code works with; the others are reached by name (txtParameter by
// index). Starting state: only `frmInfoGeneral` visible, `cmdBack` disabled,
// panel 1 "Disconnected", every timer disabled, every combo box empty,
// `lbArray(133)` "4 mA", every page frame white. Used on the form's thread only, like the form itself.
//
//   CConverterForm controls(Form());
//   controls.PageFrame(u"frmTrim").SetVisible(true);
#pragma once

#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frame.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"

#include <array>
#include <string_view>

class CConverterForm
{
public:
    /// The page frames in the order HideAllFrames hides them.
    static constexpr std::array<std::u16string_view, 9> kPageFrames = {
        u"frmInfoGeneral",   u"frmInfoHart",    u"frmMaintenance", u"frmSubDevice", u"frmChangeCounters",
        u"frmConfiguration", u"frmTrimCurrent", u"frmTrim",        u"frmLoopTest",
    };

    /// Adds the converter's controls to `target`, which must be empty.
    explicit CConverterForm(ui::Form& target);

    /// Page frame `name` (one of kPageFrames).
    ui::Frame& PageFrame(std::u16string_view name) const;

    ui::Form& form;
    ui::TreeView& TreeView;
    ui::CommandButton& cmdBack;
    ui::CommandButton& cmdWriteParameter;
    ui::StatusBar& StatusBar;
    ui::Timer& TimerInit;
    ui::Timer& TimerReadCurrent;
    ui::Timer& TimerReadAfterWrite;
};
