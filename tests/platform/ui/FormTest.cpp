// The form's controls: names and control arrays, containers, what is shown,
// Describe() and the observers.
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/ControlError.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormObserver.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shape.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"

#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A diagnosis page as the transmitter has it: indicators 0 to 18 on the first
// tab of a tab control in a frame, 19 missing, one shape on the second tab.
class DiagnosisForm : public ::testing::Test
{
protected:
    // The body runs after the members are initialized, so tabs exists here. Its two pages must be
    // added before the shapes, because placing a control on a page that does not exist throws.
    DiagnosisForm()
    {
        tabs.AddTab(u"HART Status");
        tabs.AddTab(u"Device Status");
        for (int index = 0; index <= 18; ++index)
            form.Add<ui::Shape>(u"ShapeDiagnosis", index, ui::Place(tabs, 0));
        // Index 21 leaves 19 and 20 unused: the elements of a control array need not be
        // consecutive.
        form.Add<ui::Shape>(u"ShapeDiagnosis", 21, ui::Place(tabs, 1));
    }

    // The order of these members matters. The form comes first, and each frame stands before the
    // control that is placed in it: diagnosis before tabs, info before tag.
    ui::Form form{u"UserCntrl"};
    ui::Frame& info = form.Add<ui::Frame>(u"frmInfo");
    ui::Frame& diagnosis = form.Add<ui::Frame>(u"frmDiagnosis");
    ui::TabControl& tabs = form.Add<ui::TabControl>(u"SSTabDiagnosis", diagnosis);
    ui::TextBox& tag = form.Add<ui::TextBox>(u"txtParameter", 0, info);
    // Added without a container, so it lies directly on the form.
    ui::CommandButton& back = form.Add<ui::CommandButton>(u"cmdBack");
};

// Get() and Find() look for the same thing but differ on failure: Get() throws, Find() returns
// null. Name, index and, for Get(), the kind of control must all match.
TEST_F(DiagnosisForm, LookupsOfAbsentNamesIndexesOrKindsThrow)
{
    EXPECT_EQ(&form.Get<ui::Shape>(u"ShapeDiagnosis", 18), form.Find(u"ShapeDiagnosis", 18));
    EXPECT_EQ(&form.Get<ui::TextBox>(u"txtParameter", 0), &tag);
    EXPECT_EQ(&form.Get<ui::CommandButton>(u"cmdBack"), &back);

    // An index is part of a control's identity. An array's name without an index finds nothing,
    // and a single control is not found under index 0 either.
    const std::vector<std::pair<const char*, std::function<void()>>> lookups = {
        {"an index that names no shape", [&] { form.Get<ui::Shape>(u"ShapeDiagnosis", 19); }},
        {"an array without index", [&] { form.Get<ui::Shape>(u"ShapeDiagnosis"); }},
        {"a single control with an index", [&] { form.Get<ui::CommandButton>(u"cmdBack", 0); }},
        {"another kind", [&] { form.Get<ui::Label>(u"cmdBack"); }},
        {"an absent name", [&] { form.Get<ui::TextBox>(u"txtTag"); }},
        {"a name in other letter case", [&] { form.Get<ui::CommandButton>(u"cmdback"); }},
    };
    for (const auto& [what, lookup] : lookups)
    {
        SCOPED_TRACE(what);
        EXPECT_THROW(lookup(), ui::ControlError);
    }
    EXPECT_EQ(form.Find(u"ShapeDiagnosis", 19), nullptr);
    EXPECT_EQ(form.Find(u"ShapeDiagnosis"), nullptr);
}

// Add() checks name, index and container, and a refusal must leave the form's list of controls as
// it was.
TEST_F(DiagnosisForm, AddingRefusesNamesInUseAndContainersThatHoldNothing)
{
    // The foreign frame could hold a label of its own form. What makes it unacceptable here is
    // that it belongs to another one.
    ui::Form other;
    ui::Frame& foreign = other.Add<ui::Frame>(u"frmOther");
    // A name belongs either to one single control or to an array, so mixing the two is refused in
    // both directions. A tab control needs a page number, a frame takes none, and with pages 0 and
    // 1 in place, 2 is the first that does not exist.
    const std::vector<std::pair<const char*, std::function<void()>>> additions = {
        {"a name in use", [&] { form.Add<ui::Label>(u"cmdBack"); }},
        {"an element in use", [&] { form.Add<ui::TextBox>(u"txtParameter", 0); }},
        {"an element of a single control", [&] { form.Add<ui::CommandButton>(u"cmdBack", 1); }},
        {"a single control of an array's name", [&] { form.Add<ui::TextBox>(u"txtParameter"); }},
        {"a negative index", [&] { form.Add<ui::TextBox>(u"txtParameter", -1); }},
        {"an empty name", [&] { form.Add<ui::Label>(u""); }},
        {"a button as container", [&] { form.Add<ui::Label>(u"lbInButton", ui::Place(back)); }},
        {"a tab control without a page", [&] { form.Add<ui::Label>(u"lbOnTabs", ui::Place(tabs)); }},
        {"a page that does not exist", [&] { form.Add<ui::Label>(u"lbOnPage", ui::Place(tabs, 2)); }},
        {"a frame with a page", [&] { form.Add<ui::Label>(u"lbInFrame", ui::Place(info, 0)); }},
        {"a frame of another form", [&] { form.Add<ui::Label>(u"lbForeign", ui::Place(foreign)); }},
    };
    // Compared once after all rows: a control left behind by any of them would raise the count.
    const std::size_t before = form.Controls().size();
    for (const auto& [what, addition] : additions)
    {
        SCOPED_TRACE(what);
        EXPECT_THROW(addition(), ui::ControlError);
    }
    EXPECT_EQ(form.Controls().size(), before);
}

