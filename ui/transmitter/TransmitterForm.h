// CTransmitterForm: the form of the transmitter control: the header, the
// navigation tree, the 17 page frames with their fields, the button bar, the
// status bar and the seven timers, in their starting states.
//
// It adds its controls to an empty form and keeps references to those the
// control's code works with; the others are reached by name (txtParameter by
// index). Starting state: only `frmInfo` visible, `cmdBack` disabled, panel 1
// "Disconnected", every timer disabled, every combo box empty. Boxes no writer
// reads are read-only. Used on the form's thread only, like the form itself.
//
//   CTransmitterForm controls(Form());
//   controls.cmdBack.SetEnabled(true);
//   Form().Get<ui::TextBox>(u"txtParameter", 51).Text();
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frame.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"

#include <array>
#include <span>
#include <string_view>

class CTransmitterForm
{
public:
    /// The page frames, in their order; HideAllFrames hides exactly these.
    static constexpr std::array<std::u16string_view, 17> kPageFrames = {
        u"frmInfo",
        u"frmInfoHart",
        u"frmInfoSensor",
        u"frmConf_Range",
        u"frmConf_Sensor",
        u"frmConf_CallendarVanDusen",
        u"frmConf_Table",
        u"frmConf_Display",
        u"frmOutputRelay",
        u"frmConfHART",
        u"frmTrim",
        u"frmSensorTrim",
        u"frmMethWithReference",
        u"frmMaintenance",
        u"frmLoopTest",
        u"frmObserve",
        u"frmDiagnosis",
    };

    /// Adds every control to `form`, which must hold none of their names yet.
    explicit CTransmitterForm(ui::Form& form);
    CTransmitterForm(const CTransmitterForm&) = delete;
    CTransmitterForm& operator=(const CTransmitterForm&) = delete;

    /// Page frame `name` (one of kPageFrames).
    ui::Frame& PageFrame(std::u16string_view name) const;

    ui::Form& form;
    ui::TreeView& TreeView;
    ui::CommandButton& cmdBack;
    ui::CommandButton& cmdWriteParameter;
    ui::StatusBar& StatusBar;
    ui::TabControl& SSTabDiagnosis;
    ui::CommandButton& cmdCalPointLow;
    ui::CommandButton& cmdCalPointHigh;
    ui::ComboBox& cmbPVUnitsFamily;
    ui::ComboBox& cmbPVUnits;
    ui::ComboBox& cmbUnitTableFamily;
    ui::ComboBox& cmbUnitTable;
    /// The Information page's date, "day/month/year".
    ui::TextBox& dateBox;

    ui::Timer& TimerInit;
    ui::Timer& TimerObserve;
    ui::Timer& TimerDiagnosis;
    ui::Timer& TimerReadTemperature;
    ui::Timer& TimerReadCalTemperature;
    ui::Timer& TimerReadCurrent;
    ui::Timer& TimerReadAfterWrite;
};
