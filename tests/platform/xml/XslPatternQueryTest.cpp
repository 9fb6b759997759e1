// Queries: what the system's queries select in documents shaped like its own,
// and which queries are refused.
#include "XmlTestSupport.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XslPatternQuery.h"

#include <memory>
#include <string>
#include <vector>

using namespace xmltest;

namespace {

// A parameter document (indented; the blanks must leave no trace).
constexpr std::u16string_view kParameters =
    u"<?xml version='1.0' ?>\n"
    u"<FDT xmlns='x-schema:DTMParameterSchema.xml'\n"
    u"     xmlns:fdt='x-schema:FDTDataTypesSchema.xml' fdt:dataSetState='default'>\n"
    u"  <DtmDevice fdt:tag='T1'>\n"
    u"    <BusInformation>\n"
    u"      <UserDefinedBus/>\n"
    u"      <SlaveAddress slaveAddress='3'/>\n"
    u"    </BusInformation>\n"
    u"  </DtmDevice>\n"
    u"  <fdt:LowerRawValue/>\n"
    u"  <fdt:UpperRawValue/>\n"
    u"  <fdt:LowerRawValue/>\n"
    u"</FDT>";

// An information document: device types A and B; A has bus categories c1 (required) and
// c2 (no entry) and documents d1 (help, 1031) and d2 (help only).
constexpr std::u16string_view kInformation =
    u"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
    u"<DtmInfo/>"
    u"<DtmDeviceTypes>"
    u"<fdt:DtmDeviceType id='A'>"
    u"<fdt:BusCategories>"
    u"<fdt:BusCategory id='c1'><fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory>"
    u"<fdt:BusCategory id='c2'/>"
    u"</fdt:BusCategories>"
    u"<fdt:Documents>"
    u"<fdt:DtmDocument id='d1' documentClassification='help' documentLanguageId='1031'/>"
    u"<fdt:DtmDocument id='d2' documentClassification='help'/>"
    u"</fdt:Documents>"
    u"</fdt:DtmDeviceType>"
    u"<fdt:DtmDeviceType id='B'/>"
    u"</DtmDeviceTypes>"
    u"</FDT>";

/// The information document with the prefix `x` in place of `fdt`.
std::u16string InformationWithPrefixX()
{
    // Swaps only the prefix and keeps the namespace URI, so the query //fdt:DtmDeviceType must
    // select nothing here although the elements still belong to the same namespace.
    std::u16string text(kInformation);
    // Each search starts again at the beginning and ends because the replacement holds no "fdt:".
    // The declaration xmlns:fdt='...' is not touched, as an equals sign follows its prefix.
    for (std::size_t at; (at = text.find(u"fdt:")) != std::u16string::npos;)
        text.replace(at, 4, u"x:");
    // The declaration has to follow the names, or the prefix x would be undeclared and Parse would
    // fail.
    for (std::size_t at; (at = text.find(u"xmlns:fdt")) != std::u16string::npos;)
        text.replace(at, 9, u"xmlns:x");
    return text;
}

/// `<a><b/></a>` built from createElement, in no document's tree; the context is `a`.
IXMLDOMNodePtr DetachedTree()
{
    // This pointer is released on return, so the rows that use this tree also rely on its nodes
    // staying usable without it.
    IXMLDOMDocument2Ptr document = NewDocument();
    IXMLDOMElementPtr a;
    IXMLDOMElementPtr b;
    EXPECT_EQ(document->createElement(_bstr_t(u"a"), &a), S_OK);
    EXPECT_EQ(document->createElement(_bstr_t(u"b"), &b), S_OK);
    EXPECT_EQ(a->appendChild(b, nullptr), S_OK);
    return a;
}

// One row of the selection table. The expected labels are in the form Label gives, such as
// "fdt:BusCategory#c1" or "@key=k", and their order counts.
struct QueryCase
{
    std::u16string document;
    std::u16string context; // a query from the document that gives the context node; "" = the document
    std::u16string query;
    std::vector<std::string> expected;
    IXMLDOMNodePtr (*build)() = nullptr; // when set, the context instead of document and context
};

} // namespace

