// Helpers for the XML stand-in's tests: documents from text, text of nodes,
// short labels of selected nodes and a structure dump that compares trees
// without comparing their serialised form.
#pragma once

#include "platform/xml/MsXml.h"

#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace xmltest {

inline std::string U8(const _bstr_t& text)
{
    return Utf16ToUtf8(text.view());
}

/// A new empty document, made the way the loader makes them (create, run, query).
inline IXMLDOMDocument2Ptr NewDocument()
{
    IUnknown* created = nullptr;
    HRESULT hr =
        CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&created));
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr))
        return nullptr;
    EXPECT_EQ(OleRun(created), S_OK);
    IXMLDOMDocument2Ptr document(created);
    created->Release();
    return document;
}

/// "code line:linepos reason" of the document's last load.
inline std::string ParseErrorText(IXMLDOMDocument2* document)
{
    IXMLDOMParseErrorPtr error;
    if (FAILED(document->get_parseError(&error)))
        return "no parse error";
    LONG code = 0, line = 0, linepos = 0;
    _bstr_t reason;
    error->get_errorCode(&code);
    error->get_line(&line);
    error->get_linepos(&linepos);
    error->get_reason(reason.GetAddress());
    return std::to_string(code) + " " + std::to_string(line) + ":" + std::to_string(linepos) + " " + U8(reason);
}

/// The document parsed from `text`; a failed parse fails the test.
inline IXMLDOMDocument2Ptr Parse(std::u16string_view text)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(document->loadXML(_bstr_t(text), &loaded), S_OK) << ParseErrorText(document);
    EXPECT_EQ(loaded, VARIANT_TRUE);
    return document;
}

inline std::string Xml(IXMLDOMNode* node)
{
    _bstr_t xml;
    EXPECT_EQ(node->get_xml(xml.GetAddress()), S_OK);
    return U8(xml);
}

inline std::string Name(IXMLDOMNode* node)
{
    _bstr_t name;
    EXPECT_EQ(node->get_nodeName(name.GetAddress()), S_OK);
    return U8(name);
}

inline std::string NamespaceUri(IXMLDOMNode* node)
{
    _bstr_t uri;
    EXPECT_EQ(node->get_namespaceURI(uri.GetAddress()), S_OK);
    return U8(uri);
}

/// The node's value as text ("" for elements and documents).
inline std::string Value(IXMLDOMNode* node)
{
    _variant_t value;
    EXPECT_EQ(node->get_nodeValue(&value), S_OK);
    return value.vt == VT_BSTR ? U8(_bstr_t(value.bstrVal)) : std::string();
}

/// The first node `query` selects from `context`; null (and a test failure) when none.
inline IXMLDOMNodePtr Find(IXMLDOMNode* context, std::u16string_view query)
{
    IXMLDOMNodePtr node;
    EXPECT_EQ(context->selectSingleNode(_bstr_t(query), &node), S_OK) << Utf16ToUtf8(query);
    return node;
}

/// Elements "name" or "name#id" (their id attribute), attributes "@name=value", other nodes "name:value".
inline std::string Label(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    if (type == NODE_ATTRIBUTE)
    {
        std::string label = "@";
        label += Name(node);
        return label + "=" + Value(node);
    }
    if (type != NODE_ELEMENT)
        return Name(node) + ":" + Value(node);
    IXMLDOMNamedNodeMapPtr attributes;
    node->get_attributes(&attributes);
    IXMLDOMNodePtr id;
    attributes->getNamedItem(_bstr_t(u"id"), &id);
    return id ? Name(node) + "#" + Value(id) : Name(node);
}

/// The labels of what `query` selects from `context`, or the failing HRESULT.
inline HRESULT Select(IXMLDOMNode* context, std::u16string_view query, std::vector<std::string>& labels)
{
    labels.clear();
    IXMLDOMNodeListPtr list;
    HRESULT hr = context->selectNodes(_bstr_t(query), &list);
    if (FAILED(hr))
        return hr;
    LONG length = 0;
    list->get_length(&length);
    for (LONG i = 0; i < length; ++i)
    {
        IXMLDOMNodePtr item;
        list->get_item(i, &item);
        labels.push_back(Label(item));
    }
    return hr;
}

/// The tree below `node` as one line: names with their namespace URIs, attributes in
/// order, values and children; equal dumps mean equal data. Namespace declarations are
/// left out unless `declarations` is set (a node's own text may add some).
inline std::string Dump(IXMLDOMNode* node, bool declarations = false)
{
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    std::string dump;
    if (type == NODE_ELEMENT || type == NODE_ATTRIBUTE)
    {
        dump = "{";
        dump += NamespaceUri(node);
        dump += "}";
        dump += Name(node);
    }
    else
        dump = std::to_string(type) + ":" + Name(node);
    if (type != NODE_ELEMENT && type != NODE_DOCUMENT)
        return dump + "='" + Value(node) + "'";
    if (type == NODE_ELEMENT)
    {
        IXMLDOMNamedNodeMapPtr attributes;
        node->get_attributes(&attributes);
        LONG count = 0;
        attributes->get_length(&count);
        dump += "[";
        for (LONG i = 0; i < count; ++i)
        {
            IXMLDOMNodePtr attribute;
            attributes->get_item(i, &attribute);
            std::string name = Name(attribute);
            if (declarations || (name != "xmlns" && name.rfind("xmlns:", 0) != 0))
            {
                dump += " ";
                dump += Dump(attribute);
            }
        }
        dump += "]";
    }
    dump += "(";
    IXMLDOMNodePtr child;
    node->get_firstChild(&child);
    while (child)
    {
        dump += Dump(child, declarations) + " ";
        IXMLDOMNodePtr next;
        child->get_nextSibling(&next);
        child = next;
    }
    return dump + ")";
}

inline IXMLDOMElementPtr DocumentElement(IXMLDOMDocument2* document)
{
    IXMLDOMElementPtr element;
    EXPECT_EQ(document->get_documentElement(&element), S_OK);
    return element;
}

} // namespace xmltest
