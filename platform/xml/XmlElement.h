// XmlElement: an element node, with its attribute members.
//
// Made by XmlDocument::NewElement (parser, createElement, createNode, clones).
#pragma once

#include "platform/xml/XmlNodeObject.h"

class XmlElement final : public XmlNodeObject<IXMLDOMElement>
{
public:
    HRESULT setAttribute(BSTR name, VARIANT value) override;
    HRESULT removeAttribute(BSTR name) override;

    /// Sets the value of the attribute `name`, in place, or appends a new attribute of
    /// that name with an empty namespace URI.
    void SetAttributeValue(std::u16string_view name, std::u16string value);

private:
    friend class XmlDocument;
    XmlElement(XmlDocument& document, std::u16string name, std::u16string namespaceUri);
    ~XmlElement() override = default;
};
