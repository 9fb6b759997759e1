// TreeView: node numbering, the two ways of adding, and NodeClick.
#include "platform/ui/TreeView.h"

#include "platform/ui/ControlError.h"
#include "platform/ui/ImageList.h"

#include "platform/win32/CrtText.h"

#include <utility>

namespace ui {

// Stores the nodes in one flat vector, where a node's number is its position plus one and 0 means
// no parent or no selection. AddNode appends a root or a child of an existing node, so a parent
// has a lower number than its children. SelectNode leaves the click handler alone; UserClickNode
// selects and then calls it inside RunUserAction.
TreeView::TreeView(const ControlSite& site) : Control(site, kKind) {}

TreeView::~TreeView() = default;

int TreeView::AddNode(int relativeIndex, std::u16string_view relationship, std::u16string_view text,
                      std::u16string_view imageKey, std::u16string_view tag)
{
    CheckThread();
    int parent = 0;
    // With two nodes present, 0 and an empty relationship add a root, kTreeChild with 1 or 2 adds
    // a child, and other pairs throw before the node list changes.
    if (relativeIndex == 0 && relationship.empty())
        parent = 0;
    else if (relationship == kTreeChild && relativeIndex >= 1 && relativeIndex <= static_cast<int>(m_nodes.size()))
        parent = relativeIndex;
    else
        throw ControlError(Path() + u" cannot add \"" + std::u16string(text) + u"\" with relative " +
                           FormatInt32(relativeIndex) + u" and relationship \"" + std::u16string(relationship) + u"\"");
    // Without an image list any key is accepted, and SetImageList does not check the keys of nodes
    // added earlier.
    if (!imageKey.empty() && m_images && !m_images->HasImage(imageKey))
        throw ControlError(Path() + u": the image list holds no image \"" + std::u16string(imageKey) + u"\"");

    const int index = static_cast<int>(m_nodes.size()) + 1;
    m_nodes.push_back({index, parent, std::u16string(text), std::u16string(imageKey), std::u16string(tag)});
    Changed(Property::Nodes);
    return index;
}

int TreeView::NodeCount() const
{
    CheckThread();
    return static_cast<int>(m_nodes.size());
}

const TreeNode& TreeView::Node(int index) const
{
    CheckThread();
    CheckNode(index);
    return m_nodes[static_cast<std::size_t>(index - 1)];
}

int TreeView::SelectedNode() const
{
    CheckThread();
    return m_selected;
}

void TreeView::SelectNode(int index)
{
    CheckThread();
    // 0 clears the selection, so it must bypass CheckNode, which would refuse it.
    if (index != 0)
        CheckNode(index);
    Assign(m_selected, index, Property::SelectedNode);
}

ImageList* TreeView::Images() const
{
    CheckThread();
    return m_images;
}

void TreeView::SetImageList(ImageList* images)
{
    Assign(m_images, images, Property::TreeStyle);
}

TreeLabelEdit TreeView::LabelEdit() const
{
    CheckThread();
    return m_labelEdit;
}

void TreeView::SetLabelEdit(TreeLabelEdit labelEdit)
{
    Assign(m_labelEdit, labelEdit, Property::TreeStyle);
}

TreeLineStyle TreeView::LineStyle() const
{
    CheckThread();
    return m_lineStyle;
}

void TreeView::SetLineStyle(TreeLineStyle lineStyle)
{
    Assign(m_lineStyle, lineStyle, Property::TreeStyle);
}

TreeStyle TreeView::Style() const
{
    CheckThread();
    return m_style;
}

void TreeView::SetStyle(ui::TreeStyle style)
{
    Assign(m_style, style, Property::TreeStyle);
}

bool TreeView::HideSelection() const
{
    CheckThread();
    return m_hideSelection;
}

void TreeView::SetHideSelection(bool hide)
{
    Assign(m_hideSelection, hide, Property::TreeStyle);
}

void TreeView::OnNodeClick(std::function<void(const TreeNode& node)> handler)
{
    CheckThread();
    m_onNodeClick = std::move(handler);
}

bool TreeView::UserClickNode(int index)
{
    CheckThread();
    // Checked outside the action, so a bad number throws even when the click itself would be
    // refused.
    CheckNode(index);
    return RunUserAction(u"NodeClick", [&] {
        // There is no early return for the node already selected: clicking it again runs the
        // handler again.
        Assign(m_selected, index, Property::SelectedNode);
        // Copies: the handler may add nodes or replace itself.
        const TreeNode node = m_nodes[static_cast<std::size_t>(index - 1)];
        const std::function<void(const TreeNode&)> handler = m_onNodeClick;
        if (handler)
            handler(node);
    });
}

void TreeView::CheckNode(int index) const
{
    if (index < 1 || index > static_cast<int>(m_nodes.size()))
        throw ControlError(Path() + u" has no node " + FormatInt32(index));
}

} // namespace ui
