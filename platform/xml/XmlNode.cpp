// XmlNode: tree structure, anchor counting and the structural edits of the DOM.
#include "platform/xml/XmlNode.h"

#include "platform/xml/XmlAttribute.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlLeafNode.h"
#include "platform/xml/XmlNames.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

/// The node after `node` in document order within the subtree of `top` (children
/// only, no attributes); null after the last.
const XmlNode* NextInSubtree(const XmlNode* node, const XmlNode* top) noexcept
{
    if (const XmlNode* child = node->FirstChild())
        return child;
    // The test against top comes before the look at the next sibling, so a childless top ends the
    // walk instead of leading on to its own siblings.
    for (; node != top; node = node->Parent())
        if (const XmlNode* next = node->Next())
            return next;
    return nullptr;
}

} // namespace

// m_up has two meanings: the parent while kAttached is set, otherwise the document the node
// belongs to. HoldsTree decides whether m_tree or m_text is in use, and code must ask it before
// touching either.
XmlNode::XmlNode(DOMNodeType type, XmlDocument* document, const XmlName* name) noexcept
    : m_type(static_cast<std::uint8_t>(type)), m_up(document), m_name(name)
{
    if (HoldsTree())
        m_tree = {nullptr, nullptr};
    else
        m_text = {nullptr, 0};
}

// Counts by walking the list, so the cost grows with its length; avoid calling it in a loop
// condition.
std::size_t XmlNode::Range::size() const noexcept
{
    std::size_t count = 0;
    for (const XmlNode* node = m_first; node; node = node->m_next)
        ++count;
    return count;
}

// --- Lifetime ---------------------------------------------------------------

ULONG XmlNode::AddReference() noexcept
{
    ULONG count = m_references.fetch_add(1, std::memory_order_acq_rel) + 1;
    // Only the step from 0 to 1 reaches the anchor. A node held five times thus counts once on its
    // anchor, and the chain upwards keeps the whole tree alive.
    if (count == 1)
        if (XmlNode* anchor = Anchor())
            anchor->AddReference();
    return count;
}

ULONG XmlNode::DropReference() noexcept
{
    ULONG count = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count != 0)
        return count;
    if (m_flags & kAttached)
    {
        // The node lives on in its tree; it no longer keeps the tree alive.
        m_up->DropReference();
        return 0;
    }
    // Read first because FreeTree ends this object. The document is released last so that it
    // outlives the tree that hung from this node.
    XmlNode* document = m_up;
    FreeTree(this);
    if (document)
        document->DropReference();
    return 0;
}

// Called after m_up has changed, with the anchor from before the change. A referenced node owes
// its anchor exactly one reference, which moves here; an unreferenced node owes none.
void XmlNode::MoveAnchor(XmlNode* oldAnchor) noexcept
{
    XmlNode* newAnchor = Anchor();
    if (newAnchor == oldAnchor || m_references.load(std::memory_order_acquire) == 0)
        return;
    // The new anchor is taken before the old one is dropped, because the old one may hold the last
    // reference that keeps the new one alive, as a parent does for its document.
    if (newAnchor)
        newAnchor->AddReference();
    if (oldAnchor)
        oldAnchor->DropReference();
}

IXMLDOMNode* XmlNode::Interface() noexcept
{
    switch (m_type)
    {
    case NODE_ELEMENT: return static_cast<XmlElement*>(this);
    case NODE_ATTRIBUTE: return static_cast<XmlAttribute*>(this);
    case NODE_DOCUMENT: return static_cast<XmlDocument*>(this);
    default: return static_cast<XmlLeafNode*>(this);
    }
}

// An object that is not one of this DOM's nodes gives null, as a null pointer does, so callers
// need a single check.
XmlNode* XmlNode::FromInterface(IUnknown* node) noexcept
{
    return node ? dynamic_cast<XmlNode*>(node) : nullptr;
}

