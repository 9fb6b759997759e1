// XmlNodeMembers: the IXMLDOMNode members, shared by every node class.
//
// XmlNodeObject<I> forwards each IXMLDOMNode method of a node's COM face to
// the function of the same name here, which works on the node's XmlNode
// part. The functions check their arguments, apply the DOM rules (see
// MsXml.h) and fill out parameters by the rules of XmlComOut.
#pragma once

#include "platform/xml/XmlNode.h"

class XmlNodeMembers
{
public:
    static HRESULT get_nodeName(XmlNode& node, BSTR* name);
    static HRESULT get_baseName(XmlNode& node, BSTR* name);
    static HRESULT get_namespaceURI(XmlNode& node, BSTR* uri);
    static HRESULT get_nodeType(XmlNode& node, DOMNodeType* type);
    static HRESULT get_nodeValue(XmlNode& node, VARIANT* value);
    static HRESULT put_nodeValue(XmlNode& node, VARIANT value);
    static HRESULT get_text(XmlNode& node, BSTR* text);
    static HRESULT put_text(XmlNode& node, BSTR text);
    static HRESULT get_xml(XmlNode& node, BSTR* xml);
    static HRESULT get_attributes(XmlNode& node, IXMLDOMNamedNodeMap** attributes);
    static HRESULT get_parentNode(XmlNode& node, IXMLDOMNode** parent);
    static HRESULT get_firstChild(XmlNode& node, IXMLDOMNode** child);
    static HRESULT get_nextSibling(XmlNode& node, IXMLDOMNode** sibling);
    static HRESULT get_childNodes(XmlNode& node, IXMLDOMNodeList** children);
    static HRESULT get_ownerDocument(XmlNode& node, IXMLDOMDocument2** document);
    static HRESULT appendChild(XmlNode& node, IXMLDOMNode* newChild, IXMLDOMNode** outNewChild);
    static HRESULT insertBefore(XmlNode& node, IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild);
    static HRESULT removeChild(XmlNode& node, IXMLDOMNode* child, IXMLDOMNode** outOldChild);
    static HRESULT replaceChild(XmlNode& node, IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild);
    static HRESULT cloneNode(XmlNode& node, VARIANT_BOOL deep, IXMLDOMNode** clone);
    static HRESULT selectNodes(XmlNode& node, BSTR query, IXMLDOMNodeList** result);
    static HRESULT selectSingleNode(XmlNode& node, BSTR query, IXMLDOMNode** result);

    /// Sets the value of an attribute, text, CDATA, comment or PI. E_FAIL for elements and
    /// documents, and for a comment or PI text that its markup could not hold.
    [[nodiscard]] static HRESULT SetValue(XmlNode& node, std::u16string_view value);
    /// `value` converted to text by VariantChangeType.
    [[nodiscard]] static HRESULT ToText(const VARIANT& value, std::u16string& text);

private:
    /// Inserts `newChild` before `before` (null: at the end) after the DOM checks.
    [[nodiscard]] static HRESULT Insert(XmlNode& node, IXMLDOMNode* newChild, XmlNode* before,
                                        IXMLDOMNode** outNewChild);
};
