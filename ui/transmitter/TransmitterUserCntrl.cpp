// The transmitter control's Initialize, lists, start-up timer and view routing.
#include "ui/transmitter/TransmitterUserCntrl.h"

#include "ui/transmitter/TransmitterLists.h"
#include "ui/transmitter/TransmitterViews.h"

#include "ui/common/FormLayout.h"
#include "ui/common/GroupId.h"
#include "ui/common/RequestDocument.h"
#include "ui/common/UnitLists.h"

#include "platform/ui/Label.h"
#include "platform/ui/MessageBoxes.h"

#include <algorithm>
#include <iterator>

namespace {

// The enum is scoped and does not convert by itself; the route table below needs plain LONG
// values.
constexpr LONG Reason(TransmitterView view)
{
    return static_cast<LONG>(view);
}

constexpr DWORD kPollInterval = CTransmitterUserCntrl::kPollInterval;
/// The re-read after a write comes this long after the Write button.
constexpr DWORD kReReadDelay = 2000;
/// After a current trim answered No the current is read again after this long.
constexpr DWORD kCurrentTrimRetry = 1000;

/// What the Yes of a confirmation after a write does.
enum class ConfirmedTo
{
    WorkingRange,             ///< the range was set with a reference
    TrimMenu,                 ///< a sensor or temperature trim is done
    TrimMenuAndNormalCurrent, ///< a current trim is done: the loop current is released
};

/// The question after a write, what Yes does and the poll No starts.
struct Confirmation
{
    // The key of the row; ConfirmWrite takes the first match, so a request should appear once.
    TransmitterWriteRequest request;
    /// The build's question, or null for kTemperatureQuestion.
    std::u16string_view TransmitterProfile::*question;
    std::u16string_view title;
    ConfirmedTo yes;
    // The name of a timer on the form, looked up when the answer is No; it must match a control of
    // CTransmitterForm.
    std::u16string_view noTimer;
    DWORD noInterval;
};

// A write without a row here is sent without a question: TrimTemperatureAlt, for example, ends
// after its activity text. The member pointers let one table serve all builds, since the text is
// taken from the profile only when the question is asked.
constexpr Confirmation kConfirmations[] = {
    {TransmitterWriteRequest::SetUpperRangeWithReference, nullptr, u"Upper With Reference", ConfirmedTo::WorkingRange,
     u"TimerReadTemperature", kPollInterval},
    {TransmitterWriteRequest::SetLowerRangeWithReference, nullptr, u"Lower With Reference", ConfirmedTo::WorkingRange,
     u"TimerReadTemperature", kPollInterval},
    {TransmitterWriteRequest::TrimSensorHighPoint, &TransmitterProfile::highPointTrimQuestion, u"Cal Point High",
     ConfirmedTo::TrimMenu, u"TimerReadTemperature", kPollInterval},
    {TransmitterWriteRequest::TrimSensorLowPoint, nullptr, u"Cal Point Low", ConfirmedTo::TrimMenu,
     u"TimerReadTemperature", kPollInterval},
    // The temperature trim carries the low point's title.
    {TransmitterWriteRequest::TrimTemperature, nullptr, u"Cal Point Low", ConfirmedTo::TrimMenu,
     u"TimerReadCalTemperature", kPollInterval},
    {TransmitterWriteRequest::TrimCurrentZero, &TransmitterProfile::currentTrimQuestion, u"Trim Current",
     ConfirmedTo::TrimMenuAndNormalCurrent, u"TimerReadCurrent", kCurrentTrimRetry},
    {TransmitterWriteRequest::TrimCurrentGain, &TransmitterProfile::currentTrimQuestion, u"Trim Current",
     ConfirmedTo::TrimMenuAndNormalCurrent, u"TimerReadCurrent", kCurrentTrimRetry},
};

/// The page a tree node shows.
struct TreePage
{
    // Compared exactly with the clicked node's text, leading space included.
    std::u16string_view node;
    // Must be one of kPageFrames, or HideAllFrames would leave the frame visible under the next
    // page.
    std::u16string_view frame;
    std::u16string_view pageName; ///< empty: PageName stays
    // The read sent on the click; None shows the page without asking the device.
    TransmitterReadGroup group;
    bool writeEnabled;
};

// One table covers the trees of all builds. "Display" and "Output Relay" are reached only in a
// build whose profile adds that node, so a new extra page needs a row here as well as its name in
// the profile.
constexpr TreePage kTreePages[] = {
    {u"OnLine Parameterize", u"frmInfo", u"Information", TransmitterReadGroup::ReadInformation, true},
    {u"Information", u"frmInfo", u"Information", TransmitterReadGroup::ReadInformation, true},
    {u"HART", u"frmInfoHart", u"", TransmitterReadGroup::ReadHartInformation, false},
    {u"Sensor", u"frmInfoSensor", u"", TransmitterReadGroup::ReadSensorInformation, false},
    {u"Configuration", u"frmConf_Range", u"Working Range", TransmitterReadGroup::ReadWorkingRange, true},
    {u" Sensor", u"frmConf_Sensor", u"Sensor Config", TransmitterReadGroup::ReadSensorConfiguration, true},
    {u"Callendar Van Dusen", u"frmConf_CallendarVanDusen", u"Callendar Van Dusen",
     TransmitterReadGroup::ReadCallendarVanDusen, true},
    {u"Table", u"frmConf_Table", u"Table", TransmitterReadGroup::ReadTable, true},
    {u"Display", u"frmConf_Display", u"Display", TransmitterReadGroup::ReadDisplay, true},
    {u"Output Relay", u"frmOutputRelay", u"Output Relay", TransmitterReadGroup::ReadOutputRelay, true},
    {u" HART", u"frmConfHART", u"Conf HART", TransmitterReadGroup::ReadHartConfiguration, true},
    // The sensor information's answer enables the point trims again.
    {u"TRIM", u"frmTrim", u"", TransmitterReadGroup::ReadSensorInformation, false},
    {u"Maintenance", u"frmMaintenance", u"Maintenance", TransmitterReadGroup::None, false},
    {u"Observe", u"frmObserve", u"", TransmitterReadGroup::ReadObserve, false},
    {u"Diagnosis", u"frmDiagnosis", u"", TransmitterReadGroup::ReadDiagnosis, false},
};

// Returns null for a text without a row; the caller then shows no page and sends no read.
const TreePage* FindTreePage(std::u16string_view node)
{
    for (const TreePage& page : kTreePages)
        if (page.node == node)
            return &page;
    return nullptr;
}

/// Starts a poll timer at the poll interval.
void StartPoll(ui::Timer& timer)
{
    timer.SetInterval(kPollInterval);
    timer.SetEnabled(true);
}

} // namespace

