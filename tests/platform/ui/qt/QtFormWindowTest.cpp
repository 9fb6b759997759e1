// The Qt mirror of a form: every model change reaches its widget without
// running a handler, and every user action on a widget runs the model's handler
// exactly once, one table per direction.
#include "platform/ui/qt/QtFormWindow.h"

#include "tests/platform/ui/qt/QtTestSupport.h"
#include "tests/ui/common/TextTrace.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Shape.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/TreeView.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ui::qt::ToQString;

/// A form with one control of each kind, its window, and a count of every handler run.
class MirrorRig
{
public:
    // Members are initialised in declaration order, whatever the order written here. The form is
    // declared first, and the page and the tab control come before the controls placed on them, so
    // each container exists before something is added to it.
    MirrorRig()
        : page(form.Add<ui::Frame>(u"frmPage")), box(form.Add<ui::TextBox>(u"txtParameter", 0, page)),
          label(form.Add<ui::Label>(u"lbArray", 0, page)), combo(form.Add<ui::ComboBox>(u"cmbPVUnits", page)),
          option4(form.Add<ui::OptionButton>(u"Op4mA", page)), option8(form.Add<ui::OptionButton>(u"Op8mA", page)),
          button(form.Add<ui::CommandButton>(u"cmdWriteParameter")), images(form.Add<ui::ImageList>(u"imlicons")),
          tree(form.Add<ui::TreeView>(u"TreeView")), tabs(form.Add<ui::TabControl>(u"SSTabDiagnosis")),
          shape([this]() -> ui::Shape& {
              // Both tabs are added while the shape is being initialised, because the shape's
              // place names tab 1. Tabs count from 0, so that is "Device Status", which stays
              // hidden until a row turns to it.
              tabs.AddTab(u"HART Status");
              tabs.AddTab(u"Device Status");
              return form.Add<ui::Shape>(u"ShapeDiagnosis", 0, ui::Place(tabs, 1));
          }()),
          picture(form.Add<ui::Picture>(u"PictHeader")), status(form.Add<ui::StatusBar>(u"StatusBar"))
    {
        // Positions are in twips, 15 to a pixel, relative to the container. The status bar reaches
        // furthest in both directions, to 0 + 9600 across and 7500 + 375 = 7875 down, and the
        // window size test at the end relies on those two sums.
        page.SetGeometry({0, 0, 6000, 4500});
        box.SetGeometry({150, 150, 2400, 285});
        label.SetGeometry({150, 600, 2400, 285});
        combo.SetGeometry({150, 1050, 2400, 315});
        option4.SetGeometry({150, 1500, 1500, 285});
        option8.SetGeometry({150, 1950, 1500, 285});
        button.SetGeometry({6300, 150, 1200, 360});
        tree.SetGeometry({6300, 750, 3000, 2400});
        tabs.SetGeometry({150, 4800, 6000, 2400});
        shape.SetGeometry({300, 300, 240, 240});
        picture.SetGeometry({6300, 3300, 3000, 900});
        status.SetGeometry({0, 7500, 9600, 375});
        for (const char16_t* item : {u"degC", u"degF", u"Kelvin"})
            combo.AddItem(item);
        option4.SetCaption(u"4 mA");
        option8.SetCaption(u"8 mA");
        button.SetCaption(u"Write");
        // The nodes below name their icons by these keys, so the list is filled and handed to the
        // tree before the first node is added.
        for (const char16_t* key : {u"window_list", u"forward2"})
            images.AddImage(key);
        tree.SetImageList(&images);
        // AddNode returns the index that later names the node. The root gets 1 and the child 2, so
        // the next node a row adds is number 3.
        root = tree.AddNode(0, u"", u"OnLine Parameterize", u"window_list", u"Biblio");
        child = tree.AddNode(root, ui::kTreeChild, u"Information", u"forward2", u"");
        status.AddPanel(u"Disconnected");
        status.AddPanel();

        // The counting handlers are attached after the controls are filled, and every counter
        // starts at 0, so a row sees just the runs that its own change or action causes.
        combo.OnSelect([this] { ++selections; });
        button.OnClick([this] { ++clicks; });
        tree.OnNodeClick([this](const ui::TreeNode& node) { clickedNodes.push_back(node.index); });
        tabs.OnClick([this] { ++tabClicks; });
        window = std::make_unique<ui::qt::QtFormWindow>(form);
        // The window is shown at once because QWidget::isVisible is true only when all ancestors
        // are shown as well, and several rows check it.
        window->Show(ui::qt::QtFormWindow::Services::Keep);
    }

