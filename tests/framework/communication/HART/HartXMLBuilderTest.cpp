// The HART request documents, parsed and queried: the values each build
// writes, the system tag's version rule, the communication data element, and
// texts that need escaping.
#include "framework/communication/HART/HartXMLBuilder.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLUtilities.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds request documents with CHartXMLBuilder, parses the text back into a DOM and checks it by
// query, so the tests depend on the document's content and not on its spelling. One test runs a
// table of builds, each with its own builder given a schema version first, and compares root
// namespaces, request name, selected values and child count. The other looks at which declaration
// the communication data element takes its namespace from. The helpers turn DOM results into
// values that the expectations can compare.
SchemaVersion Version(int32_t major, int32_t minor, int32_t release, int32_t build)
{
    SchemaVersion version;
    version.Set(major, minor, release, build);
    return version;
}

/// The text of the node `query` selects; nullopt when none.
std::optional<std::u16string> ValueAt(IXMLDOMNode* document, const char16_t* query)
{
    // A missing node gives nullopt and a present but empty one gives an empty string, so a case
    // can demand that an attribute is absent.
    const IXMLDOMNodePtr node = xmltest::Select(document, query);
    if (!node)
        return std::nullopt;
    return std::u16string(XMLDomCalls::NodeText(node).view());
}

// Returns the namespace URI the parser resolved for the node, which must not be null. A failed
// call is reported without ending the test, because gtest's ASSERT macros need a function
// returning void.
std::string NamespaceOf(IXMLDOMNode* node)
{
    _bstr_t uri;
    EXPECT_EQ(node->get_namespaceURI(uri.GetAddress()), S_OK);
    return xmltest::U8(uri);
}

