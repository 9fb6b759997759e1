// The document builder over the platform's DOM.
#include "framework/foundation/XMLWriter.h"

#include "framework/foundation/XMLDomCalls.h"

using XMLDomCalls::Check;

CXMLWriter::CXMLWriter() : m_document(XMLDomCalls::CreateRunningObject<IXMLDOMDocument2>(CLSID_DOMDocument30)) {}

// New elements are created by the document but placed under the element when there is one, so the
// two must belong together.
CXMLWriter::CXMLWriter(IXMLDOMDocument2* document, IXMLDOMElement* element) : m_document(document), m_current(element)
{}

void CXMLWriter::Append(IXMLDOMNode* element)
{
    IXMLDOMNodePtr appended;
    // A document holds a single document element, so adding another element after moving up from
    // the first one makes this append fail with its COM error.
    if (m_current)
        Check(m_current->appendChild(element, &appended));
    else
        Check(m_document->appendChild(element, &appended));
    // Reached only after a successful append, so a failure leaves the previous element current.
    m_current = appended;
}

void CXMLWriter::AddElement(const _bstr_t& name)
{
    IXMLDOMElementPtr element;
    Check(m_document->createElement(name, &element));
    Append(element);
}

void CXMLWriter::AddElementNS(const _bstr_t& name, const _bstr_t& namespaceURI)
{
    Append(XMLDomCalls::CreateElementNode(m_document, name, namespaceURI));
}

void CXMLWriter::SetAttribute(const _bstr_t& name, const _variant_t& value)
{
    Check(m_current->setAttribute(name, value));
}

void CXMLWriter::MoveToParent()
{
    if (!m_current)
        return;
    IXMLDOMNodePtr parent;
    Check(m_current->get_parentNode(&parent));
    m_current = parent; // the document is no element: no current element
}

_bstr_t CXMLWriter::GetXML() const
{
    return XMLDomCalls::NodeXml(m_document);
}
