// XmlLeafNode: a node without children or attributes: text, CDATA section,
// comment or processing instruction (whose target is its Name()).
//
// Made by XmlDocument (parser, put_text, clones).
#pragma once

#include "platform/xml/XmlNodeObject.h"

class XmlLeafNode final : public XmlNodeObject<IXMLDOMNode>
{
private:
    friend class XmlDocument;
    friend class XmlNode;
    XmlLeafNode(XmlDocument& document, DOMNodeType type, const XmlName* name) noexcept
        : XmlNodeObject(type, &document, name)
    {}
    ~XmlLeafNode() = default;
};
