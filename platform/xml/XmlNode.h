// XmlNode: one node of the DOM tree of the XML stand-in, and its lifetime rules.
//
// A node has a kind, a qualified name, a namespace URI, a value, children,
// attributes (elements) and an owner document. The tree owns its nodes
// structurally: a parent deletes its children and attributes with itself.
// References (COM references and XmlRef) count on the node, and a node that
// is referenced keeps what is above it alive by one counted "anchor": its
// parent (for an attribute, its element), or, when it has none, its owner
// document. So a held node never dangles, the whole tree above it and its
// owner document outlive every other release, and there is no cycle: counts
// only ever point upwards. A node nobody holds lives as long as its parent;
// a parentless node nobody holds is deleted with its subtree.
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
#include "platform/xml/XmlRef.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

class XmlDocument;

class XmlNode
{
public:
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // --- Lifetime -----------------------------------------------------------

    /// Adds a reference; the first one anchors the node to its parent or document.
    ULONG AddReference() noexcept;
    /// Drops a reference; see the class comment for what the last one does.
    /// Answers the count left (0 also when the node was deleted).
    ULONG DropReference() noexcept;

    /// The node's COM face (borrowed; no reference is added).
    virtual IXMLDOMNode* Interface() noexcept = 0;
    /// The node behind a COM node of this stand-in; null for anything else.
    static XmlNode* FromInterface(IUnknown* node) noexcept;

    // --- Data ---------------------------------------------------------------

    DOMNodeType Type() const noexcept { return m_type; }
    /// Qualified name of elements and attributes, target of PIs; empty otherwise.
    const std::u16string& Name() const noexcept { return m_name; }
    /// The DOM nodeName: Name(), or "#text", "#cdata-section", "#comment", "#document".
    std::u16string_view NodeName() const noexcept;
    std::u16string_view Prefix() const noexcept;
    /// The name without prefix (the DOM baseName).
    std::u16string_view LocalName() const noexcept;
    /// Empty when the node is in no namespace.
    const std::u16string& NamespaceUri() const noexcept { return m_namespaceUri; }
    /// Value of attributes, text, CDATA, comments and PIs; empty for elements and documents.
    const std::u16string& Value() const noexcept { return m_value; }
    void SetValue(std::u16string value) { m_value = std::move(value); }
    /// An attribute named "xmlns" or "xmlns:p".
    bool IsNamespaceDeclaration() const noexcept;
    /// Where a parsed element starts in its source (1-based); 0 for nodes made otherwise.
    LONG SourceLine() const noexcept { return m_line; }
    LONG SourceColumn() const noexcept { return m_column; }
    void SetSourcePosition(LONG line, LONG column) noexcept
    {
        m_line = line;
        m_column = column;
    }

    /// Attributes and elements and documents: the text of the descendants; other nodes their value.
    std::u16string Text() const;

    // --- Structure ----------------------------------------------------------

    /// The owner document; a document is its own.
    XmlDocument& Document() const noexcept { return *m_document; }
    /// The parent, and for an attribute its element; null for roots.
    XmlNode* Parent() const noexcept { return m_parent; }
    /// The DOM parentNode: Parent(), but null for attributes.
    XmlNode* ParentNode() const noexcept { return m_type == NODE_ATTRIBUTE ? nullptr : m_parent; }
    /// The topmost node above (or this node): a document or the top of a detached tree.
    XmlNode* Root() noexcept;
    /// Children in order (elements and documents only have any).
    const std::vector<XmlNode*>& Children() const noexcept { return m_children; }
    /// Attributes in map order (elements only have any).
    const std::vector<XmlNode*>& Attributes() const noexcept { return m_attributes; }
    /// The sibling after this node; null for the last child, roots and attributes.
    XmlNode* NextSibling() const noexcept;
    /// The first attribute of that qualified name; null when there is none.
    XmlNode* FindAttribute(std::u16string_view name) const noexcept;
    /// The index of `attribute` in Attributes(); npos when it is not there.
    std::size_t AttributeIndex(const XmlNode& attribute) const noexcept;
    /// True when this node is `other` or lies above it.
    bool IsAncestorOrSelfOf(const XmlNode& other) const noexcept;
    /// The URI the declarations in scope at this element bind `prefix` to ("" is the
    /// default namespace); null when none does. "xml" is always bound.
    const std::u16string* LookupNamespace(std::u16string_view prefix) const noexcept;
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
    /// Puts a parentless attribute at `index` (npos: at the end), re-owned to this document.
    void InsertAttribute(XmlNode& attribute, std::size_t index);
    void AppendAttribute(XmlNode& attribute) { InsertAttribute(attribute, std::size_t(-1)); }
    /// Takes the attribute at `index` out of the map.
    XmlRef<XmlNode> RemoveAttributeAt(std::size_t index);
    /// Takes this node out of its parent or element, if it has one.
    XmlRef<XmlNode> Detach();

    /// A detached copy owned by `owner`: attributes always, children when `deep`.
    /// A document gives a new document.
    XmlRef<XmlNode> Clone(bool deep, XmlDocument& owner) const;

protected:
    /// `document` is the owner; a document passes null and calls SetDocument(this).
    XmlNode(DOMNodeType type, XmlDocument* document, std::u16string name, std::u16string namespaceUri,
            std::u16string value);
    /// Deletes the children and attributes (none of them is referenced any more).
    virtual ~XmlNode();

    void SetDocument(XmlDocument* document) noexcept { m_document = document; }

private:
    /// What a referenced node keeps alive: its parent, else its document (none for a document).
    XmlNode* Anchor() const noexcept;
    /// Moves the anchor reference of a referenced node from `oldAnchor` to its current anchor.
    void MoveAnchor(XmlNode* oldAnchor) noexcept;
    /// Takes `node` out of the list it is in; the result keeps it alive.
    static XmlRef<XmlNode> Unlink(XmlNode& node);
    /// Puts a parentless `node` into `list` of this node at `index` (clamped).
    void Link(XmlNode& node, std::vector<XmlNode*>& list, std::size_t index);
    /// Sets the owner document of `node` and everything below it.
    static void Reown(XmlNode& node, XmlDocument& document) noexcept;

    const DOMNodeType m_type;
    std::u16string m_name;
    std::u16string m_namespaceUri;
    std::u16string m_value;
    LONG m_line = 0;
    LONG m_column = 0;
    XmlDocument* m_document;            // not owned: kept alive by the anchor rule
    XmlNode* m_parent = nullptr;        // not owned: kept alive by the anchor rule
    std::vector<XmlNode*> m_children;   // owned
    std::vector<XmlNode*> m_attributes; // owned
    std::atomic<ULONG> m_references{0};
};
