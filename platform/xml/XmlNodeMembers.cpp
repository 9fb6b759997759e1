// XmlNodeMembers: the IXMLDOMNode members over the XmlNode tree.
#include "platform/xml/XmlNodeMembers.h"

#include "platform/xml/XmlComOut.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNamedNodeMap.h"
#include "platform/xml/XmlNodeList.h"
#include "platform/xml/XmlSerializer.h"
#include "platform/xml/XslPatternQuery.h"

namespace {

// Carries out the DOM calls as functions without state of their own, each given the node it works
// on. Reads take a value or neighbour from XmlNode and pass it to XmlComOut to fill the out
// parameter. Child edits turn COM arguments into XmlNode pointers with FromInterface, test
// parentage and CheckChild, and only then change the tree, so a refused edit leaves it as it was.
// appendChild and insertBefore meet in Insert; put_nodeValue and put_text on a node other than an
// element or document meet in SetValue.
bool HoldsChildren(const XmlNode& node)
{
    return node.Type() == NODE_ELEMENT || node.Type() == NODE_DOCUMENT;
}

/// The node a VARIANT argument names: null for VT_EMPTY, VT_NULL and null objects.
[[nodiscard]] HRESULT NodeOfVariant(const VARIANT& value, XmlNode*& node)
{
    node = nullptr;
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return S_OK;
    if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
        return E_INVALIDARG;
    IUnknown* object = value.vt == VT_UNKNOWN ? value.punkVal : value.pdispVal;
    if (!object)
        return S_OK;
    node = XmlNode::FromInterface(object);
    // A foreign object is an error and not null, because insertBefore takes null to mean the end
    // of the children.
    return node ? S_OK : E_INVALIDARG;
}

} // namespace

HRESULT XmlNodeMembers::ToText(const VARIANT& value, std::u16string& text)
{
    VARIANT converted;
    VariantInit(&converted);
    HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR);
    if (FAILED(hr))
        return hr;
    // The string is copied into text before VariantClear frees the BSTR it came from. Converting
    // into a separate VARIANT leaves the caller's value unchanged.
    text = BstrView(converted.bstrVal);
    VariantClear(&converted);
    return S_OK;
}

// For a comment, both "a--b" and "a-" are refused: the second would meet the closing mark and give
// "--->". An empty comment is accepted, and the empty test must come before back(), which needs a
// character.
HRESULT XmlNodeMembers::SetValue(XmlNode& node, std::u16string_view value)
{
    if (HoldsChildren(node))
        return E_FAIL;
    // Texts the markup could not hold would make the document's text unreadable.
    if (node.Type() == NODE_COMMENT &&
        (value.find(u"--") != std::u16string_view::npos || (!value.empty() && value.back() == u'-')))
        return E_FAIL;
    // A PI ends at the first "?>", so a value like "a?>b" would be cut after "a" when read back.
    if (node.Type() == NODE_PROCESSING_INSTRUCTION && value.find(u"?>") != std::u16string_view::npos)
        return E_FAIL;
    node.SetValue(value);
    return S_OK;
}

HRESULT XmlNodeMembers::get_nodeName(XmlNode& node, BSTR* name)
{
    return XmlComOut::Text(node.NodeName(), name);
}

HRESULT XmlNodeMembers::get_baseName(XmlNode& node, BSTR* name)
{
    return XmlComOut::Text(node.LocalName(), name);
}

HRESULT XmlNodeMembers::get_namespaceURI(XmlNode& node, BSTR* uri)
{
    return XmlComOut::Text(node.NamespaceUri(), uri);
}

HRESULT XmlNodeMembers::get_nodeType(XmlNode& node, DOMNodeType* type)
{
    if (!type)
        return E_POINTER;
    *type = node.Type();
    return S_OK;
}

HRESULT XmlNodeMembers::get_nodeValue(XmlNode& node, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VariantInit(value);
    if (HoldsChildren(node))
    {
        // Elements and documents have no value of their own, which is answered as VT_NULL with
        // success, whereas writing one fails.
        value->vt = VT_NULL;
        return S_OK;
    }
    HRESULT hr = XmlComOut::Text(node.Value(), &value->bstrVal);
    // The type is set only once the string exists. After a failure the VARIANT stays VT_EMPTY, so
    // a caller that clears it does not free a bad pointer.
    if (SUCCEEDED(hr))
        value->vt = VT_BSTR;
    return hr;
}