// The single list of reasons this control answers: IsViewReason and ShowView both search it, so a
// new view needs a TransmitterView value, a method and a row here. The response code is the one
// entry that is not a TransmitterView.
const CTransmitterUserCntrl::ViewRoute CTransmitterUserCntrl::kViewRoutes[] = {
    {Reason(TransmitterView::Information), &CTransmitterUserCntrl::ShowInformation},
    {Reason(TransmitterView::HartInformation), &CTransmitterUserCntrl::ShowHartInformation},
    {Reason(TransmitterView::SensorInformation), &CTransmitterUserCntrl::ShowSensorInformation},
    {Reason(TransmitterView::SensorConfiguration), &CTransmitterUserCntrl::ShowSensorConfiguration},
    {Reason(TransmitterView::CallendarVanDusen), &CTransmitterUserCntrl::ShowCallendarVanDusen},
    {Reason(TransmitterView::WorkingRange), &CTransmitterUserCntrl::ShowWorkingRange},
    {Reason(TransmitterView::Table), &CTransmitterUserCntrl::ShowTable},
    {Reason(TransmitterView::Display), &CTransmitterUserCntrl::ShowDisplay},
    {Reason(TransmitterView::OutputRelay), &CTransmitterUserCntrl::ShowOutputRelay},
    {Reason(TransmitterView::DeviceIdAndWriteProtect), &CTransmitterUserCntrl::ShowDeviceIdAndWriteProtect},
    {Reason(TransmitterView::ChangeCounters), &CTransmitterUserCntrl::ShowChangeCounters},
    {Reason(TransmitterView::Diagnosis), &CTransmitterUserCntrl::ShowDiagnosis},
    {Reason(TransmitterView::Observe), &CTransmitterUserCntrl::ShowObserve},
    {Reason(TransmitterView::Temperature), &CTransmitterUserCntrl::ShowTemperature},
    {Reason(TransmitterView::CalTemperature), &CTransmitterUserCntrl::ShowCalTemperature},
    {Reason(TransmitterView::Current), &CTransmitterUserCntrl::ShowCurrent},
    {Reason(TransmitterView::MaxMin), &CTransmitterUserCntrl::ShowMaxMin},
    {Reason(TransmitterView::HartConfiguration), &CTransmitterUserCntrl::ShowHartConfiguration},
    {UpdateReason::ResponseCode, &CTransmitterUserCntrl::ShowResponseCode},
};

