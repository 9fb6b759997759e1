// XmlNodeObject<I>: the COM face of a DOM node, for a node interface I
// (IXMLDOMNode or one derived from it).
//
// It joins the interface and the XmlNode tree part in one object: IUnknown
// counts on the node's own count (XmlNode::AddReference), QueryInterface
// answers IUnknown, IXMLDOMNode and I, and every IXMLDOMNode method goes to
// XmlNodeMembers. The concrete node classes derive from it and add the
// members of their own interface.
//
//   class XmlElement final : public XmlNodeObject<IXMLDOMElement> { ... };
#pragma once

#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlNodeMembers.h"

#include <type_traits>

template <class I>
class XmlNodeObject : public I, public XmlNode
{
    static_assert(std::is_base_of_v<IXMLDOMNode, I>);

public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IXMLDOMNode || riid == uuidof<I>() || AlsoAnswers(riid))
        {
            *object = static_cast<I*>(this);
            AddReference();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return DropReference(); }

    HRESULT get_nodeName(BSTR* name) override { return XmlNodeMembers::get_nodeName(*this, name); }
    HRESULT get_baseName(BSTR* name) override { return XmlNodeMembers::get_baseName(*this, name); }
    HRESULT get_namespaceURI(BSTR* uri) override { return XmlNodeMembers::get_namespaceURI(*this, uri); }
    HRESULT get_nodeType(DOMNodeType* type) override { return XmlNodeMembers::get_nodeType(*this, type); }
    HRESULT get_nodeValue(VARIANT* value) override { return XmlNodeMembers::get_nodeValue(*this, value); }
    HRESULT put_nodeValue(VARIANT value) override { return XmlNodeMembers::put_nodeValue(*this, value); }
    HRESULT get_text(BSTR* text) override { return XmlNodeMembers::get_text(*this, text); }
    HRESULT put_text(BSTR text) override { return XmlNodeMembers::put_text(*this, text); }
    HRESULT get_xml(BSTR* xml) override { return XmlNodeMembers::get_xml(*this, xml); }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override
    {
        return XmlNodeMembers::get_attributes(*this, attributes);
    }
    HRESULT get_parentNode(IXMLDOMNode** parent) override { return XmlNodeMembers::get_parentNode(*this, parent); }
    HRESULT get_firstChild(IXMLDOMNode** child) override { return XmlNodeMembers::get_firstChild(*this, child); }
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override { return XmlNodeMembers::get_nextSibling(*this, sibling); }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override
    {
        return XmlNodeMembers::get_childNodes(*this, children);
    }
    HRESULT get_ownerDocument(IXMLDOMDocument2** document) override
    {
        return XmlNodeMembers::get_ownerDocument(*this, document);
    }
    HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override
    {
        return XmlNodeMembers::appendChild(*this, newChild, outNewChild);
    }
    HRESULT insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) override
    {
        return XmlNodeMembers::insertBefore(*this, newChild, refChild, outNewChild);
    }
    HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** outOldChild) override
    {
        return XmlNodeMembers::removeChild(*this, child, outOldChild);
    }
    HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild) override
    {
        return XmlNodeMembers::replaceChild(*this, newChild, oldChild, outOldChild);
    }
    HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override
    {
        return XmlNodeMembers::cloneNode(*this, deep, clone);
    }
    HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) override
    {
        return XmlNodeMembers::selectNodes(*this, query, result);
    }
    HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) override
    {
        return XmlNodeMembers::selectSingleNode(*this, query, result);
    }

protected:
    XmlNodeObject(DOMNodeType type, XmlDocument* document, const XmlName* name) noexcept : XmlNode(type, document, name)
    {}
    ~XmlNodeObject() = default;

    /// Further interface ids the face answers with I (none by default).
    virtual bool AlsoAnswers(REFIID) const noexcept { return false; }
};