HRESULT XmlNodeMembers::put_nodeValue(XmlNode& node, VARIANT value)
{
    // Tested before the conversion, so an element or document gives E_FAIL even when the VARIANT
    // could not be turned into text.
    if (HoldsChildren(node))
        return E_FAIL;
    std::u16string text;
    HRESULT hr = ToText(value, text);
    if (FAILED(hr))
        return hr;
    return SetValue(node, text);
}

HRESULT XmlNodeMembers::get_text(XmlNode& node, BSTR* text)
{
    return XmlComOut::Text(node.Text(), text);
}

HRESULT XmlNodeMembers::put_text(XmlNode& node, BSTR text)
{
    if (node.Type() == NODE_DOCUMENT)
        return E_FAIL;
    if (node.Type() != NODE_ELEMENT)
        return SetValue(node, BstrView(text));
    // All children go, elements included, and at most one text node takes their place. Children
    // that are still referenced elsewhere survive detached.
    node.RemoveAllChildren();
    // SysStringLen gives 0 for a null BSTR too, so null and empty text both leave the element
    // without children instead of with an empty text node.
    if (SysStringLen(text) != 0)
        node.InsertChild(*node.Document().NewLeaf(NODE_TEXT, {}, BstrView(text)), nullptr);
    return S_OK;
}

HRESULT XmlNodeMembers::get_xml(XmlNode& node, BSTR* xml)
{
    return XmlComOut::Text(XmlSerializer::Serialize(node), xml);
}

HRESULT XmlNodeMembers::get_attributes(XmlNode& node, IXMLDOMNamedNodeMap** attributes)
{
    if (!attributes)
        return E_POINTER;
    *attributes = nullptr;
    // Only elements have an attribute map; other nodes answer S_FALSE with a null result, which
    // SUCCEEDED does not tell apart from S_OK.
    if (node.Type() != NODE_ELEMENT)
        return S_FALSE;
    return XmlComOut::Object<IXMLDOMNamedNodeMap>(new XmlNamedNodeMap(node), attributes);
}

HRESULT XmlNodeMembers::get_parentNode(XmlNode& node, IXMLDOMNode** parent)
{
    return XmlComOut::Node(node.ParentNode(), parent);
}

HRESULT XmlNodeMembers::get_firstChild(XmlNode& node, IXMLDOMNode** child)
{
    return XmlComOut::Node(node.FirstChild(), child);
}

HRESULT XmlNodeMembers::get_nextSibling(XmlNode& node, IXMLDOMNode** sibling)
{
    return XmlComOut::Node(node.NextSibling(), sibling);
}

HRESULT XmlNodeMembers::get_childNodes(XmlNode& node, IXMLDOMNodeList** children)
{
    if (!children)
        return E_POINTER;
    return XmlComOut::Object(XmlNodeList::Live(node), children);
}

HRESULT XmlNodeMembers::get_ownerDocument(XmlNode& node, IXMLDOMDocument2** document)
{
    // XmlNode::Document gives a document itself, but the DOM ownerDocument of a document is null,
    // hence the special case.
    return XmlComOut::Node<IXMLDOMDocument2>(node.Type() == NODE_DOCUMENT ? nullptr : &node.Document(), document);
}

HRESULT XmlNodeMembers::Insert(XmlNode& node, IXMLDOMNode* newChild, XmlNode* before, IXMLDOMNode** outNewChild)
{
    // Cleared first so that each error return below leaves the caller with null and not a stale
    // pointer.
    if (outNewChild)
        *outNewChild = nullptr;
    XmlNode* child = XmlNode::FromInterface(newChild);
    if (!child)
        return E_INVALIDARG;
    HRESULT hr = node.CheckChild(*child, nullptr);
    if (FAILED(hr))
        return hr;
    // A node placed before itself is already where it belongs. InsertChild takes the child out of
    // its old place first, so before would no longer be in the list to link against.
    if (before != child)
        node.InsertChild(*child, before);
    return outNewChild ? XmlComOut::Node(child, outNewChild) : S_OK;
}