void XmlNode::FreeOne(XmlNode* node, XmlArena::Releaser& releaser) noexcept
{
    if (node->m_flags & kOwnedText)
        std::free(const_cast<char16_t*>(node->m_text.data));
    // Copied out because the releaser needs it after the destructor has ended the node.
    const XmlArena::Chunk chunk = node->m_chunk;
    switch (node->m_type)
    {
    case NODE_DOCUMENT: delete static_cast<XmlDocument*>(node); return;
    case NODE_ELEMENT:
    {
        auto* element = static_cast<XmlElement*>(node);
        element->~XmlElement();
        releaser.Free(element, chunk);
        return;
    }
    case NODE_ATTRIBUTE:
    {
        auto* attribute = static_cast<XmlAttribute*>(node);
        attribute->~XmlAttribute();
        releaser.Free(attribute, chunk);
        return;
    }
    default:
    {
        auto* leaf = static_cast<XmlLeafNode*>(node);
        leaf->~XmlLeafNode();
        releaser.Free(leaf, chunk);
        return;
    }
    }
}

void XmlNode::FreeTree(XmlNode* node) noexcept
{
    // Without recursion or a stack, so that a deep tree cannot exhaust either: the
    // nodes still to free form one list through their next links, and each element's
    // children are spliced in at its front (their last one's previous link finds the
    // end). Nothing below an unreferenced node is referenced, as a held node anchors
    // its parent.
    XmlArena::Releaser releaser;
    node->m_next = nullptr;
    for (XmlNode* pending = node; pending;)
    {
        XmlNode* current = pending;
        pending = current->m_next;
        if (current->HoldsTree() && current->m_type != NODE_DOCUMENT)
        {
            if (XmlNode* first = current->m_tree.children)
            {
                // With children b, c and d still pending, c is linked to d and pending becomes b,
                // giving b, c, d. The last child is found without a walk, through the first one's
                // previous link.
                first->m_prev->m_next = pending;
                pending = first;
            }
            for (XmlNode* attribute = current->m_tree.attributes; attribute;)
            {
                // Read before the attribute is freed, since its links go with it. Attributes have
                // no subtree and need no place in the pending list.
                XmlNode* next = attribute->m_next;
                FreeOne(attribute, releaser);
                attribute = next;
            }
        }
        FreeOne(current, releaser);
    }
}

// Frees the children whatever their reference counts, so it may run only when nobody holds a node
// below this one. RemoveAllChildren is the way to empty a node whose children may be held.
void XmlNode::FreeChildren() noexcept
{
    XmlNode* child = m_tree.children;
    m_tree.children = nullptr;
    while (child)
    {
        XmlNode* next = child->m_next;
        child->m_flags &= static_cast<std::uint8_t>(~kAttached);
        // Each child is cut from its siblings first, so that FreeTree sees a single separate
        // subtree.
        child->m_next = child->m_prev = nullptr;
        FreeTree(child);
        child = next;
    }
}

// --- Data -------------------------------------------------------------------

std::u16string_view XmlNode::NodeName() const noexcept
{
    switch (m_type)
    {
    case NODE_TEXT: return u"#text";
    case NODE_CDATA_SECTION: return u"#cdata-section";
    case NODE_COMMENT: return u"#comment";
    case NODE_DOCUMENT: return u"#document";
    default: return Name();
    }
}

std::u16string_view XmlNode::LocalName() const noexcept
{
    if (!m_name)
        return {};
    // Only elements and attributes split at the colon; other named nodes, such as processing
    // instructions, give the whole name.
    return m_type == NODE_ELEMENT || m_type == NODE_ATTRIBUTE ? m_name->qname->LocalName() : m_name->qname->Text();
}

void XmlNode::SetValue(std::u16string_view value)
{
    if (HoldsTree())
        return;
    // The copy is complete before the old text is freed, so value may point into this node's own
    // text, and a failed allocation leaves the node unchanged.
    char16_t* copy = nullptr;
    if (!value.empty())
    {
        copy = static_cast<char16_t*>(std::malloc(value.size() * sizeof(char16_t)));
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, value.data(), value.size() * sizeof(char16_t));
    }
    if (m_flags & kOwnedText)
        std::free(const_cast<char16_t*>(m_text.data));
    m_text = {copy, value.size()};
    // The flag follows the pointer: an empty value stores null and clears kOwnedText, so FreeOne
    // and the next SetValue free only text allocated here.
    m_flags = static_cast<std::uint8_t>(copy ? m_flags | kOwnedText : m_flags & ~kOwnedText);
}

