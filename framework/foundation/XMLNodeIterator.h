// CXMLNodeIterator: loads a text and walks the nodes an XPath selects in it.
//
// Load parses the text with the process-wide loader and selects the nodes;
// MoveNext steps through them in document order; Reset selects again and
// starts over. An iterator belongs to one thread. Load failures come from the
// loader (526); DOM failures and use before Load raise their COM error.
//
//   CXMLNodeIterator systemTags;
//   systemTags.Load(answer, u"//DtmSystemTag/@systemTag", false, GetNullNamespaceManager());
//   while (systemTags.MoveNext())
//       tags.push_back(static_cast<_bstr_t>(systemTags.GetValue()));
#pragma once

#include "framework/foundation/NamespaceManager.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/xml/MsXml.h"

class CXMLNodeIterator
{
public:
    /// Loads `xml` (validated when `validate`) with the manager's prefixes,
    /// keeps the document and `xpath`, then Reset. When the text does not load
    /// the iterator is left empty: MoveNext answers false until a Load succeeds.
    void Load(const _bstr_t& xml, const _bstr_t& xpath, bool validate, const INamespaceManager& manager);
    /// Selects the nodes of the XPath anew; the next MoveNext gives the first.
    /// Before Load: the COM error E_POINTER.
    void Reset();
    /// Makes the next node current; false (and no current node) at the end.
    /// Before Load: the COM error E_POINTER.
    bool MoveNext();
    /// The current node's nodeValue (VT_BSTR for attributes and text, VT_NULL
    /// for elements). No current node: the COM error E_POINTER.
    _variant_t GetValue() const;
    /// Null when there is no current node.
    IXMLDOMNodePtr GetCurrentNode() const { return m_current; }

private:
    IXMLDOMDocument2Ptr m_document;
    IXMLDOMNodeListPtr m_nodes;
    IXMLDOMNodePtr m_current;
    _bstr_t m_xpath;
    bool m_empty = false; // the last Load failed: nothing to walk
};
