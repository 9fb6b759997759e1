// XmlNamespaceList: collecting a document's namespace URIs.
#include "platform/xml/XmlNamespaceList.h"

#include "platform/xml/XmlComOut.h"
#include "platform/xml/XmlNode.h"

#include <algorithm>

// Walks the document's elements once, on construction, and copies each distinct URI, so later
// edits to the tree do not change the list. The walk uses its own stack instead of recursion, so
// deep trees do not use up the call stack. The query methods only read the finished list.
XmlNamespaceList::XmlNamespaceList(const XmlNode& document)
{
    auto note = [this](std::u16string_view uri) {
        if (!uri.empty() && std::find(m_uris.begin(), m_uris.end(), uri) == m_uris.end())
            m_uris.emplace_back(uri);
    };
    // Children are pushed in reverse because the walk takes from the back; the first child is thus
    // visited first, which gives document order.
    std::vector<const XmlNode*> pending(document.Children().rbegin(), document.Children().rend());
    while (!pending.empty())
    {
        const XmlNode* node = pending.back();
        pending.pop_back();
        if (node->Type() != NODE_ELEMENT)
            continue;
        note(node->NamespaceUri());
        // A declaration counts by the URI it binds, which is its value, even if no node uses that
        // prefix.
        for (const XmlNode* attribute : node->Attributes())
            note(attribute->IsNamespaceDeclaration() ? attribute->Value() : attribute->NamespaceUri());
        pending.insert(pending.end(), node->Children().rbegin(), node->Children().rend());
    }
}

HRESULT XmlNamespaceList::add(BSTR, VARIANT)
{
    return E_FAIL;
}

HRESULT XmlNamespaceList::get(BSTR, IXMLDOMNode** schema)
{
    if (!schema)
        return E_POINTER;
    *schema = nullptr;
    return S_FALSE;
}

HRESULT XmlNamespaceList::get_length(LONG* length)
{
    if (!length)
        return E_POINTER;
    *length = static_cast<LONG>(m_uris.size());
    return S_OK;
}

HRESULT XmlNamespaceList::get_namespaceURI(LONG index, BSTR* uri)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_uris.size())
        return E_INVALIDARG;
    return XmlComOut::Text(m_uris[static_cast<std::size_t>(index)], uri);
}
