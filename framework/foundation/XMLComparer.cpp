// The comparison of two element trees by their sorted attribute records.
#include "framework/foundation/XMLComparer.h"

#include "framework/foundation/XMLDomCalls.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <algorithm>

namespace {

using namespace XMLDomCalls;

/// The node name as a standard text.
std::u16string NameOf(IXMLDOMNode* node)
{
    return std::u16string(NodeName(node).view());
}

/// Between an attribute's name and its value. Names never hold it and XML
/// text cannot, so <E a:b="c"/> and <E a="b:c"/> give different records.
constexpr char16_t kNameValueSeparator = u'\u0001';

} // namespace

CXMLComparer::CXMLComparer() = default;

CXMLComparer::~CXMLComparer() = default;

bool CXMLComparer::IsEqual(IXMLDOMNode* a, IXMLDOMNode* b) const
{
    Records recordsA;
    Records recordsB;
    Flatten(a, recordsA, u"");
    Flatten(b, recordsB, u"");
    std::sort(recordsA.begin(), recordsA.end()); // code-unit order; only the multisets matter
    std::sort(recordsB.begin(), recordsB.end());
    return recordsA == recordsB;
}

void CXMLComparer::Flatten(IXMLDOMNode* node, Records& records, const std::u16string& path)
{
    if (!node)
        _com_issue_error(E_POINTER);
    RecordAttributes(node, records, path + NameOf(node));
    IXMLDOMNodePtr child;
    Check(node->get_firstChild(&child));
    while (child)
    {
        if (NodeType(child) == NODE_ELEMENT)
            Flatten(child, records, path + u"/" + NameOf(child));
        IXMLDOMNodePtr next;
        Check(child->get_nextSibling(&next));
        child = next;
    }
}

void CXMLComparer::RecordAttributes(IXMLDOMNode* node, Records& records, const std::u16string& elementPath)
{
    if (NodeType(node) != NODE_ELEMENT)
        return;
    for (const IXMLDOMNodePtr& attribute : AttributeNodes(node))
    {
        const std::u16string name = NameOf(attribute);
        if (name.find(u"xmlns") != std::u16string::npos)
            continue;
        _variant_t value;
        Check(attribute->get_nodeValue(&value));
        const _bstr_t text = static_cast<_bstr_t>(value);
        records.push_back(elementPath + u"/" + name + kNameValueSeparator + std::u16string(text.view()));
    }
}
