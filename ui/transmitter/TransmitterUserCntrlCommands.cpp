// The transmitter control's command buttons: the sensor, temperature and current
// trims, the ranges set with a reference, the loop test, Back, and the device
// commands that need no page data (unit change, reset, counter reset, factory
// trim). What a sub-page writes with the Write button is TransmitterUserCntrl.cpp.
#include "ui/transmitter/TransmitterUserCntrl.h"

#include "ui/common/GroupId.h"
#include "ui/common/RequestDocument.h"

#include "platform/ui/CommandButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/TextBox.h"

#include <algorithm>
#include <array>

namespace {

/// A current trim reads the current at once, then polls.
constexpr DWORD kFirstCurrentRead = 1;

/// The sensor connections a point trim can calibrate: one single sensor.
constexpr std::array<std::u16string_view, 3> kSingleSensorConnections = {u"Two wires", u"Three wires", u"Four wires"};

void StartTimer(ui::Timer& timer, DWORD interval)
{
    timer.SetInterval(interval);
    timer.SetEnabled(true);
}

} // namespace

/// A current trim: 4 mA or 20 mA.
struct CTransmitterUserCntrl::CurrentTrim
{
    std::u16string_view title;
    std::u16string_view pageName;
    std::u16string_view current; ///< the fixed current as an IEEE-754 single
};

/// A sensor point trim: high or low.
struct CTransmitterUserCntrl::PointTrim
{
    std::u16string_view pageName; ///< also the title of its page and its messages
    std::u16string_view voltageMessage;
    std::u16string_view resistanceMessage;
};

/// A range value set with a reference: upper or lower.
struct CTransmitterUserCntrl::WithReference
{
    std::u16string_view pageName; ///< also the title of its page and its message
    std::u16string_view message;
};

void CTransmitterUserCntrl::ConnectCommands()
{
    static constexpr CurrentTrim kTrim4mA{u"4 mA", u"Trim 4mA", u"40800000"};
    static constexpr CurrentTrim kTrim20mA{u"20 mA", u"Trim 20mA", u"41A00000"};
    static constexpr PointTrim kHighPoint{u"Cal Point High", u"Please, Apply High Voltage!",
                                          u"Please, Apply High Resistance!"};
    static constexpr PointTrim kLowPoint{u"Cal Point Low", u"Please, Apply Low Voltage!",
                                         u"Please, Apply Low Resistance!"};
    // The texts as the user has always seen them: no blank after "MANUAL!", one at the end.
    static constexpr WithReference kUpper{
        u"Upper With Reference",
        u"Control Loop should be in MANUAL!Please Apply UPPER RANGE temperature and wait few seconds "};
    static constexpr WithReference kLower{
        u"Lower With Reference",
        u"Control Loop should be in MANUAL!Please Apply LOWER RANGE temperature and wait few seconds "};

    const auto on = [this](std::u16string_view button, auto handler) {
        Form().Get<ui::CommandButton>(button).OnClick(handler);
    };
    on(u"cmd4mA", [this] { OnCurrentTrimClick(kTrim4mA); });
    on(u"cmd20mA", [this] { OnCurrentTrimClick(kTrim20mA); });
    m_controls.cmdCalPointHigh.OnClick([this] { OnPointTrimClick(kHighPoint); });
    m_controls.cmdCalPointLow.OnClick([this] { OnPointTrimClick(kLowPoint); });
    on(u"cmdCalTemp", [this] { OnTemperatureTrimClick(); });
    on(u"cmdUpperWithRef", [this] { OnWithReferenceClick(kUpper); });
    on(u"cmdLowerWithRef", [this] { OnWithReferenceClick(kLower); });
    on(u"cmdLoopTest", [this] { OnLoopTestClick(); });
    m_controls.cmdBack.OnClick([this] { OnBackClick(); });
    on(u"cmdChangeUnit", [this] { OnChangeUnitClick(); });
    on(u"cmdDeviceReset", [this] { OnDeviceResetClick(); });
    on(u"cmdResetCounter", [this] { OnResetCounterClick(); });
    Form().Get<ui::CommandButton>(u"cmdRestoreFactoryTrim", 0).OnClick([this] { OnRestoreFactoryTrimClick(); });
}