    // Typing and option buttons have no counter here, so actions on them add nothing to this sum.
    int HandlerRuns() const { return selections + clicks + tabClicks + static_cast<int>(clickedNodes.size()); }

    template <class W>
    W* Widget(const ui::Control& control) const
    {
        // The cast gives null both for a control without a widget and for a widget of another
        // class. EXPECT is used because ASSERT returns without a value and does not compile in a
        // function that returns one.
        W* widget = qobject_cast<W*>(window->WidgetOf(control));
        EXPECT_NE(widget, nullptr) << Narrow(control.Path());
        return widget;
    }
    QLineEdit* Box() const { return Widget<QLineEdit>(box); }
    QComboBox* Combo() const { return Widget<QComboBox>(combo); }
    QTreeWidget* Tree() const { return Widget<QTreeWidget>(tree); }
    QTabWidget* Tabs() const { return Widget<QTabWidget>(tabs); }
    /// The texts of the status bar's panels, panel 1 first.
    QStringList PanelTexts() const
    {
        // Panels count from 1 and their labels are found by object name, "panel1", "panel2" and so
        // on. A panel without such a label is left out, so the joined text comes out shorter and
        // the comparison fails.
        QStringList texts;
        for (int number = 1; number <= status.PanelCount(); ++number)
            if (auto* label = Widget<QStatusBar>(status)->findChild<QLabel*>(QStringLiteral("panel%1").arg(number)))
                texts.append(label->text());
        return texts;
    }
    QTreeWidgetItem* Item(int index) const
    {
        // Each item carries its node index in column 0 under UserRole. The iterator also reaches
        // nested items, which a walk over the top-level items would miss; an unknown index gives
        // null.
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == index)
                found = *it;
        return found;
    }

    // The form is declared first and the window last. Destruction runs the other way round, so the
    // mirror goes before the controls it refers to.
    ui::Form form{u"UserCntrl"};
    ui::Frame& page;
    ui::TextBox& box;
    ui::Label& label;
    ui::ComboBox& combo;
    ui::OptionButton& option4;
    ui::OptionButton& option8;
    ui::CommandButton& button;
    ui::ImageList& images;
    ui::TreeView& tree;
    ui::TabControl& tabs;
    ui::Shape& shape;
    ui::Picture& picture;
    ui::StatusBar& status;
    int root = 0;
    int child = 0;
    int selections = 0;
    int clicks = 0;
    int tabClicks = 0;
    // Node indexes are kept in click order, so one comparison tells which node was reported and
    // how many times.
    std::vector<int> clickedNodes;
    std::unique_ptr<ui::qt::QtFormWindow> window;
};

class QtFormWindowTest : public QtTest
{};

// One row of the model-to-widget table: change touches the model only, check reads the widget, and
// handlerRuns is the exact number of handler runs the change may cause.
struct ModelChange
{
    const char* name;
    std::function<void(MirrorRig&)> change;
    std::function<void(MirrorRig&)> check;
    int handlerRuns = 0; // the model's own rule: a selection from code runs the selection handler
};

