// XmlNodeList: live child lists and snapshot lists.
#include "platform/xml/XmlNodeList.h"

#include "platform/xml/XmlComOut.h"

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

std::size_t XmlNodeList::Count() const noexcept
{
    return m_parent ? m_parent->Children().size() : m_nodes.size();
}

XmlNode* XmlNodeList::At(std::size_t index) const noexcept
{
    if (index >= Count())
        return nullptr;
    return m_parent ? m_parent->Children()[index] : m_nodes[index].get();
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
    if (node)
        ++m_next;
    return XmlComOut::Node(node, next);
}

HRESULT XmlNodeList::reset()
{
    m_next = 0;
    return S_OK;
}
