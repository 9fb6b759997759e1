// One mirror per kind of control.
#include "platform/ui/qt/QtControlWidgets.h"

#include "platform/ui/qt/QtImages.h"
#include "platform/ui/qt/QtText.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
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

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <vector>

namespace ui::qt {

// Ties one model control to the widget that shows it. The model holds the state: Sync and SyncAll
// copy it to the widget, and user input goes back through UserAction in the derived mirrors.
ControlMirror::ControlMirror(ui::Control& control, QWidget* widget) : m_control(control), m_widget(widget) {}

ControlMirror::~ControlMirror() = default;

// Child controls are placed straight on this widget and the tab number is ignored;
// TabControlMirror overrides this to answer one of its pages.
QWidget* ControlMirror::ChildParent(int)
{
    return m_widget;
}

// Copies one changed property from the model to the widget. Geometry, visibility and enabling are
// handled here for every kind; what a kind adds of its own is done by its SyncOwn.
void ControlMirror::Sync(Property property)
{
    // Setting a widget from code can emit the same signal as a user's action, as
    // QTabWidget::currentChanged does. Without the blocker such a change would come back to the
    // model as user input.
    const QSignalBlocker blocker(m_widget);
    switch (property)
    {
    case Property::Geometry:
        m_widget->setGeometry(ToPixels(m_control.Geometry()));
        SyncOwn(property); // a picture is drawn for its size
        return;
    case Property::Visible: m_widget->setVisible(m_control.Visible()); return;
    case Property::Enabled:
        m_widget->setEnabled(m_control.Enabled());
        // Passed on because a kind may derive more from this state: the text box computes its
        // read-only flag from Enabled as well as Locked.
        SyncOwn(property);
        return;
    default: SyncOwn(property); return;
    }
}

// Brings the whole widget in line with the model. It runs once when MakeMirror has built the
// mirror and again after each UserAction, so it must be harmless to repeat.
void ControlMirror::SyncAll()
{
    const QSignalBlocker blocker(m_widget);
    m_widget->setGeometry(ToPixels(m_control.Geometry()));
    m_widget->setEnabled(m_control.Enabled());
    SyncAllOwn();
    // Visibility comes last, so that the widget appears with its contents already set. The call is
    // also needed for a new widget: Qt keeps a child added to an already visible parent hidden
    // until it is shown.
    m_widget->setVisible(m_control.Visible());
}

namespace {

/// A mirror of control kind C on widget kind W.
template <class C, class W>
class Mirror : public ControlMirror
{
public:
    // The base keeps the control and widget under their general types, and m_model and m_view are
    // the same two objects under their exact types, so the derived mirrors need no casts.
    Mirror(C& control, W* widget) : ControlMirror(control, widget), m_model(control), m_view(widget) {}

protected:
    /// Runs a user's action on the model, then shows the model's state again.
    template <class Action>
    void UserAction(Action action)
    {
        // Qt has already changed the widget when its signal arrives, while the model may refuse
        // the action or settle on another value. The full sync afterwards puts the widget back to
        // what the model holds. It uses this mirror after the action and its handlers have run, so
        // the mirror must still exist then.
        action(m_model);
        SyncAll();
    }

    C& m_model;
    W* m_view;
};

class FrameMirror final : public Mirror<Frame, QWidget>
{
public:
    FrameMirror(Frame& frame, QWidget* parent) : Mirror(frame, new QWidget(parent))
    {
        // Taken before any sync recolours the palette; it is the colour to return to when the
        // model goes back to a system colour.
        m_defaultWindow = m_view->palette().color(QPalette::Window);
    }

private:
    void SyncOwn(Property property) override
    {
        if (property != Property::BackColour)
            return;
        // A system colour leaves the style's own background.
        const QColor colour = ToQColor(m_model.BackColour());
        QPalette palette = m_view->palette();
        palette.setColor(QPalette::Window, colour.isValid() ? colour : m_defaultWindow);
        m_view->setPalette(palette);
        // A plain child widget does not paint its palette background by itself, so a real colour
        // needs the fill turned on. With a system colour it is turned off and the parent shows
        // through.
        m_view->setAutoFillBackground(colour.isValid());
    }
    void SyncAllOwn() override { SyncOwn(Property::BackColour); }