// The body runs once the base and the controls exist, so it can hook up events first and then fill
// the tree and the combo boxes. No device request is sent from here; that is left to TimerInit.
CTransmitterUserCntrl::CTransmitterUserCntrl(const TransmitterProfile& profile) : m_profile(profile), m_controls(Form())
{
    m_controls.TreeView.OnNodeClick([this](const ui::TreeNode& node) { OnNodeClick(node.text); });
    m_controls.SSTabDiagnosis.OnClick([this] { OnDiagnosisTabClick(); });
    m_controls.cmbPVUnitsFamily.OnSelect([this] { FillPVUnits(); });
    Form().Get<ui::ComboBox>(u"cmbColdJunction").OnSelect([this] { OnColdJunctionSelect(); });
    m_controls.cmbUnitTableFamily.OnSelect([this] { FillTableUnits(); });
    m_controls.TimerInit.OnTimer([this] { OnTimerInit(); });
    m_controls.TimerObserve.OnTimer([this] { OnPollTimer(TransmitterReadGroup::ReadObserve); });
    m_controls.TimerDiagnosis.OnTimer([this] { OnPollTimer(TransmitterReadGroup::ReadDiagnosis); });
    m_controls.TimerReadTemperature.OnTimer([this] { OnPollTimer(TransmitterReadGroup::ReadTemperature); });
    m_controls.TimerReadCalTemperature.OnTimer([this] { OnPollTimer(TransmitterReadGroup::ReadCalTemperature); });
    // This poll has its own handler because its first interval can differ from the later ones.
    m_controls.TimerReadCurrent.OnTimer([this] { OnTimerReadCurrent(); });
    m_controls.TimerReadAfterWrite.OnTimer([this] { OnTimerReadAfterWrite(); });
    m_controls.cmdWriteParameter.OnClick([this] { OnWriteParameterClick(); });
    ConnectCommands();

    // The nodes must be added in list order, because each child names its parent by position.
    for (const TreeNodeSpec& node : TreeNodes(m_profile))
        AddTreeNode(node.relative, node.relationship, node.text, node.imageKey, u"Biblio");
    FillLists();
    // The first read goes out 1200 ms after construction, from OnTimerInit.
    m_controls.TimerInit.SetInterval(1200);
    m_controls.TimerInit.SetEnabled(true);
}

// ---- Lists --------------------------------------------------------------------

void CTransmitterUserCntrl::FillLists()
{
    // Matches `frmInfo`, the one frame visible at the start, so that a Write before any click in
    // the tree is built for the page on screen.
    SetPageName(u"Information");
    m_sensorFamily.clear();
    // Starts cleared, so that the first click in the tree does not try to release a loop current
    // nobody has fixed.
    SetFixedCurrentActive(false);
    for (const ComboList& list : TransmitterLists::FixedLists(m_profile.model))
        FormLayout::Refill(Form().Get<ui::ComboBox>(list.combo), list.items);
}

void CTransmitterUserCntrl::OnColdJunctionSelect()
{
    // The manual value counts only for a fixed cold junction.
    const bool fixed = Form().Get<ui::ComboBox>(u"cmbColdJunction").Text() == u"Fixed CJC Value";
    // The label and its box are switched together, so a caption never stands without its field.
    Form().Get<ui::Label>(u"lbArray", 98).SetVisible(fixed);
    Form().Get<ui::TextBox>(u"txtParameter", 4).SetVisible(fixed);
}

// Rebuilds the units from the family now selected, so a unit must be chosen after its family. The
// list kind matters: the table page asks for the same families under UnitListKind::Table.
void CTransmitterUserCntrl::FillPVUnits()
{
    FormLayout::Refill(m_controls.cmbPVUnits,
                       UnitLists::UnitList(m_controls.cmbPVUnitsFamily.Text(), UnitLists::UnitListKind::WorkingRange));
}

void CTransmitterUserCntrl::FillTableUnits()
{
    FormLayout::Refill(m_controls.cmbUnitTable,
                       UnitLists::UnitList(m_controls.cmbUnitTableFamily.Text(), UnitLists::UnitListKind::Table));
}

