// The XML document object model: the interfaces of the platform's DOM
// document class, its identifiers and its parse error codes.
//
// The interfaces are plain COM interfaces (no late binding). Text is UTF-16
// throughout. A getter whose result does not exist (a parent, a first child,
// a missing item) answers S_FALSE and null. Queries (selectNodes,
// selectSingleNode) use the pattern language described in XslPatternQuery.h.
//
//   IXMLDOMDocument2Ptr doc;
//   doc.CreateInstance(CLSID_DOMDocument30);
//   VARIANT_BOOL ok = VARIANT_FALSE;
//   doc->loadXML(_bstr_t(u"<a><b x='1'/></a>"), &ok);
//   IXMLDOMNodePtr b;
//   doc->selectSingleNode(_bstr_t(u"/a/b[@x='1']"), &b);
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

struct IXMLDOMNode;
struct IXMLDOMDocument2;
struct IXMLDOMElement;
struct IXMLDOMAttribute;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMParseError;
struct IXMLDOMSchemaCollection;

/// The document class (the loader's documents, the builders' empty documents).
inline constexpr CLSID CLSID_DOMDocument30 = MakeGuid("F5078F32-C551-11D3-89B9-0000F81FE221");

/// The XDR schema cache class: an IXMLDOMSchemaCollection a document takes as its `schemas`.
inline constexpr CLSID CLSID_XMLSchemaCache30 = MakeGuid("F5078F34-C551-11D3-89B9-0000F81FE221");

/// For tests: makes the next creation of CLSID_DOMDocument30 fail with E_OUTOFMEMORY.
DTM_PLATFORM_API void FailNextDOMDocumentCreation();

enum DOMNodeType
{
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12
};

// Parse error codes of IXMLDOMParseError::get_errorCode (0 after a successful load).
inline constexpr HRESULT XML_E_NOT_WELL_FORMED = HResult(0xC00CE550u);
inline constexpr HRESULT XML_E_UNDECLARED_PREFIX = HResult(0xC00CE551u);
inline constexpr HRESULT XML_E_UNDEFINED_ENTITY = HResult(0xC00CE552u);
inline constexpr HRESULT XML_E_EXTERNAL_ENTITY_REFUSED = HResult(0xC00CE553u);
inline constexpr HRESULT XML_E_FILE_UNREADABLE = HResult(0xC00CE554u);
/// The document does not match its schema.
inline constexpr HRESULT XML_E_INVALID = HResult(0xC00CE555u);

// ---------------------------------------------------------------------------
// Node
// ---------------------------------------------------------------------------

struct IXMLDOMNode : IUnknown
{
    /// Qualified name; "#text", "#cdata-section", "#comment", "#document"; a PI's target.
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    /// The name without its prefix; "" for text, CDATA, comments and documents.
    virtual HRESULT get_baseName(BSTR* name) = 0;
    /// "" when the node is in no namespace.
    virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    /// VT_BSTR for attributes, text, CDATA, comments and PIs; VT_NULL for elements and documents.
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    /// Converts `value` to text (VariantChangeType); E_FAIL for elements and documents.
    virtual HRESULT put_nodeValue(VARIANT value) = 0;
    /// The text of all descendants, untrimmed.
    virtual HRESULT get_text(BSTR* text) = 0;
    /// An element's children become one text node; other nodes take it as their value.
    virtual HRESULT put_text(BSTR text) = 0;
    /// The node as XML text, with the namespace declarations its names need.
    virtual HRESULT get_xml(BSTR* xml) = 0;
    /// Elements only; S_FALSE and null for other nodes.
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
    /// S_FALSE and null for documents, attributes and detached nodes.
    virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
    /// A live list of the children.
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    /// S_FALSE and null for a document.
    virtual HRESULT get_ownerDocument(IXMLDOMDocument2** document) = 0;
    /// Moves `newChild` (of any document) to the end of the children. E_FAIL for a second
    /// document element, a node of this node's own ancestry, an attribute or a document.
    virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
    /// As appendChild, before the child `refChild` (a node, or VT_EMPTY/VT_NULL to append).
    virtual HRESULT insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) = 0;
    /// E_INVALIDARG when `child` is not a child of this node. The removed node is detached.
    virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** outOldChild) = 0;
    virtual HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild) = 0;
    /// A detached copy in the same document (attributes always, children when `deep`).
    virtual HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
    /// A snapshot list in document order; E_FAIL for a query outside the language.
    virtual HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) = 0;
    /// The first node selectNodes would give; S_FALSE and null when there is none.
    virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) = 0;

