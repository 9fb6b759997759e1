// The node utilities: reads with and without "required", writes whose target
// is missing, removal and replacement, the insertion rules and the copy of a
// node. Each edit is checked on the document's text.
#include "framework/foundation/XMLUtilities.h"

#include "framework/foundation/ErrorCode.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using xmltest::Parse;
using xmltest::Select;
using xmltest::U8;
using xmltest::Xml;

// Shared input of the read, write and refusal tables: item carries one prefixed and one plain
// attribute plus text, and empty has nothing. The expected texts show it with double quotes,
// because the DOM writes attributes that way whatever the source used.
constexpr char16_t kItems[] = u"<root xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                              u"<item fdt:tag='T1' name='n'>text</item><empty/></root>";

/// What a read gives: a text, a framework code with its details, or a COM error.
struct Outcome
{
    // The defaults describe a read that completed with an empty text, so Read fills only the
    // fields for the way the call ended. The comparison covers the four fields together: a row
    // that expects "n" also demands code 0, no details and S_OK.
    std::string value;
    int code = 0;
    std::string details;
    HRESULT comError = S_OK;
    bool operator==(const Outcome&) const = default;
};

// gtest finds this overload by argument-dependent lookup and prints it when EXPECT_EQ fails;
// without it a failed row would show raw bytes. The HRESULT goes out in hex, so a type mismatch
// reads 80020005.
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << "value '" << o.value << "' code " << o.code << " details '" << o.details << "' COM " << std::hex
               << o.comError;
}

// Turns the two ways a read can fail into data, so that one EXPECT_EQ serves successes and
// failures alike. When read() raises, the assignment to value never happens and the text stays
// empty. An exception of another type is not caught here and goes on to gtest.
Outcome Read(const std::function<_bstr_t()>& read)
{
    Outcome outcome;
    try
    {
        outcome.value = U8(read());
    }
    catch (const CBaseException& e)
    {
        outcome.code = e.GetErrorCode();
        outcome.details = U8(e.GetDetails());
    }
    catch (const _com_error& e)
    {
        outcome.comError = e.Error();
    }
    return outcome;
}

// Value, Code and ComError each build the expected Outcome of one ending and leave the other
// fields at their success values. The braces fill Outcome by position, so its field order matters
// here.
Outcome Value(const char* text)
{
    return {text, 0, "", S_OK};
}
Outcome Code(int code, const char* details)
{
    return {"", code, details, S_OK};
}
Outcome ComError(HRESULT hr)
{
    return {"", 0, "", hr};
}

TEST(XMLUtilitiesTest, GetNodeValueAndGetAttributeValue)
{
    const IXMLDOMDocument2Ptr document = Parse(kItems);
    const IXMLDOMNodePtr item = Select(document, u"//item");
    // Both attributes have the base name x. The lookup takes the first one in document order that
    // matches by base or full name, so asking for x gives "1" from a:x, although the second
    // attribute is called exactly x.
    const IXMLDOMDocument2Ptr twoMatches = Parse(u"<e a:x='1' x='2' xmlns:a='urn:a'/>");

    struct Case
    {
        const char* name;
        std::function<_bstr_t()> read;
        Outcome expected;
    };
    // The last argument decides only what happens when the selection or the attribute is not
    // found. A null node gives ERR_INVALID_ARGUMENT even with false, and an element raises
    // DISP_E_TYPEMISMATCH because its null value cannot become text. The details name the part
    // that was missing: "//none" for the XPath, "none" for the attribute. The lambdas refer to the
    // locals above, so they must run within this test.
    const Case cases[] = {
        {"attribute value", [&] { return CXMLUtilities::GetNodeValue(document, u"//item/@name", true); }, Value("n")},
        {"nothing selected, optional", [&] { return CXMLUtilities::GetNodeValue(document, u"//none/@x", false); },
         Value("")},
        {"nothing selected, required", [&] { return CXMLUtilities::GetNodeValue(document, u"//none/@x", true); },
         Code(ERR_INVALID_XPATH, "//none/@x")},
        {"an element has no value", [&] { return CXMLUtilities::GetNodeValue(document, u"//item", false); },
         ComError(DISP_E_TYPEMISMATCH)},
        {"no node to read", [&] { return CXMLUtilities::GetNodeValue(nullptr, u"//item/@name", false); },
         Code(ERR_INVALID_ARGUMENT, "")},

        {"base name finds the prefixed attribute",
         [&] { return CXMLUtilities::GetAttributeValue(document, u"//item", u"tag", true); }, Value("T1")},
        {"full name", [&] { return CXMLUtilities::GetAttributeValue(document, u"//item", u"fdt:tag", true); },
         Value("T1")},
        {"the node itself for an empty XPath",
         [&] { return CXMLUtilities::GetAttributeValue(item, u"", u"name", true); }, Value("n")},
        {"the first attribute in order that matches",
         [&] { return CXMLUtilities::GetAttributeValue(twoMatches, u"/e", u"x", true); }, Value("1")},
        {"missing attribute, optional",
         [&] { return CXMLUtilities::GetAttributeValue(document, u"//item", u"none", false); }, Value("")},
        {"missing attribute, required",
         [&] { return CXMLUtilities::GetAttributeValue(document, u"//item", u"none", true); },
         Code(ERR_MISSING_XML_ATTRIBUTE, "none")},
        {"missing element, optional",
         [&] { return CXMLUtilities::GetAttributeValue(document, u"//none", u"name", false); }, Value("")},
        {"missing element, required",
         [&] { return CXMLUtilities::GetAttributeValue(document, u"//none", u"name", true); },
         Code(ERR_INVALID_XPATH, "//none")},
        {"no node to read from", [&] { return CXMLUtilities::GetAttributeValue(nullptr, u"", u"name", false); },
         Code(ERR_INVALID_ARGUMENT, "")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.read), c.expected);
    }
}