// ---- Pages ----------------------------------------------------------------------

void CTransmitterUserCntrl::HideAllFrames()
{
    for (std::u16string_view frame : CTransmitterForm::kPageFrames)
        m_controls.PageFrame(frame).SetVisible(false);
}

// Stops the five repeating reads only. TimerInit and TimerReadAfterWrite are left alone, so a
// re-read already armed still comes after a change of page.
void CTransmitterUserCntrl::StopPollTimers()
{
    for (ui::Timer* timer : {&m_controls.TimerReadTemperature, &m_controls.TimerReadCalTemperature,
                             &m_controls.TimerReadCurrent, &m_controls.TimerDiagnosis, &m_controls.TimerObserve})
        timer->SetEnabled(false);
}

// Clears the old page first, then looks up the new one, shows it and sends its read. While
// disconnected it stops after the clearing: no frame is visible, and PageName, the read group and
// the Write button keep their earlier state.
void CTransmitterUserCntrl::OnNodeClick(std::u16string_view text)
{
    m_controls.cmdBack.SetEnabled(false);
    HideAllFrames();
    StopPollTimers();
    if (!IsConnected())
    {
        Form().MessageBox(u"Device is disconnected!", u"Communication", ui::MessageBoxIcon::Critical,
                          ui::MessageBoxButtons::Ok);
        return;
    }

    // Without this reset, a node that has no row would repeat the previous page's read at the end
    // of this method.
    SetReadGroupId(GroupId(TransmitterReadGroup::None));
    if (const TreePage* page = FindTreePage(text))
    {
        // The point trims stay locked until the sensor information requested by this click has
        // been answered.
        if (text == u"TRIM")
        {
            m_controls.cmdCalPointLow.SetEnabled(false);
            m_controls.cmdCalPointHigh.SetEnabled(false);
        }
        m_controls.PageFrame(page->frame).SetVisible(true);
        SetReadGroupId(GroupId(page->group));
        // Pages without a name leave the earlier one in force: going from "Table" to "Observe"
        // keeps "Table", and a re-read still pending then reads group 7.
        if (!page->pageName.empty())
            SetPageName(page->pageName);
        if (page->group != TransmitterReadGroup::None)
            ShowActivity(kReadingText);
        m_controls.cmdWriteParameter.SetEnabled(page->writeEnabled);
        if (text == u"Diagnosis")
        {
            m_controls.SSTabDiagnosis.SetCurrentTab(0);
            // The timer's first tick comes a full interval later; the values shown at once come
            // from the read sent below.
            StartPoll(m_controls.TimerDiagnosis);
        }
        if (text == u"Observe")
            StartPoll(m_controls.TimerObserve);
    }
    // The read carries the document built last.
    if (ReadGroupId() != GroupId(TransmitterReadGroup::None))
        SendRead();
    // Moving to another page ends a loop test or an unfinished current trim. The disconnected
    // return above skips this and leaves the flag set, so a later click with a connection still
    // does it.
    if (FixedCurrentActive())
        LeaveFixedCurrent();
}

// Only builds the request, group "16" with one value; nothing is sent and no state changes here.
CUserCntrlBase::WriteData CTransmitterUserCntrl::NormalCurrentWrite() const
{
    // The fixed current of 0 mA: the loop current follows the measurement again.
    return {GroupId(TransmitterWriteRequest::SetFixedCurrent), RequestDocument::Build({u"00000000"})};
}

// Brings up the page after a range was set with a reference. It sends no read itself, but the new
// page name makes a re-read that fires afterwards fetch group 6, the changed range.
void CTransmitterUserCntrl::ShowWorkingRangePage()
{
    HideAllFrames();
    SetPageName(u"Working Range");
    m_controls.PageFrame(u"frmConf_Range").SetVisible(true);
    m_controls.cmdBack.SetEnabled(false);
    m_controls.cmdWriteParameter.SetEnabled(true);
}

// Unlike a click on "TRIM", this sends no read and leaves the point trim buttons as they are. The
// name "Trim" has no re-read group, so a re-read that fires while it is set sends nothing. The
// Write button is left to the caller.
void CTransmitterUserCntrl::ShowTrimMenu()
{
    HideAllFrames();
    SetPageName(u"Trim");
    m_controls.PageFrame(u"frmTrim").SetVisible(true);
    StopPollTimers();
    m_controls.cmdBack.SetEnabled(false);
}

