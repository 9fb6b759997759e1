// The semantics of the control kinds the views and commands rely on: drop-down
// lists, text boxes, option and command buttons, the tree, tabs and the status bar.
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/ControlError.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/TreeView.h"

#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::literals;

// Every row gets a new form with the items "Gal/h", "gal/h" and "l/h" at indexes 0 to 2, makes one
// change and then compares selection, text and handler count. A setter called by code throws on a
// value it cannot select, while a user's pick that is not possible returns false. Both leave the
// selection as it was.
TEST(ComboBoxTest, SelectionsRunTheHandlerEachTimeAndFailuresKeepTheSelection)
{
    struct Row
    {
        const char* what;
        // -1 stands for no selection, here and in listIndex.
        int start; // the selection before the action
        std::function<void(ui::ComboBox&)> action;
        bool throws;
        int listIndex;
        int handlerRuns;
    };
    // The first two items differ in letter case alone. SetText(u"gal/h") must therefore land on
    // index 1, where a search that ignored case would stop at 0, and "GAL/H" matches neither item.
    // Selecting the current item again still counts one handler run, but going to no selection, by
    // -1 or by Clear(), counts none.
    const std::vector<Row> rows = {
        {"exact text among letter cases", -1, [](ui::ComboBox& c) { c.SetText(u"gal/h"); }, false, 1, 1},
        {"other letter case only", 0, [](ui::ComboBox& c) { c.SetText(u"GAL/H"); }, true, 0, 0},
        {"absent text", 2, [](ui::ComboBox& c) { c.SetText(u"degC"); }, true, 2, 0},
        {"empty text", 2, [](ui::ComboBox& c) { c.SetText(u""); }, true, 2, 0},
        {"selected item again by text", 1, [](ui::ComboBox& c) { c.SetText(u"gal/h"); }, false, 1, 1},
        {"selected item again by index", 1, [](ui::ComboBox& c) { c.SetListIndex(1); }, false, 1, 1},
        {"index beyond the items", 1, [](ui::ComboBox& c) { c.SetListIndex(3); }, true, 1, 0},
        {"no selection by index", 1, [](ui::ComboBox& c) { c.SetListIndex(-1); }, false, -1, 0},
        {"clear", 1, [](ui::ComboBox& c) { c.Clear(); }, false, -1, 0},
        {"user's pick", -1, [](ui::ComboBox& c) { EXPECT_TRUE(c.UserSelect(2)); }, false, 2, 1},
        {"user's pick of the selected item", 2, [](ui::ComboBox& c) { EXPECT_TRUE(c.UserSelect(2)); }, false, 2, 1},
        {"user's pick while disabled", 0,
         [](ui::ComboBox& c) {
             // A refused pick is reported by the return value, so this row expects no exception,
             // index 0 still selected and no handler run.
             c.SetEnabled(false);
             EXPECT_FALSE(c.UserSelect(2));
         },
         false, 0, 0},
        {"user's pick while hidden", 0,
         [](ui::ComboBox& c) {
             c.SetVisible(false);
             EXPECT_FALSE(c.UserSelect(2));
         },
         false, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ui::Form form;
        ui::ComboBox& units = form.Add<ui::ComboBox>(u"cmbPVUnits");
        for (const char16_t* item : {u"Gal/h", u"gal/h", u"l/h"})
            units.AddItem(item);
        // The starting selection is made before the handler is attached. Otherwise the rows that
        // start at 0, 1 or 2 would count one run too many.
        units.SetListIndex(row.start);
        int runs = 0;
        units.OnSelect([&] { ++runs; });

        // The checks after this branch run for both outcomes, which is how a throwing action is
        // shown to have changed nothing.
        if (row.throws)
            EXPECT_THROW(row.action(units), ui::ControlError);
        else
            row.action(units);
        EXPECT_EQ(units.ListIndex(), row.listIndex);
        // Text follows the index. With no selection it is empty, and the condition keeps Item()
        // from being asked for -1.
        EXPECT_EQ(units.Text(), row.listIndex < 0 ? u"" : units.Item(row.listIndex));
        EXPECT_EQ(runs, row.handlerRuns);
    }
}

// Text from code and text typed by the user are both cut at the first NUL. They differ in what
// stops them: locking or disabling the box refuses typing, while code can still write to a locked
// box.
TEST(TextBoxTest, TextEndsAtTheFirstNulAndTypingNeedsAnEditableBox)
{
    ui::Form form;
    ui::TextBox& box = form.Add<ui::TextBox>(u"txtParameter", 1);
    // The sv suffix matters: it keeps all five characters, NUL included. A plain literal passed as
    // a pointer would already end after "AB" and the cut inside the box would go untested.
    box.SetText(u"AB\0CD"sv);
    EXPECT_EQ(box.Text(), u"AB");
    // Forty characters come back whole, so SetText() applies no shorter limit of its own.
    const std::u16string longTag(40, u'L');
    box.SetText(longTag);
    EXPECT_EQ(box.Text(), longTag);

    // Typing replaces the whole content. The 40 characters are gone and "X" is left, not the old
    // text with "X" added.
    EXPECT_TRUE(box.UserType(u"X\0Y"sv));
    EXPECT_EQ(box.Text(), u"X");
    box.SetLocked(true);
    EXPECT_FALSE(box.UserType(u"typed"));
    box.SetText(u"from code");
    EXPECT_EQ(box.Text(), u"from code");
    // The lock is taken off first, so that the next refusal can come from the disabled state
    // alone.
    box.SetLocked(false);
    box.SetEnabled(false);
    EXPECT_FALSE(box.UserType(u"typed"));
    EXPECT_EQ(box.Text(), u"from code");
}

// The container of an option button is its group. Two buttons share one frame and a third sits in
// another, which shows both the exclusion inside a frame and the independence between frames.
TEST(OptionButtonTest, CheckingIsExclusiveWithinItsContainerOnly)
{
    ui::Form form;
    ui::Frame& loopTest = form.Add<ui::Frame>(u"frmLoopTest");
    ui::Frame& other = form.Add<ui::Frame>(u"frmOther");
    ui::OptionButton& op4 = form.Add<ui::OptionButton>(u"Op4mA", loopTest);
    ui::OptionButton& op8 = form.Add<ui::OptionButton>(u"Op8mA", loopTest);
    ui::OptionButton& elsewhere = form.Add<ui::OptionButton>(u"OpElsewhere", other);

    // Checked before the others, so that a group spanning the whole form would clear it and fail
    // the check further down.
    elsewhere.SetChecked(true);
    op4.SetChecked(true);
    // The operands run from left to right. op4 is already checked and its UserCheck() still
    // returns true, then op8 takes the check over from it.
    EXPECT_TRUE(op4.UserCheck() && op8.UserCheck());
    EXPECT_FALSE(op4.Checked());
    EXPECT_TRUE(op8.Checked());
    EXPECT_TRUE(elsewhere.Checked()) << "another frame's group is independent";

    // Clearing the checked button from code does not pass the check to its neighbour, so a group
    // can end up with none.
    op8.SetChecked(false);
    EXPECT_FALSE(op4.Checked() || op8.Checked()) << "none checked is allowed";

    // Two separate reasons for a refusal: op4 is disabled itself, while op8 is enabled and visible
    // but lies in a frame that is hidden next.
    op4.SetEnabled(false);
    EXPECT_FALSE(op4.UserCheck());
    loopTest.SetVisible(false);
    EXPECT_FALSE(op8.UserCheck());
    EXPECT_FALSE(op4.Checked() || op8.Checked());
}

// UserClick() has to agree with itself: its result says whether the click was accepted, and the
// handler must have run once in that case and not at all otherwise.
TEST(CommandButtonTest, AClickRunsOnlyOnAnEnabledShownButton)
{
    struct Row
    {
        const char* what;
        // Receives the frame as well as the button, because the last row leaves the button
        // untouched and hides its container.
        std::function<void(ui::CommandButton&, ui::Frame&)> state;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"enabled and shown", [](ui::CommandButton&, ui::Frame&) {}, true},
        {"disabled", [](ui::CommandButton& b, ui::Frame&) { b.SetEnabled(false); }, false},
        {"hidden", [](ui::CommandButton& b, ui::Frame&) { b.SetVisible(false); }, false},
        {"in a hidden frame", [](ui::CommandButton&, ui::Frame& f) { f.SetVisible(false); }, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ui::Form form;
        ui::Frame& maintenance = form.Add<ui::Frame>(u"frmMaintenance");
        ui::CommandButton& restore = form.Add<ui::CommandButton>(u"cmdRestoreFactoryTrim", 0, maintenance);
        int clicks = 0;
        restore.OnClick([&] { ++clicks; });
        row.state(restore, maintenance);
        EXPECT_EQ(restore.UserClick(), row.accepted);
        EXPECT_EQ(clicks, row.accepted ? 1 : 0);
    }
}

// Node numbers are the identity callers use: AddNode() returns them, parents refer to them and
// clicks name them. The test builds five nodes, tries additions that must be refused, then
// compares selection by code with clicks by the user.
TEST(TreeViewTest, NodesAreNumberedInAddOrderAndAClickOnTheSelectedNodeRunsAgain)
{
    ui::Form form;
    ui::ImageList& icons = form.Add<ui::ImageList>(u"imlicons");
    for (const char16_t* key : {u"window_list", u"forward2", u"konqueror8"})
        icons.AddImage(key);
    ui::TreeView& tree = form.Add<ui::TreeView>(u"TreeView");
    tree.SetImageList(&icons);

    // Relative 0 with an empty relationship makes a root, and numbering starts at 1.
    EXPECT_EQ(tree.AddNode(0, u"", u"OnLine Parameterize", u"window_list", u"Biblio"), 1);
    EXPECT_EQ(tree.AddNode(0, u"", u"Observe", u"window_list", u"Biblio"), 2);
    EXPECT_EQ(tree.AddNode(0, u"", u"Diagnosis", u"window_list", u"Biblio"), 3);
    // This child of node 1 gets number 4, not 2, since numbers follow the order of adding and not
    // the position in the tree.
    EXPECT_EQ(tree.AddNode(1, ui::kTreeChild, u"Information", u"forward2", u"Biblio"), 4);
    EXPECT_EQ(tree.AddNode(4, ui::kTreeChild, u"HART", u"konqueror8", u"Biblio"), 5);
    EXPECT_EQ(tree.Node(5), (ui::TreeNode{5, 4, u"HART", u"konqueror8", u"Biblio"}));
    // A root has parent 0, which works as "none" because no node carries that number.
    EXPECT_EQ(tree.Node(1).parent, 0);

    // The rows pair a relationship with a relative that does not suit it, or name a relative or an
    // image that does not exist. The image row shows that a key is looked up in the attached list
    // when the node is added.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"relationship 2", [&] { tree.AddNode(1, u"2", u"Sibling", u"", u""); }},
        {"relative 99", [&] { tree.AddNode(99, u"4", u"Orphan", u"", u""); }},
        {"a root with a relative", [&] { tree.AddNode(1, u"", u"Root", u"", u""); }},
        {"a child of node 0", [&] { tree.AddNode(0, u"4", u"Child", u"", u""); }},
        {"an image the list lacks", [&] { tree.AddNode(1, u"4", u"Pictured", u"missing", u""); }},
    };
    for (const auto& [what, addition] : refused)
    {
        SCOPED_TRACE(what);
        EXPECT_THROW(addition(), ui::ControlError);
    }
    // Counted after all the refusals, so an addition that threw but left a node behind would show
    // here.
    EXPECT_EQ(tree.NodeCount(), 5);

    std::vector<std::u16string> clicked;
    tree.OnNodeClick([&](const ui::TreeNode& node) { clicked.push_back(node.text); });
    // Besides being silent, this makes node 4 the selected one. The first click below therefore
    // already falls on a selected node and must still run the handler.
    tree.SelectNode(4);
    EXPECT_TRUE(clicked.empty()) << "a selection from code runs nothing";
    EXPECT_TRUE(tree.UserClickNode(4));
    EXPECT_TRUE(tree.UserClickNode(4));
    EXPECT_TRUE(tree.UserClickNode(2));
    EXPECT_EQ(clicked, (std::vector<std::u16string>{u"Information", u"Information", u"Observe"}));
    EXPECT_EQ(tree.SelectedNode(), 2);
    // With five nodes, 6 is the first number out of range. A click on it throws, unlike a click
    // that is merely refused.
    EXPECT_THROW(tree.UserClickNode(6), ui::ControlError);
}

