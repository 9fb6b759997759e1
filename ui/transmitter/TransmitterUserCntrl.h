// CTransmitterUserCntrl: the user-interface control of the three transmitter
// DTMs, and CTransmitterUserCntrlClass<Build>, its COM class per build.
//
// On the binding and updates of CUserCntrlBase it builds the transmitter's form
// (CTransmitterForm) with the build's tree, fills its fixed lists for the
// build's model, arms the start-up timer and routes each view reason of the
// answers to its view. The start-up timer fires 1200 ms after creation: it
// reads group 1 and arms the first-connect read (the connection step then reads
// group 1 again once the device is online).
//
// Navigation: a click in the tree stops the polling of the page before, shows
// the node's page and sends its read (only while "Connected"); the Observe and
// Diagnosis pages poll every 3 s, the trim pages poll what they measure, and
// 2000 ms after a write the page named by PageName is read again. The command
// buttons open the trim, reference and loop-test sub-pages and send the device
// commands; a loop current they fix is released by Back, a tree click, the Yes
// of a current trim and the closing of the control.
//
// Threads: as CUserCntrlBase, the control's apartment thread only.
//
//   CComObject<CTransmitterUserCntrlClass<PrjTMX330DTM>>::CreateInstance(&control);
#pragma once

#include "ui/transmitter/TransmitterForm.h"
#include "ui/transmitter/TransmitterProfile.h"
#include "ui/transmitter/TransmitterWrites.h"

#include "ui/common/UserCntrlBase.h"

#include "devices/TransmitterRequestIds.h"

#include "platform/com/ComCoClass.h"
#include "platform/com/RegistrationData.h"

#include <string>
#include <string_view>

class CTransmitterUserCntrl : public CUserCntrlBase
{
public:
    /// Every page polls what it shows this often, in milliseconds.
    static constexpr DWORD kPollInterval = 3000;

    const TransmitterProfile& Profile() const noexcept { return m_profile; }
    CTransmitterForm& Controls() noexcept { return m_controls; }
    /// "Ohm", "mV" or empty: the sensor's family, set by the sensor-information view.
    const std::u16string& SensorFamily() const noexcept { return m_sensorFamily; }
    /// The family of the unit a view translated last.
    const std::u16string& UnitFamily() const noexcept { return m_unitFamily; }

    /// The first page's state and the fixed lists: page name "Information", no sensor
    /// family, no fixed current; each fixed combo cleared, filled, none selected.
    void FillLists();
    /// Rebuilds `cmbPVUnits` with the working-range units of `cmbPVUnitsFamily`'s text.
    void FillPVUnits();
    /// Rebuilds `cmbUnitTable` with the table units of `cmbUnitTableFamily`'s text.
    void FillTableUnits();
    /// Hides the 17 page frames.
    void HideAllFrames();
    /// Stops the poll timers (not the start-up timer and not the re-read after a write).
    void StopPollTimers();

protected:
    /// The control's Initialize: the form, its lists and the start-up timer.
    explicit CTransmitterUserCntrl(const TransmitterProfile& profile);

    // CUserCntrlBase
    const IID& UserCntrlInterfaceId() const override { return m_profile.userCntrlId; }
    std::u16string_view RegistrationText() const override { return m_profile.registrationText; }
    /// 100 to 1800 and 3000.
    bool IsViewReason(LONG reason) const override;
    void ShowView(LONG reason, const std::u16string& details) override;
    /// `txtParameter(51)`.
    std::u16string DateText() override;
    /// Write 16 with "00000000".
    WriteData NormalCurrentWrite() const override;

    void SetSensorFamily(std::u16string_view family) { m_sensorFamily = family; }

private:
    using View = void (CTransmitterUserCntrl::*)(const std::u16string& details);
    struct ViewRoute
    {
        LONG reason;
        View view;
    };
    static const ViewRoute* FindRoute(LONG reason);

    // Event handlers.
    void OnNodeClick(std::u16string_view text);
    void OnDiagnosisTabClick();
    void OnTimerInit();
    /// A poll tick: `group` is read while "Connected".
    void OnPollTimer(TransmitterReadGroup group);
    void OnTimerReadCurrent();
    void OnTimerReadAfterWrite();

