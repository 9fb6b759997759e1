// XmlNodeList: live child lists and snapshot lists.
#include "platform/xml/XmlNodeList.h"

#include "platform/xml/XmlComOut.h"
#include "platform/xml/XmlDocument.h"

// Serves two kinds of list from one class, told apart by m_parent: when it is set, length and
// items come from the parent's current children, otherwise from the references held in m_nodes.
// Lookups by index and the nextNode cursor both go through At. On a live list, Count and At call
// Revalidate before they use anything remembered.
IXMLDOMNodeList* XmlNodeList::Live(XmlNode& parent)
{
    auto* list = new XmlNodeList();
    list->m_parent = XmlRef<XmlNode>(&parent);
    return list;
}

IXMLDOMNodeList* XmlNodeList::Snapshot(const std::vector<XmlNode*>& nodes)
{
    auto* list = new XmlNodeList();
    list->m_nodes.assign(nodes.begin(), nodes.end());
    return list;
}

// Needs a live list, as it reads m_parent unchecked. m_reached holds no reference, so using it
// without this test could touch a freed child.
void XmlNodeList::Revalidate() const noexcept
{
    const std::uint64_t stamp = m_parent->Document().StructureStamp();
    if (stamp == m_stamp)
        return;
    m_stamp = stamp;
    m_counted = false;
    m_reached = nullptr;
}

std::size_t XmlNodeList::Count() const noexcept
{
    if (!m_parent)
        return m_nodes.size();
    Revalidate();
    if (!m_counted)
    {
        m_count = m_parent->Children().size();
        m_counted = true;
    }
    return m_count;
}

XmlNode* XmlNodeList::At(std::size_t index) const noexcept
{
    if (!m_parent)
        return index < m_nodes.size() ? m_nodes[index].get() : nullptr;
    Revalidate();
    // From the child reached last when it lies before, else from the first.
    XmlNode* node = m_parent->FirstChild();
    std::size_t at = 0;
    // Siblings are walked forwards only: with m_index 5, item 7 takes two steps, while item 3
    // starts again from the first child.
    if (m_reached && m_index <= index)
    {
        node = m_reached;
        at = m_index;
    }
    for (; node && at < index; ++at)
        node = node->NextSibling();
    if (node)
    {
        m_reached = node;
        m_index = index;
    }
    return node;
}

HRESULT XmlNodeList::get_length(LONG* length)
{
    if (!length)
        return E_POINTER;
    *length = static_cast<LONG>(Count());
    return S_OK;
}

HRESULT XmlNodeList::get_item(LONG index, IXMLDOMNode** item)
{
    return XmlComOut::Node(index < 0 ? nullptr : At(static_cast<std::size_t>(index)), item);
}

HRESULT XmlNodeList::nextNode(IXMLDOMNode** next)
{
    if (!next)
        return E_POINTER;
    XmlNode* node = At(m_next);
    // The cursor stays put at the end, so a child appended later to a live list is still given.
    if (node)
        ++m_next;
    return XmlComOut::Node(node, next);
}

HRESULT XmlNodeList::reset()
{
    m_next = 0;
    return S_OK;
}
