// The converter control's Write button and command buttons: the page writes
// with the trim question, the current trims, Back, the change counters, the
// loop test and the three device commands with their questions.
#include "ui/converter/ConverterUserCntrl.h"

#include "ui/converter/ConverterWrites.h"

#include "ui/common/GroupId.h"
#include "ui/common/RequestDocument.h"

#include "platform/ui/Label.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/TextBox.h"

#include <array>

namespace {

constexpr DWORD kPollInterval = 3000;
/// The re-read after a write comes this long after it.
constexpr DWORD kReReadDelay = 2000;
/// After a trim answered No the current is read again after this long.
constexpr DWORD kTrimRetry = 1000;
/// A current trim reads the current at once, then polls.
constexpr DWORD kFirstCurrentRead = 1;

void StartTimer(ui::Timer& timer, DWORD interval)
{
    timer.SetInterval(interval);
    timer.SetEnabled(true);
}

} // namespace

void CConverterUserCntrl::ConnectCommands()
{
    const auto on = [this](std::u16string_view button, auto handler) {
        Form().Get<ui::CommandButton>(button).OnClick(handler);
    };
    m_controls.cmdWriteParameter.OnClick([this] { OnWriteParameterClick(); });
    on(u"cmd4mA", [this] { OnCurrentTrimClick(u"4 mA", u"Trim 4mA", u"40800000"); });
    on(u"cmd20mA", [this] { OnCurrentTrimClick(u"20 mA", u"Trim 20mA", u"41A00000"); });
    m_controls.cmdBack.OnClick([this] { OnBackClick(); });
    on(u"cmdChangeCounters", [this] { OnChangeCountersClick(); });
    on(u"cmdLoopTest", [this] { OnLoopTestClick(); });
    on(u"cmdMasterReset", [this] {
        SendCommandIfConfirmed(u"Do you want to reset device?", u"Master Reset", ConverterWriteRequest::ResetDevice);
    });
    // The title is another product's name; the button's caption is ours.
    on(u"cmdEnableMaster", [this] {
        SendCommandIfConfirmed(u"Do you want to enable NDC60 Master?", u"Enable QRD20 Master",
                               ConverterWriteRequest::EnableMaster);
    });
    on(u"cmdResetChangeCounters", [this] {
        if (SendCommandIfConfirmed(u"Would you like to reset parameters changed counters?", u"Master Reset",
                                   ConverterWriteRequest::ResetChangeCounters))
            StartTimer(m_controls.TimerReadAfterWrite, kReReadDelay);
    });
}

void CConverterUserCntrl::ShowPage(std::u16string_view frame, std::u16string_view pageName)
{
    HideAllFrames();
    SetPageName(pageName);
    m_controls.PageFrame(frame).SetVisible(true);
}

// ---- The Write button -----------------------------------------------------------

void CConverterUserCntrl::OnWriteParameterClick()
{
    if (!IsConnected())
        return;
    SetRequestXml(RequestDocument::Build());
    m_pageWriteGroupId = u"0";
    StopPollTimers();

    const ConverterWrites::PageWrite write = ConverterWrites::Build(PageName(), Form());
    if (write.outcome != ConverterWrites::Outcome::Send)
    {
        // Nothing is sent, nothing read back and no poll armed.
        if (write.outcome == ConverterWrites::Outcome::Refused && write.message)
            Form().MessageBox(write.message->text, write.message->title, ui::MessageBoxIcon::Information,
                              ui::MessageBoxButtons::Ok);
        return;
    }
    m_pageWriteGroupId = GroupId(write.request);
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    for (std::size_t position = 0; position < values.size(); ++position)
        values[position] = _bstr_t(std::u16string_view(write.attributes[position]));
    SendWrite(m_pageWriteGroupId, RequestDocument::DocXML(values));
    ShowActivity(kWritingText);
    switch (write.request)
    {
    case ConverterWriteRequest::TrimCurrentZero:
    case ConverterWriteRequest::TrimCurrentGain:
        SetFixedCurrentActive(true);
        ConfirmTrim();
        break;
    case ConverterWriteRequest::LoopTest:
        SetFixedCurrentActive(true);
        StartTimer(m_controls.TimerReadCurrent, kPollInterval);
        break;
    default: break;
    }
    StartTimer(m_controls.TimerReadAfterWrite, kReReadDelay);
}