// In contrast to the tree, a user's choice of the page that is already current is accepted but
// raises no event.
TEST(TabControlTest, OnlyAUsersChangeOfPageRunsClick)
{
    ui::Form form;
    ui::TabControl& tabs = form.Add<ui::TabControl>(u"SSTabDiagnosis");
    for (const char16_t* caption : {u"HART Status", u"Device Status", u"Change Cntr"})
        tabs.AddTab(caption);
    EXPECT_EQ(tabs.CurrentTab(), 0);
    int clicks = 0;
    std::vector<int> seen;
    // Reading CurrentTab() inside the handler shows that the page has changed before Click runs.
    tabs.OnClick([&] {
        ++clicks;
        seen.push_back(tabs.CurrentTab());
    });

    // Moving to page 2 from code is silent, and it makes the user's choice of page 1 a real
    // change.
    tabs.SetCurrentTab(2);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(tabs.UserSelectTab(1));
    EXPECT_TRUE(tabs.UserSelectTab(1));
    EXPECT_EQ(seen, std::vector<int>{1}) << "Click sees the new page; the same page again changes nothing";
    // Three tabs have the pages 0 to 2, so 3 and -1 lie just outside. Both the setter and the
    // user's choice throw, and page 1 stays current.
    EXPECT_THROW(tabs.SetCurrentTab(3), ui::ControlError);
    EXPECT_THROW(tabs.UserSelectTab(-1), ui::ControlError);
    EXPECT_EQ(tabs.CurrentTab(), 1);
}

