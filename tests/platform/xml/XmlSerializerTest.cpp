// The xml text: its fixed forms, escaping that survives a reload, the
// namespace declarations a node's own text carries, and trees of any depth.
#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

/// The document element of `xml` loaded alone.
IXMLDOMElementPtr Reload(const std::string& xml)
{
    IXMLDOMDocument2Ptr document = Parse(Utf8ToUtf16(xml));
    return DocumentElement(document);
}

IXMLDOMNodePtr CreateNode(IXMLDOMDocument2* document, const char16_t* name, const char16_t* uri)
{
    IXMLDOMNodePtr node;
    EXPECT_EQ(document->createNode(_variant_t(SHORT{1}), _bstr_t(name), _bstr_t(uri), &node), S_OK);
    return node;
}

} // namespace

TEST(XmlSerializerTest, FixedForms)
{
    struct Case
    {
        const char16_t* source;
        const char* xml;
    };
    const Case cases[] = {
        {u"<x></x>", "<x/>"},
        {u"<?xml version='1.0' encoding='UTF-8' ?>\n<a c='1' b=\"2\">\n  <x/>\n</a>",
         "<?xml version=\"1.0\"?><a c=\"1\" b=\"2\"><x/></a>"},
        {u"<a><![CDATA[x<y]]><!--note--><?pi data?>t</a>", "<a><![CDATA[x<y]]><!--note--><?pi data?>t</a>"},
        {u"<!DOCTYPE a [<!ENTITY e 'E'>]><a>&e;</a>", "<a>E</a>"},
        {u"<p:a xmlns:p='urn:p' xmlns='urn:d'><b/></p:a>", "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><b/></p:a>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(Xml(Parse(c.source)), c.xml);
    }
}

TEST(XmlSerializerTest, TextAndValuesSurviveAReload)
{
    const std::u16string value = u"a&b<c>d\"e'f\tg\nh\ri  ";
    const std::u16string text = u"  x & y < z > w\r\n\tend ";
    IXMLDOMDocument2Ptr document = Parse(u"<r/>");
    IXMLDOMElementPtr root = DocumentElement(document);
    ASSERT_EQ(root->setAttribute(_bstr_t(u"v"), _variant_t(_bstr_t(value))), S_OK);
    ASSERT_EQ(root->put_text(_bstr_t(text)), S_OK);
    IXMLDOMNodePtr comment;
    IXMLDOMElementPtr reloaded = Reload(Xml(document));
    EXPECT_EQ(Value(Find(reloaded, u"@v")), Utf16ToUtf8(value));
    _bstr_t reloadedText;
    reloaded->get_text(reloadedText.GetAddress());
    EXPECT_EQ(U8(reloadedText), Utf16ToUtf8(text));

    // A CDATA text holding the section's end marker is split, not broken.
    IXMLDOMDocument2Ptr cdata = Parse(u"<r><![CDATA[a]]></r>");
    IXMLDOMNodePtr section;
    DocumentElement(cdata)->get_firstChild(&section);
    ASSERT_EQ(section->put_nodeValue(_variant_t(u"x]]>y")), S_OK);
    reloaded = Reload(Xml(cdata));
    reloaded->get_text(reloadedText.GetAddress());
    EXPECT_EQ(U8(reloadedText), "x]]>y");
    // A comment text that its markup cannot hold is refused.
    IXMLDOMNodePtr note;
    Parse(u"<r><!--c--></r>")->selectSingleNode(_bstr_t(u"/r"), &note);
    note->get_firstChild(&comment);
    EXPECT_EQ(comment->put_nodeValue(_variant_t(u"a--b")), E_FAIL);
}

TEST(XmlSerializerTest, ANodesOwnTextCarriesTheDeclarationsItNeeds)
{
    IXMLDOMDocument2Ptr information =
        Parse(u"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
              u"<DtmDeviceTypes><fdt:DtmDeviceType fdt:name='A'><fdt:BusCategory/><Extra/></fdt:DtmDeviceType>"
              u"</DtmDeviceTypes></FDT>");
    for (const char16_t* query : {u"//fdt:DtmDeviceType", u"//Extra", u"//DtmDeviceTypes"})
    {
        SCOPED_TRACE(Utf16ToUtf8(query));
        IXMLDOMNodePtr node = Find(information, query);
        IXMLDOMElementPtr reloaded = Reload(Xml(node));
        EXPECT_EQ(Dump(reloaded), Dump(node)) << Xml(node);
    }
    EXPECT_EQ(NamespaceUri(Reload(Xml(Find(information, u"//fdt:DtmDeviceType")))), "x-schema:FDTDataTypesSchema.xml");

    // Created nodes: a qualified name without URI gets no declaration, one with a URI does.
    IXMLDOMDocument2Ptr document = NewDocument();
    IXMLDOMElementPtr plain;
    ASSERT_EQ(document->createElement(_bstr_t(u"fdt:X"), &plain), S_OK);
    EXPECT_EQ(Xml(plain), "<fdt:X/>");
    EXPECT_EQ(Xml(CreateNode(document, u"p:X", u"urn:a")), "<p:X xmlns:p=\"urn:a\"/>");

    // A tree built from created nodes declares what it needs where it needs it.
    IXMLDOMNodePtr root = CreateNode(document, u"FDT", u"urn:d");
    IXMLDOMNodePtr typed = CreateNode(document, u"fdt:T", u"urn:f");
    IXMLDOMElementPtr bare;
    document->createElement(_bstr_t(u"SlaveAddress"), &bare);
    ASSERT_EQ(document->appendChild(root, nullptr), S_OK);
    ASSERT_EQ(root->appendChild(typed, nullptr), S_OK);
    ASSERT_EQ(root->appendChild(bare, nullptr), S_OK);
    EXPECT_EQ(Xml(document), "<FDT xmlns=\"urn:d\"><fdt:T xmlns:fdt=\"urn:f\"/><SlaveAddress/></FDT>");
    EXPECT_EQ(Xml(bare), "<SlaveAddress xmlns=\"urn:d\"/>") << "an unprefixed name uses the default around it";
    EXPECT_EQ(Xml(typed), "<fdt:T xmlns:fdt=\"urn:f\"/>");

    // A differing binding is redeclared; the reload keeps every URI.
    IXMLDOMDocument2Ptr bound = Parse(u"<p:r xmlns:p='urn:a'><p:c/></p:r>");
    IXMLDOMNodePtr other = CreateNode(bound, u"p:o", u"urn:b");
    ASSERT_EQ(DocumentElement(bound)->appendChild(other, nullptr), S_OK);
    IXMLDOMElementPtr reloaded = Reload(Xml(bound));
    EXPECT_EQ(Dump(reloaded), Dump(DocumentElement(bound))) << Xml(bound);
    EXPECT_EQ(NamespaceUri(Find(reloaded, u"p:o")), "urn:b");

    // A prefix declared with an empty URI cannot be written (it would not reload); an
    // empty default declaration can, and keeps its subtree out of the default namespace.
    IXMLDOMDocument2Ptr undeclared = Parse(u"<r xmlns='urn:d'><c xmlns=''><e/></c></r>");
    IXMLDOMElementPtr c = Find(undeclared, u"//c");
    ASSERT_EQ(c->setAttribute(_bstr_t(u"xmlns:p"), _variant_t(u"")), S_OK);
    EXPECT_EQ(Xml(undeclared), "<r xmlns=\"urn:d\"><c xmlns=\"\"><e/></c></r>");
    reloaded = Reload(Xml(undeclared));
    EXPECT_EQ(NamespaceUri(Find(reloaded, u"//e")), "");
}

TEST(XmlSerializerTest, ATreeBuiltDeeperThanAParseAllowsIsWrittenWithoutExhaustingTheStack)
{
    // The parser refuses such depths, but the DOM builds them (from the bottom up, each
    // append costs little), and their text must still come out whole.
    constexpr int kDepth = 100000;
    IXMLDOMDocument2Ptr document = NewDocument();
    IXMLDOMNodePtr top;
    for (int level = 0; level < kDepth; ++level)
    {
        IXMLDOMElementPtr element;
        ASSERT_EQ(document->createElement(_bstr_t(u"e"), &element), S_OK);
        if (top)
        {
            ASSERT_EQ(element->appendChild(top, nullptr), S_OK);
        }
        top = element;
    }
    const std::string xml = Xml(top);
    EXPECT_EQ(xml.size(), std::size_t(kDepth - 1) * 7 + 4);
    EXPECT_EQ(xml.substr(0, 9), "<e><e><e>");
    EXPECT_EQ(xml.substr(xml.size() - 12), "</e></e></e>");
}
