// XmlNamedNodeMap: reading and editing an element's attributes.
#include "platform/xml/XmlNamedNodeMap.h"

#include "platform/xml/XmlComOut.h"

HRESULT XmlNamedNodeMap::get_length(LONG* length)
{
    if (!length)
        return E_POINTER;
    *length = static_cast<LONG>(m_element->Attributes().size());
    return S_OK;
}

HRESULT XmlNamedNodeMap::get_item(LONG index, IXMLDOMNode** item)
{
    const auto& attributes = m_element->Attributes();
    bool inRange = index >= 0 && static_cast<std::size_t>(index) < attributes.size();
    return XmlComOut::Node(inRange ? attributes[static_cast<std::size_t>(index)] : nullptr, item);
}

HRESULT XmlNamedNodeMap::getNamedItem(BSTR name, IXMLDOMNode** item)
{
    return XmlComOut::Node(m_element->FindAttribute(BstrView(name)), item);
}

HRESULT XmlNamedNodeMap::setNamedItem(IXMLDOMNode* item, IXMLDOMNode** outItem)
{
    XmlNode* attribute = XmlNode::FromInterface(item);
    if (!attribute)
        return E_INVALIDARG;
    if (attribute->Type() != NODE_ATTRIBUTE)
        return E_FAIL;
    XmlNode& element = *m_element;
    if (attribute->Parent() != &element)
    {
        if (attribute->Parent())
            return E_FAIL; // it belongs to another element
        XmlRef<XmlNode> keep(attribute);
        std::size_t index = std::size_t(-1);
        if (XmlNode* existing = element.FindAttribute(attribute->Name()))
        {
            index = element.AttributeIndex(*existing);
            element.RemoveAttributeAt(index);
        }
        element.InsertAttribute(*attribute, index);
    }
    return outItem ? XmlComOut::Node(attribute, outItem) : S_OK;
}

HRESULT XmlNamedNodeMap::removeNamedItem(BSTR name, IXMLDOMNode** removed)
{
    XmlNode* existing = m_element->FindAttribute(BstrView(name));
    if (!existing)
    {
        if (removed)
            *removed = nullptr;
        return S_FALSE;
    }
    XmlRef<XmlNode> taken = m_element->RemoveAttributeAt(m_element->AttributeIndex(*existing));
    return removed ? XmlComOut::Node(taken.get(), removed) : S_OK;
}