// Follows three controls through a chain of containers: the box in frmInfo and one shape on each
// page of the tab control, which itself lies in frmDiagnosis.
TEST_F(DiagnosisForm, ShownNeedsEveryContainerVisibleAndTheCurrentPage)
{
    // Index 7 lies on page 0 and index 21 on page 1, so at most one of the two can be shown at a
    // time.
    ui::Shape& first = form.Get<ui::Shape>(u"ShapeDiagnosis", 7);
    ui::Shape& second = form.Get<ui::Shape>(u"ShapeDiagnosis", 21);
    struct Row
    {
        const char* what;
        std::function<void()> change;
        bool tagShown, firstShown, secondShown;
    };
    // The rows build on each other and cannot be reordered. Page 1 stays current from the second
    // row on, so when the frames return in the fifth row the second shape is shown and the first
    // is not. Hiding the tab control at the end then takes away the last shape while its frame is
    // still visible.
    const std::vector<Row> rows = {
        {"at start", [] {}, true, true, false},
        {"second page current", [&] { tabs.SetCurrentTab(1); }, true, false, true},
        {"page frame hidden", [&] { diagnosis.SetVisible(false); }, true, false, false},
        {"all frames hidden", [&] { info.SetVisible(false); }, false, false, false},
        {"frames back, box hidden",
         [&] {
             // A frame made visible again brings its contents back as they were, but the box is
             // hidden on its own account and stays away.
             info.SetVisible(true);
             diagnosis.SetVisible(true);
             tag.SetVisible(false);
         },
         false, false, true},
        {"tab control hidden", [&] { tabs.SetVisible(false); }, false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change();
        EXPECT_EQ(form.IsShown(tag), row.tagShown);
        EXPECT_EQ(form.IsShown(first), row.firstShown);
        EXPECT_EQ(form.IsShown(second), row.secondShown);
    }
}

// Builds a form with most of the states Describe() puts into words, then compares the whole text.
// Controls that must be left out are part of the set-up too.
TEST(FormTest, DescribeListsWhatIsShownUnderItsContainer)
{
    ui::Form form(u"UserCntrl");
    ui::Frame& info = form.Add<ui::Frame>(u"frmInfo");
    ui::Frame& hart = form.Add<ui::Frame>(u"frmInfoHart");
    form.Add<ui::Label>(u"lbArray", 0, info).SetCaption(u"Tag");
    ui::TextBox& tag = form.Add<ui::TextBox>(u"txtParameter", 0, info);
    tag.SetText(u"TT-101");
    tag.SetLocked(true);
    ui::ComboBox& units = form.Add<ui::ComboBox>(u"cmbPVUnits", info);
    units.AddItem(u"degC");
    units.AddItem(u"degF");
    // Index 1 is the second item, "degF". The description prints this index as it is, counted from
    // 0, hence "item 1 of 2".
    units.SetListIndex(1);
    // Adding an item does not select it, so this list is described with empty text and "no item of
    // 1".
    form.Add<ui::ComboBox>(u"cmbLoopAlarm", info).AddItem(u"High");
    // Shares its name with the box in frmInfo under another index. Its frame is hidden below, so
    // neither the frame nor this text may appear.
    form.Add<ui::TextBox>(u"txtParameter", 11, hart).SetText(u"not on show");
    ui::CommandButton& back = form.Add<ui::CommandButton>(u"cmdBack");
    back.SetCaption(u"Back");
    back.SetEnabled(false);
    ui::TreeView& tree = form.Add<ui::TreeView>(u"TreeView");
    tree.AddNode(0, u"", u"OnLine Parameterize", u"", u"Biblio");
    tree.AddNode(1, u"4", u"Information", u"", u"Biblio");
    tree.SelectNode(2);
    ui::StatusBar& status = form.Add<ui::StatusBar>(u"StatusBar");
    status.AddPanel(u"Disconnected");
    // A panel added without text is still listed, as [2] with empty quotes.
    status.AddPanel();
    ui::Timer& poll = form.Add<ui::Timer>(u"TimerObserve");
    poll.SetInterval(3000);
    // Started at time 0 with an interval of 3000, so it is due at 3000. TimerInit below gets an
    // interval but is not enabled, and the description leaves it out.
    poll.SetEnabled(true);
    form.Add<ui::Timer>(u"TimerInit").SetInterval(1200);
    hart.SetVisible(false);

    // Each container level indents by two spaces, and a frame's contents follow it directly.
    // Siblings keep the order in which they were added.
    EXPECT_EQ(Utf16ToUtf8(form.Describe()), "Form UserCntrl\n"
                                            "  Frame frmInfo\n"
                                            "    Label lbArray(0) \"Tag\"\n"
                                            "    TextBox txtParameter(0) \"TT-101\" locked\n"
                                            "    ComboBox cmbPVUnits \"degF\" (item 1 of 2)\n"
                                            "    ComboBox cmbLoopAlarm \"\" (no item of 1)\n"
                                            "  CommandButton cmdBack \"Back\" disabled\n"
                                            "  TreeView TreeView 2 nodes, selected 2 \"Information\"\n"
                                            "  StatusBar StatusBar [1] \"Disconnected\" [2] \"\"\n"
                                            "  Timer TimerObserve every 3000 ms, due at 3000\n");
}

// Records what the form tells its observers.
struct Recorder final : ui::FormObserver
{
    void ControlChanged(ui::Control& control, ui::Property property) override
    {
        // Path() includes the index of an array element, as in "txtParameter(3)", so the record
        // tells elements of one array apart.
        changes.emplace_back(control.Path(), property);
    }
    std::vector<std::pair<std::u16string, ui::Property>> changes;
};

// Each row makes one change and compares everything that was told, in order. A row that expects an
// empty list proves that setting an equal value is silent.
TEST(FormTest, ObserversAreToldEachChangeAndNothingForAnUnchangedValue)
{
    using namespace std::literals;
    ui::Form form;
    ui::TextBox& box = form.Add<ui::TextBox>(u"txtParameter", 3);
    ui::ComboBox& list = form.Add<ui::ComboBox>(u"cmbUnits");
    ui::StatusBar& status = form.Add<ui::StatusBar>(u"StatusBar");
    status.AddPanel();
    Recorder recorder;
    // Attached after the controls and the panel are in place, so the set-up is not recorded.
    form.AddObserver(recorder);

    using P = ui::Property;
    struct Row
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<std::u16string, P>> told;
    };
    // The rows share their controls, so each starts from what the one before it left. "A\0B" is
    // cut to "A", equals the current text and tells nothing. The clear comes after item 0 was
    // selected and reports the items first, then the lost selection. A panel's change is told
    // under the name of its status bar.
    const std::vector<Row> rows = {
        {"text", [&] { box.SetText(u"A"); }, {{u"txtParameter(3)", P::Text}}},
        {"same text", [&] { box.SetText(u"A\0B"sv); }, {}},
        {"back colour", [&] { box.SetBackColour(0x0000FF); }, {{u"txtParameter(3)", P::BackColour}}},
        {"geometry",
         [&] {
             box.SetGeometry({1, 2, 3, 4});
         },
         {{u"txtParameter(3)", P::Geometry}}},
        {"same geometry",
         [&] {
             box.SetGeometry({1, 2, 3, 4});
         },
         {}},
        {"items", [&] { list.AddItem(u"degC"); }, {{u"cmbUnits", P::Items}}},
        {"selection", [&] { list.SetListIndex(0); }, {{u"cmbUnits", P::ListIndex}}},
        {"clear", [&] { list.Clear(); }, {{u"cmbUnits", P::Items}, {u"cmbUnits", P::ListIndex}}},
        {"panel text", [&] { status.Panel(1).SetText(u"Connected"); }, {{u"StatusBar", P::Panels}}},
        {"disabled", [&] { box.SetEnabled(false); }, {{u"txtParameter(3)", P::Enabled}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Emptied before the change, so that each comparison covers one row.
        recorder.changes.clear();
        row.change();
        EXPECT_EQ(recorder.changes, row.told);
    }

    // After the removal the text goes from "A" to "B", a real change that an attached observer
    // would have been told.
    form.RemoveObserver(recorder);
    recorder.changes.clear();
    box.SetText(u"B");
    EXPECT_TRUE(recorder.changes.empty());
}

} // namespace
