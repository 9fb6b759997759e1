// XmlNode: tree structure, anchor counting and the structural edits of the DOM.
#include "platform/xml/XmlNode.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlNames.h"

#include <algorithm>

namespace {

/// Every element, text and other child below `node`, before their own children
/// (document order, attributes not included). `visit` returns false to stop.
template <class Visit>
void ForEachDescendant(const XmlNode& node, Visit visit)
{
    std::vector<const XmlNode*> pending(node.Children().rbegin(), node.Children().rend());
    while (!pending.empty())
    {
        const XmlNode* current = pending.back();
        pending.pop_back();
        if (!visit(*current))
            return;
        pending.insert(pending.end(), current->Children().rbegin(), current->Children().rend());
    }
}

} // namespace

XmlNode::XmlNode(DOMNodeType type, XmlDocument* document, std::u16string name, std::u16string namespaceUri,
                 std::u16string value)
    : m_type(type), m_name(std::move(name)), m_namespaceUri(std::move(namespaceUri)), m_value(std::move(value)),
      m_document(document)
{}

XmlNode::~XmlNode()
{
    // Iterative, so that a deep tree cannot exhaust the stack: each node is
    // emptied before it is deleted.
    std::vector<XmlNode*> pending;
    pending.swap(m_children);
    pending.insert(pending.end(), m_attributes.begin(), m_attributes.end());
    m_attributes.clear();
    while (!pending.empty())
    {
        XmlNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        pending.insert(pending.end(), node->m_attributes.begin(), node->m_attributes.end());
        node->m_children.clear();
        node->m_attributes.clear();
        delete node;
    }
}

// --- Lifetime ---------------------------------------------------------------

XmlNode* XmlNode::Anchor() const noexcept
{
    if (m_parent)
        return m_parent;
    return m_type == NODE_DOCUMENT ? nullptr : static_cast<XmlNode*>(m_document);
}

ULONG XmlNode::AddReference() noexcept
{
    ULONG count = m_references.fetch_add(1, std::memory_order_acq_rel) + 1;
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
    if (m_parent)
    {
        // The node lives on in its tree; it no longer keeps the tree alive.
        m_parent->DropReference();
        return 0;
    }
    XmlNode* document = Anchor();
    delete this;
    if (document)
        document->DropReference();
    return 0;
}

void XmlNode::MoveAnchor(XmlNode* oldAnchor) noexcept
{
    XmlNode* newAnchor = Anchor();
    if (newAnchor == oldAnchor || m_references.load(std::memory_order_acquire) == 0)
        return;
    if (newAnchor)
        newAnchor->AddReference();
    if (oldAnchor)
        oldAnchor->DropReference();
}

XmlNode* XmlNode::FromInterface(IUnknown* node) noexcept
{
    return node ? dynamic_cast<XmlNode*>(node) : nullptr;
}

// --- Data -------------------------------------------------------------------

std::u16string_view XmlNode::NodeName() const noexcept
{
    if (m_type == NODE_TEXT)
        return u"#text";
    if (m_type == NODE_CDATA_SECTION)
        return u"#cdata-section";
    if (m_type == NODE_COMMENT)
        return u"#comment";
    if (m_type == NODE_DOCUMENT)
        return u"#document";
    return m_name;
}

std::u16string_view XmlNode::Prefix() const noexcept
{
    return m_type == NODE_ELEMENT || m_type == NODE_ATTRIBUTE ? XmlNames::Prefix(m_name) : std::u16string_view();
}

std::u16string_view XmlNode::LocalName() const noexcept
{
    return m_type == NODE_ELEMENT || m_type == NODE_ATTRIBUTE ? XmlNames::LocalName(m_name)
                                                              : std::u16string_view(m_name);
}

bool XmlNode::IsNamespaceDeclaration() const noexcept
{
    return m_type == NODE_ATTRIBUTE && XmlNames::IsNamespaceDeclaration(m_name);
}

std::u16string XmlNode::Text() const
{
    if (m_type != NODE_ELEMENT && m_type != NODE_DOCUMENT)
        return m_value;
    std::u16string text;
    ForEachDescendant(*this, [&text](const XmlNode& node) {
        if (node.m_type == NODE_TEXT || node.m_type == NODE_CDATA_SECTION)
            text += node.m_value;
        return true;
    });
    return text;
}

// --- Structure --------------------------------------------------------------