HRESULT XmlNodeMembers::appendChild(XmlNode& node, IXMLDOMNode* newChild, IXMLDOMNode** outNewChild)
{
    return Insert(node, newChild, nullptr, outNewChild);
}

HRESULT XmlNodeMembers::insertBefore(XmlNode& node, IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild)
{
    if (outNewChild)
        *outNewChild = nullptr;
    XmlNode* before = nullptr;
    HRESULT hr = NodeOfVariant(refChild, before);
    if (FAILED(hr))
        return hr;
    // ParentNode is null for attributes, so this also refuses one of the node's own attributes as
    // the reference child.
    if (before && before->ParentNode() != &node)
        return E_INVALIDARG;
    return Insert(node, newChild, before, outNewChild);
}

HRESULT XmlNodeMembers::removeChild(XmlNode& node, IXMLDOMNode* child, IXMLDOMNode** outOldChild)
{
    if (outOldChild)
        *outOldChild = nullptr;
    XmlNode* old = XmlNode::FromInterface(child);
    if (!old || old->ParentNode() != &node)
        return E_INVALIDARG;
    // Once unlinked, the parent no longer keeps the child alive. This reference does so until the
    // out parameter is filled; if nobody else holds the child, it is freed on return.
    XmlRef<XmlNode> removed = node.RemoveChild(*old);
    return outOldChild ? XmlComOut::Node(removed.get(), outOldChild) : S_OK;
}

HRESULT XmlNodeMembers::replaceChild(XmlNode& node, IXMLDOMNode* newChild, IXMLDOMNode* oldChild,
                                     IXMLDOMNode** outOldChild)
{
    if (outOldChild)
        *outOldChild = nullptr;
    XmlNode* old = XmlNode::FromInterface(oldChild);
    XmlNode* replacement = XmlNode::FromInterface(newChild);
    if (!old || !replacement || old->ParentNode() != &node)
        return E_INVALIDARG;
    // Passing old lets a document swap its root: with root a, replacing a by b would otherwise
    // count b as a second document element.
    HRESULT hr = node.CheckChild(*replacement, old);
    if (FAILED(hr))
        return hr;
    // Set before the branch so that replacing a child by itself changes nothing but still hands
    // that child back.
    XmlRef<XmlNode> removed(old);
    if (replacement != old)
    {
        // The old child marks the position, so the new one goes in before it and only then is the
        // old one removed. In the reverse order the place would be lost.
        node.InsertChild(*replacement, old);
        removed = node.RemoveChild(*old);
    }
    return outOldChild ? XmlComOut::Node(removed.get(), outOldChild) : S_OK;
}

HRESULT XmlNodeMembers::cloneNode(XmlNode& node, VARIANT_BOOL deep, IXMLDOMNode** clone)
{
    if (!clone)
        return E_POINTER;
    // Any nonzero value counts as deep, not just VARIANT_TRUE, which is -1. The copy has no
    // parent, so this reference alone keeps it alive until the result is filled.
    XmlRef<XmlNode> copy = node.Clone(deep != VARIANT_FALSE, node.Document());
    return XmlComOut::Node(copy.get(), clone);
}

HRESULT XmlNodeMembers::selectNodes(XmlNode& node, BSTR query, IXMLDOMNodeList** result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    std::unique_ptr<XslPatternQuery> compiled = XslPatternQuery::Compile(BstrView(query));
    if (!compiled)
        return E_FAIL;
    // Select gives plain pointers; the snapshot takes a reference to each node, so the list stays
    // usable after later edits to the tree.
    return XmlComOut::Object(XmlNodeList::Snapshot(compiled->Select(node)), result);
}

HRESULT XmlNodeMembers::selectSingleNode(XmlNode& node, BSTR query, IXMLDOMNode** result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    std::unique_ptr<XslPatternQuery> compiled = XslPatternQuery::Compile(BstrView(query));
    if (!compiled)
        return E_FAIL;
    // The whole selection is computed even though only its first node is used, so this costs as
    // much as selectNodes on the same pattern. No match passes null on, unlike a pattern that does
    // not compile, which is E_FAIL.
    std::vector<XmlNode*> selected = compiled->Select(node);
    return XmlComOut::Node(selected.empty() ? nullptr : selected.front(), result);
}