// Each row gets a freshly built tree, finds its context node in it, runs its query there and
// compares the labels of the result.
TEST(XslPatternQueryTest, SelectsWhatTheSystemsQueriesNeed)
{
    // The views are copied into strings because a row's document member cannot be initialised
    // implicitly from a string view.
    const std::u16string parameters(kParameters);
    const std::u16string information(kInformation);
    // Contexts for relative queries: with typeA, a path that starts with .// searches below device
    // type A only, so device type B cannot add to the result.
    const std::u16string typeA = u"//*[@id='A']";
    const std::u16string slaveAddress = u"//SlaveAddress";
    const std::vector<QueryCase> cases = {
        // Unprefixed names match as written, whatever the default namespace.
        {information, u"", u"//DtmInfo", {"DtmInfo"}},
        // Prefixes match as written, never through their URI.
        {information, u"", u"//fdt:DtmDeviceType", {"fdt:DtmDeviceType#A", "fdt:DtmDeviceType#B"}},
        {InformationWithPrefixX(), u"", u"//fdt:DtmDeviceType", {}},
        // Positions count from 0.
        {information, u"", u"//DtmDeviceTypes/fdt:DtmDeviceType[0]", {"fdt:DtmDeviceType#A"}},
        {information, u"", u"//DtmDeviceTypes/fdt:DtmDeviceType[1]", {"fdt:DtmDeviceType#B"}},
        {information, u"", u"//DtmDeviceTypes/fdt:DtmDeviceType[2]", {}},
        {information,
         typeA,
         u".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType='required']",
         {"fdt:BusCategory#c1"}},
        {information, typeA, u".//fdt:BusCategory[not(fdt:CommunicationTypeEntry)]", {"fdt:BusCategory#c2"}},
        {information,
         typeA,
         u".//fdt:DtmDocument[@documentClassification='help' and @documentLanguageId='1031']",
         {"fdt:DtmDocument#d1"}},
        {information, typeA, u".//fdt:DtmDocument[@documentLanguageId]", {"fdt:DtmDocument#d1"}},
        {parameters, u"", u"//FDT/@fdt:dataSetState", {"@fdt:dataSetState=default"}},
        {parameters, u"", u"/FDT/*/@fdt:tag", {"@fdt:tag=T1"}},
        // Unions come in document order, whatever the order of their paths.
        {parameters,
         u"//BusInformation",
         u"(SlaveAddress|MasterSlaveBus|UserDefinedBus)",
         {"UserDefinedBus", "SlaveAddress"}},
        {parameters,
         u"",
         u"(//fdt:UpperRawValue|//fdt:LowerRawValue)",
         {"fdt:LowerRawValue", "fdt:UpperRawValue", "fdt:LowerRawValue"}},
        {parameters, u"", u"//DtmDevice | //DtmDevice", {"DtmDevice"}},
        // '//' searches the whole tree from any context; declarations are never attributes.
        {parameters, slaveAddress, u"//@*", {"@fdt:dataSetState=default", "@fdt:tag=T1", "@slaveAddress=3"}},
        {parameters, u"", u"//@fftypes:communicationReference", {}},
        {parameters, slaveAddress, u".", {"SlaveAddress"}},
        {parameters, slaveAddress, u"..", {"BusInformation"}},
        {u"<t key='k'><locale/></t>", u"//locale", u"../@key", {"@key=k"}},
        {u"<V><C tag=\"Long Tag\"/></V>", u"", u"//*[@tag=\"Long Tag\"]", {"C"}},
        {u"<V><C tag=\"Long Tag\"/></V>", u"", u"//*[@tag=\"Tag\"]", {}},
        {u"<FDT><DeviceList><Device id='1'/><Device id='2'/></DeviceList></FDT>",
         u"",
         u"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device",
         {"Device#1", "Device#2"}},
        {u"<devList:FDT xmlns:devList='urn:list'><devList:DeviceList><devList:Device id='1'/>"
         u"</devList:DeviceList></devList:FDT>",
         u"",
         u"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device",
         {"devList:Device#1"}},
        // '//' then a position counts per parent.
        {u"<r><a><b id='1'/><b id='2'/></a><a><b id='3'/></a></r>", u"", u"//b[0]", {"b#1", "b#3"}},
        {u"<r><a><b id='1'/><b id='2'/></a><a><b id='3'/></a></r>", u"", u"//a[1]/b", {"b#3"}},
        // A literal compares with the node's text; it ends at its own quote.
        {u"<r><v id='1'>on</v><v id='2'>off</v><v id='3' x=\"it's\"/></r>", u"", u"//v[.='off']", {"v#2"}},
        {u"<r><v id='1'>on</v><v id='2'>off</v><v id='3' x=\"it's\"/></r>", u"", u"//v[@x=\"it's\"]", {"v#3"}},
        // A detached tree is searched from its own top.
        {u"", u"", u".//b", {"b"}, DetachedTree},
        // Blanks between tokens.
        {information, u"", u" // DtmDeviceTypes / fdt:DtmDeviceType [ 1 ] ", {"fdt:DtmDeviceType#B"}},
    };
    for (const QueryCase& c : cases)
    {
        // Names the query and its context in a failure message, since all rows share the same
        // assertions.
        SCOPED_TRACE(Utf16ToUtf8(c.query) + " from " + (c.context.empty() ? "the document" : Utf16ToUtf8(c.context)));
        IXMLDOMNodePtr context;
        if (c.build)
        {
            context = c.build();
        }
        else
        {
            // The document pointer ends with this block, so the query below runs with only the
            // context node held by the test.
            IXMLDOMDocument2Ptr document = Parse(c.document);
            // A context such as //SlaveAddress is itself looked up with a pattern query, so a
            // fault in simple paths also shows up in rows that test something else.
            context = c.context.empty() ? IXMLDOMNodePtr(document) : Find(document, c.context);
        }
        // Find reports a missing node without stopping and returns null, which Select would then
        // dereference. The assertion leaves the whole test, so later rows do not run.
        ASSERT_TRUE(context);
        std::vector<std::string> selected;
        ASSERT_EQ(Select(context, c.query, selected), S_OK);
        // Comparing whole vectors checks order and duplicates as well as membership: //DtmDevice |
        // //DtmDevice must give one label, not two.
        EXPECT_EQ(selected, c.expected);
    }
}

