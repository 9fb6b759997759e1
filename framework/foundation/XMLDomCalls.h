// XMLDomCalls: the checked DOM calls that the XML classes of the foundation
// share.
//
// Each raises the COM error of a failing HRESULT (callers' catch sets report
// it as 549), so the classes read as the steps they take.
//
//   XMLDomCalls::Check(node->selectSingleNode(query, &found));
//   if (XMLDomCalls::NodeType(child) == NODE_ELEMENT) ...
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/xml/MsXml.h"

#include <cstddef>
#include <vector>

namespace XMLDomCalls {

/// Raises the COM error of a failing HRESULT.
inline void Check(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

/// The first node `xpath` selects below `context` (a node or a document);
/// null when none. A null context raises the COM error E_POINTER.
inline IXMLDOMNodePtr SelectFirst(IXMLDOMNode* context, const _bstr_t& xpath)
{
    if (!context)
        _com_issue_error(E_POINTER);
    IXMLDOMNodePtr found;
    Check(context->selectSingleNode(xpath, &found));
    return found;
}

/// The nodes of a node list or of an attribute map, in order; none for a null one.
template <class List>
std::vector<IXMLDOMNodePtr> Items(List* list)
{
    std::vector<IXMLDOMNodePtr> nodes;
    if (!list)
        return nodes;
    LONG length = 0;
    Check(list->get_length(&length));
    nodes.reserve(static_cast<std::size_t>(length));
    for (LONG i = 0; i < length; ++i)
    {
        IXMLDOMNodePtr node;
        Check(list->get_item(i, &node));
        if (node)
            nodes.push_back(node);
    }
    return nodes;
}

/// The nodes `xpath` selects below `context` (a node or a document), in
/// document order. A null context raises the COM error E_POINTER.
inline std::vector<IXMLDOMNodePtr> SelectAll(IXMLDOMNode* context, const _bstr_t& xpath)
{
    if (!context)
        _com_issue_error(E_POINTER);
    IXMLDOMNodeListPtr list;
    Check(context->selectNodes(xpath, &list));
    return Items(list.GetInterfacePtr());
}

inline _bstr_t NodeName(IXMLDOMNode* node)
{
    _bstr_t name;
    Check(node->get_nodeName(name.GetAddress()));
    return name;
}

inline _bstr_t BaseName(IXMLDOMNode* node)
{
    _bstr_t name;
    Check(node->get_baseName(name.GetAddress()));
    return name;
}

/// The serialised form of `node` (a document: the whole document). A null node
/// raises the COM error E_POINTER.
inline _bstr_t NodeXml(IXMLDOMNode* node)
{
    if (!node)
        _com_issue_error(E_POINTER);
    _bstr_t xml;
    Check(node->get_xml(xml.GetAddress()));
    return xml;
}

/// The text of `node` and its descendants, untrimmed.
inline _bstr_t NodeText(IXMLDOMNode* node)
{
    _bstr_t text;
    Check(node->get_text(text.GetAddress()));
    return text;
}

inline DOMNodeType NodeType(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    Check(node->get_nodeType(&type));
    return type;
}

/// The attributes of `node`; null for a node that has none (no element).
inline IXMLDOMNamedNodeMapPtr Attributes(IXMLDOMNode* node)
{
    IXMLDOMNamedNodeMapPtr attributes;
    Check(node->get_attributes(&attributes));
    return attributes;
}

/// The attribute nodes of `node`, in order; none for a node without attributes.
inline std::vector<IXMLDOMNodePtr> AttributeNodes(IXMLDOMNode* node)
{
    return Items(Attributes(node).GetInterfacePtr());
}

/// A new element `name` in `namespaceURI` made by `document` (createNode with the
/// element type as a 16-bit VARIANT); null when the DOM gives none. A null
/// document raises the COM error E_POINTER.
inline IXMLDOMNodePtr CreateElementNode(IXMLDOMDocument2* document, const _bstr_t& name, const _bstr_t& namespaceURI)
{
    if (!document)
        _com_issue_error(E_POINTER);
    IXMLDOMNodePtr element;
    Check(document->createNode(_variant_t(static_cast<SHORT>(NODE_ELEMENT)), name, namespaceURI, &element));
    return element;
}

/// A new object of `clsid` created for IUnknown, run and queried for I, as
/// the documents and schema caches are made; null when any step fails.
template <class I>
_com_ptr_t<I> CreateRunningObject(REFCLSID clsid)
{
    _com_ptr_t<I> object;
    if (FAILED(object.CreateInstance(
            clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)))
        return nullptr;
    return object;
}

} // namespace XMLDomCalls
