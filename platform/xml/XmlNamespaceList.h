// XmlNamespaceList: a document's `namespaces`, the fixed list of the distinct
// non-empty namespace URIs its declarations name or its nodes carry, in
// order of first appearance (an element's own URI, then its attributes in
// map order). It holds no schemas: `add` fails and `get` finds nothing.
#pragma once

#include "platform/xml/MsXml.h"
#include "platform/com/RefCountedObject.h"

#include <string>
#include <vector>

class XmlNode;

class XmlNamespaceList final : public CRefCountedObject<IXMLDOMSchemaCollection>
{
public:
    /// The list of the tree below `document`, as it is now.
    explicit XmlNamespaceList(const XmlNode& document);

    HRESULT add(BSTR namespaceURI, VARIANT location) override;
    HRESULT get(BSTR namespaceURI, IXMLDOMNode** schema) override;
    HRESULT get_length(LONG* length) override;
    HRESULT get_namespaceURI(LONG index, BSTR* uri) override;

private:
    std::vector<std::u16string> m_uris;
};
