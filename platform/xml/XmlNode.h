// XmlNode: one node of the DOM tree of the XML stand-in, and its lifetime rules.
//
// A node has a kind, a name (XmlName: qualified name and namespace URI, kept
// once per document), a value, children, attributes (elements) and an owner
// document. The tree owns its nodes structurally: a parent frees its children
// and attributes with itself. References (COM references and XmlRef) count on
// the node, and a node that is referenced keeps what is above it alive by one
// counted "anchor": its parent (for an attribute, its element), or, when it
// has none, its owner document. So a held node never dangles, the whole tree
// above it and its owner document outlive every other release, and there is
// no cycle: counts only ever point upwards. A node nobody holds lives as long
// as its parent; a parentless node nobody holds is freed with its subtree.
//
// Layout: children and attributes are doubly linked lists (the first one's
// previous link is the last one), a node holds one link upwards that is its
// parent when it has one and its owner document otherwise, and a node's first
// value is stored right behind it in its document's arena (XmlArena), so a
// parsed node is one block. Later values go to a heap block of their own.
//
// The COM faces (XmlNodeObject<I>) derive from XmlNode; Interface() gives a
// node's IXMLDOMNode. A tree is used by one thread at a time; counting is
// atomic so references may be dropped on any thread.
//
// The validator seam (XmlValidator.h) works on this class directly:
//
//   for (XmlNode* child : element.Children())
//       if (child->Type() == NODE_ELEMENT && child->LocalName() == u"Device") ...
//   element.AppendAttribute(*document.NewAttribute(u"state", u"", u"default"));
#pragma once

#include "platform/xml/MsXml.h"
#include "platform/xml/XmlArena.h"
#include "platform/xml/XmlNameTable.h"
#include "platform/xml/XmlRef.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

class XmlDocument;

class XmlNode
{
public:
    /// The children or the attributes of a node, in order (a view of the live list).
    class Range
    {
    public:
        class iterator
        {
        public:
            using iterator_category = std::bidirectional_iterator_tag;
            using value_type = XmlNode*;
            using difference_type = std::ptrdiff_t;
            using pointer = XmlNode* const*;
            using reference = XmlNode*;

            iterator() noexcept = default;
            iterator(XmlNode* node, XmlNode* first) noexcept : m_node(node), m_first(first) {}
            XmlNode* operator*() const noexcept { return m_node; }
            iterator& operator++() noexcept
            {
                m_node = m_node->m_next;
                return *this;
            }
            iterator operator++(int) noexcept
            {
                iterator before = *this;
                ++*this;
                return before;
            }
            iterator& operator--() noexcept
            {
                m_node = m_node ? (m_node == m_first ? nullptr : m_node->m_prev) : m_first->m_prev;
                return *this;
            }
            iterator operator--(int) noexcept
            {
                iterator before = *this;
                --*this;
                return before;
            }
            bool operator==(const iterator& other) const noexcept { return m_node == other.m_node; }

        private:
            XmlNode* m_node = nullptr; // null at the end
            XmlNode* m_first = nullptr;
        };

        explicit Range(XmlNode* first) noexcept : m_first(first) {}
        iterator begin() const noexcept { return {m_first, m_first}; }
        iterator end() const noexcept { return {nullptr, m_first}; }
        std::reverse_iterator<iterator> rbegin() const noexcept { return std::reverse_iterator<iterator>(end()); }
        std::reverse_iterator<iterator> rend() const noexcept { return std::reverse_iterator<iterator>(begin()); }
        bool empty() const noexcept { return !m_first; }
        XmlNode* front() const noexcept { return m_first; }
        XmlNode* back() const noexcept { return m_first ? m_first->m_prev : nullptr; }
        /// Counts the nodes (linear).
        std::size_t size() const noexcept;

    private:
        XmlNode* m_first;
    };

    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // --- Lifetime -----------------------------------------------------------

    /// Adds a reference; the first one anchors the node to its parent or document.
    ULONG AddReference() noexcept;
    /// Drops a reference; see the class comment for what the last one does.
    /// Answers the count left (0 also when the node was freed).
    ULONG DropReference() noexcept;

    /// The node's COM face (borrowed; no reference is added).
    IXMLDOMNode* Interface() noexcept;
    /// The node behind a COM node of this stand-in; null for anything else.
    static XmlNode* FromInterface(IUnknown* node) noexcept;

    // --- Data ---------------------------------------------------------------