// Refused means E_FAIL from both selection methods, so a caller can tell a bad query from a good
// one that matches nothing.
TEST(XslPatternQueryTest, RefusesQueriesOutsideTheLanguage)
{
    // The rows cover functions and operators that are not supported, paths without a final step
    // such as a/ and a//, unclosed brackets and quotes, blank queries, and a doubled quote: in
    // 'it''s' the literal ends after it, and what follows is no valid continuation.
    const std::vector<std::u16string> refused = {
        u"//a[position()=0]",
        u"//a[@x $eq$ 'v']",
        u"//a[end()]",
        u"//a[index()=0]",
        u"//a[@x='1' or @y='2']",
        u"//a[@x=1]",
        u"ancestor::a",
        u"//a[",
        u"",
        u"   ",
        u"/",
        u"a/",
        u"//a]",
        u"@x[0]",
        u"p:*",
        u"count(//a)",
        u"//a[@x='1]",
        u"//a[@x='it''s']",
        u"//a[1.5]",
        u"a//",
    };
    // The element matches queries such as //a[@x='1' or @y='2'], so accepting one of them by
    // mistake would select a node and not just an empty list.
    IXMLDOMDocument2Ptr document = Parse(u"<a x='1'/>");
    for (const std::u16string& query : refused)
    {
        SCOPED_TRACE(testing::Message() << '"' << Utf16ToUtf8(query) << '"');
        IXMLDOMNodeListPtr list;
        EXPECT_EQ(document->selectNodes(_bstr_t(query.c_str()), &list), E_FAIL);
        // A refused query hands out no list at all, not an empty one.
        EXPECT_FALSE(list);
        IXMLDOMNodePtr node;
        // This must not be S_FALSE, which is the answer for a valid query without a match.
        EXPECT_EQ(document->selectSingleNode(_bstr_t(query.c_str()), &node), E_FAIL);
    }
}