LONG XmlNode::SourceLine() const noexcept
{
    return m_type == NODE_ELEMENT ? static_cast<const XmlElement*>(this)->m_line : 0;
}

LONG XmlNode::SourceColumn() const noexcept
{
    return m_type == NODE_ELEMENT ? static_cast<const XmlElement*>(this)->m_column : 0;
}

void XmlNode::SetSourcePosition(LONG line, LONG column) noexcept
{
    if (m_type != NODE_ELEMENT)
        return;
    auto* element = static_cast<XmlElement*>(this);
    element->m_line = line;
    element->m_column = column;
}

std::u16string XmlNode::Text() const
{
    if (!HoldsTree())
        return std::u16string(Value());
    std::u16string text;
    // Joins text and CDATA at every depth in document order: <a>x<b>y</b>z</a> gives "xyz".
    // Comments are passed over, and attributes are not part of the walk.
    for (const XmlNode* node = FirstChild(); node; node = NextInSubtree(node, this))
        if (node->m_type == NODE_TEXT || node->m_type == NODE_CDATA_SECTION)
            text += node->Value();
    return text;
}

// --- Structure --------------------------------------------------------------

XmlDocument& XmlNode::Document() const noexcept
{
    const XmlNode* node = this;
    while (node->m_flags & kAttached)
        node = node->m_up;
    // The climb ends at the document itself or at the top of a detached tree, whose m_up names the
    // document.
    const XmlNode* document = node->m_type == NODE_DOCUMENT ? node : node->m_up;
    return *static_cast<XmlDocument*>(const_cast<XmlNode*>(document));
}

XmlNode* XmlNode::Root() noexcept
{
    XmlNode* node = this;
    while (node->m_flags & kAttached)
        node = node->m_up;
    return node;
}

// Compares the name as written, prefix included, so p:id and q:id differ even when both prefixes
// stand for the same URI.
XmlNode* XmlNode::FindAttribute(std::u16string_view name) const noexcept
{
    for (XmlNode* attribute : Attributes())
        if (attribute->Name() == name)
            return attribute;
    return nullptr;
}

bool XmlNode::IsAncestorOrSelfOf(const XmlNode& other) const noexcept
{
    for (const XmlNode* node = &other; node; node = node->Parent())
        if (node == this)
            return true;
    return false;
}

// The innermost declaration wins, and an empty prefix finds the default namespace. No value means
// the prefix is unbound, while an empty one means a declaration with an empty URI. The view points
// into the attribute's text and lasts only as long as that does.
std::optional<std::u16string_view> XmlNode::LookupNamespace(std::u16string_view prefix) const noexcept
{
    if (prefix == u"xml")
        return XmlNames::kXmlNamespace;
    for (const XmlNode* element = this; element; element = element->Parent())
    {
        if (element->m_type != NODE_ELEMENT)
            continue;
        for (const XmlNode* attribute : element->Attributes())
            if (attribute->IsNamespaceDeclaration() && XmlNames::DeclaredPrefix(attribute->Name()) == prefix)
                return attribute->Value();
    }
    return std::nullopt;
}

std::u16string XmlNode::LookupPrefix(std::u16string_view uri) const
{
    for (const XmlNode* element = this; element; element = element->Parent())
    {
        if (element->m_type != NODE_ELEMENT)
            continue;
        for (const XmlNode* attribute : element->Attributes())
        {
            if (!attribute->IsNamespaceDeclaration() || attribute->Value() != uri)
                continue;
            std::u16string_view prefix = XmlNames::DeclaredPrefix(attribute->Name());
            // Looks the prefix up again from the starting node. If an outer element binds p to u1
            // and an inner one binds p to u2, a search for u1 from inside finds p, sees it resolve
            // to u2 and goes on. A default declaration is passed over, as it has no prefix to
            // return.
            std::optional<std::u16string_view> bound = prefix.empty() ? std::nullopt : LookupNamespace(prefix);
            if (bound && *bound == uri) // not rebound further in
                return std::u16string(prefix);
        }
    }
    return {};
}

