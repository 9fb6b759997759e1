// CXMLWriter: builds a DOM document element by element.
//
// The writer keeps a document and a current element. A new element goes
// under the current one (or becomes the document element when there is none)
// and becomes current; attributes go on the current element; MoveToParent
// steps up, and moving up from the document element leaves no current
// element. A writer belongs to one thread. DOM failures raise their COM error.
//
//   CXMLWriter writer;
//   writer.AddElement(u"FDT");
//   writer.AddElementNS(u"fdt:CommunicationError", u"x-schema:FDTDataTypesSchema.xml");
//   writer.SetAttribute(u"tag", _variant_t(u"T"));
//   _bstr_t xml = writer.GetXML();
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/xml/MsXml.h"

class CXMLWriter
{
public:
    /// A new empty document; when it cannot be created the writer has none
    /// and every later call raises the COM error E_POINTER.
    CXMLWriter();
    /// Writes into `document`, with `element` (may be null) as the current element.
    CXMLWriter(IXMLDOMDocument2* document, IXMLDOMElement* element);

    /// Appends a new element `name` (a qualified name as written) and makes it current.
    void AddElement(const _bstr_t& name);
    /// As AddElement, for an element in namespace `namespaceURI`.
    void AddElementNS(const _bstr_t& name, const _bstr_t& namespaceURI);
    /// Sets attribute `name` of the current element (the value as text). No
    /// current element: the COM error E_POINTER.
    void SetAttribute(const _bstr_t& name, const _variant_t& value);
    /// Makes the current element's parent current; nothing without a current element.
    void MoveToParent();
    /// The document's text; no document: the COM error E_POINTER.
    _bstr_t GetXML() const;

    IXMLDOMDocument2Ptr GetDocument() const { return m_document; }
    /// Null when there is no current element.
    IXMLDOMElementPtr GetCurrentElement() const { return m_current; }

private:
    /// Appends `element` to the current element or the document and makes it current.
    void Append(IXMLDOMNode* element);

    IXMLDOMDocument2Ptr m_document;
    IXMLDOMElementPtr m_current;
};