TEST(XMLUtilitiesTest, WritesChangeTheSelectedNodeOrNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(IXMLDOMDocument2*)> write;
        std::string expected;
    };
    // This is kItems after a parse and a write-back, so the rows that expect it prove that a write
    // without a target neither raises nor alters the document.
    const std::string unchanged = "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
                                  "<item fdt:tag=\"T1\" name=\"n\">text</item><empty/></root>";
    // A replaced attribute keeps its position, while a new one goes behind the existing ones. The
    // value a&b is handed over as plain text and escaped to a&amp;b only when the document is
    // written. The replacement row moves the existing empty element into the place of item, which
    // is why one empty remains and not two.
    const Case cases[] = {
        {"node value", [](IXMLDOMDocument2* d) { CXMLUtilities::SetNodeValue(d, u"//item/@fdt:tag", u"T2"); },
         "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><item fdt:tag=\"T2\" "
         "name=\"n\">text</item><empty/></root>"},
        {"node value, nothing selected",
         [](IXMLDOMDocument2* d) { CXMLUtilities::SetNodeValue(d, u"//none/@x", u"v"); }, unchanged},
        {"node value, no node", [](IXMLDOMDocument2*) { CXMLUtilities::SetNodeValue(nullptr, u"//item/@name", u"v"); },
         unchanged},
        {"attribute replaced in place",
         [](IXMLDOMDocument2* d) { CXMLUtilities::SetAttributeValue(d, u"//item", u"fdt:tag", u"T3"); },
         "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><item fdt:tag=\"T3\" "
         "name=\"n\">text</item><empty/></root>"},
        {"attribute added at the end",
         [](IXMLDOMDocument2* d) { CXMLUtilities::SetAttributeValue(d, u"//item", u"extra", u"a&b"); },
         "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><item fdt:tag=\"T1\" name=\"n\" "
         "extra=\"a&amp;b\">text</item>"
         "<empty/></root>"},
        {"attribute of the node itself, from an element",
         [](IXMLDOMDocument2* d) { CXMLUtilities::SetAttributeValue(Select(d, u"//empty"), u"", u"x", u"1"); },
         "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><item fdt:tag=\"T1\" name=\"n\">text</item><empty "
         "x=\"1\"/></root>"},
        {"attribute, nothing selected",
         [](IXMLDOMDocument2* d) { CXMLUtilities::SetAttributeValue(d, u"//none", u"x", u"1"); }, unchanged},
        {"attribute removed",
         [](IXMLDOMDocument2* d) { CXMLUtilities::RemoveXMLAttribute(Select(d, u"//item"), u"name"); },
         "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><item fdt:tag=\"T1\">text</item><empty/></root>"},
        {"element removed", [](IXMLDOMDocument2* d) { CXMLUtilities::RemoveXMLElement(Select(d, u"//item")); },
         "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><empty/></root>"},
        {"element replaced",
         [](IXMLDOMDocument2* d) { CXMLUtilities::ReplaceXMLElement(Select(d, u"//item"), Select(d, u"//empty")); },
         "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><empty/></root>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh document for each row keeps one edit from reaching the next; otherwise the
        // removal of item would leave later rows with nothing to select.
        const IXMLDOMDocument2Ptr document = Parse(kItems);
        c.write(document);
        EXPECT_EQ(Xml(document), c.expected);
    }
}

