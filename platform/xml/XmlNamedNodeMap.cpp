// XmlNamedNodeMap: reading and editing an element's attributes.
#include "platform/xml/XmlNamedNodeMap.h"

#include "platform/xml/XmlComOut.h"

// Each call works on the element's attribute list as it stands at that moment, so an index is good
// only until the list next changes. Reads walk or search the list and pass the node to
// XmlComOut::Node. Set and remove edit it through the element's InsertAttribute and
// RemoveAttribute.
HRESULT XmlNamedNodeMap::get_length(LONG* length)
{
    if (!length)
        return E_POINTER;
    *length = static_cast<LONG>(m_element->Attributes().size());
    return S_OK;
}

HRESULT XmlNamedNodeMap::get_item(LONG index, IXMLDOMNode** item)
{
    XmlNode* attribute = index < 0 ? nullptr : m_element->Attributes().front();
    for (LONG at = 0; attribute && at < index; ++at)
        attribute = attribute->Next();
    return XmlComOut::Node(attribute, item);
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
        XmlNode* before = nullptr;
        if (XmlNode* existing = element.FindAttribute(attribute->Name()))
        {
            // Read before the removal, which clears the next link. The new attribute then takes
            // the old one's place: replacing b in a, b, c keeps c last.
            before = existing->Next();
            element.RemoveAttribute(*existing);
        }
        element.InsertAttribute(*attribute, before);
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
    // The reference keeps the attribute alive outside the list; without an out pointer, dropping
    // it here frees a node nobody else holds.
    XmlRef<XmlNode> taken = m_element->RemoveAttribute(*existing);
    return removed ? XmlComOut::Node(taken.get(), removed) : S_OK;
}
