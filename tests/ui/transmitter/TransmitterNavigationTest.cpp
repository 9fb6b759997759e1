// The transmitter control's navigation: user scenarios over the tree, the
// diagnosis tabs and the poll timers on the form's manual clock, the re-read
// after a write in each build, the three trees and the tree's node procedure.
#include "tests/ui/transmitter/ControlHarness.h"

#include "platform/ui/Frame.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Harness = ControlHarness<PrjTMX330DTM>;

// The document that the group 16 write carries when a page click ends the fixed current. The view
// is copied into a string before the temporary document that it points into is destroyed.
std::u16string Fixed()
{
    return std::u16string(RequestDocument::Build({u"00000000"}).view());
}

// The timers that a page click has to stop. TimerReadAfterWrite is not among them; the re-read
// test below drives it separately.
constexpr std::u16string_view kPollTimers[] = {u"TimerReadTemperature", u"TimerReadCalTemperature", u"TimerReadCurrent",
                                               u"TimerDiagnosis", u"TimerObserve"};

/// One thing the user, the business object or time does.
struct Step
{
    enum Kind
    {
        Click,      // the tree node `text`
        Tab,        // the diagnosis tab `number`
        Wait,       // `number` milliseconds pass
        Notice,     // reason 0 with `text`
        FixCurrent, // the control holds the loop current fixed (as a current trim leaves it)
        StartTimer, // timer `text` at `number` ms
    } kind;
    // A view, so a step must be given text that outlives it, such as a literal. The defaults let a
    // step that needs neither value be written as {Step::FixCurrent}.
    std::u16string_view text = {};
    std::int64_t number = 0;
};

Step ClickOn(std::u16string_view node)
{
    return {Step::Click, node};
}
Step TabTo(int tab)
{
    return {Step::Tab, {}, tab};
}
Step Pass(std::int64_t milliseconds)
{
    return {Step::Wait, {}, milliseconds};
}

// Carries out one step and checks nothing about its effect except that the node or tab could be
// selected. Requests, frames and boxes are compared once, after the last step of the scenario.
void Perform(Harness& control, const Step& step)
{
    switch (step.kind)
    {
    case Step::Click: EXPECT_TRUE(control.ClickNode(step.text)) << Narrow(step.text); break;
    case Step::Tab: EXPECT_TRUE(control.SelectTab(static_cast<int>(step.number))); break;
    case Step::Wait: control.Advance(static_cast<std::uint64_t>(step.number)); break;
    case Step::Notice: control.Notice(UpdateReason::OnlineState, step.text); break;
    case Step::FixCurrent: control.OnControl([](auto& c) { c.SetFixedCurrentActive(true); }); break;
    // Starts a poll directly instead of through its page, so a scenario can choose the first
    // interval. The interval is set before the timer is enabled, so the first tick comes after
    // that many milliseconds.
    case Step::StartTimer:
        control.OnControl([&](auto& c) {
            ui::Timer& timer = c.Form().template Get<ui::Timer>(step.text);
            timer.SetInterval(static_cast<DWORD>(step.number));
            timer.SetEnabled(true);
        });
        break;
    }
}