    // The Write button.
    void OnWriteParameterClick();
    /// Sends the page's write and runs what follows it: the fixed current of the
    /// current trims and the loop test, then the write's confirmation.
    void SendPageWrite(const TransmitterWrites::PageWrite& write);
    /// The Yes/No question after a write that has one, and what each answer does.
    void ConfirmWrite(TransmitterWriteRequest request);
    /// The Working Range page with Write enabled: where a range set with a reference ends.
    void ShowWorkingRangePage();
    /// The trim menu, its polls stopped: where a trim ends.
    void ShowTrimMenu();

    /// Arms the re-read of the page named then, 2000 ms from now.
    void ArmReReadAfterWrite();

    // The command buttons (TransmitterUserCntrlCommands.cpp).
    struct CurrentTrim;
    struct PointTrim;
    struct WithReference;
    void ConnectCommands();
    void OnCurrentTrimClick(const CurrentTrim& trim);
    void OnPointTrimClick(const PointTrim& trim);
    void OnTemperatureTrimClick();
    void OnWithReferenceClick(const WithReference& range);
    void OnLoopTestClick();
    void OnBackClick();
    void OnChangeUnitClick();
    void OnDeviceResetClick();
    void OnResetCounterClick();
    void OnRestoreFactoryTrimClick();
    /// Hides the pages and enables Back; true when "Connected", the only state a
    /// command goes on in.
    bool OpenSubPage();
    void SetCaption(int label, std::u16string_view caption);
    /// `frmSensorTrim` with Write enabled and the value to type emptied.
    void ShowSensorTrimPage();
    /// Reads `group` and polls it with `timer` every 3000 ms.
    void ReadAndPoll(TransmitterReadGroup group, ui::Timer& timer);
    /// A Yes/No question without icon; true for Yes.
    bool Ask(std::u16string_view question, std::u16string_view title);
    /// Sends `request` with eleven "None" and shows the writing text.
    void SendCommand(TransmitterWriteRequest request);

    /// Shows or hides the manual cold-junction value with the cold junction chosen.
    void OnColdJunctionSelect();

    /// Fills the page of `view` from its answer (TransmitterViews).
    void ShowPage(TransmitterView view, const std::u16string& details);
    // The views, one per answer reason.
    void ShowInformation(const std::u16string& details);
    void ShowHartInformation(const std::u16string& details);
    void ShowSensorInformation(const std::u16string& details);
    void ShowSensorConfiguration(const std::u16string& details);
    void ShowCallendarVanDusen(const std::u16string& details);
    void ShowWorkingRange(const std::u16string& details);
    void ShowTable(const std::u16string& details);
    void ShowDisplay(const std::u16string& details);
    void ShowOutputRelay(const std::u16string& details);
    void ShowDeviceIdAndWriteProtect(const std::u16string& details);
    void ShowChangeCounters(const std::u16string& details);
    void ShowDiagnosis(const std::u16string& details);
    void ShowObserve(const std::u16string& details);
    void ShowTemperature(const std::u16string& details);
    void ShowCalTemperature(const std::u16string& details);
    void ShowCurrent(const std::u16string& details);
    void ShowMaxMin(const std::u16string& details);
    void ShowHartConfiguration(const std::u16string& details);
    void ShowResponseCode(const std::u16string& details);

    static const ViewRoute kViewRoutes[];

    const TransmitterProfile& m_profile;
    CTransmitterForm m_controls;
    std::u16string m_sensorFamily;
    std::u16string m_unitFamily;
};

/// The COM class of one build: its class id, its registration (the version-
/// independent ProgID only, threading model "Apartment") and its profile.
template <class Build>
class CTransmitterUserCntrlClass : public CTransmitterUserCntrl,
                                   public CComCoClass<CTransmitterUserCntrlClass<Build>, &Build::kClassId>
{
public:
    CTransmitterUserCntrlClass() : CTransmitterUserCntrl(Build::kProfile) {}

    /// Named by its ProgID; no versioned ProgID, no categories.
    static ClassRegistration GetClassRegistration()
    {
        ClassRegistration registration;
        registration.clsid = Build::kProfile.classId;
        registration.name = Build::kProfile.progId;
        registration.versionIndependentProgId = Build::kProfile.progId;
        registration.threadingModel = u"Apartment";
        return registration;
    }
};
