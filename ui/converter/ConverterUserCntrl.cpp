// The converter control's Initialize, lists, tree, timers and view routing.
#include "ui/converter/ConverterUserCntrl.h"

#include "ui/converter/ConverterLists.h"
#include "ui/converter/ConverterViews.h"

#include "ui/common/FormLayout.h"
#include "ui/common/GroupId.h"
#include "ui/common/RequestDocument.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/TextBox.h"

#include <algorithm>
#include <iterator>

namespace {

// Builds the converter control and drives its reads. The constructor wires the handlers, adds the
// tree, fills the lists and arms a one-shot timer that requests the first page. From then on a
// tree click, the current poll or the re-read after a write picks a read group from a table and
// sends it, and answers come back as view reasons that ShowView hands to ConverterViews. The
// handlers share the page name, the read group, the request document and the fixed-current flag,
// so the order in which they set these matters.
constexpr DWORD kPollInterval = 3000;

/// The tree, in the order its nodes are added; each is a child ("4") of `parent`.
struct ConverterNode
{
    // Counts from 1 in the order of kTree, with 0 for the root: the 4 of "HART " means the fourth
    // entry, "Configuration". A node inserted in the middle shifts the numbers after it.
    std::int16_t parent;
    std::u16string_view text;
    std::u16string_view imageKey;
};
// The trailing blank in the second "HART " is needed. OnNodeClick receives only the node's text,
// so two equal texts would both open the first matching page.
constexpr ConverterNode kTree[] = {
    {0, u"OnLine Parameterize", u"window_list"},
    {1, u"Information", u"forward2"},
    {2, u"HART", u"konqueror8"},
    {1, u"Configuration", u"forward2"},
    {4, u"HART ", u"konqueror8"},
    {1, u"Trim", u"forward2"},
    {1, u"Maintenance", u"forward2"},
};

/// The page a tree node shows.
struct TreePage
{
    std::u16string_view node;
    std::u16string_view frame;
    std::u16string_view pageName;
    ConverterReadGroup group;
    bool writeEnabled;
};
// Searched from the top, first match wins. Each node text in kTree needs a row here, or a click on
// it shows no page and sends no read.
constexpr TreePage kTreePages[] = {
    {u"OnLine Parameterize", u"frmInfoGeneral", u"Information", ConverterReadGroup::ReadInformation, true},
    {u"Information", u"frmInfoGeneral", u"Information", ConverterReadGroup::ReadInformation, true},
    {u"HART", u"frmInfoHart", u"HART", ConverterReadGroup::ReadHartInformation, false},
    {u"Configuration", u"frmSubDevice", u"Sub Device", ConverterReadGroup::ReadSubDevice, true},
    {u"HART ", u"frmConfiguration", u"HART", ConverterReadGroup::ReadHartConfiguration, true},
    {u"Trim", u"frmTrim", u"Trim", ConverterReadGroup::None, false},
    {u"Maintenance", u"frmMaintenance", u"Maintenance", ConverterReadGroup::None, false},
};

/// The group the re-read after a write reads for a page name.
struct ReReadPage
{
    std::u16string_view pageName;
    ConverterReadGroup group;
};
// "HART" names two pages in kTreePages; here it stands for the configuration page, the one of the
// two with writing enabled. Names without a row, such as "Trim" or "Loop Test", are not read
// again.
constexpr ReReadPage kReReadPages[] = {
    {u"Information", ConverterReadGroup::ReadInformation},
    {u"HART", ConverterReadGroup::ReadHartConfiguration},
    {u"Sub Device", ConverterReadGroup::ReadSubDevice},
    {u"Change Counters", ConverterReadGroup::ReadChangeCounters},
};

// Must hold the same values as ConverterView, because ShowView casts an accepted reason straight
// to that enum.
constexpr LONG kViewReasons[] = {100, 200, 300, 400, 500, 600};

} // namespace

// The profile is kept by reference and has to outlive the control; the builds pass their static
// kProfile. The handlers are connected before TimerInit is enabled, so its tick finds them in
// place.
CConverterUserCntrl::CConverterUserCntrl(const ConverterProfile& profile) : m_profile(profile), m_controls(Form())
{
    m_controls.TreeView.OnNodeClick([this](const ui::TreeNode& node) { OnNodeClick(node.text); });
    m_controls.TimerInit.OnTimer([this] { OnTimerInit(); });
    m_controls.TimerReadCurrent.OnTimer([this] { OnTimerReadCurrent(); });
    m_controls.TimerReadAfterWrite.OnTimer([this] { OnTimerReadAfterWrite(); });
    ConnectCommands();

    // Parents precede their children in the table, so each parent number refers to a node already
    // added.
    for (const ConverterNode& node : kTree)
        AddTreeNode(node.parent, node.parent == 0 ? u"" : u"4", node.text, node.imageKey, u"Biblio");
    FillLists();
    m_controls.TimerInit.SetInterval(1200);
    m_controls.TimerInit.SetEnabled(true);
}