// Gives each test its own temporary folder with one readable file in it, and a status bar with one
// panel.
class StatusBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp() replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/statusbarXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the test opens it.
        std::ofstream(m_folder + "/connected.ico") << "icon";
        status.AddPanel(u"Disconnected");
    }
    void TearDown() override
    {
        // rmdir() removes empty folders only, so the file has to go first.
        std::remove((m_folder + "/connected.ico").c_str());
        ::rmdir(m_folder.c_str());
    }
    std::u16string Path(const char* name) const { return Utf8ToUtf16(m_folder + "/" + name); }

    // Declared before status, whose initializer adds a control to it.
    ui::Form form;
    ui::StatusBar& status = form.Add<ui::StatusBar>(u"StatusBar");

private:
    std::string m_folder;
};

TEST_F(StatusBarTest, APictureMustBeAReadableFileAndAFailureKeepsTextAndPicture)
{
    ui::StatusPanel& panel = status.Panel(1);
    panel.SetText(u"Connected");
    panel.SetPicture(Path("connected.ico"));
    EXPECT_EQ(panel.Picture(), Path("connected.ico"));

    // Three ways to fail: a file that does not exist, the folder itself, since Path("") is its
    // name with a slash at the end, and an empty string. After each one the panel keeps the new
    // text and the picture set before the loop.
    for (const std::u16string& bad : {Path("no connection.ico"), Path(""), std::u16string()})
    {
        SCOPED_TRACE(Utf16ToUtf8(bad));
        panel.SetText(u"Disconnected");
        EXPECT_THROW(panel.SetPicture(bad), ui::ControlError);
        EXPECT_EQ(panel.Text(), u"Disconnected");
        EXPECT_EQ(panel.Picture(), Path("connected.ico"));
    }
    // Panels count from 1. With one panel, 0 and 2 are the nearest numbers outside.
    EXPECT_THROW(status.Panel(0), ui::ControlError);
    EXPECT_THROW(status.Panel(2), ui::ControlError);
}

} // namespace
