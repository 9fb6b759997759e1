// XmlLeafNode: a node without children or attributes: text, CDATA section,
// comment or processing instruction (whose target is its Name()).
//
// Made by XmlDocument::NewLeaf (parser, put_text, clones).
#pragma once

#include "platform/xml/XmlNodeObject.h"

class XmlLeafNode final : public XmlNodeObject<IXMLDOMNode>
{
private:
    friend class XmlDocument;
    XmlLeafNode(XmlDocument& document, DOMNodeType type, std::u16string name, std::u16string value)
        : XmlNodeObject(type, &document, std::move(name), {}, std::move(value))
    {}
    ~XmlLeafNode() override = default;
};