// The limit is 256 levels for predicates and for parentheses alike. The rows at 256 and 257 pin it
// from both sides, and the long rows check that deep input comes back as an error instead of
// exhausting the stack.
TEST(XslPatternQueryTest, NestingBeyondTheBoundIsRefusedNotACrash)
{
    const auto repeated = [](std::u16string_view part, int times) {
        std::u16string text;
        for (int i = 0; i < times; ++i)
            text += part;
        return text;
    };
    // Depth 2 gives a[a[@x]], so each level is a predicate inside the one before it.
    const auto predicates = [&](int depth) { return repeated(u"a[", depth) + u"@x" + repeated(u"]", depth); };
    // Depth 2 gives ((a)).
    const auto parentheses = [&](int depth) { return repeated(u"(", depth) + u"a" + repeated(u")", depth); };
    // S_OK here says only that the query was accepted: a[a[@x]] selects nothing in a document with
    // a single element. The open rows lack their closing brackets and would be refused at any
    // depth; they check that 25000 opening tokens still lead to an orderly return.
    const struct
    {
        const char* name;
        std::u16string query;
        HRESULT hr;
    } cases[] = {
        {"256 predicates", predicates(256), S_OK},
        {"257 predicates", predicates(257), E_FAIL},
        {"10000 predicates", predicates(10000), E_FAIL},
        {"25000 open predicates", repeated(u"a[", 25000), E_FAIL},
        {"256 parentheses", parentheses(256), S_OK},
        {"257 parentheses", parentheses(257), E_FAIL},
        {"25000 open parentheses", repeated(u"(", 25000), E_FAIL},
    };
    IXMLDOMDocument2Ptr document = Parse(u"<a x='1'/>");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        IXMLDOMNodeListPtr list;
        EXPECT_EQ(document->selectNodes(_bstr_t(c.query.c_str()), &list), c.hr);
    }
}

// Guards the cost of evaluation by counting visited nodes, which gives the same figure on every
// machine, unlike a time limit.
TEST(XslPatternQueryTest, NestedPredicatesCostTheDocumentOncePerLevel)
{
    // 50 elements: a root, 7 children and 42 grandchildren, one of them marked.
    std::u16string text = u"<r>";
    for (int child = 0; child < 7; ++child)
    {
        text += u"<c>";
        // Only the last grandchild of the last child, child 6 and grandchild 5, carries x. With
        // the root this makes 1 + 7 + 42 = 50 elements.
        for (int grandchild = 0; grandchild < 6; ++grandchild)
            text += child == 6 && grandchild == 5 ? u"<g x='1'/>" : u"<g/>";
        text += u"</c>";
    }
    text += u"</r>";
    IXMLDOMDocument2Ptr document = Parse(text);
    // The visit count comes from XslPatternQuery itself, so the test goes past the COM interface
    // to the node class. The cast is unchecked and holds only while the documents made by
    // NewDocument are XmlDocument objects; the reference is valid as long as document is.
    XmlNode& root = *static_cast<XmlDocument*>(document.GetInterfacePtr());

    // An absolute path in a predicate does not depend on the candidate: each level
    // adds about one walk of the document, where evaluating it per candidate would
    // multiply the work by the document's size.
    std::size_t oneLevel = 0;
    // The depths must rise from 1, because the first pass sets the measure for the others.
    for (int depth = 1; depth <= 4; ++depth)
    {
        SCOPED_TRACE(depth);
        std::u16string query;
        for (int i = 0; i < depth; ++i)
            query += u"//*[";
        query += u"@x" + std::u16string(static_cast<std::size_t>(depth), u']');
        const std::unique_ptr<XslPatternQuery> compiled = XslPatternQuery::Compile(query);
        // The compiled query is dereferenced below, so an empty pointer has to end the test here.
        ASSERT_TRUE(compiled);
        std::size_t visits = 0;
        // At depth 1 only the marked element has x. From depth 2 on, the outermost predicate is an
        // absolute path that finds the marked element whatever the candidate is, so it holds for
        // all 50.
        EXPECT_EQ(compiled->Select(root, &visits).size(), depth == 1 ? 1u : 50u);
        if (depth == 1)
            oneLevel = visits;
        // The limit grows by one single-level cost per depth: depth 3 may visit three times as
        // many nodes as depth 1. At depth 1 the comparison is trivially true.
        EXPECT_LE(visits, depth * oneLevel) << visits << " visits";
    }
}

