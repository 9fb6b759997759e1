// CViewDataDocument: the answer document's root, its ControlData elements
// with their attributes in order, the control's way of reading it back, and a
// failed document creation.
#include "framework/documents/ViewDataDocument.h"

#include "tests/framework/documents/DocumentTreeSupport.h"

#include "framework/foundation/XMLUtilities.h"

#include "platform/xml/MsXml.h"

#include <gtest/gtest.h>

namespace {

using doctest::AttributeList;

/// The "value" of the first element at any depth whose "tag" is `tag`: how a
/// user interface reads an answer.
std::string ValueOf(IXMLDOMDocument2* answer, const std::u16string& tag)
{
    const _bstr_t query = _bstr_t(u"//*[@tag=\"") + _bstr_t(tag) + _bstr_t(u"\"]");
    IXMLDOMNodePtr element;
    EXPECT_EQ(answer->selectSingleNode(query, &element), S_OK);
    // A missing element yields a marker text, so the caller's comparison fails with a readable
    // value and nothing is read from a null element.
    if (!element)
        return "<none>";
    return xmltest::U8(CXMLUtilities::GetAttributeValue(element, u"", u"value", true));
}

TEST(ViewDataDocumentTest, ControlDataCarriesItsAttributesInOrder)
{
    // The rows settle when an attribute is written. An empty unit leaves "unit" out, but a unit of
    // one blank is written as " ". The value is written even when it is empty, and the two flags
    // appear as "1" or "0" in each row.
    const struct
    {
        const char16_t* unit;
        // Held as _bstr_t, not as a character pointer, so the table can list a default-constructed
        // string next to the empty literal; both must give value="".
        _bstr_t value;
        bool enabled;
        bool modified;
        AttributeList expected;
    } cases[] = {
        {u"", u"20.5", true, false, {{"tag", "T"}, {"value", "20.5"}, {"enabled", "1"}, {"modified", "0"}}},
        {u" ",
         u"20.5",
         false,
         true,
         {{"tag", "T"}, {"value", "20.5"}, {"unit", " "}, {"enabled", "0"}, {"modified", "1"}}},
        {u"mA",
         u"4.000",
         true,
         true,
         {{"tag", "T"}, {"value", "4.000"}, {"unit", "mA"}, {"enabled", "1"}, {"modified", "1"}}},
        {u"mA",
         _bstr_t(),
         false,
         false,
         {{"tag", "T"}, {"value", ""}, {"unit", "mA"}, {"enabled", "0"}, {"modified", "0"}}},
        {u"", u"", true, false, {{"tag", "T"}, {"value", ""}, {"enabled", "1"}, {"modified", "0"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(xmltest::U8(_bstr_t(c.unit)) + "|" + xmltest::U8(c.value));
        CViewDataDocument builder;
        const IXMLDOMElementPtr added = builder.AddControlData(u"T", c.value, c.unit, c.enabled, c.modified);
        ASSERT_NE(added, nullptr);
        // The same list is checked twice: here on the element in the builder's own tree, and below
        // after the text was parsed again. An attribute lost or moved while the document is turned
        // into text shows only in the second check.
        EXPECT_EQ(doctest::Attributes(added), c.expected);

        const IXMLDOMDocument2Ptr answer = doctest::Reparse(builder.GetXML());
        ASSERT_NE(answer, nullptr);
        const IXMLDOMElementPtr root = doctest::Root(answer);
        EXPECT_EQ(doctest::Name(root), "ViewData");
        // Attributes() lists namespace declarations too, so this also says that the root declares
        // no namespace.
        EXPECT_TRUE(doctest::Attributes(root).empty());
        const auto children = doctest::ChildElements(root);
        // Stops the test on a wrong child count, because children[0] is read next.
        ASSERT_EQ(doctest::ChildNames(root), (std::vector<std::string>{"ControlData"}));
        EXPECT_EQ(doctest::Attributes(children[0]), c.expected);
    }
}

TEST(ViewDataDocumentTest, EmptyBuilderIsTheRootAlone)
{
    CViewDataDocument builder;
    const IXMLDOMDocument2Ptr answer = doctest::Reparse(builder.GetXML());
    ASSERT_NE(answer, nullptr);
    // Asks the document node, not the root, so a second top-level element would show up here.
    EXPECT_EQ(doctest::ChildNames(answer), (std::vector<std::string>{"ViewData"}));
    const IXMLDOMElementPtr root = doctest::Root(answer);
    EXPECT_TRUE(doctest::Attributes(root).empty());
    IXMLDOMNodePtr child;
    // Stricter than ChildNames(), which skips whatever is not an element: S_FALSE means there is
    // not even a text node below the root.
    EXPECT_EQ(root->get_firstChild(&child), S_FALSE);
}

// The builder does not merge entries with the same tag: "Tag" is added twice and three children
// result. A reader that searches by tag gets "first", so "second" can be reached only by position
// or through the element that was returned.
TEST(ViewDataDocumentTest, ValuesStayInTheirOrderAndTheFirstOfATagIsRead)
{
    CViewDataDocument builder;
    builder.AddControlData(u"Tag", u"first", u"", true, false);
    builder.AddControlData(u"Descriptor", u"middle", u"", true, false);
    const IXMLDOMElementPtr last = builder.AddControlData(u"Tag", u"second", u"", true, false);

    const IXMLDOMDocument2Ptr answer = doctest::Reparse(builder.GetXML());
    ASSERT_NE(answer, nullptr);
    const auto children = doctest::ChildElements(doctest::Root(answer));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(xmltest::U8(CXMLUtilities::GetAttributeValue(children[2], u"", u"value", true)), "second");
    // The returned element must be the one just added, not an earlier one with the same tag.
    EXPECT_EQ(xmltest::U8(CXMLUtilities::GetAttributeValue(last, u"", u"value", true)), "second");
    EXPECT_EQ(ValueOf(answer, u"Tag"), "first");
    EXPECT_EQ(ValueOf(answer, u"Descriptor"), "middle");
}

// Quotes, angle brackets, an ampersand and apostrophes have to be escaped when the document
// becomes text. Without that the reparse would fail or the value would come back changed. The
// blank in the tag also passes through the query of ValueOf().
TEST(ViewDataDocumentTest, MarkupCharactersRoundTrip)
{
    CViewDataDocument builder;
    builder.AddControlData(u"Long Tag", u"a \"b\" <c> & 'd'", u"", true, false);

    const IXMLDOMDocument2Ptr answer = doctest::Reparse(builder.GetXML());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(ValueOf(answer, u"Long Tag"), "a \"b\" <c> & 'd'");
}

TEST(ViewDataDocumentTest, FailedDocumentCreationFailsConstruction)
{
    // Arms a single failure, so it has to stand directly before the construction under test;
    // another document created in between would use it up.
    FailNextDOMDocumentCreation();
    EXPECT_EQ(xmltest::RaisedComError([] { CViewDataDocument builder; }), E_POINTER);

    CViewDataDocument afterwards; // only the next creation failed
    // Building, writing and parsing again must all work once the armed failure is spent.
    EXPECT_EQ(doctest::Name(doctest::Root(doctest::Reparse(afterwards.GetXML()))), "ViewData");
}

} // namespace