// ---- Sub-pages ------------------------------------------------------------------

bool CTransmitterUserCntrl::OpenSubPage()
{
    HideAllFrames();
    m_controls.cmdBack.SetEnabled(true);
    // Disconnected, the page area stays empty with Back enabled.
    return IsConnected();
}

void CTransmitterUserCntrl::SetCaption(int label, std::u16string_view caption)
{
    Form().Get<ui::Label>(u"lbArray", label).SetCaption(caption);
}

void CTransmitterUserCntrl::ShowSensorTrimPage()
{
    m_controls.PageFrame(u"frmSensorTrim").SetVisible(true);
    m_controls.cmdWriteParameter.SetEnabled(true);
    Form().Get<ui::TextBox>(u"txtParameter", 67).SetText(u"");
}

void CTransmitterUserCntrl::ReadAndPoll(TransmitterReadGroup group, ui::Timer& timer)
{
    SendRead(GroupId(group));
    ShowActivity(kReadingText);
    StartTimer(timer, kPollInterval);
}

void CTransmitterUserCntrl::OnCurrentTrimClick(const CurrentTrim& trim)
{
    if (!OpenSubPage())
        return;
    SetCaption(133, trim.title);
    SetCaption(123, u"Current");
    SetCaption(136, u"Trim Current");
    ShowSensorTrimPage();
    SetPageName(trim.pageName);
    SendWrite(GroupId(TransmitterWriteRequest::SetFixedCurrent), RequestDocument::Build({trim.current}));
    SetFixedCurrentActive(true);
    StartTimer(m_controls.TimerReadCurrent, kFirstCurrentRead);
}

void CTransmitterUserCntrl::OnPointTrimClick(const PointTrim& trim)
{
    if (!OpenSubPage())
        return;
    SetPageName(trim.pageName);
    const auto say = [&](std::u16string_view text) {
        Form().MessageBox(text, trim.pageName, ui::MessageBoxIcon::None, ui::MessageBoxButtons::Ok);
    };
    // The connection the Sensor information page shows, read with the trim menu.
    const std::u16string& connection = Form().Get<ui::TextBox>(u"txtParameter", 23).Text();
    if (std::find(kSingleSensorConnections.begin(), kSingleSensorConnections.end(), connection) ==
        kSingleSensorConnections.end())
    {
        say(u"Sensor not single!");
        ShowTrimMenu();
        return;
    }
    SetCaption(133, trim.pageName);
    SetCaption(123, u"Temperature");
    if (m_sensorFamily == u"mV")
    {
        say(trim.voltageMessage);
        SetCaption(136, u"Voltage");
    }
    else if (m_sensorFamily == u"Ohm")
    {
        say(trim.resistanceMessage);
        SetCaption(136, u"Resistance");
    }
    else
    {
        say(u"Please, Verify the Sensor Type");
        ShowTrimMenu();
        return;
    }
    ShowSensorTrimPage();
    ReadAndPoll(TransmitterReadGroup::ReadTemperature, m_controls.TimerReadTemperature);
}

void CTransmitterUserCntrl::OnTemperatureTrimClick()
{
    if (!OpenSubPage())
        return;
    SetCaption(133, u"Cal Temperature");
    SetCaption(123, u"Temperature");
    SetCaption(136, u"Temp. Value");
    ShowSensorTrimPage();
    SetPageName(u"Cal Temp");
    ReadAndPoll(TransmitterReadGroup::ReadCalTemperature, m_controls.TimerReadCalTemperature);
}

void CTransmitterUserCntrl::OnWithReferenceClick(const WithReference& range)
{
    if (!OpenSubPage())
        return;
    Form().MessageBox(range.message, range.pageName, ui::MessageBoxIcon::None, ui::MessageBoxButtons::Ok);
    SetCaption(135, range.pageName);
    m_controls.PageFrame(u"frmMethWithReference").SetVisible(true);
    SetPageName(range.pageName);
    ReadAndPoll(TransmitterReadGroup::ReadTemperature, m_controls.TimerReadTemperature);
    // Otherwise Write keeps the Working Range page's state.
    if (m_profile.withReferenceEnablesWrite)
        m_controls.cmdWriteParameter.SetEnabled(true);
}