TEST_F(QtFormWindowTest, AModelChangeReachesItsWidgetWithoutRunningAnyHandler)
{
    const std::vector<ModelChange> changes = {
        {"text", [](MirrorRig& r) { r.box.SetText(u"TT-101 with blanks  "); },
         [](MirrorRig& r) { EXPECT_EQ(r.Box()->text(), QStringLiteral("TT-101 with blanks  ")); }},
        {"locked", [](MirrorRig& r) { r.box.SetLocked(true); },
         [](MirrorRig& r) { EXPECT_TRUE(r.Box()->isReadOnly()); }},
        {"disabled box is read-only", [](MirrorRig& r) { r.box.SetEnabled(false); },
         [](MirrorRig& r) {
             // Both properties are checked because Qt keeps them apart: disabling a QLineEdit does
             // not by itself make it read-only.
             EXPECT_FALSE(r.Box()->isEnabled());
             EXPECT_TRUE(r.Box()->isReadOnly());
         }},
        {"back colour red", [](MirrorRig& r) { r.box.SetBackColour(0x0000FF); },
         [](MirrorRig& r) { EXPECT_EQ(r.Box()->palette().color(QPalette::Base), QColor(255, 0, 0)); }},
        {"back colour reset",
         [](MirrorRig& r) {
             // Colours hold red in the lowest byte, so 0x0000FF is red, QColor(255, 0, 0). It is
             // set first so that the reset has something to undo.
             r.box.SetBackColour(0x0000FF);
             r.box.SetBackColour(ui::SystemWindowColour);
         },
         [](MirrorRig& r) {
             // A fresh QLineEdit supplies the expected colour, so the row holds under whichever
             // style or palette the tests run with.
             EXPECT_EQ(r.Box()->palette().color(QPalette::Base), QLineEdit().palette().color(QPalette::Base));
         }},
        {"frame colour white", [](MirrorRig& r) { r.page.SetBackColour(0xFFFFFF); },
         [](MirrorRig& r) {
             // A child QWidget paints its palette's Window colour only when autoFillBackground is
             // on, so the right colour alone would not show. The reset row below expects the flag
             // to be off again.
             EXPECT_EQ(r.Widget<QWidget>(r.page)->palette().color(QPalette::Window), QColor(255, 255, 255));
             EXPECT_TRUE(r.Widget<QWidget>(r.page)->autoFillBackground());
         }},
        {"frame colour reset",
         [](MirrorRig& r) {
             r.page.SetBackColour(0xFFFFFF);
             r.page.SetBackColour(ui::SystemButtonFaceColour);
         },
         [](MirrorRig& r) { EXPECT_FALSE(r.Widget<QWidget>(r.page)->autoFillBackground()); }},
        {"caption", [](MirrorRig& r) { r.label.SetCaption(u"Sensor 1 Trim"); },
         [](MirrorRig& r) { EXPECT_EQ(r.Widget<QLabel>(r.label)->text(), QStringLiteral("Sensor 1 Trim")); }},
        {"items refilled",
         [](MirrorRig& r) {
             // QComboBox selects the first item put into an empty list by itself. The model has no
             // selection after the refill, so the mirror has to bring the widget back to -1.
             r.combo.Clear();
             r.combo.AddItem(u"mA");
         },
         [](MirrorRig& r) {
             // An ASSERT inside a lambda leaves only that lambda, so the handler count of this row
             // is still compared and the later rows still run.
             ASSERT_EQ(r.Combo()->count(), 1);
             EXPECT_EQ(r.Combo()->itemText(0), QStringLiteral("mA"));
             EXPECT_EQ(r.Combo()->currentIndex(), -1);
         }},
        {"selection", [](MirrorRig& r) { r.combo.SetListIndex(2); },
         [](MirrorRig& r) { EXPECT_EQ(r.Combo()->currentIndex(), 2); }, 1},
        {"selection none",
         [](MirrorRig& r) {
             // Selecting 1 runs the handler once and going back to -1 adds no run, which gives the
             // 1 expected for this row.
             r.combo.SetListIndex(1);
             r.combo.SetListIndex(-1);
         },
         [](MirrorRig& r) { EXPECT_EQ(r.Combo()->currentIndex(), -1); }, 1},
        {"combo colour", [](MirrorRig& r) { r.combo.SetBackColour(0x00FFFF); },
         [](MirrorRig& r) { EXPECT_TRUE(r.Combo()->styleSheet().contains(QStringLiteral("#ffff00"))); }},
        {"hidden frame hides what it holds", [](MirrorRig& r) { r.page.SetVisible(false); },
         [](MirrorRig& r) {
             // Only the frame is hidden. The text box inside it reports invisible through its
             // parent, without a change of its own.
             EXPECT_FALSE(r.Widget<QWidget>(r.page)->isVisible());
             EXPECT_FALSE(r.Box()->isVisible());
         }},
        {"checked",
         [](MirrorRig& r) {
             // Checking the second option clears the first in the model, and both radio buttons
             // have to follow.
             r.option4.SetChecked(true);
             r.option8.SetChecked(true);
         },
         [](MirrorRig& r) {
             EXPECT_FALSE(r.Widget<QRadioButton>(r.option4)->isChecked());
             EXPECT_TRUE(r.Widget<QRadioButton>(r.option8)->isChecked());
         }},
        {"none checked",
         [](MirrorRig& r) {
             // Qt refuses to uncheck the checked button of an auto-exclusive group that has other
             // buttons, so passing setChecked(false) straight on would leave this widget checked
             // while the model has none.
             r.option8.SetChecked(true);
             r.option8.SetChecked(false);
         },
         [](MirrorRig& r) { EXPECT_FALSE(r.Widget<QRadioButton>(r.option8)->isChecked()); }},
        {"button disabled", [](MirrorRig& r) { r.button.SetEnabled(false); },
         [](MirrorRig& r) { EXPECT_FALSE(r.Widget<QPushButton>(r.button)->isEnabled()); }},
        {"button caption", [](MirrorRig& r) { r.button.SetCaption(u"Reset"); },
         [](MirrorRig& r) { EXPECT_EQ(r.Widget<QPushButton>(r.button)->text(), QStringLiteral("Reset")); }},
        {"node added under its parent with its icon",
         [](MirrorRig& r) { r.tree.AddNode(r.root, ui::kTreeChild, u"  HART Info  ", u"forward2", u""); },
         [](MirrorRig& r) {
             // The rig already holds nodes 1 and 2, so the added one is 3. The ASSERT keeps the
             // lines below from using a null item.
             QTreeWidgetItem* item = r.Item(3);
             ASSERT_NE(item, nullptr);
             EXPECT_EQ(item->text(0), QStringLiteral("  HART Info  ")) << "texts keep their blanks";
             EXPECT_EQ(item->parent(), r.Item(r.root));
             EXPECT_FALSE(item->icon(0).isNull());
         }},
        {"node selected", [](MirrorRig& r) { r.tree.SelectNode(r.child); },
         [](MirrorRig& r) { EXPECT_EQ(r.Tree()->currentItem(), r.Item(r.child)); }},
        {"tab from code", [](MirrorRig& r) { r.tabs.SetCurrentTab(1); },
         [](MirrorRig& r) {
             // A tab chosen from code runs no click handler, unlike a combo selection from code,
             // so this row keeps the default of 0 runs.
             EXPECT_EQ(r.Tabs()->currentIndex(), 1);
             EXPECT_TRUE(r.Widget<QWidget>(r.shape)->isVisible()) << "the page's controls are on show";
         }},
        {"tab captions", [](MirrorRig& r) { r.tabs.AddTab(u"Field Status"); },
         [](MirrorRig& r) {
             ASSERT_EQ(r.Tabs()->count(), 3);
             EXPECT_EQ(r.Tabs()->tabText(2), QStringLiteral("Field Status"));
         }},
        {"shape colour",
         [](MirrorRig& r) {
             // Tab 1 is turned to first, since the shape lies on it. In 0x400000 the 0x40 stands
             // in the blue byte, hence the QColor(0, 0, 0x40) expected below.
             r.tabs.SetCurrentTab(1);
             r.shape.SetFillColour(0x400000);
             r.shape.SetBorderColour(0x400000);
         },
         [](MirrorRig& r) {
             // The shape is 240 twips wide and high, which is 16 pixels, so the centre pixel lies
             // well inside the border and shows the fill.
             const QImage image = r.Widget<QWidget>(r.shape)->grab().toImage();
             EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 0, 0x40));
         }},
        {"panel texts",
         [](MirrorRig& r) {
             r.status.Panel(1).SetText(u"Connected");
             r.status.Panel(2).SetText(u"Reading Xmtr Data...");
         },
         [](MirrorRig& r) { EXPECT_EQ(r.PanelTexts().join(u'|'), QStringLiteral("Connected|Reading Xmtr Data...")); }},
        {"panel icon", [](MirrorRig& r) { r.status.Panel(1).SetPicture(u"" DTM_TEST_ICON_PATH); },
         [](MirrorRig& r) {
             auto* icon = r.Widget<QStatusBar>(r.status)->findChild<QLabel*>(QStringLiteral("panel1Picture"));
             ASSERT_NE(icon, nullptr);
             EXPECT_FALSE(icon->pixmap().isNull()) << "the ICO file read through Qt's plugin";
         }},
    };
    for (const ModelChange& row : changes)
    {
        SCOPED_TRACE(row.name);
        // Each row gets a new rig, so no row depends on the order of the table or on counters left
        // by another.
        MirrorRig rig;
        row.change(rig);
        row.check(rig);
        EXPECT_EQ(rig.HandlerRuns(), row.handlerRuns) << Narrow(rig.form.Describe());
    }
}

