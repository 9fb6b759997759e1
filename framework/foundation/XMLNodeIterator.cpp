// The node iterator over one loaded document.
#include "framework/foundation/XMLNodeIterator.h"

#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

void CXMLNodeIterator::Load(const _bstr_t& xml, const _bstr_t& xpath, bool validate, const INamespaceManager& manager)
{
    // Nothing of the document loaded before survives a text that does not load.
    m_document = nullptr;
    m_nodes = nullptr;
    m_current = nullptr;
    m_xpath = xpath;
    m_empty = true;
    // The parse fills a local pointer, so when LoadFromString throws, m_document stays null and
    // m_empty stays true.
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, xml, validate, manager);
    m_document = document;
    // Cleared ahead of Reset, which returns without selecting anything while the flag is set.
    m_empty = false;
    Reset();
}

void CXMLNodeIterator::Reset()
{
    m_current = nullptr;
    if (m_empty)
        return;
    // The new list replaces m_nodes only once both calls have succeeded.
    IXMLDOMNodeListPtr nodes;
    XMLDomCalls::Check(m_document->selectNodes(m_xpath, &nodes));
    XMLDomCalls::Check(nodes->reset());
    m_nodes = nodes;
}

bool CXMLNodeIterator::MoveNext()
{
    if (m_empty)
        return false;
    IXMLDOMNodePtr next;
    XMLDomCalls::Check(m_nodes->nextNode(&next));
    // At the end of the list nextNode hands back a null node, which clears the current node and
    // makes the result false.
    m_current = next;
    return static_cast<bool>(m_current);
}

_variant_t CXMLNodeIterator::GetValue() const
{
    _variant_t value;
    XMLDomCalls::Check(m_current->get_nodeValue(&value));
    return value;
}