TEST(HartXMLBuilderTest, RequestDocuments)
{
    using Build = std::function<_bstr_t(CHartXMLBuilder&)>;
    struct Case
    {
        const char* name;
        SchemaVersion version;
        Build build;
        const char16_t* request; // the request element under the root
        // Each pair is a query and its expected text; nullopt means that the query must select
        // nothing.
        std::vector<std::pair<const char16_t*, std::optional<std::u16string>>> nodes;
        size_t children = 0; // of the request element, whitespace aside
    };
    // The returned build runs after this lambda has ended, so it captures by value. The copied
    // pointers stay valid because the cases pass string literals.
    const auto connect = [](const char16_t* tag, BYTE address, const char16_t* systemTag) -> Build {
        return [=](CHartXMLBuilder& b) { return b.BuildConnectRequest(tag, address, systemTag); };
    };
    const auto exchange = [](BYTE command, const char16_t* reference, const char16_t* data) -> Build {
        return [=](CHartXMLBuilder& b) { return b.BuildDataExchangeRequest(command, reference, data); };
    };
    const Case cases[] = {
        {"connect at address 0",
         Version(0, 0, 0, 0),
         connect(u"TT-101", 0, u"SYS"),
         u"ConnectRequest",
         {{u"/FDT/ConnectRequest/@fdt:tag", u"TT-101"},
          {u"/FDT/ConnectRequest/ShortAddress/@shortAddress", u"0"},
          {u"//@fdt:systemTag", std::nullopt}},
         1},
        {"connect for FDT 1.2.0.9",
         Version(1, 2, 0, 9),
         connect(u"T", 255, u"SYS"),
         u"ConnectRequest",
         {{u"//ShortAddress/@shortAddress", u"255"}, {u"//@fdt:systemTag", std::nullopt}},
         1},
        {"connect for FDT 1.2.1.0",
         Version(1, 2, 1, 0),
         connect(u"T", 1, u"SYS"),
         u"ConnectRequest",
         {{u"/FDT/ConnectRequest/@fdt:systemTag", u"SYS"}},
         1},
        {"connect for FDT 2.0.0.0",
         Version(2, 0, 0, 0),
         connect(u"T", 1, u"SYS"),
         u"ConnectRequest",
         {{u"/FDT/ConnectRequest/@fdt:systemTag", u"SYS"}},
         1},
        {"connect for FDT 2.0.0.0 without system tag",
         Version(2, 0, 0, 0),
         connect(u"T", 1, u""),
         u"ConnectRequest",
         {{u"//@fdt:systemTag", std::nullopt}},
         1},
        {"connect with markup in the tags",
         Version(1, 2, 1, 0),
         connect(u"a'b&c<d\"e", 1, u"<&>"),
         u"ConnectRequest",
         {{u"//@fdt:tag", u"a'b&c<d\"e"}, {u"//@fdt:systemTag", u"<&>"}},
         1},
        {"disconnect",
         Version(0, 0, 0, 0),
         [](CHartXMLBuilder& b) { return b.BuildDisconnectRequest(u"ref-1"); },
         u"DisconnectRequest",
         {{u"/FDT/DisconnectRequest/@communicationReference", u"ref-1"}},
         0},
        {"exchange without data",
         Version(0, 0, 0, 0),
         exchange(255, u"ref-1", u""),
         u"DataExchangeRequest",
         {{u"/FDT/DataExchangeRequest/@commandNumber", u"255"},
          {u"/FDT/DataExchangeRequest/@communicationReference", u"ref-1"},
          {u"//fdt:CommunicationData", std::nullopt}},
         0},
        {"exchange with data",
         Version(0, 0, 0, 0),
         exchange(0, u"ref-1", u"0A"),
         u"DataExchangeRequest",
         {{u"/FDT/DataExchangeRequest/@commandNumber", u"0"},
          {u"/FDT/DataExchangeRequest/fdt:CommunicationData/@byteArray", u"0A"}},
         1},
        {"exchange data passes unchanged",
         Version(0, 0, 0, 0),
         exchange(13, u"r", u"0a0Bz"),
         u"DataExchangeRequest",
         {{u"//fdt:CommunicationData/@byteArray", u"0a0Bz"}},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHartXMLBuilder builder;
        // The version must be set before the build, since it decides whether the system tag is
        // written.
        builder.SetFdtVersion(c.version);
        const IXMLDOMDocument2Ptr document = xmltest::Parse(c.build(builder).view());
        ASSERT_NE(document, nullptr);
        IXMLDOMElementPtr root;
        ASSERT_EQ(document->get_documentElement(&root), S_OK);
        EXPECT_EQ(NamespaceOf(root), "x-schema:FDTHARTCommunicationSchema.xml");
        EXPECT_EQ(xmltest::U8(CXMLUtilities::GetAttributeValue(root, u"", u"xmlns:fdt", false)),
                  "x-schema:FDTDataTypesSchema.xml");
        EXPECT_EQ(xmltest::U8(XMLDomCalls::NodeName(xmltest::Select(root, u"*"))), xmltest::U8(_bstr_t(c.request)));
        for (const auto& [query, value] : c.nodes)
        {
            SCOPED_TRACE(xmltest::U8(_bstr_t(query)));
            EXPECT_EQ(ValueAt(document, query), value);
        }
        // Counting the child elements catches extra ones that no query names. Attributes are not
        // counted, so an exchange without data has 0 and one with data has 1.
        const IXMLDOMNodePtr request = xmltest::Select(root, u"*");
        IXMLDOMNodeListPtr elements;
        ASSERT_EQ(request->selectNodes(_bstr_t(u"*"), &elements), S_OK);
        // Starts at -1 so that a count left unset matches neither 0 nor 1.
        LONG count = -1;
        ASSERT_EQ(elements->get_length(&count), S_OK);
        EXPECT_EQ(static_cast<size_t>(count), c.children);
    }
}

TEST(HartXMLBuilderTest, TheCommunicationDataUsesTheRootsBinding)
{
    CHartXMLBuilder builder;
    const IXMLDOMDocument2Ptr document = xmltest::Parse(builder.BuildDataExchangeRequest(1, u"r", u"0A").view());
    ASSERT_NE(document, nullptr);
    const IXMLDOMNodePtr data = xmltest::Select(document, u"/FDT/DataExchangeRequest/*");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(xmltest::U8(XMLDomCalls::NodeName(data)), "fdt:CommunicationData");
    // The prefix in the name is only text; the resolved URI shows that it is bound to the data
    // types schema.
    EXPECT_EQ(NamespaceOf(data), "x-schema:FDTDataTypesSchema.xml");
    // An empty result means the element carries no xmlns:fdt itself, so the binding checked above
    // is inherited from an ancestor.
    EXPECT_EQ(CXMLUtilities::GetAttributeValue(data, u"", u"xmlns:fdt", false).length(), 0u)
        << "a declaration of its own: " << xmltest::Xml(document);
}

} // namespace