// One row of the widget-to-model table. It has no field for the handler count: check compares the
// counter that matters, and the loop below sets an upper limit for all of them together.
struct UserAction
{
    const char* name;
    std::function<void(MirrorRig&)> act;
    std::function<void(MirrorRig&)> check;
};

TEST_F(QtFormWindowTest, AUserActionOnAWidgetRunsTheModelsHandlerOnce)
{
    const std::vector<UserAction> actions = {
        {"pick an item", [](MirrorRig& r) { emit r.Combo()->activated(1); },
         [](MirrorRig& r) {
             // Emitting activated does not move the widget's own current index, so the model's 1
             // can only have come from the signal's argument.
             EXPECT_EQ(r.selections, 1);
             EXPECT_EQ(r.combo.ListIndex(), 1);
         }},
        {"pick the selected item again",
         [](MirrorRig& r) {
             // Selecting from code runs the handler as well, so the counter goes back to 0 before
             // the action. QComboBox emits activated even when the choice stays the same, and the
             // model has to run its handler for that too.
             r.combo.SetListIndex(1);
             r.selections = 0;
             emit r.Combo()->activated(1);
         },
         [](MirrorRig& r) { EXPECT_EQ(r.selections, 1); }},
        {"type",
         [](MirrorRig& r) {
             r.Box()->setFocus();
             QTest::keyClicks(r.Box(), QStringLiteral("ab"));
         },
         [](MirrorRig& r) { EXPECT_EQ(r.box.Text(), u"ab"); }},
        {"type into a locked box",
         [](MirrorRig& r) {
             // The lock is set on the model and the keys go to the widget, so an empty text shows
             // that the lock reached the widget and stopped the input.
             r.box.SetLocked(true);
             QTest::keyClicks(r.Box(), QStringLiteral("ab"));
         },
         [](MirrorRig& r) { EXPECT_EQ(r.box.Text(), u""); }},
        {"click", [](MirrorRig& r) { QTest::mouseClick(r.Widget<QPushButton>(r.button), Qt::LeftButton); },
         [](MirrorRig& r) { EXPECT_EQ(r.clicks, 1); }},
        {"click a disabled button",
         [](MirrorRig& r) {
             // Qt delivers no click from a disabled button, and the model's counter has to stay at
             // 0.
             r.button.SetEnabled(false);
             QTest::mouseClick(r.Widget<QPushButton>(r.button), Qt::LeftButton);
         },
         [](MirrorRig& r) { EXPECT_EQ(r.clicks, 0); }},
        {"check an option",
         [](MirrorRig& r) {
             // The click lands on one option and the other has to be cleared in the model and on
             // its own widget, so the change travels to the model and back.
             r.option4.SetChecked(true);
             QTest::mouseClick(r.Widget<QRadioButton>(r.option8), Qt::LeftButton);
         },
         [](MirrorRig& r) {
             EXPECT_TRUE(r.option8.Checked());
             EXPECT_FALSE(r.option4.Checked());
             EXPECT_FALSE(r.Widget<QRadioButton>(r.option4)->isChecked());
         }},
        {"click the checked option",
         [](MirrorRig& r) {
             // A click on the option already checked must leave both sides checked; it does not
             // toggle.
             r.option8.SetChecked(true);
             QTest::mouseClick(r.Widget<QRadioButton>(r.option8), Qt::LeftButton);
         },
         [](MirrorRig& r) {
             EXPECT_TRUE(r.option8.Checked());
             EXPECT_TRUE(r.Widget<QRadioButton>(r.option8)->isChecked()) << "the model keeps it checked";
         }},
        {"click a node", [](MirrorRig& r) { emit r.Tree()->itemClicked(r.Item(r.child), 0); },
         [](MirrorRig& r) {
             // Emitting itemClicked does not make the item current, so the model's selection is
             // set from the signal itself.
             EXPECT_EQ(r.clickedNodes, std::vector<int>{r.child});
             EXPECT_EQ(r.tree.SelectedNode(), r.child);
         }},
        {"click the selected node",
         [](MirrorRig& r) {
             // Selecting from code reports no click, so the single entry expected comes from the
             // mouse, although the selection does not change.
             r.tree.SelectNode(r.child);
             // The rectangle is in viewport coordinates, and the viewport is where an item view
             // takes its mouse events. An item under a collapsed parent has an empty rectangle, so
             // the child has to be on show for the click to land.
             const QRect place = r.Tree()->visualItemRect(r.Item(r.child));
             QTest::mouseClick(r.Tree()->viewport(), Qt::LeftButton, {}, place.center());
         },
         [](MirrorRig& r) { EXPECT_EQ(r.clickedNodes, std::vector<int>{r.child}); }},
        {"Enter on the current node; arrow keys only move",
         [](MirrorRig& r) {
             // The root is made current, Down moves to the child and Return reports it. The list
             // holds just the child, so neither making the root current nor the arrow key ran the
             // handler.
             r.Tree()->setFocus();
             r.Tree()->setCurrentItem(r.Item(r.root));
             QTest::keyClick(r.Tree(), Qt::Key_Down);
             QTest::keyClick(r.Tree(), Qt::Key_Return);
         },
         [](MirrorRig& r) { EXPECT_EQ(r.clickedNodes, std::vector<int>{r.child}); }},
        {"choose a tab",
         [](MirrorRig& r) {
             // The click goes to the tab bar, at the middle of the second tab, since index 1 is
             // the one not current at the start.
             QTabBar* bar = r.Tabs()->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
         },
         [](MirrorRig& r) {
             EXPECT_EQ(r.tabClicks, 1);
             EXPECT_EQ(r.tabs.CurrentTab(), 1);
         }},
    };
    for (const UserAction& row : actions)
    {
        SCOPED_TRACE(row.name);
        MirrorRig rig;
        SpinFor(0);
        row.act(rig);
        row.check(rig);
        // The limit is 1 and not an exact count because typing, options and the disabled button
        // run no counted handler. A second run would mean that the model's answer to the widget
        // came back as another user action.
        EXPECT_LE(rig.HandlerRuns(), 1) << Narrow(rig.form.Describe());
    }
}