// ---- The Write button -----------------------------------------------------------

void CTransmitterUserCntrl::OnWriteParameterClick()
{
    if (!IsConnected())
        return;
    // Empties the request and the write group before the page is built, so a page that fails or is
    // refused leaves nothing of an earlier write behind.
    SetRequestXml(RequestDocument::Build());
    SetWriteGroupId(u"0");
    // Keeps poll reads from mixing with the write and its question. They are not restarted as a
    // matter of course: only a loop test, a No to the question or a new page starts one again.
    StopPollTimers();

    // What is written depends on PageName, not on the visible frame, so both must be kept in step
    // wherever a page is shown.
    const TransmitterWrites::PageWrite write = TransmitterWrites::Build(PageName(), Form(), m_sensorFamily);
    const auto show = [this](const TransmitterWrites::Message& message) {
        Form().MessageBox(message.text, message.title, ui::MessageBoxIcon::Information, ui::MessageBoxButtons::Ok);
    };
    // Failed and Refused return before the re-read is armed, so the page is not read back. Refused
    // must carry a message, as it is dereferenced without a test; for NotSent the message is
    // optional.
    switch (write.outcome)
    {
    case TransmitterWrites::Outcome::Failed: return;
    case TransmitterWrites::Outcome::Refused: show(*write.message); return;
    case TransmitterWrites::Outcome::NotSent:
        if (write.message)
            show(*write.message);
        break;
    case TransmitterWrites::Outcome::Send: SendPageWrite(write); break;
    }
    // The page named then is read back, also when nothing was sent.
    ArmReReadAfterWrite();
}

void CTransmitterUserCntrl::ArmReReadAfterWrite()
{
    // The delay counts from here, which is after the user has answered any question SendPageWrite
    // asked. The page is looked up only when the timer fires.
    m_controls.TimerReadAfterWrite.SetInterval(kReReadDelay);
    m_controls.TimerReadAfterWrite.SetEnabled(true);
}

// Sends the write, records what it does to the loop current and only then asks the user. The order
// matters: the question blocks this method, and its Yes may release the current.
void CTransmitterUserCntrl::SendPageWrite(const TransmitterWrites::PageWrite& write)
{
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    // The attributes are positional: each goes into the document at its own index, so
    // `write.attributes` must have at least AttributeCount entries.
    for (std::size_t position = 0; position < values.size(); ++position)
        values[position] = _bstr_t(std::u16string_view(write.attributes[position]));
    SendWrite(GroupId(write.request), RequestDocument::DocXML(values));
    ShowActivity(kWritingText);
    // These three requests leave the loop at a fixed current. The flag makes the next connected
    // click in the tree release it, even if the user never answers Yes.
    switch (write.request)
    {
    case TransmitterWriteRequest::TrimCurrentZero:
    case TransmitterWriteRequest::TrimCurrentGain: SetFixedCurrentActive(true); break;
    case TransmitterWriteRequest::LoopTest:
        SetFixedCurrentActive(true);
        // A loop test has no question, so its current poll starts here; for the current trims only
        // a No starts it.
        StartPoll(m_controls.TimerReadCurrent);
        break;
    default: break;
    }
    ConfirmWrite(write.request);
}

// Asks the user to judge the result of a trim or range setting. Yes closes the step and changes
// the page; No stays on the page and starts a poll, so that the user can watch the value and try
// again.
void CTransmitterUserCntrl::ConfirmWrite(TransmitterWriteRequest request)
{
    const auto found = std::find_if(std::begin(kConfirmations), std::end(kConfirmations),
                                    [request](const Confirmation& row) { return row.request == request; });
    if (found == std::end(kConfirmations))
        return;
    // A null member pointer means the shared temperature question. Otherwise the build's own text
    // is read through the pointer: for TrimCurrentZero on the TMX310 that is "Please Look at
    // Current, is it correct?".
    const std::u16string_view question = found->question ? m_profile.*found->question : kTemperatureQuestion;
    // The device's answer may still be on its way: the confirmation does not wait for it.
    if (Form().MessageBox(question, found->title, ui::MessageBoxIcon::None, ui::MessageBoxButtons::YesNo) != ui::IDYES)
    {
        // After a current trim this is TimerReadCurrent at 1000 ms, which OnTimerReadCurrent
        // stretches to 3000 ms on its first connected tick. The fixed current stays marked as
        // active, since the trim is not finished.
        ui::Timer& timer = Form().Get<ui::Timer>(found->noTimer);
        timer.SetInterval(found->noInterval);
        timer.SetEnabled(true);
        return;
    }
    switch (found->yes)
    {
    case ConfirmedTo::WorkingRange: ShowWorkingRangePage(); break;
    case ConfirmedTo::TrimMenu:
        ShowTrimMenu();
        // Nothing can be written from the menu itself, and ShowTrimMenu does not touch this
        // button.
        m_controls.cmdWriteParameter.SetEnabled(false);
        break;
    case ConfirmedTo::TrimMenuAndNormalCurrent:
        ShowTrimMenu();
        m_controls.cmdWriteParameter.SetEnabled(false);
        // Only a current trim holds the loop at a fixed value, so the sensor trims above have
        // nothing to release.
        LeaveFixedCurrent();
        break;
    }
}