TEST(XMLUtilitiesTest, EditsWithoutTheirNodesRaise551)
{
    const IXMLDOMDocument2Ptr document = Parse(kItems);
    IXMLDOMNodePtr detached;
    // cloneNode gives an element without a parent, which the remove and replace rows below need.
    // VARIANT_TRUE would copy its children too.
    ASSERT_EQ(Select(document, u"//empty")->cloneNode(VARIANT_TRUE, &detached), S_OK);
    // These edits raise on a null or unattached node, unlike SetNodeValue, which passes over a
    // null node without an error. A document node is refused for attribute removal as well, since
    // a document has no attributes.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"set attribute, no node", [] { CXMLUtilities::SetAttributeValue(nullptr, u"", u"x", u"1"); }},
        {"remove attribute, no node", [] { CXMLUtilities::RemoveXMLAttribute(nullptr, u"x"); }},
        {"remove attribute of a document", [&] { CXMLUtilities::RemoveXMLAttribute(document, u"x"); }},
        {"remove element, no node", [] { CXMLUtilities::RemoveXMLElement(nullptr); }},
        {"remove element without parent", [&] { CXMLUtilities::RemoveXMLElement(detached); }},
        {"replace, no new element", [&] { CXMLUtilities::ReplaceXMLElement(Select(document, u"//item"), nullptr); }},
        {"replace element without parent",
         [&] { CXMLUtilities::ReplaceXMLElement(detached, Select(document, u"//item")); }},
        {"clone, no node", [] { (void)CXMLUtilities::CloneNode(nullptr, u""); }},
    };
    for (const auto& [name, edit] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(xmltest::RaisedCode(edit), ERR_INVALID_ARGUMENT);
    }
    // The rows share one document, so this single comparison shows that none of the refused edits
    // changed it halfway.
    EXPECT_EQ(Xml(document), "<root xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
                             "<item fdt:tag=\"T1\" name=\"n\">text</item><empty/></root>");
}