TEST_F(QtFormWindowTest, ASelectionHandlerThatRefillsAListShowsTheNewListWithNoExtraHandlerRun)
{
    MirrorRig rig;
    // This combo is added when the window is already shown, so the mirror has to create its widget
    // on the fly for WidgetOf to find it.
    ui::ComboBox& family = rig.form.Add<ui::ComboBox>(u"cmbPVUnitsFamily", rig.page);
    family.SetGeometry({3000, 1050, 2400, 315});
    family.AddItem(u"Temperature");
    family.AddItem(u"Resistance");
    int familyRuns = 0;
    family.OnSelect([&] {
        ++familyRuns;
        // This runs inside the widget's own signal. The mirror has to pass changes to another
        // combo on at that moment, and must not take them for user actions.
        rig.combo.Clear();
        rig.combo.AddItem(family.ListIndex() == 0 ? u"degC" : u"Ohm");
        rig.combo.SetListIndex(0);
    });
    auto* familyWidget = qobject_cast<QComboBox*>(rig.window->WidgetOf(family));
    ASSERT_NE(familyWidget, nullptr);
    // Index 1 is "Resistance", so the handler empties the unit list, adds "Ohm" and selects it.
    // That selection from code is the one run counted for the unit list.
    emit familyWidget->activated(1);
    EXPECT_EQ(familyRuns, 1);
    EXPECT_EQ(rig.selections, 1) << "the unit list's own handler ran once, for the selection the view made";
    ASSERT_EQ(rig.Combo()->count(), 1);
    EXPECT_EQ(rig.Combo()->itemText(0), QStringLiteral("Ohm"));
    EXPECT_EQ(rig.Combo()->currentIndex(), 0);
}

TEST_F(QtFormWindowTest, TheWindowIsAsLargeAsTheFormsControlsReachAndSavesAScreenshot)
{
    MirrorRig rig;
    // The size comes from the right and bottom edges of the status bar: 9600 / 15 = 640 by 7875 /
    // 15 = 525 pixels.
    EXPECT_EQ(rig.window->FormSize(), QSize(9600 / 15, 7875 / 15));
    EXPECT_EQ(rig.window->Window().size(), rig.window->FormSize());
    // The empty u"" in front turns the macro's narrow literal and the rest into one char16_t
    // literal.
    const std::u16string path = u"" DTM_TEST_OUTPUT_DIR "/mirror/form.png";
    ASSERT_TRUE(rig.window->SaveScreenshot(path));
    // Reading the file back checks more than the return value: an image that cannot be loaded has
    // size 0 by 0.
    EXPECT_EQ(QImage(ToQString(path)).size(), rig.window->FormSize());
}

} // namespace
