// TreeView: the navigation tree of a form, with the images of an ImageList.
//
// Nodes are numbered from 1 in the order they were added, the number later
// additions use as their relative. AddNode(0, "", ...) adds a root;
// AddNode(n, "4", ...) adds a child of node n (4 is the child relationship);
// anything else is refused. A user's click on a node selects it and runs
// NodeClick with it, also when it was selected already; a selection from code
// runs nothing.
//
//   const int online = tree.AddNode(0, u"", u"OnLine Parameterize", u"window_list", u"Biblio");
//   tree.AddNode(online, u"4", u"Information", u"forward2", u"Biblio");
//   tree.OnNodeClick([&](const ui::TreeNode& node) { ... node.text ... });
#pragma once

#include "platform/ui/Control.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class ImageList;

struct TreeNode
{
    int index = 0;  // from 1, in the order added
    int parent = 0; // 0 for a root
    std::u16string text;
    std::u16string imageKey;
    std::u16string tag;

    friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

enum class TreeLabelEdit
{
    Automatic,
    Manual,
};

enum class TreeLineStyle
{
    TreeLines,
    RootLines,
};

enum class TreeStyle
{
    TextOnly,
    PictureText,
    PlusMinusText,
    PlusMinusPictureText,
    TreelinesText,
    TreelinesPictureText,
    TreelinesPlusMinusText,
    TreelinesPlusMinusPictureText,
};

/// The relationship text of AddNode that makes a child of the relative node.
inline constexpr std::u16string_view kTreeChild = u"4";

class DTM_PLATFORM_API TreeView final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::TreeView;
    explicit TreeView(const ControlSite& site);
    ~TreeView() override;

    /// Adds a node and answers its index. ControlError, adding nothing, for any
    /// relative and relationship but (0, "") and (an existing node, "4"), and for an
    /// image key that the attached image list does not hold ("" is no image).
    int AddNode(int relativeIndex, std::u16string_view relationship, std::u16string_view text,
                std::u16string_view imageKey, std::u16string_view tag);
    int NodeCount() const;
    /// ControlError for an index that names no node.
    const TreeNode& Node(int index) const;

    /// The selected node's index; 0 for none.
    int SelectedNode() const;
    /// Selects node `index` (0: none) without running NodeClick.
    void SelectNode(int index);

    ImageList* Images() const;
    /// Attaches the image list of the node images (null: none).
    void SetImageList(ImageList* images);
    TreeLabelEdit LabelEdit() const;
    void SetLabelEdit(TreeLabelEdit labelEdit);
    TreeLineStyle LineStyle() const;
    void SetLineStyle(TreeLineStyle lineStyle);
    ui::TreeStyle Style() const;
    void SetStyle(ui::TreeStyle style);
    /// False keeps the selection visible while the tree has no focus.
    bool HideSelection() const;
    void SetHideSelection(bool hide);

    void OnNodeClick(std::function<void(const TreeNode& node)> handler);
    /// The user clicks node `index`: refused while the tree is not shown or disabled,
    /// or the form is busy. ControlError for an index that names no node.
    bool UserClickNode(int index);

private:
    void CheckNode(int index) const;

    std::vector<TreeNode> m_nodes;
    int m_selected = 0;
    ImageList* m_images = nullptr;
    TreeLabelEdit m_labelEdit = TreeLabelEdit::Automatic;
    TreeLineStyle m_lineStyle = TreeLineStyle::TreeLines;
    ui::TreeStyle m_style = ui::TreeStyle::TreelinesPlusMinusPictureText;
    bool m_hideSelection = true;
    std::function<void(const TreeNode&)> m_onNodeClick;
};

} // namespace ui