TEST(XMLUtilitiesTest, ChildrenGoFirstLastOrAfterTheNamedOnes)
{
    struct Case
    {
        const char* name;
        const char16_t* document;
        std::function<void(IXMLDOMDocument2*, IXMLDOMNode*)> insert;
        std::string expected;
    };
    // The base names of the children that have to stay in front of the inserted one.
    const std::vector<_bstr_t> ab = {u"A", u"B"};
    // InsertChildBefore passes the leading children whose base name is in the list and inserts in
    // front of the first one that is not. In A, B, D it passes A and B, stops at D and gives A, B,
    // X, D. When nothing stops it, X goes to the end; a text node stops it at once, so X lands
    // before the text even though A follows. For AppendChild the two flags are copy, then as
    // first.
    const Case cases[] = {
        {"after A and B, before D", u"<p><A/><B/><D/></p>",
         [&](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::InsertChildBefore(Select(d, u"/p"), x, ab); },
         "<p><A/><B/><X/><D/></p>"},
        {"after A and B, at the end", u"<p><A/><B/></p>",
         [&](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::InsertChildBefore(Select(d, u"/p"), x, ab); },
         "<p><A/><B/><X/></p>"},
        {"the order of the names does not matter", u"<p><B/><A/></p>",
         [&](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::InsertChildBefore(Select(d, u"/p"), x, ab); },
         "<p><B/><A/><X/></p>"},
        {"a prefixed name counts by its base name", u"<p xmlns:f='urn:f'><f:A/><D/></p>",
         [&](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::InsertChildBefore(Select(d, u"/p"), x, ab); },
         "<p xmlns:f=\"urn:f\"><f:A/><X/><D/></p>"},
        {"text stops the walk", u"<p>t<A/></p>",
         [&](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::InsertChildBefore(Select(d, u"/p"), x, ab); },
         "<p><X/>t<A/></p>"},
        {"no children", u"<p/>",
         [&](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::InsertChildBefore(Select(d, u"/p"), x, ab); },
         "<p><X/></p>"},
        {"as first", u"<p><A/></p>",
         [](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::AppendChild(Select(d, u"/p"), x, false, true); },
         "<p><X/><A/></p>"},
        {"as first of an empty parent", u"<p/>",
         [](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::AppendChild(Select(d, u"/p"), x, false, true); },
         "<p><X/></p>"},
        {"as last", u"<p><A/></p>",
         [](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::AppendChild(Select(d, u"/p"), x, false, false); },
         "<p><A/><X/></p>"},
        {"a copy, at a selected parent", u"<p><A/></p>",
         [](IXMLDOMDocument2* d, IXMLDOMNode* x) { CXMLUtilities::AppendChildAt(d, u"//A", x, true, false); },
         "<p><A><X/></A></p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const IXMLDOMDocument2Ptr document = Parse(c.document);
        // X comes from a document of its own, so each row also carries a node from one document
        // into another. The target's text cannot tell a copy from a move, which is why the source
        // is checked separately after the loop.
        const IXMLDOMDocument2Ptr source = Parse(u"<X/>");
        const IXMLDOMNodePtr x = Select(source, u"/X");
        c.insert(document, x);
        EXPECT_EQ(Xml(document), c.expected);
    }

    const IXMLDOMDocument2Ptr source = Parse(u"<s><X/></s>");
    const IXMLDOMDocument2Ptr target = Parse(u"<p/>");
    CXMLUtilities::AppendChild(Select(target, u"/p"), Select(source, u"//X"), true, false);
    EXPECT_EQ(Xml(source), "<s><X/></s>"); // a copy leaves the original in place
    EXPECT_EQ(Xml(target), "<p><X/></p>");
}

TEST(XMLUtilitiesTest, InsertionsWithoutParentAreComErrors)
{
    const IXMLDOMDocument2Ptr document = Parse(u"<p/>");
    const IXMLDOMNodePtr p = Select(document, u"/p");
    // A missing parent raises a _com_error with E_POINTER here, not the CBaseException of the
    // refused edits above. RaisedComError is therefore needed: RaisedCode does not catch COM
    // errors and would let them out of the test. A parent that the XPath does not find ends the
    // same way as a null one.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"append, no parent", [&] { CXMLUtilities::AppendChild(nullptr, p, false, false); }},
        {"append at, no node", [&] { CXMLUtilities::AppendChildAt(nullptr, u"/p", p, false, false); }},
        {"append at, parent not found", [&] { CXMLUtilities::AppendChildAt(document, u"//none", p, true, false); }},
        {"insert, no parent", [&] { CXMLUtilities::InsertChildBefore(nullptr, p, {}); }},
    };
    for (const auto& [name, edit] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(xmltest::RaisedComError(edit), E_POINTER);
    }
}

TEST(XMLUtilitiesTest, CloneNodeCopiesAttributesElementsAndTextIntoTheSameDocument)
{
    // The source mixes prefixed and plain attributes, text, a nested element, a comment and a
    // CDATA section, so a node kind lost or rewritten by the copy shows up in the text.
    const IXMLDOMDocument2Ptr document =
        Parse(u"<r xmlns:p='urn:p'><p:src p:a='1' b='2'>text<c d='3'><!--note--><![CDATA[<x>]]></c></p:src></r>");
    const IXMLDOMNodePtr source = Select(document, u"//p:src");

    const IXMLDOMNodePtr renamed = CXMLUtilities::CloneNode(source, u"p:copy");
    // In the source xmlns:p stands on r, outside the copied element, yet the clone's text carries
    // it: without the declaration the prefixes of p:copy and p:a would be unbound once the element
    // stands alone.
    EXPECT_EQ(Xml(renamed),
              "<p:copy xmlns:p=\"urn:p\" p:a=\"1\" b=\"2\">text<c d=\"3\"><!--note--><![CDATA[<x>]]></c></p:copy>");
    const IXMLDOMNodePtr sameName = CXMLUtilities::CloneNode(source, u"");
    EXPECT_EQ(Xml(sameName),
              "<p:src xmlns:p=\"urn:p\" p:a=\"1\" b=\"2\">text<c d=\"3\"><!--note--><![CDATA[<x>]]></c></p:src>");

    _bstr_t uri;
    ASSERT_EQ(renamed->get_namespaceURI(uri.GetAddress()), S_OK);
    EXPECT_EQ(U8(uri), "urn:p");
    IXMLDOMNodePtr parent;
    // S_FALSE is the DOM's answer for no parent. The clone belongs to the document but is not
    // inserted anywhere, so the caller has to place it.
    EXPECT_EQ(renamed->get_parentNode(&parent), S_FALSE);
    IXMLDOMDocument2Ptr owner;
    ASSERT_EQ(renamed->get_ownerDocument(&owner), S_OK);
    EXPECT_TRUE(owner == document);
}

} // namespace