void CTransmitterUserCntrl::OnLoopTestClick()
{
    if (!OpenSubPage())
        return;
    SetPageName(u"Loop Test");
    m_controls.PageFrame(u"frmLoopTest").SetVisible(true);
    m_controls.cmdWriteParameter.SetEnabled(true);
    // The current is fixed only by the Write button (the loop-test write).
    ReadAndPoll(TransmitterReadGroup::ReadCurrent, m_controls.TimerReadCurrent);
}

void CTransmitterUserCntrl::OnBackClick()
{
    // No state test: leaving a fixed current must always be tried.
    m_controls.cmdBack.SetEnabled(false);
    const std::u16string page = PageName();
    if (page == u"Upper With Reference" || page == u"Lower With Reference")
    {
        // The temperature poll goes on until a tree click or command stops it.
        ShowWorkingRangePage();
    }
    else if (page == u"Cal Point High" || page == u"Cal Point Low" || page == u"Cal Temp" || page == u"Trim 20mA" ||
             page == u"Trim 4mA")
    {
        ShowTrimMenu();
        m_controls.cmdWriteParameter.SetEnabled(false);
        if (page == u"Trim 20mA" || page == u"Trim 4mA")
            LeaveFixedCurrent();
    }
    else if (page == u"Loop Test")
    {
        HideAllFrames();
        SetPageName(u"Maintenance");
        m_controls.PageFrame(u"frmMaintenance").SetVisible(true);
        StopPollTimers();
        m_controls.cmdWriteParameter.SetEnabled(false);
        LeaveFixedCurrent();
    }
}

// ---- Device commands -------------------------------------------------------------

bool CTransmitterUserCntrl::Ask(std::u16string_view question, std::u16string_view title)
{
    return Form().MessageBox(question, title, ui::MessageBoxIcon::None, ui::MessageBoxButtons::YesNo) == ui::IDYES;
}

void CTransmitterUserCntrl::SendCommand(TransmitterWriteRequest request)
{
    SendWrite(GroupId(request), RequestDocument::Build());
    ShowActivity(kWritingText);
}

void CTransmitterUserCntrl::OnChangeUnitClick()
{
    if (!IsConnected())
        return;
    StopPollTimers();
    // The unit is checked as the Working Range page's write checks it.
    const TransmitterWrites::PageWrite write = TransmitterWrites::BuildUnitChange(Form());
    if (write.outcome != TransmitterWrites::Outcome::Send)
    {
        if (write.message)
            Form().MessageBox(write.message->text, write.message->title, ui::MessageBoxIcon::Information,
                              ui::MessageBoxButtons::Ok);
        return;
    }
    SendWrite(GroupId(write.request), RequestDocument::Build({write.attributes[0]}));
    ShowActivity(kWritingText);
    ArmReReadAfterWrite();
}

void CTransmitterUserCntrl::OnDeviceResetClick()
{
    if (!IsConnected() || !Ask(u"Do you want to reset the device?", u"Device Reset"))
        return;
    SendCommand(TransmitterWriteRequest::ResetDevice);
}

void CTransmitterUserCntrl::OnResetCounterClick()
{
    if (!IsConnected() || !Ask(u"Would you like to reset the counters?", u"Reset Counter"))
        return;
    SetPageName(u"Reset Counter");
    SendCommand(TransmitterWriteRequest::ResetChangeCounters);
    ArmReReadAfterWrite();
}

void CTransmitterUserCntrl::OnRestoreFactoryTrimClick()
{
    // No state test: the business object connects first when it is not online.
    if (!Ask(u"Do you want to restore factory trim?", u"Restore Factory Trim"))
        return;
    SetPageName(u"Restore Factory Trim");
    SendCommand(TransmitterWriteRequest::RestoreFactoryTrim);
}
