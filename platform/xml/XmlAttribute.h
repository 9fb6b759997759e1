// XmlAttribute: an attribute node. Its element is its Parent() (the DOM
// parentNode stays null); "xmlns" and "xmlns:p" attributes are namespace
// declarations and keep their place in the map like any other.
//
// Made by XmlDocument::NewAttribute (parser, createAttribute, setAttribute, clones).
#pragma once

#include "platform/xml/XmlNodeObject.h"

class XmlAttribute final : public XmlNodeObject<IXMLDOMAttribute>
{
private:
    friend class XmlDocument;
    XmlAttribute(XmlDocument& document, std::u16string name, std::u16string namespaceUri, std::u16string value)
        : XmlNodeObject(NODE_ATTRIBUTE, &document, std::move(name), std::move(namespaceUri), std::move(value))
    {}
    ~XmlAttribute() override = default;
};
