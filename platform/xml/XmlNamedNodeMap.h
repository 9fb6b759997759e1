// XmlNamedNodeMap: the live attribute map of one element (attributes).
//
// It holds its element, so the map stays usable however the tree changes.
#pragma once

#include "platform/xml/MsXml.h"
#include "platform/com/RefCountedObject.h"
#include "platform/xml/XmlNode.h"

class XmlNamedNodeMap final : public CRefCountedObject<IXMLDOMNamedNodeMap>
{
public:
    explicit XmlNamedNodeMap(XmlNode& element) : m_element(&element) {}

    HRESULT get_length(LONG* length) override;
    HRESULT get_item(LONG index, IXMLDOMNode** item) override;
    HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) override;
    HRESULT setNamedItem(IXMLDOMNode* item, IXMLDOMNode** outItem) override;
    HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) override;

private:
    XmlRef<XmlNode> m_element;
};
