// CConverterUserCntrl: the user-interface control of the two converter DTMs, and
// CConverterUserCntrlClass<Build>, its COM class per build.
//
// On the binding and updates of CUserCntrlBase it builds the converter's form
// (CConverterForm) with its tree of seven nodes, fills its fixed lists, arms
// the start-up timer and routes view reasons 100 to 600 and 3000 to their views.
// The connection step shows "Reading Xmtr Data..." after the first-connect read.
//
// Navigation: a click in the tree stops the loop-current poll, shows the node's
// page and sends its read (only while "Connected"), then leaves a fixed loop
// current; the current is polled every 3 s on the trim and loop-test pages, and
// 2000 ms after a write the page named by PageName is read again.
//
// Threads: as CUserCntrlBase, the control's apartment thread only.
//
//   CComObject<CConverterUserCntrlClass<PrjCNV40DTM>>::CreateInstance(&control);
#pragma once

#include "ui/converter/ConverterForm.h"
#include "ui/converter/ConverterProfile.h"

#include "ui/common/UserCntrlBase.h"

#include "devices/ConverterRequestIds.h"

#include "platform/com/ComCoClass.h"
#include "platform/com/RegistrationData.h"

#include <string>
#include <string_view>

class CConverterUserCntrl : public CUserCntrlBase
{
public:
    const ConverterProfile& Profile() const noexcept { return m_profile; }
    CConverterForm& Controls() noexcept { return m_controls; }
    /// The family of the PV range unit a view translated last.
    const std::u16string& UnitFamily() const noexcept { return m_unitFamily; }
    /// The write the Write button chose last: "0" when its page had none.
    const std::u16string& PageWriteGroupId() const noexcept { return m_pageWriteGroupId; }

    /// Page name "Information", no fixed current; each fixed combo cleared, filled, none selected.
    void FillLists();
    /// Hides the nine page frames, in their order.
    void HideAllFrames();
    /// Stops the loop-current poll.
    void StopPollTimers();

protected:
    /// The control's Initialize: the form, its tree, its lists and the start-up timer.
    explicit CConverterUserCntrl(const ConverterProfile& profile);

    // CUserCntrlBase
    const IID& UserCntrlInterfaceId() const override { return m_profile.userCntrlId; }
    std::u16string_view RegistrationText() const override { return kConverterRegistrationText; }
    /// 100 to 600 and 3000.
    bool IsViewReason(LONG reason) const override;
    void ShowView(LONG reason, const std::u16string& details) override;
    /// `txtParameter(51)`.
    std::u16string DateText() override;
    /// Write 4 with "00000000".
    WriteData NormalCurrentWrite() const override;
    /// "Reading Xmtr Data...".
    void OnFirstConnectRead() override;

private:
    void OnNodeClick(std::u16string_view text);
    void OnTimerInit();
    void OnTimerReadCurrent();
    void OnTimerReadAfterWrite();

    // The Write button and the command buttons (ConverterUserCntrlCommands.cpp).
    void ConnectCommands();
    /// Hides the pages, then shows `frame` named `pageName`.
    void ShowPage(std::u16string_view frame, std::u16string_view pageName);
    void OnWriteParameterClick();
    /// The question after a current trim, and what each answer does.
    void ConfirmTrim();
    void OnCurrentTrimClick(std::u16string_view heading, std::u16string_view pageName, std::u16string_view current);
    void OnBackClick();
    void OnChangeCountersClick();
    void OnLoopTestClick();
    /// Sends `request` with eleven "None" after a Yes to `question`; true when sent.
    bool SendCommandIfConfirmed(std::u16string_view question, std::u16string_view title, ConverterWriteRequest request);

    const ConverterProfile& m_profile;
    CConverterForm m_controls;
    std::u16string m_unitFamily;
    std::u16string m_pageWriteGroupId;
};

/// The COM class of one build: its class id, its registration (the version-
/// independent ProgID only, threading model "Apartment") and its profile.
template <class Build>
class CConverterUserCntrlClass : public CConverterUserCntrl,
                                 public CComCoClass<CConverterUserCntrlClass<Build>, &Build::kClassId>
{
public:
    CConverterUserCntrlClass() : CConverterUserCntrl(Build::kProfile) {}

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
