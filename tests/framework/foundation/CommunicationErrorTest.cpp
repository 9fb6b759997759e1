// Communication-error documents: what the builder writes, and that the check
// finds the element wherever it stands.
#include "framework/foundation/CommunicationError.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The DOM delivers UTF-16, while the expected values are narrow literals. Converting to UTF-8 lets
// both be compared as std::string and printed readably on failure.
std::string U8(const _bstr_t& text)
{
    return Utf16ToUtf8(text.view());
}

/// Name and namespace of a node, and its attributes other than namespace declarations, in order.
struct ElementFacts
{
    // This is the qualified name with its prefix, such as "fdt:CommunicationError"; the prefix is
    // not stripped.
    std::string name;
    std::string namespaceURI;
    Attributes attributes;
};

ElementFacts FactsOf(IXMLDOMNode* node)
{
    ElementFacts facts;
    _bstr_t text;
    EXPECT_EQ(node->get_nodeName(text.GetAddress()), S_OK);
    facts.name = U8(text);
    EXPECT_EQ(node->get_namespaceURI(text.GetAddress()), S_OK);
    facts.namespaceURI = U8(text);
    IXMLDOMNamedNodeMapPtr map;
    EXPECT_EQ(node->get_attributes(&map), S_OK);
    LONG count = 0;
    EXPECT_EQ(map->get_length(&count), S_OK);
    // Attributes are collected in the order of the map, and the test compares them as a vector, so
    // a change in the order the builder writes them fails the test.
    for (LONG i = 0; i < count; ++i)
    {
        IXMLDOMNodePtr attribute;
        EXPECT_EQ(map->get_item(i, &attribute), S_OK);
        _bstr_t name;
        _bstr_t value;
        EXPECT_EQ(attribute->get_nodeName(name.GetAddress()), S_OK);
        EXPECT_EQ(attribute->get_text(value.GetAddress()), S_OK);
        // rfind with position 0 can match only at the start, so this is a prefix test. It drops
        // both "xmlns" and "xmlns:fdt", which the DOM lists among the attributes.
        if (U8(name).rfind("xmlns", 0) != 0)
            facts.attributes.emplace_back(U8(name), U8(value));
    }
    return facts;
}

/// The facts of the root and of its only child element in the reloaded `xml`.
std::pair<ElementFacts, ElementFacts> Reload(const _bstr_t& xml)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, xml, false, GetNullNamespaceManager());
    IXMLDOMElementPtr root;
    EXPECT_EQ(document->get_documentElement(&root), S_OK);
    IXMLDOMNodeListPtr children;
    // The pattern "*" selects child elements only, so text or white space between the tags would
    // not disturb the count.
    EXPECT_EQ(root->selectNodes(_bstr_t(u"*"), &children), S_OK);
    LONG count = 0;
    EXPECT_EQ(children->get_length(&count), S_OK);
    EXPECT_EQ(count, 1);
    IXMLDOMNodePtr child;
    EXPECT_EQ(children->get_item(0, &child), S_OK);
    // A wrong count above does not stop the function. A missing child therefore yields empty
    // facts, and the caller's comparisons fail instead of a null pointer being used.
    return {FactsOf(root), child ? FactsOf(child) : ElementFacts{}};
}

TEST(CommunicationErrorTest, TheDocumentCarriesTheGivenFields)
{
    // The element keeps this namespace in all cases, whatever namespace the root is given.
    const std::string fdt = "x-schema:FDTDataTypesSchema.xml";
    const struct
    {
        const char* name;
        FdtCommunicationError error;
        const char16_t* tag;
        const char16_t* code;
        const char16_t* descriptor;
        const char16_t* rootNamespace;
        // The expected attributes show which fields are optional: an empty code or descriptor
        // leaves its attribute out, while an empty tag is still written as tag="". An enum value
        // outside the family gives an empty communicationError.
        Attributes attributes;
    } cases[] = {
        {"timeout, no code and descriptor",
         FdtCommunicationError::Timeout,
         u"T",
         u"",
         u"",
         u"",
         {{"communicationError", "timeout"}, {"tag", "T"}}},
        {"with code and descriptor",
         FdtCommunicationError::Abort,
         u"TT 301",
         u"17",
         u"Gerät antwortet nicht",
         u"x-schema:FDTHARTCommunicationSchema.xml",
         {{"communicationError", "abort"},
          {"tag", "TT 301"},
          {"errorCode", "17"},
          {"descriptor", "Gerät antwortet nicht"}}},
        {"empty tag",
         FdtCommunicationError::Busy,
         u"",
         u"",
         u"d",
         u"",
         {{"communicationError", "busy"}, {"tag", ""}, {"descriptor", "d"}}},
        {"value outside the family",
         static_cast<FdtCommunicationError>(0),
         u"T",
         u"5",
         u"",
         u"",
         {{"communicationError", ""}, {"tag", "T"}, {"errorCode", "5"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        _bstr_t xml;
        BuildCommunicationErrorDocument(xml, c.error, c.tag, c.code, c.descriptor, c.rootNamespace);
        // The facts are read from the parsed document, not from the string, so quoting and spacing
        // in the builder's output may change without breaking the test.
        const auto [root, element] = Reload(xml);
        EXPECT_EQ(root.name, "FDT");
        EXPECT_EQ(root.namespaceURI, U8(c.rootNamespace));
        // Namespace declarations were filtered out by FactsOf, so this allows them on the root and
        // refuses other attributes.
        EXPECT_TRUE(root.attributes.empty());
        EXPECT_EQ(element.name, "fdt:CommunicationError");
        EXPECT_EQ(element.namespaceURI, fdt);
        EXPECT_EQ(element.attributes, c.attributes);
        // The builder's output has to pass the check with the root namespace empty as well as set.
        EXPECT_TRUE(ContainsCommunicationError(xml)) << U8(xml);
    }
}

TEST(CommunicationErrorTest, TheCheckFindsThePrefixedElementAtAnyDepth)
{
    // The second row has the fdt prefix with another element name, the third the right name
    // without prefix or namespace. Neither may count as a communication error.
    const struct
    {
        const char* name;
        const char16_t* xml;
        bool contains;
    } cases[] = {
        {"deep",
         u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><a><b><fdt:CommunicationError "
         u"communicationError='busy' tag='T'/></b></a></FDT>",
         true},
        {"absent", u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:Other/></FDT>", false},
        {"without a prefix", u"<FDT><CommunicationError tag='T'/></FDT>", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContainsCommunicationError(c.xml), c.contains);
    }

    // EXPECT_THROW could check the type alone; the catch block also needs the error code. The root
    // is never closed, so the check has to raise for text that does not parse rather than answer
    // false.
    try
    {
        (void)ContainsCommunicationError(u"<FDT>");
        // Reached when nothing was raised. FAIL records the failure and returns, so it does not
        // run into the catch block.
        FAIL() << "no exception";
    }
    catch (const CBaseException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), ERR_INVALID_XML_FORMAT);
    }
}

} // namespace