// The page name set here agrees with the one page visible at the start and with the first read of
// OnTimerInit. The Write button chooses its request by this name, not by the visible frame.
void CConverterUserCntrl::FillLists()
{
    SetPageName(u"Information");
    SetFixedCurrentActive(false);
    for (const ComboList& list : ConverterLists::FixedLists())
        FormLayout::Refill(Form().Get<ui::ComboBox>(list.combo), list.items);
}

void CConverterUserCntrl::HideAllFrames()
{
    for (std::u16string_view frame : CConverterForm::kPageFrames)
        m_controls.PageFrame(frame).SetVisible(false);
}

// TimerReadAfterWrite is left running, so a re-read already armed still comes and uses the page
// name valid at that moment.
void CConverterUserCntrl::StopPollTimers()
{
    m_controls.TimerReadCurrent.SetEnabled(false);
}

// Hiding the pages and stopping the poll come before the connection test, so a click while
// disconnected leaves no page shown and the page name unchanged.
void CConverterUserCntrl::OnNodeClick(std::u16string_view text)
{
    m_controls.cmdBack.SetEnabled(false);
    HideAllFrames();
    StopPollTimers();
    SetRequestXml(RequestDocument::Build());
    if (!IsConnected())
    {
        Form().MessageBox(u"Device is disconnected!", u"Communication", ui::MessageBoxIcon::Critical,
                          ui::MessageBoxButtons::Ok);
        return;
    }
    // Cleared first so that a group from an earlier page cannot be sent again. "HART " sets group
    // "3" and is read, while "Trim" sets "0" and the test after the loop skips the read.
    SetReadGroupId(GroupId(ConverterReadGroup::None));
    for (const TreePage& page : kTreePages)
    {
        if (page.node != text)
            continue;
        m_controls.PageFrame(page.frame).SetVisible(true);
        SetReadGroupId(GroupId(page.group));
        SetPageName(page.pageName);
        m_controls.cmdWriteParameter.SetEnabled(page.writeEnabled);
        break;
    }
    if (ReadGroupId() != GroupId(ConverterReadGroup::None))
    {
        ShowActivity(kReadingText);
        SendRead();
    }
    // The page's read goes first; the device then leaves its fixed current.
    if (FixedCurrentActive())
        LeaveFixedCurrent();
}

void CConverterUserCntrl::OnTimerInit()
{
    // Fires once; the read goes out whatever the connection state.
    m_controls.TimerInit.SetInterval(0);
    m_controls.TimerInit.SetEnabled(false);
    SetFirstConnect(true);
    m_controls.cmdWriteParameter.SetEnabled(true);
    SetRequestXml(RequestDocument::Build());
    SendRead(GroupId(ConverterReadGroup::ReadInformation));
}

void CConverterUserCntrl::OnTimerReadCurrent()
{
    // While not "Connected" the timer keeps its interval and its ticks send nothing.
    if (!IsConnected())
        return;
    // The first tick may have been armed with a shorter interval, 1 ms on opening a trim or 1000
    // ms after a No to the trim question; from here on the poll runs every 3000 ms.
    m_controls.TimerReadCurrent.SetInterval(kPollInterval);
    SendRead(GroupId(ConverterReadGroup::ReadCurrent));
    ShowActivity(kReadingText);
}

void CConverterUserCntrl::OnTimerReadAfterWrite()
{
    // Reads the page named now, whatever the connection state, with the write's document.
    m_controls.TimerReadAfterWrite.SetEnabled(false);
    SetReadGroupId(GroupId(ConverterReadGroup::None));
    for (const ReReadPage& page : kReReadPages)
    {
        if (page.pageName != PageName())
            continue;
        SendRead(GroupId(page.group));
        ShowActivity(kReadingText);
        return;
    }
}

bool CConverterUserCntrl::IsViewReason(LONG reason) const
{
    return reason == UpdateReason::ResponseCode ||
           std::find(std::begin(kViewReasons), std::end(kViewReasons), reason) != std::end(kViewReasons);
}

// Expects a reason that IsViewReason accepts: 400, for example, becomes ConverterView::SubDevice.
// The views get m_unitFamily from here, so the unit family outlasts a single answer.
void CConverterUserCntrl::ShowView(LONG reason, const std::u16string& details)
{
    if (reason == UpdateReason::ResponseCode)
        ConverterViews::ShowResponseCode(details, Form());
    else
        ConverterViews::Show(static_cast<ConverterView>(reason), details, Form(), m_unitFamily);
}

std::u16string CConverterUserCntrl::DateText()
{
    return Form().Get<ui::TextBox>(u"txtParameter", 51).Text();
}

// Only builds the write, group "4" with its document, and sends nothing. OnBackClick takes just
// the document from it to leave the loop test.
CUserCntrlBase::WriteData CConverterUserCntrl::NormalCurrentWrite() const
{
    // The fixed current of 0 mA: the loop current follows the measurement again.
    return {GroupId(ConverterWriteRequest::SetFixedCurrent), RequestDocument::Build({u"00000000"})};
}

void CConverterUserCntrl::OnFirstConnectRead()
{
    SetWriteGroupId(GroupId(ConverterReadGroup::ReadInformation));
    ShowActivity(kReadingText);
}
