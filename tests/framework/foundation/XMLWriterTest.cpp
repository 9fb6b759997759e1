// The document builder: elements in and out of namespaces, attributes, the
// moves to the parent and the COM errors of calls without their node.
#include "framework/foundation/XMLWriter.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using xmltest::U8;

// FDT stays outside any namespace, so the declaration of fdt stands on the child that uses it.
constexpr char kCommunicationError[] =
    "<FDT><fdt:CommunicationError xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" communicationError=\"timeout\" "
    "tag=\"T\" errorCode=\"7\"/></FDT>";

TEST(XMLWriterTest, ANamespacedChildGivesTextThatReloadsAndIsFoundByItsPrefix)
{
    CXMLWriter writer;
    writer.AddElement(u"FDT");
    writer.AddElementNS(u"fdt:CommunicationError", u"x-schema:FDTDataTypesSchema.xml");
    writer.SetAttribute(u"communicationError", _variant_t(u"timeout"));
    writer.SetAttribute(u"tag", _variant_t(u"T"));
    // The LONG goes in as a number and comes out as the text "7".
    writer.SetAttribute(u"errorCode", _variant_t(LONG{7}));
    EXPECT_EQ(U8(writer.GetXML()), kCommunicationError);

    CNamespaceManager fdt;
    fdt.AddNamespace(u"fdt", u"x-schema:FDTDataTypesSchema.xml");
    // The first row shows that the prefix resolves without a mapping from the caller, the second
    // that a supplied mapping works as well.
    const std::pair<const char*, const INamespaceManager*> managers[] = {
        {"null manager", &GetNullNamespaceManager()},
        {"fdt manager", &fdt},
    };
    for (const auto& [name, manager] : managers)
    {
        SCOPED_TRACE(name);
        const IXMLDOMDocument2Ptr reloaded = xmltest::Parse(writer.GetXML().view(), *manager);
        // Select calls straight through the pointer, so a failed reload has to end the test here.
        ASSERT_TRUE(reloaded);
        const IXMLDOMNodePtr found = xmltest::Select(reloaded, u"//fdt:CommunicationError");
        ASSERT_TRUE(found);
        _bstr_t uri;
        ASSERT_EQ(found->get_namespaceURI(uri.GetAddress()), S_OK);
        EXPECT_EQ(U8(uri), "x-schema:FDTDataTypesSchema.xml");
    }
}

TEST(XMLWriterTest, MovingUpFromTheDocumentElementLeavesNoCurrentElement)
{
    // The current element goes from a to b, back to a, to c, back to a and then to none, so c
    // becomes a sibling of b.
    CXMLWriter writer;
    writer.AddElement(u"a");
    writer.AddElement(u"b");
    writer.MoveToParent();
    writer.AddElement(u"c");
    writer.MoveToParent();
    writer.MoveToParent();
    EXPECT_FALSE(writer.GetCurrentElement());
    writer.MoveToParent(); // nothing to move
    EXPECT_EQ(U8(writer.GetXML()), "<a><b/><c/></a>");

    // The document has its document element already: the DOM refuses a second one.
    EXPECT_NE(xmltest::RaisedComError([&] { writer.AddElement(u"d"); }), S_OK);
    // The refused AddElement leaves no current element behind, so SetAttribute has nothing to
    // write to. The same text afterwards shows that neither failed call left a trace.
    EXPECT_EQ(xmltest::RaisedComError([&] { writer.SetAttribute(u"x", _variant_t(u"1")); }), E_POINTER);
    EXPECT_EQ(U8(writer.GetXML()), "<a><b/><c/></a>");
}

TEST(XMLWriterTest, AnAdoptedDocumentGrowsAtTheGivenElement)
{
    const IXMLDOMDocument2Ptr document = xmltest::Parse(u"<r><s/></r>");
    const IXMLDOMElementPtr s = xmltest::Select(document, u"//s");
    // The second argument becomes the current element, so t goes under s and not directly under r.
    CXMLWriter writer(document, s);
    writer.AddElement(u"t");
    writer.SetAttribute(u"v", _variant_t(u"1"));
    EXPECT_EQ(U8(writer.GetXML()), "<r><s><t v=\"1\"/></s></r>");
}

TEST(XMLWriterTest, AWriterWithoutDocumentRaisesComErrors)
{
    // Has to run before the constructor, which creates the document. The constructor does not
    // raise; the null document shows up as E_POINTER at the calls that need it.
    FailNextDOMDocumentCreation();
    CXMLWriter writer;
    EXPECT_FALSE(writer.GetDocument());
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"AddElement", [&] { writer.AddElement(u"a"); }},
        {"AddElementNS", [&] { writer.AddElementNS(u"p:a", u"urn:p"); }},
        {"GetXML", [&] { (void)writer.GetXML(); }},
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(xmltest::RaisedComError(call), E_POINTER);
    }
}

} // namespace