// Tabs 4 and 5 hold data the diagnosis poll does not ask for, so each is read once when opened, as
// groups 13 and 17. The other tabs send nothing here, and the running poll is not stopped in
// either case.
void CTransmitterUserCntrl::OnDiagnosisTabClick()
{
    // A user's change of tab; no state test.
    SetRequestXml(RequestDocument::Build());
    SetReadGroupId(GroupId(TransmitterReadGroup::None));
    TransmitterReadGroup group = TransmitterReadGroup::None;
    switch (m_controls.SSTabDiagnosis.CurrentTab())
    {
    case 4: group = TransmitterReadGroup::ReadChangeCounters; break;
    case 5: group = TransmitterReadGroup::ReadMaxMin; break;
    default: return;
    }
    SendRead(GroupId(group));
    ShowActivity(kReadingText);
}

// ---- Timers -------------------------------------------------------------------

void CTransmitterUserCntrl::OnTimerInit()
{
    // Fires once; the read goes out whatever the connection state.
    m_controls.TimerInit.SetInterval(0);
    // Disabled before anything is sent, so that the start-up read cannot be repeated by a second
    // tick.
    m_controls.TimerInit.SetEnabled(false);
    SetFirstConnect(true);
    SetRequestXml(RequestDocument::Build());
    SendRead(GroupId(TransmitterReadGroup::ReadInformation));
    ShowActivity(kReadingText);
    // The Information page shown at the start is writable, as in its kTreePages row.
    m_controls.cmdWriteParameter.SetEnabled(true);
}

void CTransmitterUserCntrl::OnPollTimer(TransmitterReadGroup group)
{
    // While not "Connected" the timer keeps running and its ticks send nothing.
    if (!IsConnected())
        return;
    // The group is passed explicitly, so a poll does not depend on the page opened last.
    SendRead(GroupId(group));
    ShowActivity(kReadingText);
}

void CTransmitterUserCntrl::OnTimerReadCurrent()
{
    // Started at 1 ms or 1000 ms, it polls every 3000 ms from its first connected tick.
    if (IsConnected())
        m_controls.TimerReadCurrent.SetInterval(kPollInterval);
    // OnPollTimer tests the connection again. While disconnected the short interval stays, so a
    // retry at 1000 ms keeps ticking each second until the device is back.
    OnPollTimer(TransmitterReadGroup::ReadCurrent);
}

void CTransmitterUserCntrl::OnTimerReadAfterWrite()
{
    // Reads the page named now, whatever the connection state.
    m_controls.TimerReadAfterWrite.SetEnabled(false);
    SetReadGroupId(GroupId(TransmitterReadGroup::None));
    // The name may have changed since the Write button was pressed: a Yes after a range setting
    // makes it "Working Range", one after a trim makes it "Trim", which reads nothing.
    const TransmitterReadGroup group = ReReadGroup(m_profile, PageName());
    if (group == TransmitterReadGroup::None)
        return;
    SendRead(GroupId(group));
    ShowActivity(kReadingText);
}

// ---- Updates ------------------------------------------------------------------

const CTransmitterUserCntrl::ViewRoute* CTransmitterUserCntrl::FindRoute(LONG reason)
{
    // The result points into the static table, so it stays valid and must not be freed.
    for (const ViewRoute& route : kViewRoutes)
        if (route.reason == reason)
            return &route;
    return nullptr;
}