protected:
    ~IXMLDOMNode() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMNode, "6A43296E-EA70-451A-936E-CB6326C898C9")

struct IXMLDOMElement : IXMLDOMNode
{
    /// Replaces the value of a same-named attribute in place, or appends a new attribute
    /// (empty namespace URI). The value is converted to text. E_FAIL for a name that is no
    /// qualified name.
    virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
    /// S_OK also when there is no such attribute.
    virtual HRESULT removeAttribute(BSTR name) = 0;

protected:
    ~IXMLDOMElement() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMElement, "016B0F29-5C14-41F3-BE1A-05327DCB927C")

struct IXMLDOMAttribute : IXMLDOMNode
{
protected:
    ~IXMLDOMAttribute() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMAttribute, "2BC2794F-D9C4-413F-A18D-1E018F79D5DE")

// ---------------------------------------------------------------------------
// Collections
// ---------------------------------------------------------------------------

struct IXMLDOMNodeList : IUnknown
{
    virtual HRESULT get_length(LONG* length) = 0;
    /// S_FALSE and null outside 0..length-1.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
    /// The node after the last one returned; S_FALSE and null at the end.
    virtual HRESULT nextNode(IXMLDOMNode** next) = 0;
    /// Makes nextNode start again at the first node.
    virtual HRESULT reset() = 0;

protected:
    ~IXMLDOMNodeList() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMNodeList, "B4D558FF-8D6D-4EDB-A968-2C5F0B2A31CD")

/// The attributes of one element, in document order, then insertion order.
/// Namespace declarations are entries like any other attribute.
struct IXMLDOMNamedNodeMap : IUnknown
{
    virtual HRESULT get_length(LONG* length) = 0;
    /// S_FALSE and null outside 0..length-1.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
    /// By qualified name; S_FALSE and null when there is none.
    virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
    /// Adds an attribute node (moving it from another document), replacing a same-named
    /// one in place. E_FAIL for a node that is no attribute or belongs to another element.
    virtual HRESULT setNamedItem(IXMLDOMNode* item, IXMLDOMNode** outItem) = 0;
    /// The removed, now detached attribute; S_FALSE and null when there is none.
    virtual HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) = 0;

protected:
    ~IXMLDOMNamedNodeMap() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMNamedNodeMap, "EC1EDBCE-9C0E-4163-9FDE-9720FD41675F")

/// A set of namespace URIs: the schema cache, or a document's `namespaces`.
struct IXMLDOMSchemaCollection : IUnknown
{
    /// Adds the schema at `location` under `namespaceURI` (a read-only collection: E_FAIL).
    virtual HRESULT add(BSTR namespaceURI, VARIANT location) = 0;
    /// The schema's root node; S_FALSE and null when there is none.
    virtual HRESULT get(BSTR namespaceURI, IXMLDOMNode** schema) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
    /// E_INVALIDARG outside 0..length-1.
    virtual HRESULT get_namespaceURI(LONG index, BSTR* uri) = 0;

protected:
    ~IXMLDOMSchemaCollection() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMSchemaCollection, "9A66A68B-8018-4058-8BCA-211B5C7F1A39")

// ---------------------------------------------------------------------------
// Parse errors and documents
// ---------------------------------------------------------------------------

/// The outcome of the last load: errorCode 0 after a success.
struct IXMLDOMParseError : IUnknown
{
    /// One of the XML_E_... codes.
    virtual HRESULT get_errorCode(LONG* code) = 0;
    /// The path given to `load`; "" for `loadXML`.
    virtual HRESULT get_url(BSTR* url) = 0;
    /// One English line.
    virtual HRESULT get_reason(BSTR* reason) = 0;
    /// The text of the line where the error lies.
    virtual HRESULT get_srcText(BSTR* text) = 0;
    /// 1-based; 0 when the error has no position (an unreadable file).
    virtual HRESULT get_line(LONG* line) = 0;
    /// 1-based character position in the line.
    virtual HRESULT get_linepos(LONG* position) = 0;
    /// 0-based character offset from the start of the text.
    virtual HRESULT get_filepos(LONG* position) = 0;

protected:
    ~IXMLDOMParseError() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMParseError, "9F5B01CF-0A3C-40C0-8B22-B292629F1E78")