XmlNode* XmlNode::Root() noexcept
{
    XmlNode* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

XmlNode* XmlNode::NextSibling() const noexcept
{
    if (!m_parent || m_type == NODE_ATTRIBUTE)
        return nullptr;
    const auto& siblings = m_parent->m_children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
}

XmlNode* XmlNode::FindAttribute(std::u16string_view name) const noexcept
{
    for (XmlNode* attribute : m_attributes)
        if (attribute->m_name == name)
            return attribute;
    return nullptr;
}

std::size_t XmlNode::AttributeIndex(const XmlNode& attribute) const noexcept
{
    auto it = std::find(m_attributes.begin(), m_attributes.end(), &attribute);
    return it == m_attributes.end() ? std::size_t(-1) : static_cast<std::size_t>(it - m_attributes.begin());
}

bool XmlNode::IsAncestorOrSelfOf(const XmlNode& other) const noexcept
{
    for (const XmlNode* node = &other; node; node = node->m_parent)
        if (node == this)
            return true;
    return false;
}

const std::u16string* XmlNode::LookupNamespace(std::u16string_view prefix) const noexcept
{
    static const std::u16string xmlNamespace(XmlNames::kXmlNamespace);
    if (prefix == u"xml")
        return &xmlNamespace;
    for (const XmlNode* element = this; element; element = element->m_parent)
    {
        if (element->m_type != NODE_ELEMENT)
            continue;
        for (const XmlNode* attribute : element->m_attributes)
            if (attribute->IsNamespaceDeclaration() && XmlNames::DeclaredPrefix(attribute->m_name) == prefix)
                return &attribute->m_value;
    }
    return nullptr;
}

std::u16string XmlNode::LookupPrefix(std::u16string_view uri) const
{
    for (const XmlNode* element = this; element; element = element->m_parent)
    {
        if (element->m_type != NODE_ELEMENT)
            continue;
        for (const XmlNode* attribute : element->m_attributes)
        {
            if (!attribute->IsNamespaceDeclaration() || attribute->m_value != uri)
                continue;
            std::u16string_view prefix = XmlNames::DeclaredPrefix(attribute->m_name);
            const std::u16string* bound = prefix.empty() ? nullptr : LookupNamespace(prefix);
            if (bound && *bound == uri) // not rebound further in
                return std::u16string(prefix);
        }
    }
    return {};
}

// --- Editing ----------------------------------------------------------------

HRESULT XmlNode::CheckChild(const XmlNode& child, const XmlNode* replaced) const noexcept
{
    if (m_type != NODE_ELEMENT && m_type != NODE_DOCUMENT)
        return E_FAIL;
    if (child.m_type == NODE_ATTRIBUTE || child.m_type == NODE_DOCUMENT)
        return E_FAIL;
    if (child.IsAncestorOrSelfOf(*this))
        return E_FAIL;
    if (m_type == NODE_DOCUMENT)
    {
        if (child.m_type == NODE_TEXT || child.m_type == NODE_CDATA_SECTION)
            return E_FAIL;
        if (child.m_type == NODE_ELEMENT)
            for (const XmlNode* existing : m_children)
                if (existing->m_type == NODE_ELEMENT && existing != &child && existing != replaced)
                    return E_FAIL;
    }
    return S_OK;
}

XmlRef<XmlNode> XmlNode::Unlink(XmlNode& node)
{
    XmlRef<XmlNode> keep(&node);
    XmlNode* parent = node.m_parent;
    if (!parent)
        return keep;
    auto& list = node.m_type == NODE_ATTRIBUTE ? parent->m_attributes : parent->m_children;
    list.erase(std::find(list.begin(), list.end(), &node));
    node.m_parent = nullptr;
    node.MoveAnchor(parent);
    return keep;
}

void XmlNode::Reown(XmlNode& node, XmlDocument& document) noexcept
{
    std::vector<XmlNode*> pending{&node};
    while (!pending.empty())
    {
        XmlNode* current = pending.back();
        pending.pop_back();
        current->m_document = &document;
        pending.insert(pending.end(), current->m_children.begin(), current->m_children.end());
        pending.insert(pending.end(), current->m_attributes.begin(), current->m_attributes.end());
    }
}

void XmlNode::Link(XmlNode& node, std::vector<XmlNode*>& list, std::size_t index)
{
    XmlNode* oldAnchor = node.Anchor();
    if (node.m_document != m_document)
        Reown(node, *m_document);
    node.m_parent = this;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), &node);
    node.MoveAnchor(oldAnchor);
}

void XmlNode::InsertChild(XmlNode& child, XmlNode* before)
{
    XmlRef<XmlNode> keep(&child);
    if (child.m_parent)
        Unlink(child);
    std::size_t index = m_children.size();
    if (before)
    {
        auto it = std::find(m_children.begin(), m_children.end(), before);
        index = static_cast<std::size_t>(it - m_children.begin());
    }
    Link(child, m_children, index);
}

XmlRef<XmlNode> XmlNode::RemoveChild(XmlNode& child)
{
    return Unlink(child);
}

void XmlNode::RemoveAllChildren()
{
    while (!m_children.empty())
        Unlink(*m_children.back());
}

void XmlNode::InsertAttribute(XmlNode& attribute, std::size_t index)
{
    XmlRef<XmlNode> keep(&attribute);
    if (attribute.m_parent)
        Unlink(attribute);
    Link(attribute, m_attributes, index);
}

XmlRef<XmlNode> XmlNode::RemoveAttributeAt(std::size_t index)
{
    return Unlink(*m_attributes.at(index));
}

XmlRef<XmlNode> XmlNode::Detach()
{
    return Unlink(*this);
}

XmlRef<XmlNode> XmlNode::Clone(bool deep, XmlDocument& owner) const
{
    if (m_type == NODE_DOCUMENT)
    {
        XmlRef<XmlDocument> document = XmlDocument::Create();
        if (deep)
            for (const XmlNode* child : m_children)
                document->InsertChild(*child->Clone(true, *document), nullptr);
        return document;
    }
    if (m_type == NODE_ELEMENT)
    {
        XmlRef<XmlElement> element = owner.NewElement(m_name, m_namespaceUri);
        element->SetSourcePosition(m_line, m_column);
        for (const XmlNode* attribute : m_attributes)
            element->AppendAttribute(*attribute->Clone(false, owner));
        if (deep)
            for (const XmlNode* child : m_children)
                element->InsertChild(*child->Clone(true, owner), nullptr);
        return element;
    }
    if (m_type == NODE_ATTRIBUTE)
        return owner.NewAttribute(m_name, m_namespaceUri, m_value);
    return owner.NewLeaf(m_type, m_name, m_value);
}
