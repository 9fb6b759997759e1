// Fuzz target: the query evaluator of selectNodes and selectSingleNode, on a
// small fixed document, and the namespace managers whose declarations a
// document takes as "SelectionNamespaces".
//
// Input: the query, then (after a line "--") lines "prefix uri" that a
// CNamespaceManager declares. Promises checked: a manager of plain prefixes is
// always applied and reads back as its declarations; a query either fails
// everywhere or runs everywhere; its results are nodes of the document, in
// document order, each once; selectSingleNode gives the first of them.
#include "XmlFuzzSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/ComError.h"

#include <map>

namespace {

constexpr std::u16string_view kDocument =
    u"<?xml version='1.0'?>"
    u"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'"
    u" fdt:dataSetState='default' id='root'>"
    u"<DtmDevice fdt:tag='T1' id='d1'>"
    u"<BusInformation><UserDefinedBus/><SlaveAddress slaveAddress='3'/></BusInformation>"
    u"<fdt:Variable name='PV' fdt:descriptor='primary'>12.5<fdt:Unit name='degC'/></fdt:Variable>"
    u"<fdt:Variable name='SV'><fdt:Unit name='mA'/><!-- second --></fdt:Variable>"
    u"<Note><![CDATA[a < b]]></Note>"
    u"</DtmDevice>"
    u"<fdt:LowerRawValue value='0'/><fdt:UpperRawValue value='100'/><fdt:LowerRawValue/>"
    u"<x:Other xmlns:x='urn:other' x:kind='k'><x:Other x:kind='inner'>text</x:Other></x:Other>"
    u"<?pi data?>"
    u"</FDT>";

/// A prefix the declarations text always accepts: an ASCII letter, then letters
/// and digits, not starting with "xml" in any case.
bool IsPlainPrefix(std::u16string_view prefix)
{
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (prefix.empty() || !letter(prefix[0]))
        return false;
    for (char16_t c : prefix)
        if (!letter(c) && !digit(c))
            return false;
    if (prefix.size() >= 3)
    {
        std::u16string first;
        for (char16_t c : prefix.substr(0, 3))
            first += static_cast<char16_t>(c | 0x20);
        if (first == u"xml")
            return false;
    }
    return true;
}

/// Every node of the tree below `node` (itself first, attributes right after their
/// element, then the children) with its place in document order.
void Walk(IXMLDOMNode* node, std::map<IXMLDOMNode*, std::size_t>& order)
{
    order.emplace(node, order.size());
    for (const IXMLDOMNodePtr& attribute : XMLDomCalls::AttributeNodes(node))
        order.emplace(attribute, order.size());
    IXMLDOMNodeListPtr children;
    XMLDomCalls::Check(node->get_childNodes(&children));
    for (const IXMLDOMNodePtr& child : XMLDomCalls::Items(children.GetInterfacePtr()))
        Walk(child, order);
}

/// Runs the query from `context`: nothing when it fails, else the checks on its result.
bool Select(IXMLDOMNode* context, const _bstr_t& query, const std::map<IXMLDOMNode*, std::size_t>& order)
{
    IXMLDOMNodeListPtr list;
    const HRESULT hr = context->selectNodes(query, &list);
    IXMLDOMNodePtr single;
    const HRESULT singleHr = context->selectSingleNode(query, &single);
    FUZZ_CHECK(SUCCEEDED(hr) == SUCCEEDED(singleHr), "selectNodes and selectSingleNode disagree on a query");
    if (FAILED(hr))
        return false;

    const std::vector<IXMLDOMNodePtr> nodes = XMLDomCalls::Items(list.GetInterfacePtr());
    std::size_t previous = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        const auto found = order.find(nodes[i]);
        FUZZ_CHECK(found != order.end(), "a query selects a node outside the document");
        FUZZ_CHECK(i == 0 || found->second > previous, "a query's nodes are out of document order or repeated");
        previous = found->second;
    }
    FUZZ_CHECK(nodes.empty() ? !single : single == nodes.front(), "selectSingleNode is not the first selected node");
    return true;
}

/// The fixed document, loaded once: queries leave it as it is, and each input sets its
/// declarations anew. Its nodes in document order are known once.
struct Fixture
{
    IXMLDOMDocument2* document = nullptr; // kept to the end of the run
    IXMLDOMNode* root = nullptr;
    IXMLDOMNode* device = nullptr;
    std::map<IXMLDOMNode*, std::size_t> order;
};

const Fixture& TheFixture()
{
    static const Fixture fixture = [] {
        Fixture made;
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, _bstr_t(kDocument), false, GetNullNamespaceManager());
        IXMLDOMElementPtr root;
        XMLDomCalls::Check(document->get_documentElement(&root));
        made.root = IXMLDOMNodePtr(root).Detach();
        made.device = XMLDomCalls::SelectFirst(document, u"//DtmDevice").Detach();
        Walk(document, made.order);
        made.document = document.Detach();
        return made;
    }();
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Fixture& fixture = TheFixture();
    const std::u16string input = fuzz::TextOf(data, size);
    const auto parts = fuzz::SplitParts<char16_t>(input, 2);

    CNamespaceManager manager;
    bool plain = true;
    std::u16string_view lines = parts[1];
    while (!lines.empty())
    {
        const std::size_t end = std::min(lines.find(u'\n'), lines.size());
        const std::u16string_view line = lines.substr(0, end);
        lines.remove_prefix(std::min(end + 1, lines.size()));
        const std::size_t blank = std::min(line.find(u' '), line.size());
        const std::u16string_view prefix = line.substr(0, blank);
        const std::u16string_view uri = line.substr(std::min(blank + 1, line.size()));
        plain = plain && IsPlainPrefix(prefix) && uri.find(u'\0') == std::u16string_view::npos;
        manager.AddNamespace(_bstr_t(prefix), _bstr_t(uri));
    }

    GetFdtCommonNamespaceManager().ApplyTo(fixture.document);
    try
    {
        manager.ApplyTo(fixture.document);
        if (manager.GetDeclarations().length() > 0)
        {
            _variant_t declarations;
            XMLDomCalls::Check(fixture.document->getProperty(_bstr_t(u"SelectionNamespaces"), &declarations));
            FUZZ_CHECK(declarations.vt == VT_BSTR && _bstr_t(declarations.bstrVal) == manager.GetDeclarations(),
                       "the declarations read back as another text");
        }
    }
    catch (const _com_error&)
    {
        FUZZ_CHECK_TEXT(!plain, "declarations of plain prefixes are refused", manager.GetDeclarations().view());
    }

    const _bstr_t query(parts[0]);
    const bool fromDocument = Select(fixture.document, query, fixture.order);
    FUZZ_CHECK(Select(fixture.root, query, fixture.order) == fromDocument,
               "a query runs from one node and fails from another");
    FUZZ_CHECK(Select(fixture.device, query, fixture.order) == fromDocument,
               "a query runs from one node and fails from another");
    return 0;
}