struct IXMLDOMDocument2 : IXMLDOMNode
{
    /// Stored only: every load completes before it returns.
    virtual HRESULT get_async(VARIANT_BOOL* isAsync) = 0;
    virtual HRESULT put_async(VARIANT_BOOL isAsync) = 0;
    /// True by default: a load then validates against `schemas`, when they can.
    virtual HRESULT get_validateOnParse(VARIANT_BOOL* validate) = 0;
    virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
    /// Stored only: nothing external is ever read.
    virtual HRESULT get_resolveExternals(VARIANT_BOOL* resolve) = 0;
    virtual HRESULT put_resolveExternals(VARIANT_BOOL resolve) = 0;
    /// The schema collection (VT_UNKNOWN), or VT_NULL when there is none.
    virtual HRESULT get_schemas(VARIANT* schemas) = 0;
    /// VT_UNKNOWN or VT_DISPATCH (a null object, VT_EMPTY or VT_NULL drop the collection).
    virtual HRESULT putref_schemas(VARIANT schemas) = 0;
    /// Parses UTF-16 text, ignoring its encoding declaration. On failure the document is
    /// empty, `*success` VARIANT_FALSE and `parseError` tells why (the call itself gives S_FALSE).
    virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* success) = 0;
    /// As loadXML for a local file path (VT_BSTR), honouring its byte order mark or
    /// encoding declaration. A URL ("scheme:...") fails like a missing file.
    virtual HRESULT load(VARIANT source, VARIANT_BOOL* success) = 0;
    virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
    /// "SelectionNamespaces": blank-separated xmlns:p='uri' declarations (E_FAIL otherwise).
    /// It is kept for getProperty and plays no part in matching. Other names: E_INVALIDARG.
    virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;
    /// The distinct non-empty URIs declared or used in the document, in order of appearance.
    virtual HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaces) = 0;
    /// S_FALSE and null when there is none.
    virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
    /// Replaces the document element (or adds it), moving `element` from wherever it is.
    virtual HRESULT putref_documentElement(IXMLDOMElement* element) = 0;
    /// A detached element with an empty namespace URI; E_FAIL for a name that is no qualified name.
    virtual HRESULT createElement(BSTR tagName, IXMLDOMElement** element) = 0;
    /// A detached attribute with an empty namespace URI and an empty value.
    virtual HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
    /// Type NODE_ELEMENT (VT_I2 or VT_I4) only, in namespace `namespaceURI`; other types E_INVALIDARG.
    virtual HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) = 0;

protected:
    ~IXMLDOMDocument2() = default;
};
DTM_DECLARE_INTERFACE_ID(IXMLDOMDocument2, "ED3E59B9-705E-4509-A43C-4F401F58919E")

/// The older document interface is folded into IXMLDOMDocument2: the document answers
/// this id too, with the same interface.
using IXMLDOMDocument = IXMLDOMDocument2;
inline constexpr IID IID_IXMLDOMDocument = MakeGuid("B9B6C47B-31B6-49B4-8C39-F2365DE49B23");

DTM_SMARTPTR_TYPEDEF(IXMLDOMNode);
DTM_SMARTPTR_TYPEDEF(IXMLDOMElement);
DTM_SMARTPTR_TYPEDEF(IXMLDOMAttribute);
DTM_SMARTPTR_TYPEDEF(IXMLDOMNodeList);
DTM_SMARTPTR_TYPEDEF(IXMLDOMNamedNodeMap);
DTM_SMARTPTR_TYPEDEF(IXMLDOMSchemaCollection);
DTM_SMARTPTR_TYPEDEF(IXMLDOMParseError);
DTM_SMARTPTR_TYPEDEF(IXMLDOMDocument2);
using IXMLDOMDocumentPtr = IXMLDOMDocument2Ptr;