    QColor m_defaultWindow;
};

class TextBoxMirror final : public Mirror<TextBox, QLineEdit>
{
public:
    TextBoxMirror(TextBox& box, QWidget* parent) : Mirror(box, new QLineEdit(parent))
    {
        m_defaultBase = m_view->palette().color(QPalette::Base);
        // textEdited is emitted for the user's edits but not for setText. It carries the whole new
        // text, not the key typed, so UserType receives the complete contents each time.
        QObject::connect(m_view, &QLineEdit::textEdited, [this](const QString& text) {
            UserAction([&](TextBox& model) { model.UserType(ToU16(text)); });
        });
    }

private:
    void SyncOwn(Property property) override
    {
        switch (property)
        {
        case Property::Text:
            // setText moves the caret to the end and drops the undo history, so equal text is left
            // alone. Typing x after the a of "abc" gives "axbc"; if the model accepts it, the sync
            // that follows finds no difference and the caret stays behind the x.
            if (m_view->text() != ToQString(m_model.Text()))
                m_view->setText(ToQString(m_model.Text()));
            return;
        case Property::Locked:
        // Both properties lead to one flag, so either change recomputes it from both. Unlocking a
        // disabled box therefore leaves it read-only.
        case Property::Enabled: m_view->setReadOnly(m_model.Locked() || !m_model.Enabled()); return;
        case Property::BackColour:
        {
            const QColor colour = ToQColor(m_model.BackColour());
            QPalette palette = m_view->palette();
            palette.setColor(QPalette::Base, colour.isValid() ? colour : m_defaultBase);
            m_view->setPalette(palette);
            return;
        }
        default: return;
        }
    }
    void SyncAllOwn() override
    {
        // Enabled is missing from this list because the Locked case already takes it into account.
        for (Property property : {Property::Text, Property::Locked, Property::BackColour})
            SyncOwn(property);
    }