TEST(XslPatternQueryTest, SingleNodeIsTheFirstOrNothing)
{
    IXMLDOMDocument2Ptr document = Parse(kParameters);
    IXMLDOMNodePtr node;
    // The document holds Lower, Upper, Lower in this order, and both Lower elements have the same
    // name, so the name alone would not show which one was returned.
    ASSERT_EQ(document->selectSingleNode(_bstr_t(u"//fdt:LowerRawValue|//fdt:UpperRawValue"), &node), S_OK);
    IXMLDOMNodePtr next;
    // Only the first Lower is followed by Upper; the last one has no next sibling. This also needs
    // the blanks between the elements to be dropped, or the sibling would be a text node.
    node->get_nextSibling(&next);
    EXPECT_EQ(Name(next), "fdt:UpperRawValue") << "the first in document order";

    IXMLDOMNodePtr none(node);
    // S_FALSE is a success code, so callers that test only with FAILED must also check the node
    // for null.
    EXPECT_EQ(document->selectSingleNode(_bstr_t(u"//Missing"), &none), S_FALSE);
    EXPECT_FALSE(none);
}

// Removes each selected node while walking the list, which works only if the list is fixed when
// the query runs.
TEST(XslPatternQueryTest, SelectionIsASnapshotThatSurvivesRemoval)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r><a/><b/><a/><a/></r>");
    IXMLDOMNodeListPtr list;
    ASSERT_EQ(document->selectNodes(_bstr_t(u"//a"), &list), S_OK);
    IXMLDOMElementPtr root = DocumentElement(document);
    int removed = 0;
    // In a live list, removing the first a would move the second into its place and the cursor
    // would step over it, leaving removed below 3.
    for (IXMLDOMNodePtr node; list->nextNode(&node) == S_OK && node;)
    {
        IXMLDOMNodePtr old;
        ASSERT_EQ(root->removeChild(node, &old), S_OK);
        ++removed;
    }
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(Xml(root), "<r><b/></r>");
    // Back to the start after every listed node has left the tree: the list must still hold its
    // own entries.
    ASSERT_EQ(list->reset(), S_OK);
    IXMLDOMNodePtr first;
    EXPECT_EQ(list->nextNode(&first), S_OK);
    EXPECT_EQ(Name(first), "a") << "removed nodes stay in the list";
}

// A detached tree has no document node above it, yet absolute paths must work in it as if its top
// element had one.
TEST(XslPatternQueryTest, DetachedTreesAreSearchedFromTheirTop)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    IXMLDOMElementPtr a;
    IXMLDOMElementPtr b;
    ASSERT_EQ(document->createElement(_bstr_t(u"a"), &a), S_OK);
    ASSERT_EQ(document->createElement(_bstr_t(u"b"), &b), S_OK);
    ASSERT_EQ(a->appendChild(b, nullptr), S_OK);

    std::vector<std::string> selected;
    ASSERT_EQ(Select(a, u".//b", selected), S_OK);
    EXPECT_EQ(selected, std::vector<std::string>{"b"});
    // Starting at b, the search climbs to a and then selects a itself too, so the start point lies
    // above the top element.
    ASSERT_EQ(Select(b, u"//*", selected), S_OK);
    EXPECT_EQ(selected, (std::vector<std::string>{"a", "b"})) << "the whole tree, its top included";
    // The first step /a matches the top element. The inner /x starts from the same point and finds
    // no top element named x, so not() is true and b stays.
    ASSERT_EQ(Select(b, u"/a/b[not(/x)]", selected), S_OK);
    EXPECT_EQ(selected, std::vector<std::string>{"b"});
    // The top has no parent, which gives an empty selection and not an error.
    ASSERT_EQ(Select(a, u"..", selected), S_OK);
    EXPECT_TRUE(selected.empty());
    ASSERT_EQ(Select(document, u"//b", selected), S_OK);
    EXPECT_TRUE(selected.empty()) << "a detached tree is not part of its document";
}