    DOMNodeType Type() const noexcept { return static_cast<DOMNodeType>(m_type); }
    /// The kept name of elements, attributes and PIs (their target); null for other nodes.
    const XmlName* KeptName() const noexcept { return m_name; }
    /// Qualified name of elements and attributes, target of PIs; empty otherwise.
    std::u16string_view Name() const noexcept { return m_name ? m_name->qname->Text() : std::u16string_view(); }
    /// The DOM nodeName: Name(), or "#text", "#cdata-section", "#comment", "#document".
    std::u16string_view NodeName() const noexcept;
    std::u16string_view Prefix() const noexcept
    {
        return (m_type == NODE_ELEMENT || m_type == NODE_ATTRIBUTE) && m_name ? m_name->qname->Prefix()
                                                                              : std::u16string_view();
    }
    /// The name without prefix (the DOM baseName).
    std::u16string_view LocalName() const noexcept;
    /// Empty when the node is in no namespace.
    std::u16string_view NamespaceUri() const noexcept { return m_name ? m_name->Uri() : std::u16string_view(); }
    /// Value of attributes, text, CDATA, comments and PIs; empty for elements and documents.
    std::u16string_view Value() const noexcept
    {
        return HoldsTree() ? std::u16string_view() : std::u16string_view(m_text.data, m_text.length);
    }
    /// Sets the value of an attribute, text, CDATA, comment or PI (nothing for the others).
    void SetValue(std::u16string_view value);
    /// An attribute named "xmlns" or "xmlns:p".
    bool IsNamespaceDeclaration() const noexcept { return m_type == NODE_ATTRIBUTE && m_name->qname->declaration; }
    /// Where a parsed element starts in its source (1-based); 0 for nodes made otherwise.
    LONG SourceLine() const noexcept;
    LONG SourceColumn() const noexcept;
    /// Nothing for nodes other than elements.
    void SetSourcePosition(LONG line, LONG column) noexcept;

    /// Attributes and elements and documents: the text of the descendants; other nodes their value.
    std::u16string Text() const;

    // --- Structure ----------------------------------------------------------

    /// The owner document; a document is its own.
    XmlDocument& Document() const noexcept;
    /// The parent, and for an attribute its element; null for roots.
    XmlNode* Parent() const noexcept { return (m_flags & kAttached) ? m_up : nullptr; }
    /// The DOM parentNode: Parent(), but null for attributes.
    XmlNode* ParentNode() const noexcept { return m_type == NODE_ATTRIBUTE ? nullptr : Parent(); }
    /// The topmost node above (or this node): a document or the top of a detached tree.
    XmlNode* Root() noexcept;
    /// Children in order (elements and documents only have any).
    Range Children() const noexcept { return Range(FirstChild()); }
    /// Attributes in map order (elements only have any).
    Range Attributes() const noexcept { return Range(m_type == NODE_ELEMENT ? m_tree.attributes : nullptr); }
    XmlNode* FirstChild() const noexcept { return HoldsTree() ? m_tree.children : nullptr; }
    /// The sibling after this node; null for the last child, roots and attributes.
    XmlNode* NextSibling() const noexcept { return m_type == NODE_ATTRIBUTE ? nullptr : m_next; }
    /// The next node of the list this node is in (children or attributes); null for the last.
    XmlNode* Next() const noexcept { return m_next; }
    /// The first attribute of that qualified name; null when there is none.
    XmlNode* FindAttribute(std::u16string_view name) const noexcept;
    /// True when this node is `other` or lies above it.
    bool IsAncestorOrSelfOf(const XmlNode& other) const noexcept;
    /// The URI the declarations in scope at this element bind `prefix` to ("" is the
    /// default namespace); nothing when none does. "xml" is always bound.
    std::optional<std::u16string_view> LookupNamespace(std::u16string_view prefix) const noexcept;
    /// A non-empty prefix that the declarations in scope at this element bind to `uri`
    /// (the innermost one); empty when there is none.
    std::u16string LookupPrefix(std::u16string_view uri) const;

    // --- Editing (the callers check the DOM rules first) ----------------------

