// The node iterator: the walk in document order, its rewind, the values of
// attributes and elements, and the calls before a document is loaded.
#include "framework/foundation/XMLNodeIterator.h"

#include "framework/foundation/ErrorCode.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xmltest::U8;

/// The texts of the values of the nodes still ahead.
std::vector<std::string> Walk(CXMLNodeIterator& iterator)
{
    // Starts at the iterator's present position, not at the first node, so after one MoveNext it
    // gives only the rest: "1", "2", "3" in the rewind check below.
    std::vector<std::string> values;
    while (iterator.MoveNext())
        values.push_back(U8(static_cast<_bstr_t>(iterator.GetValue())));
    return values;
}

TEST(XMLNodeIteratorTest, WalksTheSelectionInDocumentOrderAndRewinds)
{
    CXMLNodeIterator iterator;
    // The query picks attributes named a at any depth. b='x' is passed over, and the values 0 to 3
    // number the matches in document order.
    iterator.Load(u"<r a='0'><e a='1'/><e b='x'><f a='2'/></e><e a='3'/></r>", u"//@a", false,
                  GetNullNamespaceManager());
    EXPECT_EQ(Walk(iterator), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_FALSE(iterator.MoveNext());
    EXPECT_FALSE(iterator.GetCurrentNode());
    EXPECT_EQ(xmltest::RaisedComError([&] { (void)iterator.GetValue(); }), E_POINTER);

    // Reset puts the iterator in front of the first node, so MoveNext must run before a node can
    // be read.
    iterator.Reset();
    ASSERT_TRUE(iterator.MoveNext());
    EXPECT_EQ(xmltest::Xml(iterator.GetCurrentNode()), "a=\"0\"");
    EXPECT_EQ(Walk(iterator), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(XMLNodeIteratorTest, ElementsHaveANullValue)
{
    CXMLNodeIterator iterator;
    iterator.Load(u"<r><e/></r>", u"//e", false, GetNullNamespaceManager());
    ASSERT_TRUE(iterator.MoveNext());
    // Turning this VT_NULL into text, as Walk does, would raise a COM error, so Walk suits
    // selections of attributes.
    EXPECT_EQ(iterator.GetValue().vt, VT_NULL);
}

TEST(XMLNodeIteratorTest, WithoutDocumentNothingCanBeWalked)
{
    CXMLNodeIterator iterator;
    EXPECT_EQ(xmltest::RaisedComError([&] { iterator.Reset(); }), E_POINTER);
    EXPECT_EQ(xmltest::RaisedComError([&] { (void)iterator.MoveNext(); }), E_POINTER);
}

TEST(XMLNodeIteratorTest, AFailedLoadLeavesNothingToWalk)
{
    CXMLNodeIterator iterator;
    iterator.Load(u"<r a='0'/>", u"//@a", false, GetNullNamespaceManager());
    // Standing on a node first makes the null current node further down the work of the failed
    // load.
    ASSERT_TRUE(iterator.MoveNext());
    EXPECT_EQ(xmltest::RaisedCode([&] { iterator.Load(u"<r>", u"//@a", false, GetNullNamespaceManager()); }),
              ERR_INVALID_XML_FORMAT);
    EXPECT_FALSE(iterator.GetCurrentNode());
    EXPECT_FALSE(iterator.MoveNext());
    // Reset completes here, whereas on an iterator that never loaded it raises E_POINTER.
    iterator.Reset();
    EXPECT_FALSE(iterator.MoveNext());
}

} // namespace
