// XmlElement: an element node, with its attribute members.
//
// Made by XmlDocument (parser, createElement, createNode, clones).
#pragma once

#include "platform/xml/XmlNodeObject.h"

class XmlElement final : public XmlNodeObject<IXMLDOMElement>
{
public:
    HRESULT setAttribute(BSTR name, VARIANT value) override;
    HRESULT removeAttribute(BSTR name) override;

    /// Sets the value of the attribute `name`, in place, or appends a new attribute of
    /// that name with an empty namespace URI.
    void SetAttributeValue(std::u16string_view name, std::u16string_view value);

private:
    friend class XmlDocument;
    friend class XmlNode;
    XmlElement(XmlDocument& document, const XmlName* name) noexcept : XmlNodeObject(NODE_ELEMENT, &document, name) {}
    ~XmlElement() = default;

    LONG m_line = 0; // where a parsed element starts (XmlNode::SourceLine)
    LONG m_column = 0;
};