    QColor m_defaultBase;
};

class LabelMirror final : public Mirror<Label, QLabel>
{
public:
    LabelMirror(Label& label, QWidget* parent) : Mirror(label, new QLabel(parent))
    {
        m_view->setTextFormat(Qt::PlainText);
    }

private:
    void SyncOwn(Property property) override
    {
        if (property == Property::Caption)
            m_view->setText(ToQString(m_model.Caption()));
    }
    void SyncAllOwn() override { SyncOwn(Property::Caption); }
};

class ComboBoxMirror final : public Mirror<ComboBox, QComboBox>
{
public:
    ComboBoxMirror(ComboBox& combo, QWidget* parent) : Mirror(combo, new QComboBox(parent))
    {
        m_view->setEditable(false);
        // activated is emitted when the user picks an entry, even the current one, and not by
        // setCurrentIndex.
        QObject::connect(m_view, &QComboBox::activated, [this](int index) {
            UserAction([&](ComboBox& model) {
                // An index outside the model's items is not passed on; the sync in UserAction
                // still runs and restores the model's choice.
                if (index >= 0 && index < model.ItemCount())
                    model.UserSelect(index);
            });
        });
    }

private:
    void SyncOwn(Property property) override
    {
        switch (property)
        {
        case Property::Items:
        {
            QStringList items;
            for (const std::u16string& item : m_model.Items())
                items.append(ToQString(item));
            // The list is rebuilt as a whole. QComboBox makes the first entry current by itself
            // when an empty list is filled, so the model's index has to be set after the items.
            m_view->clear();
            m_view->addItems(items);
            m_view->setCurrentIndex(m_model.ListIndex());
            return;
        }
        case Property::ListIndex: m_view->setCurrentIndex(m_model.ListIndex()); return;
        case Property::BackColour:
        {
            const QColor colour = ToQColor(m_model.BackColour());
            // The colour is written as a style rule, for example "background-color: #ff0000" for
            // pure red. An empty style sheet removes the rule and gives back the style's own look.
            m_view->setStyleSheet(colour.isValid()
                                      ? QStringLiteral("QComboBox { background-color: %1; }").arg(colour.name())
                                      : QString());
            return;
        }
        default: return;
        }
    }
    void SyncAllOwn() override
    {
        for (Property property : {Property::Items, Property::BackColour})
            SyncOwn(property);
    }
};

class OptionButtonMirror final : public Mirror<OptionButton, QRadioButton>
{
public:
    OptionButtonMirror(OptionButton& option, QWidget* parent, QButtonGroup* group)
        : Mirror(option, new QRadioButton(parent))
    {
        // The model keeps the group's exclusivity, none checked included.
        m_view->setAutoExclusive(false);
        // The group is optional; without one the button stands alone as far as Qt is concerned.
        if (group)
            group->addButton(m_view);
        // clicked comes from a user's click, not from setChecked. Qt may already have flipped the
        // button by then, even unchecking a checked one that is in no exclusive group; the sync in
        // UserAction restores the model's Checked.
        QObject::connect(m_view, &QRadioButton::clicked,
                         [this] { UserAction([](OptionButton& model) { model.UserCheck(); }); });
    }

private:
    void SyncOwn(Property property) override
    {
        if (property == Property::Caption)
            m_view->setText(ToQString(m_model.Caption()));
        else if (property == Property::Checked)
            m_view->setChecked(m_model.Checked());
    }
    void SyncAllOwn() override
    {
        SyncOwn(Property::Caption);
        SyncOwn(Property::Checked);
    }
};

class CommandButtonMirror final : public Mirror<CommandButton, QPushButton>
{
public:
    CommandButtonMirror(CommandButton& button, QWidget* parent) : Mirror(button, new QPushButton(parent))
    {
        // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could
        // then press one that was not meant.
        m_view->setAutoDefault(false);
        QObject::connect(m_view, &QPushButton::clicked,
                         [this] { UserAction([](CommandButton& model) { model.UserClick(); }); });
    }

private:
    void SyncOwn(Property property) override
    {
        if (property == Property::Caption)
            m_view->setText(ToQString(m_model.Caption()));
    }
    void SyncAllOwn() override { SyncOwn(Property::Caption); }
};

/// Enter or Return on the tree's current item.
class EnterFilter final : public QObject
{
public:
    EnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    // Returning true consumes the key, so neither the tree nor its parents act on Enter as well.
    // All other events go on to the normal handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                m_onEnter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

// Shows the nodes as tree items and keeps them in step by position: node n is m_items[n - 1], and
// each item carries n in its UserRole data so that a click can be traced back to the node.
class TreeViewMirror final : public Mirror<TreeView, QTreeWidget>
{
public:
    TreeViewMirror(TreeView& tree, QWidget* parent) : Mirror(tree, new QTreeWidget(parent))
    {
        m_view->setHeaderHidden(true);
        m_view->setColumnCount(1);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view->setRootIsDecorated(true);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        // Long node texts are shown whole, with a horizontal scroll bar, not cut short.
        m_view->header()->setStretchLastSection(false);
        m_view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        // A click counts, also on the selected node; moving with the arrow keys does not.
        QObject::connect(m_view, &QTreeWidget::itemClicked, [this](QTreeWidgetItem* item, int) { Clicked(item); });
        // The current item is Qt's own and can differ from the model's selected node after arrow
        // keys; Enter is what reports it to the model. The view is the filter's parent and so
        // deletes it.
        m_view->installEventFilter(new EnterFilter(m_view, [this] { Clicked(m_view->currentItem()); }));
    }

private:
    void Clicked(QTreeWidgetItem* item)
    {
        // Enter can arrive while the tree has no current item, for instance when it is empty.
        if (!item)
            return;
        const int index = item->data(0, Qt::UserRole).toInt();
        UserAction([&](TreeView& model) {
            // UserClickNode raises ControlError for an index that names no node, so the range is
            // checked first. An item without stored data would read as 0 and be skipped.
            if (index >= 1 && index <= model.NodeCount())
                model.UserClickNode(index);
        });
    }
    void SyncOwn(Property property) override
    {
        switch (property)
        {
        case Property::Nodes:
            // Nodes are only ever added.
            for (int index = static_cast<int>(m_items.size()) + 1; index <= m_model.NodeCount(); ++index)
            {
                const TreeNode& node = m_model.Node(index);
                auto* item = new QTreeWidgetItem(QStringList(ToQString(node.text)));
                item->setData(0, Qt::UserRole, node.index);
                if (!node.imageKey.empty())
                    item->setIcon(0, TreeIcon(node.imageKey));
                // A relative must exist before a child can be added to it, so a parent has a lower
                // index than its child and its item is already in the list.
                if (node.parent >= 1 && node.parent <= static_cast<int>(m_items.size()))
                {
                    m_items[static_cast<std::size_t>(node.parent - 1)]->addChild(item);
                    // Expanding works only on an item that is already in a tree, and the parent
                    // is. It happens for each child added, so a new child reopens a branch the
                    // user had collapsed.
                    m_items[static_cast<std::size_t>(node.parent - 1)]->setExpanded(true);
                }
                else
                {
                    m_view->addTopLevelItem(item);
                }
                m_items.push_back(item);
            }
            // The selection follows the items, because it may name a node whose item was created
            // just above.
            SyncOwn(Property::SelectedNode);
            return;
        case Property::SelectedNode:
        {
            const int selected = m_model.SelectedNode();
            if (selected >= 1 && selected <= static_cast<int>(m_items.size()))
                m_view->setCurrentItem(m_items[static_cast<std::size_t>(selected - 1)]);
            else
                m_view->clearSelection();
            return;
        }
        default: return;
        }
    }
    void SyncAllOwn() override { SyncOwn(Property::Nodes); }