// Each row is played on a fresh control and the end state is compared. In the first row Observe
// reads group 12 at 0 and polls it at 3000; the click on HART at 4000 reads group 2 and stops that
// poll, so the 10 s that follow add nothing.
TEST(TransmitterNavigationTest, ScenariosSendTheirPagesReadsShowThePageAndPoll)
{
    struct Row
    {
        const char* name;
        // False starts the scenario offline; a row can still change the state midway with a Notice
        // step.
        bool connected;
        std::vector<Step> steps;
        std::vector<Request> sent; // stamped from the scenario's start
        // Empty when no frame is left showing, as after a click that was refused because the
        // device is disconnected.
        std::u16string_view frame;
        std::u16string_view pageName;
        // State of cmdWriteParameter at the end. Of the pages clicked while connected, Sensor
        // leaves it enabled, while the information, maintenance, diagnosis and trim pages leave it
        // disabled.
        bool writeEnabled;
        size_t boxes = 0;
        // Whether the control still holds the loop current fixed at the end. A connected click
        // clears the flag and writes group 16; a disconnected one sends nothing and leaves the
        // flag set.
        bool fixedCurrentAfter = false;
        int currentTab = -1; // checked when not -1
    };
    // With the current fixed, Configuration reads group 6 and then writes group 16, both at 0. The
    // flag is now clear, so Sensor at 500 only reads group 4, carrying the write's document. In
    // the row that waits for the connection, the ticks at 3000 and 6000 send nothing, the online
    // notice at 6500 reads group 1, and the tick at 9000 reads group 14: the timer kept its
    // rhythm. The current poll starts at 1 ms and then runs at 3 s, hence 1, 3001 and 6001.
    const Row rows[] = {
        {"observe, then HART 4 s later",
         true,
         {ClickOn(u"Observe"), Pass(4000), ClickOn(u"HART"), Pass(10000)},
         {Read(u"12", AllNone(), 0), Read(u"12", AllNone(), 3000), Read(u"2", AllNone(), 4000)},
         u"frmInfoHart",
         u"Information",
         false},
        {"maintenance", true, {ClickOn(u"Maintenance"), Pass(5000)}, {}, u"frmMaintenance", u"Maintenance", false},
        {"diagnosis polls from its first tab",
         true,
         {ClickOn(u"Diagnosis"), Pass(6000)},
         {Read(u"11", AllNone(), 0), Read(u"11", AllNone(), 3000), Read(u"11", AllNone(), 6000)},
         u"frmDiagnosis",
         u"Information",
         false,
         0,
         false,
         0},
        // The polls carry the document built last; the tab reads build an all-"None" one.
        {"diagnosis tabs 4 and 5 while the poll goes on",
         true,
         {{Step::FixCurrent}, ClickOn(u"Diagnosis"), Pass(3000), TabTo(4), Pass(3000), TabTo(5), Pass(1000)},
         {Read(u"11", AllNone(), 0), Write(u"16", Fixed(), 0), Read(u"11", Fixed(), 3000), Read(u"13", AllNone(), 3000),
          Read(u"11", AllNone(), 6000), Read(u"17", AllNone(), 6000)},
         u"frmDiagnosis",
         u"Information",
         false,
         0,
         false,
         5},
        {"a tab read needs no connection; the poll does",
         true,
         {ClickOn(u"Diagnosis"), {Step::Notice, kOffline}, TabTo(4), Pass(3000)},
         {Read(u"11", AllNone(), 0), Read(u"13", AllNone(), 0)},
         u"frmDiagnosis",
         u"Information",
         false,
         0,
         false,
         4},
        {"trim", true, {ClickOn(u"TRIM")}, {Read(u"3", AllNone(), 0)}, u"frmTrim", u"Information", false},
        {"leaving the fixed current once",
         true,
         {{Step::FixCurrent}, ClickOn(u"Configuration"), Pass(500), ClickOn(u" Sensor")},
         {Read(u"6", AllNone(), 0), Write(u"16", Fixed(), 0), Read(u"4", Fixed(), 500)},
         u"frmConf_Sensor",
         u"Sensor Config",
         true},
        {"disconnected",
         false,
         {{Step::FixCurrent}, ClickOn(u"Information"), Pass(6000)},
         {},
         u"",
         u"Information",
         true,
         1,
         true},
        {"disconnected after a page that disables Write",
         true,
         {ClickOn(u"Maintenance"), {Step::Notice, kOffline}, {Step::FixCurrent}, ClickOn(u"Information")},
         {},
         u"",
         u"Maintenance",
         false,
         1,
         true},
        {"a poll waits for the connection",
         false,
         {{Step::StartTimer, u"TimerReadTemperature", 3000}, Pass(6500), {Step::Notice, kOnline}, Pass(2500)},
         {Read(u"1", AllNone(), 6500), Read(u"14", AllNone(), 9000)},
         u"frmInfo",
         u"Information",
         true},
        {"the current poll moves to 3 s after its first tick",
         true,
         {{Step::StartTimer, u"TimerReadCurrent", 1}, Pass(7000)},
         {Read(u"16", AllNone(), 1), Read(u"16", AllNone(), 3001), Read(u"16", AllNone(), 6001)},
         u"frmInfo",
         u"Information",
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Remembers the count of failures so far, so that the control's description is added for a
        // row that failed and not for the rows after it.
        const int failedBefore = FailedChecks();
        Harness control;
        if (row.connected)
        {
            control.Connect();
        }
        else
        {
            // The offline start: initialise, let the start-up time pass, report the device
            // offline, then clear the log so that the comparison begins with the first step.
            ASSERT_EQ(control.Init(), VARIANT_TRUE);
            control.Advance(1200);
            control.Notice(UpdateReason::OnlineState, kOffline);
            control.Dtm().Log().Clear();
        }
        control.StampRequests(control.Now());
        for (const Step& step : row.steps)
            Perform(control, step);

        EXPECT_EQ(control.Requests(), row.sent);
        EXPECT_EQ(Narrow(control.ShownFrame()), Narrow(row.frame));
        EXPECT_EQ(control.Get([](auto& c) { return c.PageName(); }), row.pageName);
        EXPECT_EQ(control.Get([](auto& c) { return c.Controls().cmdWriteParameter.Enabled(); }), row.writeEnabled);
        // Holds for every row, connected or not: no scenario ends with Back enabled.
        EXPECT_FALSE(control.Get([](auto& c) { return c.Controls().cmdBack.Enabled(); }));
        EXPECT_EQ(control.Get([](auto& c) { return c.FixedCurrentActive(); }), row.fixedCurrentAfter);
        const std::vector<ui::ShownMessageBox> boxes = control.Get([&](auto&) { return control.Boxes().Shown(); });
        ASSERT_EQ(boxes.size(), row.boxes);
        for (const ui::ShownMessageBox& box : boxes)
        {
            EXPECT_EQ(box, (ui::ShownMessageBox{u"Device is disconnected!", u"Communication",
                                                ui::MessageBoxIcon::Critical, ui::MessageBoxButtons::Ok, ui::IDOK}));
        }
        // The current tab is compared in the diagnosis rows; the other rows keep the default of
        // -1.
        if (row.currentTab != -1)
        {
            EXPECT_EQ(control.Get([](auto& c) { return c.Controls().SSTabDiagnosis.CurrentTab(); }), row.currentTab);
        }
        if (FailedChecks() != failedBefore)
            ADD_FAILURE() << control.Describe();
    }
}

// No sensor answer is delivered here, so the state seen is the one the click itself leaves: both
// point trims disabled. cmdCalTemp stays enabled, which shows that the click does not disable the
// whole trim page.
TEST(TransmitterNavigationTest, TheTrimMenuDisablesThePointTrimsUntilTheSensorAnswer)
{
    Harness control;
    control.Connect();
    EXPECT_TRUE(control.ClickNode(u"TRIM"));
    control.OnControl([](auto& c) {
        EXPECT_FALSE(c.Controls().cmdCalPointLow.Enabled());
        EXPECT_FALSE(c.Controls().cmdCalPointHigh.Enabled());
        EXPECT_TRUE(c.Form().template Get<ui::CommandButton>(u"cmdCalTemp").Enabled());
    });
}

TEST(TransmitterNavigationTest, EveryConnectedClickDisablesBackAndStopsThePollBefore)
{
    Harness control;
    control.Connect();
    const std::vector<TreeNodeSpec> nodes = TreeNodes(PrjTMX330DTM::kProfile);
    // One control serves all nodes in turn, so each click also starts from the page that the
    // previous click opened.
    for (const TreeNodeSpec& node : nodes)
    {
        SCOPED_TRACE(Narrow(node.text));
        control.OnControl([](auto& c) {
            // Back and all five polls are switched on before every click, so whatever is off
            // afterwards was switched off by that click. The 1000 ms differ from a page's own
            // 3000, which tells a poll that was restarted from one that was merely left running.
            // The clock is not advanced, so no tick interferes.
            c.Controls().cmdBack.SetEnabled(true);
            for (std::u16string_view name : kPollTimers)
            {
                ui::Timer& timer = c.Form().template Get<ui::Timer>(name);
                timer.SetInterval(1000);
                timer.SetEnabled(true);
            }
        });
        EXPECT_TRUE(control.ClickNode(node.text));
        EXPECT_FALSE(control.Get([](auto& c) { return c.Controls().cmdBack.Enabled(); }));
        for (std::u16string_view name : kPollTimers)
        {
            // Only the page's own poll runs again, at its 3 s.
            const bool own = (name == u"TimerObserve" && node.text == u"Observe") ||
                             (name == u"TimerDiagnosis" && node.text == u"Diagnosis");
            // Folds two facts into one value: empty for a stopped timer, otherwise its interval. A
            // single comparison then covers both whether it runs and how fast.
            const std::optional<DWORD> running = control.Get([&](auto& c) {
                const ui::Timer& timer = c.Form().template Get<ui::Timer>(name);
                return timer.IsRunning() ? std::optional<DWORD>(timer.Interval()) : std::nullopt;
            });
            EXPECT_EQ(running, own ? std::optional<DWORD>(3000) : std::nullopt) << Narrow(name);
        }
    }
}

// ---- The builds ---------------------------------------------------------------

/// Runs `test` with a harness of each build.
template <class Test>
void ForEachBuild(Test&& test)
{
    // The build is a template argument that appears in no parameter, so it cannot be deduced; the
    // call operator has to be named with it explicitly. The callers pass lambdas of the form
    // []<class Build>().
    test.template operator()<PrjTMX330DTM>();
    test.template operator()<PrjTMX370DTM>();
    test.template operator()<TMX310DTM>();
}

TEST(TransmitterNavigationTest, TheReReadAfterAWriteReadsThePageNamedThenInEachBuild)
{
    constexpr auto None = std::nullopt;
    struct Row
    {
        std::u16string_view pageName;
        std::optional<std::u16string_view> prjTmx330, prjTmx370, tmx310; // the group read
    };
    // The page name decides the read, not the tree: Display reads group 8 in all three builds
    // although only TMX370 has that node, and Output Relay reads group 9 in TMX310, which has no
    // such node. Maintenance is read back in TMX370 alone, and a name without a group, the empty
    // one included, sends nothing.
    const Row rows[] = {
        {u"Information", u"1", u"1", u"1"},
        {u"Working Range", u"6", u"6", u"6"},
        {u"Sensor Config", u"4", u"4", u"4"},
        {u"Callendar Van Dusen", u"5", u"5", u"5"},
        {u"Table", u"7", u"7", u"7"},
        {u"Display", u"8", u"8", u"8"},
        {u"Output Relay", u"9", None, u"9"},
        {u"Conf HART", u"18", u"18", u"18"},
        {u"Reset Counter", u"13", u"13", u"13"},
        {u"Maintenance", None, u"10", None},
        {u"Trim", None, None, None},
        {u"Loop Test", None, None, None},
        {u"", None, None, None},
    };
    ForEachBuild([&]<class Build>() {
        SCOPED_TRACE(Narrow(Build::kProfile.deliverable));
        for (const Row& row : rows)
        {
            SCOPED_TRACE(Narrow(row.pageName));
            const std::optional<std::u16string_view> group =
                Build::kProfile.model == TransmitterModel::TMX330   ? row.prjTmx330
                : Build::kProfile.model == TransmitterModel::TMX370 ? row.prjTmx370
                                                                    : row.tmx310;
            // Disconnected: the re-read goes out all the same, with the write's document.
            ControlHarness<Build> control;
            ASSERT_EQ(control.Init(), VARIANT_TRUE);
            control.Advance(1200);
            control.Notice(UpdateReason::OnlineState, kOffline);
            control.OnControl([&](auto& c) {
                // Sets up the moment after a write without clicking a page. The write leaves its
                // document as the last one built, which the re-read must carry; the page name is
                // set directly, and panel 4 is blanked so that the reading text can only come from
                // the re-read.
                c.SendWrite(u"4", RequestDocument::Build({u"01"}));
                c.SetPageName(row.pageName);
                c.Controls().TimerReadAfterWrite.SetInterval(2000);
                c.Controls().TimerReadAfterWrite.SetEnabled(true);
                c.Controls().StatusBar.Panel(4).SetText(u"");
            });
            // Drops the write itself from the log, so that the list is empty until the timer
            // fires.
            control.Dtm().Log().Clear();
            // Checks both sides of the 2000 ms interval: nothing at 1999, the read one millisecond
            // later.
            control.Advance(1999);
            EXPECT_TRUE(control.Requests().empty());
            control.Advance(1);
            std::vector<Request> expected;
            if (group)
                expected.push_back(
                    Read(std::u16string(*group), std::u16string(RequestDocument::Build({u"01"}).view())));
            EXPECT_EQ(control.Requests(), expected);
            EXPECT_EQ(control.Panel(4), group ? CUserCntrlBase::kReadingText : u"");
            // Time enough for two more ticks of 2000 ms, so a timer that was not stopped by its
            // first tick would show up as extra reads.
            control.Advance(4000);
            EXPECT_EQ(control.Requests(), expected) << "it fires once";
        }
    });
}

TEST(TransmitterNavigationTest, EachBuildShowsItsTree)
{
    ForEachBuild([]<class Build>() {
        SCOPED_TRACE(Narrow(Build::kProfile.deliverable));
        ControlHarness<Build> control;
        std::vector<ui::TreeNode> nodes;
        control.OnControl([&](auto& c) {
            const ui::TreeView& tree = c.Controls().TreeView;
            // Nodes are numbered from 1, and they are copied out so that the checks below can run
            // outside the control's call.
            for (int index = 1; index <= tree.NodeCount(); ++index)
                nodes.push_back(tree.Node(index));
            EXPECT_EQ(tree.LabelEdit(), ui::TreeLabelEdit::Manual);
            EXPECT_EQ(tree.LineStyle(), ui::TreeLineStyle::RootLines);
            EXPECT_EQ(tree.Style(), ui::TreeStyle::TreelinesPlusMinusPictureText);
            EXPECT_FALSE(tree.HideSelection());
        });
        const TransmitterModel model = Build::kProfile.model;
        ASSERT_EQ(nodes.size(), model == TransmitterModel::TMX310 ? 13u : 14u);
        // Returns the node's number, or 0 when the build has no such node, which is free to mean
        // that because numbering starts at 1. The text must match exactly: " HART" with its
        // leading space is the page under Configuration, "HART" the one under Information.
        const auto indexOf = [&](std::u16string_view text) {
            for (const ui::TreeNode& node : nodes)
                if (node.text == text)
                    return node.index;
            return 0;
        };
        // TMX330 and TMX370 each have one page more at position 11, Output Relay and Display
        // respectively, which pushes " HART" from 11 to 12 and the total from 13 to 14.
        EXPECT_EQ(indexOf(u" HART"), model == TransmitterModel::TMX310 ? 11 : 12);
        EXPECT_EQ(indexOf(u"Display"), model == TransmitterModel::TMX370 ? 11 : 0);
        EXPECT_EQ(indexOf(u"Output Relay"), model == TransmitterModel::TMX330 ? 11 : 0);
        EXPECT_EQ(indexOf(u"Maintenance"), static_cast<int>(nodes.size()));
        for (const ui::TreeNode& node : nodes)
        {
            SCOPED_TRACE(Narrow(node.text));
            EXPECT_EQ(node.tag, u"Biblio");
            // Roots, the menus under the first root, and the pages under the menus.
            const std::u16string_view image = node.parent == 0   ? u"window_list"
                                              : node.parent == 1 ? u"forward2"
                                                                 : u"konqueror8";
            EXPECT_EQ(node.imageKey, image);
            if (node.parent == 0)
            {
                // The roots are among the first three nodes, and below, a child comes after its
                // parent, so a parent's number already exists when the child is added.
                EXPECT_LE(node.index, 3);
            }
            else
            {
                EXPECT_LT(node.parent, node.index);
            }
        }
        // The vector counts from 0 and the nodes from 1, hence the minus one.
        EXPECT_EQ(nodes[indexOf(u" HART") - 1].parent, indexOf(u"Configuration"));
        EXPECT_EQ(nodes[indexOf(u"HART") - 1].parent, indexOf(u"Information"));
    });
}

TEST(TransmitterNavigationTest, AddTreeNodeMakesTheRootNamesRootsTaggedBiblio)
{
    Harness control;
    control.OnControl([](auto& c) {
        const ui::TreeView& tree = c.Controls().TreeView;
        // The text alone makes this a root: the parent 3 and the tag "x" passed in are both
        // overridden, by 0 and "Biblio". An ordinary text such as "Table" keeps the parent and tag
        // it was given.
        const int root = c.AddTreeNode(3, u"4", u"Parametrização OnLine", u"window_list", u"x");
        EXPECT_EQ(tree.Node(root).parent, 0);
        EXPECT_EQ(tree.Node(root).tag, u"Biblio");
        const int page = c.AddTreeNode(7, u"4", u"Table", u"konqueror8", u"x");
        EXPECT_EQ(tree.Node(page).parent, 7);
        EXPECT_EQ(tree.Node(page).tag, u"x");
        EXPECT_EQ(tree.Node(page).imageKey, u"konqueror8");
        const int lowerCase = c.AddTreeNode(0, u"", u"observe", u"", u"y");
        EXPECT_EQ(tree.Node(lowerCase).tag, u"y") << "root names are compared exactly";
    });
}

} // namespace