    /// E_FAIL when `child` may not stand among this node's children: an attribute, a
    /// document, a node above this one, a second document element (`replaced` is the
    /// child it is to replace, if any), text at document level, or a parent that takes
    /// no children.
    [[nodiscard]] HRESULT CheckChild(const XmlNode& child, const XmlNode* replaced) const noexcept;
    /// Moves `child` (leaving its old place, in any document) before `before`, one of the
    /// children, or to the end when `before` is null. Its subtree joins this node's document.
    void InsertChild(XmlNode& child, XmlNode* before);
    /// Takes `child` out of the children; it stays alive while the result holds it.
    XmlRef<XmlNode> RemoveChild(XmlNode& child);
    /// Removes every child (held ones survive, detached).
    void RemoveAllChildren();
    /// Puts a parentless attribute before `before`, one of the attributes (null: at the
    /// end), re-owned to this node's document.
    void InsertAttribute(XmlNode& attribute, XmlNode* before);
    void AppendAttribute(XmlNode& attribute) { InsertAttribute(attribute, nullptr); }
    /// Takes `attribute`, one of the attributes, out of the map.
    XmlRef<XmlNode> RemoveAttribute(XmlNode& attribute);
    /// Takes this node out of its parent or element, if it has one.
    XmlRef<XmlNode> Detach();

    /// A detached copy owned by `owner`: attributes always, children when `deep`.
    /// A document gives a new document.
    XmlRef<XmlNode> Clone(bool deep, XmlDocument& owner) const;

    // --- Building a parsed tree (XmlParser) -------------------------------------

    /// Appends a new, unreferenced node of this document without the checks and moves
    /// of InsertChild (the parser's own nodes are born in place).
    void AppendNew(XmlNode& child) noexcept;
    void AppendNewAttribute(XmlNode& attribute) noexcept;

protected:
    /// `document` is the owner (the up link); a document passes null.
    XmlNode(DOMNodeType type, XmlDocument* document, const XmlName* name) noexcept;
    ~XmlNode() = default;

    /// Frees the children of a document (its destructor).
    void FreeChildren() noexcept;

private:
    friend class XmlDocument;

    static constexpr std::uint8_t kAttached = 1;  // m_up is the parent, not the document
    static constexpr std::uint8_t kOwnedText = 2; // m_text.data is a heap block of this node

    bool HoldsTree() const noexcept { return m_type == NODE_ELEMENT || m_type == NODE_DOCUMENT; }
    /// The head of the list `node` is in, as a parent holds it.
    static XmlNode*& ListOf(XmlNode& parent, const XmlNode& node) noexcept;
    /// Links a parentless `node` into `head`'s list before `before` (null: at the end).
    static void LinkInto(XmlNode*& head, XmlNode& node, XmlNode* before) noexcept;
    /// Unlinks `node` from `head`'s list.
    static void UnlinkFrom(XmlNode*& head, XmlNode& node) noexcept;

    /// What a referenced node keeps alive: its parent, else its document (none for a document).
    XmlNode* Anchor() const noexcept { return m_up; }
    /// Moves the anchor reference of a referenced node from `oldAnchor` to its current anchor.
    void MoveAnchor(XmlNode* oldAnchor) noexcept;
    /// Takes `node` out of the list it is in; the result keeps it alive.
    static XmlRef<XmlNode> Unlink(XmlNode& node);
    /// Puts a parentless `node` into this node's children or attributes before `before`.
    void Link(XmlNode& node, XmlNode* before);
    /// Gives `node` and everything below it the names of `document`, to which it moves.
    static void Reown(XmlNode& node, XmlDocument& document);
    /// Frees `node` (unreferenced, parentless) and everything below it.
    static void FreeTree(XmlNode* node) noexcept;
    /// Frees `node` alone.
    static void FreeOne(XmlNode* node, XmlArena::Releaser& releaser) noexcept;

    std::atomic<ULONG> m_references{0};
    std::uint8_t m_type;
    std::uint8_t m_flags = 0;
    XmlArena::Chunk m_chunk = XmlArena::kOwnBlock; // where the node's memory is (set by its maker)
    XmlNode* m_up;                                 // parent (kAttached) or owner document: not owned
    XmlNode* m_next = nullptr;                     // next in its list; owned by the parent
    XmlNode* m_prev = nullptr;                     // previous in its list; the first's is the last
    const XmlName* m_name;                         // kept by the owner document's name table
    struct TreeLinks                               // elements and documents
    {
        XmlNode* children;   // owned
        XmlNode* attributes; // owned
    };
    struct ValueText // the others
    {
        const char16_t* data; // behind the node, or a heap block (kOwnedText)
        std::size_t length;
    };
    union
    {
        TreeLinks m_tree;
        ValueText m_text;
    };
};