    std::vector<QTreeWidgetItem*> m_items; // by node index - 1; owned by the tree
};

class TabControlMirror final : public Mirror<TabControl, QTabWidget>
{
public:
    TabControlMirror(TabControl& tabs, QWidget* parent) : Mirror(tabs, new QTabWidget(parent))
    {
        // A page chosen on the tab bar (click or keys); pages set from code are blocked.
        QObject::connect(m_view, &QTabWidget::currentChanged, [this](int index) {
            UserAction([&](TabControl& model) {
                if (index >= 0 && index < model.TabCount())
                    model.UserSelectTab(index);
            });
        });
    }

    QWidget* ChildParent(int tab) override
    {
        // Children may be placed before any property change has been synced, so the pages are
        // created first. A tab number without a page answers the tab widget itself.
        SyncOwn(Property::Tabs);
        return tab >= 0 && tab < m_view->count() ? m_view->widget(tab) : m_view;
    }

private:
    void SyncOwn(Property property) override
    {
        if (property == Property::Tabs)
        {
            // ChildParent gets here without the blocker of Sync, so this method needs its own.
            // Nesting is harmless: each blocker restores the state it found.
            const QSignalBlocker blocker(m_view);
            for (int tab = 0; tab < m_model.TabCount(); ++tab)
            {
                // Pages are added at the end as the loop reaches them. With 2 pages and 3 tabs,
                // tabs 0 and 1 only get their captions, and tab 2 equals the count and gets a new
                // page, owned by the tab widget.
                if (tab == m_view->count())
                    m_view->addTab(new QWidget, QString());
                m_view->setTabText(tab, ToQString(m_model.TabCaption(tab)));
            }
            SyncOwn(Property::CurrentTab);
        }
        else if (property == Property::CurrentTab)
        {
            const QSignalBlocker blocker(m_view);
            // A negative current tab has no page to show, so the widget keeps the one it has.
            if (m_model.CurrentTab() >= 0)
                m_view->setCurrentIndex(m_model.CurrentTab());
        }
    }
    void SyncAllOwn() override { SyncOwn(Property::Tabs); }
};

/// A painted indicator.
class ShapeWidget final : public QWidget
{
public:
    // Keeps a reference to the model and no copy of its colours, so the shape must outlive every
    // repaint of this widget.
    ShapeWidget(QWidget* parent, const Shape& shape) : QWidget(parent), m_shape(shape) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor back = ToQColor(m_shape.BackColour());
        if (back.isValid())
            painter.fillRect(rect(), back);
        painter.setPen(ToQColor(m_shape.BorderColour()));
        painter.setBrush(ToQColor(m_shape.FillColour()));
        // With a one-pixel pen drawRect covers one pixel more than the given width and height. On
        // a 20 by 20 widget the 19 by 19 rectangle paints pixels 0 to 19, and the right and bottom
        // edges stay inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    const Shape& m_shape;
};

class ShapeMirror final : public Mirror<Shape, QWidget>
{
public:
    ShapeMirror(Shape& shape, QWidget* parent) : Mirror(shape, new ShapeWidget(parent, shape)) {}

private:
    // Painting reads the live model, so any change needs no more than a repaint request.
    void SyncOwn(Property) override { m_view->update(); }
    void SyncAllOwn() override { m_view->update(); }
};

class PictureMirror final : public Mirror<Picture, QLabel>
{
public:
    PictureMirror(Picture& picture, QWidget* parent) : Mirror(picture, new QLabel(parent)) {}

private:
    void SyncOwn(Property property) override
    {
        // The pixmap is made for the control's size in pixels, so a resize needs a new one just as
        // a new image does.
        if (property == Property::Geometry || property == Property::Image)
            m_view->setPixmap(PicturePixmap(m_model.Name(), m_model.Image(), ToPixels(m_model.Geometry()).size()));
    }
    void SyncAllOwn() override { SyncOwn(Property::Image); }
};

class StatusBarMirror final : public Mirror<StatusBar, QStatusBar>
{
public:
    StatusBarMirror(StatusBar& bar, QWidget* parent) : Mirror(bar, new QStatusBar(parent))
    {
        m_view->setSizeGripEnabled(false);
        m_icon = new QLabel(m_view);
        m_icon->setObjectName(QStringLiteral("panel1Picture"));
        m_icon->setFixedSize(20, 18);
        m_icon->setAlignment(Qt::AlignCenter);
        // Added before the panel labels, so it stands to the left of them. It has no stretch and
        // keeps its fixed size.
        m_view->addPermanentWidget(m_icon);
    }

private:
    void SyncOwn(Property property) override
    {
        if (property != Property::Panels)
            return;
        // Labels are created as the model gains panels. They share the stretch factor 1, which
        // divides the remaining width among them, and are named from 1: "panel1", "panel2".
        while (static_cast<int>(m_texts.size()) < m_model.PanelCount())
        {
            auto* label = new QLabel(m_view);
            label->setTextFormat(Qt::PlainText);
            label->setObjectName(QStringLiteral("panel%1").arg(m_texts.size() + 1));
            m_view->addPermanentWidget(label, 1);
            m_texts.push_back(label);
        }
        for (int number = 1; number <= m_model.PanelCount(); ++number)
            m_texts[static_cast<std::size_t>(number - 1)]->setText(ToQString(m_model.Panel(number).Text()));
        // Panel 1 is read only when there is one; with no panels the picture counts as empty.
        const std::u16string picture = m_model.PanelCount() >= 1 ? m_model.Panel(1).Picture() : std::u16string();
        // The path last used is remembered, so a mere change of panel text does not load the file
        // again. A file replaced under the same path is not reread either.
        if (picture != m_picture)
        {
            m_picture = picture;
            // Read through Qt's ICO plugin; a file it cannot read shows no icon.
            const QPixmap pixmap(ToQString(picture));
            // A pixmap that failed to load clears the icon instead of being scaled. Others are
            // fitted into 16 by 16 with their proportions kept: 32 by 16 becomes 16 by 8.
            m_icon->setPixmap(pixmap.isNull() ? QPixmap()
                                              : pixmap.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    void SyncAllOwn() override { SyncOwn(Property::Panels); }

    QLabel* m_icon;               // panel 1's picture
    std::vector<QLabel*> m_texts; // by panel number - 1
    std::u16string m_picture;
};

} // namespace

// Builds the mirror that matches the control's kind, with its widget under `parent`; `group`
// matters to option buttons only. The casts rely on Kind() naming the control's real class, and a
// new kind needs its own case here.
std::unique_ptr<ControlMirror> MakeMirror(ui::Control& control, QWidget* parent, QButtonGroup* group)
{
    std::unique_ptr<ControlMirror> mirror;
    switch (control.Kind())
    {
    case ControlKind::Frame: mirror = std::make_unique<FrameMirror>(static_cast<Frame&>(control), parent); break;
    case ControlKind::TextBox: mirror = std::make_unique<TextBoxMirror>(static_cast<TextBox&>(control), parent); break;
    case ControlKind::Label: mirror = std::make_unique<LabelMirror>(static_cast<Label&>(control), parent); break;
    case ControlKind::ComboBox:
        mirror = std::make_unique<ComboBoxMirror>(static_cast<ComboBox&>(control), parent);
        break;
    case ControlKind::OptionButton:
        mirror = std::make_unique<OptionButtonMirror>(static_cast<OptionButton&>(control), parent, group);
        break;
    case ControlKind::CommandButton:
        mirror = std::make_unique<CommandButtonMirror>(static_cast<CommandButton&>(control), parent);
        break;
    case ControlKind::TreeView:
        mirror = std::make_unique<TreeViewMirror>(static_cast<TreeView&>(control), parent);
        break;
    case ControlKind::TabControl:
        mirror = std::make_unique<TabControlMirror>(static_cast<TabControl&>(control), parent);
        break;
    case ControlKind::Shape: mirror = std::make_unique<ShapeMirror>(static_cast<Shape&>(control), parent); break;
    case ControlKind::Picture: mirror = std::make_unique<PictureMirror>(static_cast<Picture&>(control), parent); break;
    case ControlKind::StatusBar:
        mirror = std::make_unique<StatusBarMirror>(static_cast<StatusBar&>(control), parent);
        break;
    // These kinds have nothing to show on the form, so the caller gets null and must expect it.
    case ControlKind::ImageList:
    case ControlKind::Timer: return nullptr;
    }
    mirror->Widget()->setObjectName(ToQString(control.Path()));
    // The first sync waits until the mirror is complete. It calls the virtual SyncAllOwn, which
    // would not reach the derived class from the base constructor.
    mirror->SyncAll();
    return mirror;
}

} // namespace ui::qt
