// XmlAttribute: an attribute node. Its element is its Parent() (the DOM
// parentNode stays null); "xmlns" and "xmlns:p" attributes are namespace
// declarations and keep their place in the map like any other.
//
// Made by XmlDocument (parser, createAttribute, setAttribute, clones).
#pragma once

#include "platform/xml/XmlNodeObject.h"

class XmlAttribute final : public XmlNodeObject<IXMLDOMAttribute>
{
private:
    friend class XmlDocument;
    friend class XmlNode;
    XmlAttribute(XmlDocument& document, const XmlName* name) noexcept : XmlNodeObject(NODE_ATTRIBUTE, &document, name)
    {}
    ~XmlAttribute() = default;
};