void CConverterUserCntrl::ConfirmTrim()
{
    if (Form().MessageBox(u"Look at Current, is it correct?", u"Trim Current", ui::MessageBoxIcon::None,
                          ui::MessageBoxButtons::YesNo) != ui::IDYES)
    {
        // The user checks the current again, corrects it and writes again.
        StartTimer(m_controls.TimerReadCurrent, kTrimRetry);
        return;
    }
    ShowPage(u"frmTrim", u"Trim");
    m_controls.cmdBack.SetEnabled(false);
    StopPollTimers();
    m_controls.cmdWriteParameter.SetEnabled(false);
    LeaveFixedCurrent();
}

// ---- Command buttons ------------------------------------------------------------

void CConverterUserCntrl::OnCurrentTrimClick(std::u16string_view heading, std::u16string_view pageName,
                                             std::u16string_view current)
{
    HideAllFrames();
    m_controls.cmdBack.SetEnabled(true);
    if (!IsConnected())
        return;
    m_controls.cmdWriteParameter.SetEnabled(true);
    Form().Get<ui::Label>(u"lbArray", 133).SetCaption(heading);
    ShowPage(u"frmTrimCurrent", pageName);
    Form().Get<ui::TextBox>(u"txtParameter", 67).SetText(u"");
    SetFixedCurrentActive(true);
    SendWrite(GroupId(ConverterWriteRequest::SetFixedCurrent), RequestDocument::Build({current}));
    StartTimer(m_controls.TimerReadCurrent, kFirstCurrentRead);
}

void CConverterUserCntrl::OnBackClick()
{
    // No state test: leaving a fixed current must always be tried.
    m_controls.cmdBack.SetEnabled(false);
    const std::u16string page = PageName();
    if (page == u"Trim 4mA" || page == u"Trim 20mA")
    {
        ShowPage(u"frmTrim", u"Trim");
        StopPollTimers();
        m_controls.cmdWriteParameter.SetEnabled(false);
        LeaveFixedCurrent();
    }
    else if (page == u"Change Counters")
    {
        ShowPage(u"frmMaintenance", u"Maintenance");
        StopPollTimers();
        m_controls.cmdWriteParameter.SetEnabled(false);
    }
    else if (page == u"Loop Test")
    {
        ShowPage(u"frmMaintenance", u"Maintenance");
        StopPollTimers();
        // The flag stays: the next connected tree click sends the release again.
        SendWrite(GroupId(ConverterWriteRequest::SetFixedCurrent), NormalCurrentWrite().document);
    }
}

void CConverterUserCntrl::OnChangeCountersClick()
{
    // No state test; Write keeps its state.
    HideAllFrames();
    m_controls.cmdBack.SetEnabled(true);
    ShowPage(u"frmChangeCounters", u"Change Counters");
    SetRequestXml(RequestDocument::Build());
    ShowActivity(kReadingText);
    SendRead(GroupId(ConverterReadGroup::ReadChangeCounters));
}

void CConverterUserCntrl::OnLoopTestClick()
{
    HideAllFrames();
    m_controls.cmdBack.SetEnabled(true);
    if (!IsConnected())
        return;
    m_controls.cmdWriteParameter.SetEnabled(true);
    ShowPage(u"frmLoopTest", u"Loop Test");
    // The current is fixed only by the Write button (the loop-test write).
    SendRead(GroupId(ConverterReadGroup::ReadCurrent));
    ShowActivity(kReadingText);
    StartTimer(m_controls.TimerReadCurrent, kPollInterval);
}

bool CConverterUserCntrl::SendCommandIfConfirmed(std::u16string_view question, std::u16string_view title,
                                                 ConverterWriteRequest request)
{
    // No state test: the business object connects first when it is not online.
    if (Form().MessageBox(question, title, ui::MessageBoxIcon::None, ui::MessageBoxButtons::YesNo) != ui::IDYES)
        return false;
    SendWrite(GroupId(request), RequestDocument::Build());
    ShowActivity(kWritingText);
    return true;
}