// Uses the same lookup as ShowView, so a reason accepted here always has a method to show it.
bool CTransmitterUserCntrl::IsViewReason(LONG reason) const
{
    return FindRoute(reason) != nullptr;
}

// A reason without a route is ignored. The member pointer is called on this control, which is why
// all view methods share one signature.
void CTransmitterUserCntrl::ShowView(LONG reason, const std::u16string& details)
{
    if (const ViewRoute* route = FindRoute(reason))
        (this->*route->view)(details);
}

std::u16string CTransmitterUserCntrl::DateText()
{
    return m_controls.dateBox.Text();
}

// The common path of the page views. Both family members go along with the form because they
// outlive a single view: OnWriteParameterClick later passes `m_sensorFamily` to the builder of the
// write.
void CTransmitterUserCntrl::ShowPage(TransmitterView view, const std::u16string& details)
{
    TransmitterViews::ViewContext context{Form(), m_profile, m_sensorFamily, m_unitFamily};
    TransmitterViews::Show(view, details, context);
}

// This and the following methods only bind a view to ShowPage, because the route table stores a
// method and no further argument.
void CTransmitterUserCntrl::ShowInformation(const std::u16string& details)
{
    ShowPage(TransmitterView::Information, details);
}
void CTransmitterUserCntrl::ShowHartInformation(const std::u16string& details)
{
    ShowPage(TransmitterView::HartInformation, details);
}
// Answers the "Sensor" page and also the "TRIM" node, which requests the same group.
void CTransmitterUserCntrl::ShowSensorInformation(const std::u16string& details)
{
    ShowPage(TransmitterView::SensorInformation, details);
}
void CTransmitterUserCntrl::ShowSensorConfiguration(const std::u16string& details)
{
    ShowPage(TransmitterView::SensorConfiguration, details);
}
void CTransmitterUserCntrl::ShowCallendarVanDusen(const std::u16string& details)
{
    ShowPage(TransmitterView::CallendarVanDusen, details);
}
void CTransmitterUserCntrl::ShowWorkingRange(const std::u16string& details)
{
    ShowPage(TransmitterView::WorkingRange, details);
}
void CTransmitterUserCntrl::ShowTable(const std::u16string& details)
{
    ShowPage(TransmitterView::Table, details);
}
void CTransmitterUserCntrl::ShowDisplay(const std::u16string& details)
{
    ShowPage(TransmitterView::Display, details);
}
void CTransmitterUserCntrl::ShowOutputRelay(const std::u16string& details)
{
    ShowPage(TransmitterView::OutputRelay, details);
}
void CTransmitterUserCntrl::ShowDeviceIdAndWriteProtect(const std::u16string& details)
{
    ShowPage(TransmitterView::DeviceIdAndWriteProtect, details);
}
// Answers both tab 4 of the diagnosis page and the re-read of "Reset Counter".
void CTransmitterUserCntrl::ShowChangeCounters(const std::u16string& details)
{
    ShowPage(TransmitterView::ChangeCounters, details);
}
void CTransmitterUserCntrl::ShowDiagnosis(const std::u16string& details)
{
    ShowPage(TransmitterView::Diagnosis, details);
}
void CTransmitterUserCntrl::ShowObserve(const std::u16string& details)
{
    ShowPage(TransmitterView::Observe, details);
}
void CTransmitterUserCntrl::ShowTemperature(const std::u16string& details)
{
    ShowPage(TransmitterView::Temperature, details);
}
void CTransmitterUserCntrl::ShowCalTemperature(const std::u16string& details)
{
    ShowPage(TransmitterView::CalTemperature, details);
}
// Answers the reads of TimerReadCurrent, during a loop test or after a current trim was answered
// No.
void CTransmitterUserCntrl::ShowCurrent(const std::u16string& details)
{
    ShowPage(TransmitterView::Current, details);
}
void CTransmitterUserCntrl::ShowMaxMin(const std::u16string& details)
{
    ShowPage(TransmitterView::MaxMin, details);
}
void CTransmitterUserCntrl::ShowHartConfiguration(const std::u16string& details)
{
    ShowPage(TransmitterView::HartConfiguration, details);
}
// Bypasses ShowPage because its reason is no TransmitterView; it needs the form but neither the
// profile nor the families.
void CTransmitterUserCntrl::ShowResponseCode(const std::u16string& details)
{
    TransmitterViews::ShowResponseCode(details, Form());
}