// --- Lists ------------------------------------------------------------------

XmlNode*& XmlNode::ListOf(XmlNode& parent, const XmlNode& node) noexcept
{
    return node.m_type == NODE_ATTRIBUTE ? parent.m_tree.attributes : parent.m_tree.children;
}

// The first node's previous link points at the last node, while the last one's next link is null.
// Appending therefore needs no walk, and a single node is its own previous.
void XmlNode::LinkInto(XmlNode*& head, XmlNode& node, XmlNode* before) noexcept
{
    if (!head)
    {
        head = &node;
        node.m_prev = &node;
        node.m_next = nullptr;
        return;
    }
    if (!before)
    {
        XmlNode* last = head->m_prev;
        last->m_next = &node;
        node.m_prev = last;
        node.m_next = nullptr;
        head->m_prev = &node;
        return;
    }
    node.m_next = before;
    node.m_prev = before->m_prev;
    // Before the head, the previous link leads to the last node, whose next link must stay null;
    // so the head moves instead, and the node has already taken over the link to the last.
    if (before == head)
        head = &node;
    else
        before->m_prev->m_next = &node;
    before->m_prev = &node;
}

void XmlNode::UnlinkFrom(XmlNode*& head, XmlNode& node) noexcept
{
    if (&node == head)
    {
        head = node.m_next;
        // The new head inherits the link to the last node. From a, b without a, b becomes its own
        // previous.
        if (head)
            head->m_prev = node.m_prev;
    }
    else
    {
        // When the last node goes, the head's previous link must name the new last: removing c
        // from a, b, c makes a point back at b.
        node.m_prev->m_next = node.m_next;
        (node.m_next ? node.m_next : head)->m_prev = node.m_prev;
    }
    node.m_next = nullptr;
    node.m_prev = nullptr;
}

// For a newly made node of this document that is unattached and that nobody holds: no old place is
// unlinked, no anchor is moved and the document is not touched. Use InsertChild for other nodes.
void XmlNode::AppendNew(XmlNode& child) noexcept
{
    LinkInto(m_tree.children, child, nullptr);
    child.m_up = this;
    child.m_flags |= kAttached;
}

void XmlNode::AppendNewAttribute(XmlNode& attribute) noexcept
{
    LinkInto(m_tree.attributes, attribute, nullptr);
    attribute.m_up = this;
    attribute.m_flags |= kAttached;
}

// --- Editing ----------------------------------------------------------------

HRESULT XmlNode::CheckChild(const XmlNode& child, const XmlNode* replaced) const noexcept
{
    if (!HoldsTree())
        return E_FAIL;
    if (child.m_type == NODE_ATTRIBUTE || child.m_type == NODE_DOCUMENT)
        return E_FAIL;
    // Putting a node below itself or its own descendant would close the tree into a ring, and the
    // walks upwards would not end.
    if (child.IsAncestorOrSelfOf(*this))
        return E_FAIL;
    if (m_type == NODE_DOCUMENT)
    {
        if (child.m_type == NODE_TEXT || child.m_type == NODE_CDATA_SECTION)
            return E_FAIL;
        // A document takes one element. The child itself is excepted so that it can be moved among
        // its siblings, and the replaced node so that a new root can take the old one's place.
        if (child.m_type == NODE_ELEMENT)
            for (const XmlNode* existing : Children())
                if (existing->m_type == NODE_ELEMENT && existing != &child && existing != replaced)
                    return E_FAIL;
    }
    return S_OK;
}

XmlRef<XmlNode> XmlNode::Unlink(XmlNode& node)
{
    XmlRef<XmlNode> keep(&node);
    XmlNode* parent = node.Parent();
    if (!parent)
        return keep;
    // Found while the parent is still linked, because the node's own m_up is about to change to
    // it.
    XmlDocument& document = parent->Document();
    UnlinkFrom(ListOf(*parent, node), node);
    node.m_up = &document;
    node.m_flags &= static_cast<std::uint8_t>(~kAttached);
    document.Touch();
    // Comes last, since it reads the new place from m_up and may drop the final reference to the
    // parent. The node itself survives through keep.
    node.MoveAnchor(parent);
    return keep;
}

