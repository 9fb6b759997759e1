// The comparer's equality rules: what must not matter (attribute and sibling
// order, namespace declarations, text) and what must (values, counts, depth,
// and where a name ends and its value begins).
#include "framework/foundation/XMLComparer.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(XMLComparerTest, TreesWithTheSameAttributeDataAreEqual)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    const Case cases[] = {
        {u"<E a='1' b='2'/>", u"<E b='2' a='1'/>", true},
        {u"<E><C x='1'/><D y='2'/></E>", u"<E><D y='2'/><C x='1'/></E>", true},
        {u"<E xmlns:p='urn:p' xmlns='urn:d' a='1'/>", u"<E a='1'/>", true},
        {u"<E a='1'>one<!--c--></E>", u"<E a='1'>two</E>", true},
        {u"<E><C x='1'/></E>", u"<F><C x='1'/></F>", true}, // the root's name stands only in its own records
        {u"<E a='x'/>", u"<E a='X'/>", false},
        {u"<E><C x='1'/><C x='1'/></E>", u"<E><C x='1'/></E>", false},
        {u"<E a:b='c' xmlns:a='urn:a'/>", u"<E a='b:c'/>", false},
        {u"<E><C><G a='1'/></C></E>", u"<E><C/><G a='1'/></E>", false},
        {u"<E a='1'/>", u"<F a='1'/>", false},
        {u"<E a='1'/>", u"<E a='1' b=''/>", false},
    };
    const CXMLComparer comparer;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(xmltest::U8(_bstr_t(c.a)) + " vs " + xmltest::U8(_bstr_t(c.b)));
        const IXMLDOMDocument2Ptr a = xmltest::Parse(c.a);
        const IXMLDOMDocument2Ptr b = xmltest::Parse(c.b);
        IXMLDOMElementPtr rootA;
        IXMLDOMElementPtr rootB;
        ASSERT_EQ(a->get_documentElement(&rootA), S_OK);
        ASSERT_EQ(b->get_documentElement(&rootB), S_OK);
        EXPECT_EQ(comparer.IsEqual(rootA, rootB), c.equal);
        EXPECT_EQ(comparer.IsEqual(rootB, rootA), c.equal);
    }
}

TEST(XMLComparerTest, AMissingNodeIsAComError)
{
    const IXMLDOMDocument2Ptr a = xmltest::Parse(u"<E/>");
    EXPECT_EQ(xmltest::RaisedComError([&] { (void)CXMLComparer().IsEqual(a, nullptr); }), E_POINTER);
}

} // namespace