void XmlNode::Reown(XmlNode& node, XmlDocument& document)
{
    XmlNameTable& names = document.Names();
    // Names belong to the document's table, so a node that kept its old ones would point into
    // storage that ends with the other document. NextInSubtree does not visit attributes, hence
    // the inner loop.
    auto reown = [&names](XmlNode& one) {
        if (one.m_name)
            one.m_name = names.Intern(*one.m_name);
        for (XmlNode* attribute : one.Attributes())
            attribute->m_name = names.Intern(*attribute->m_name);
    };
    for (const XmlNode* at = &node; at; at = NextInSubtree(at, &node))
        reown(const_cast<XmlNode&>(*at));
}

void XmlNode::Link(XmlNode& node, XmlNode* before)
{
    // The anchor and both documents are taken before m_up is overwritten, as they are derived from
    // it.
    XmlNode* oldAnchor = node.Anchor();
    XmlDocument& document = Document();
    XmlDocument& from = node.Document();
    if (&from != &document)
    {
        Reown(node, document);
        // Done before MoveAnchor, which may release the last reference to the old document.
        from.Touch();
    }
    LinkInto(ListOf(*this, node), node, before);
    node.m_up = this;
    node.m_flags |= kAttached;
    document.Touch();
    node.MoveAnchor(oldAnchor);
}

// The caller runs CheckChild beforehand, as nothing is tested here. before must be null or another
// child of this node, not child itself, because Unlink would clear its links.
void XmlNode::InsertChild(XmlNode& child, XmlNode* before)
{
    // Unlink returns a reference that is dropped at once; without this one, a node nobody else
    // holds would be freed before Link.
    XmlRef<XmlNode> keep(&child);
    if (child.Parent())
        Unlink(child);
    Link(child, before);
}

XmlRef<XmlNode> XmlNode::RemoveChild(XmlNode& child)
{
    return Unlink(child);
}

// Unlinks the children one by one, so a held child lives on as a detached node of the document
// while the others are freed.
void XmlNode::RemoveAllChildren()
{
    while (XmlNode* last = Children().back())
        Unlink(*last);
}

// Does not look for an attribute of the same name; the caller removes that first, as
// XmlNamedNodeMap::setNamedItem does.
void XmlNode::InsertAttribute(XmlNode& attribute, XmlNode* before)
{
    XmlRef<XmlNode> keep(&attribute);
    if (attribute.Parent())
        Unlink(attribute);
    Link(attribute, before);
}

XmlRef<XmlNode> XmlNode::RemoveAttribute(XmlNode& attribute)
{
    return Unlink(attribute);
}

XmlRef<XmlNode> XmlNode::Detach()
{
    return Unlink(*this);
}

XmlRef<XmlNode> XmlNode::Clone(bool deep, XmlDocument& owner) const
{
    if (m_type == NODE_DOCUMENT)
    {
        // A copied document is its own owner, so the owner argument is not used and the children
        // are built in the new document from the start.
        XmlRef<XmlDocument> document = XmlDocument::Create();
        if (deep)
            for (const XmlNode* child : Children())
                document->InsertChild(*child->Clone(true, *document), nullptr);
        return document;
    }
    if (m_type == NODE_ELEMENT)
    {
        XmlRef<XmlElement> element = owner.NewElement(Name(), NamespaceUri());
        element->SetSourcePosition(SourceLine(), SourceColumn());
        // Attributes are copied even when deep is false; deep governs the children only.
        for (const XmlNode* attribute : Attributes())
            element->AppendAttribute(*attribute->Clone(false, owner));
        if (deep)
            for (const XmlNode* child : Children())
                element->InsertChild(*child->Clone(true, owner), nullptr);
        return element;
    }
    if (m_type == NODE_ATTRIBUTE)
        return owner.NewAttribute(Name(), NamespaceUri(), Value());
    return owner.NewLeaf(Type(), Name(), Value());
}
