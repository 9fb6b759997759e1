// Loading: what a parse keeps, how failures are reported, files and their
// encodings, the refusal to read anything external, and the validator seam.
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlValidator.h"

#include "XmlTestSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

using namespace xmltest;

namespace {

struct ErrorReport
{
    LONG code = 0;
    LONG line = 0;
    LONG linepos = 0;
    LONG filepos = 0;
    std::string srcText;
    std::string url;
    std::string reason;
};

ErrorReport LastError(IXMLDOMDocument2* document)
{
    IXMLDOMParseErrorPtr error;
    EXPECT_EQ(document->get_parseError(&error), S_OK);
    ErrorReport report;
    error->get_errorCode(&report.code);
    error->get_line(&report.line);
    error->get_linepos(&report.linepos);
    error->get_filepos(&report.filepos);
    _bstr_t text;
    error->get_srcText(text.GetAddress());
    report.srcText = U8(text);
    error->get_url(text.GetAddress());
    report.url = U8(text);
    error->get_reason(text.GetAddress());
    report.reason = U8(text);
    return report;
}

/// Loads `text` and expects the load to fail; the document is then empty.
ErrorReport FailingLoad(IXMLDOMDocument2* document, std::u16string_view text)
{
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(document->loadXML(_bstr_t(text), &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    IXMLDOMNodePtr child;
    EXPECT_EQ(document->get_firstChild(&child), S_FALSE) << "a failed load leaves the document empty";
    return LastError(document);
}

VARIANT_BOOL LoadFile(IXMLDOMDocument2* document, const std::filesystem::path& path)
{
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(_variant_t(path.c_str()), &loaded);
    return loaded;
}

// A scratch directory for the test's files, removed afterwards.
class XmlFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_directory = std::filesystem::temp_directory_path() /
                      (std::string("xml-") + info->name() + "-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_directory);
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::path path = m_directory / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path m_directory;
};

// A schema collection with the validator seam: it refuses an element named "bad",
// gives the root a default attribute state="default" and each "ok" child a default
// attribute in "urn:t" under the prefix its scope binds to that namespace.
class FakeValidator final : public IXmlDocumentValidator
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid != IID_IUnknown && riid != IID_IXmlDocumentValidator)
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IXmlDocumentValidator*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        ULONG count = --m_references;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT ValidateDocument(XmlDocument& document, XmlValidationError& error) override
    {
        ++m_calls;
        XmlNode* root = document.DocumentElement();
        for (XmlNode* child : root->Children())
        {
            if (child->Name() == u"bad")
            {
                error.reason = u"Element 'bad' is not allowed here.";
                error.line = child->SourceLine();
                error.linepos = child->SourceColumn();
                return XML_E_INVALID;
            }
            std::u16string prefix = child->LookupPrefix(u"urn:t");
            if (child->Name() == u"ok" && !prefix.empty())
                child->AppendAttribute(*document.NewAttribute(prefix + u":kind", u"urn:t", u"t"));
        }
        if (!root->FindAttribute(u"state"))
            root->AppendAttribute(*document.NewAttribute(u"state", u"", u"default"));
        return S_OK;
    }

    int Calls() const { return m_calls; }

private:
    ~FakeValidator() = default;
    std::atomic<ULONG> m_references{1};
    int m_calls = 0;
};

} // namespace

TEST(XmlParserTest, KeepsMarkupAndNonBlankTextExactly)
{
    IXMLDOMDocument2Ptr document = Parse(u"<?xml version='1.0'?>\n<!DOCTYPE a>\n<a>\n  <b> x </b>\n  <!--c-->\n"
                                         u"  <?p d?>\n  <![CDATA[  ]]>\n  t&amp;&#65;\n</a>");
    IXMLDOMElementPtr root = DocumentElement(document);
    EXPECT_EQ(Xml(document), "<?xml version=\"1.0\"?><a><b> x </b><!--c--><?p d?><![CDATA[  ]]>\n  t&amp;A\n</a>");
    IXMLDOMNodeListPtr children;
    document->get_childNodes(&children);
    LONG length = 0;
    children->get_length(&length);
    EXPECT_EQ(length, 2) << "declaration and element; no DOCTYPE, no blank text";
}

TEST(XmlParserTest, FailuresReportCodeAndPosition)
{
    struct Case
    {
        const char16_t* text;
        HRESULT code;
        LONG line;
        LONG linepos; // 0: not checked
        const char* srcText;
    };
    const Case cases[] = {
        {u"<a>\n<b>\n<c></b>\n</a>", XML_E_NOT_WELL_FORMED, 3, 0, "<c></b>"},
        {u"<a>\r\n  <p:b/>\r\n</a>", XML_E_UNDECLARED_PREFIX, 2, 3, "  <p:b/>"},
        {u"<a q:x='1'/>", XML_E_UNDECLARED_PREFIX, 1, 1, "<a q:x='1'/>"},
        {u"", XML_E_NOT_WELL_FORMED, 1, 0, ""},
        {u"<a>&undefined;</a>", XML_E_UNDEFINED_ENTITY, 1, 0, "<a>&undefined;</a>"},
        {u"<a xmlns:p=''/>", XML_E_NOT_WELL_FORMED, 1, 0, "<a xmlns:p=''/>"},
        {u"<a/><b/>", XML_E_NOT_WELL_FORMED, 1, 0, "<a/><b/>"},
        // The parser points at the name in the wrong end tag.
        {u"<a>\u00e4\U0001F600<b></a>", XML_E_NOT_WELL_FORMED, 1, 12, "<a>\u00e4\U0001F600<b></a>"},
    };
    IXMLDOMDocument2Ptr document = NewDocument();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        ErrorReport report = FailingLoad(document, c.text);
        EXPECT_EQ(report.code, c.code) << report.reason;
        EXPECT_EQ(report.line, c.line);
        if (c.linepos != 0)
        {
            EXPECT_EQ(report.linepos, c.linepos);
        }
        EXPECT_EQ(report.srcText, c.srcText);
        EXPECT_FALSE(report.reason.empty());
        EXPECT_EQ(report.reason.find('\n'), std::string::npos) << "one line";
    }
    // The offset counts characters (a surrogate pair counts two).
    ErrorReport report = FailingLoad(document, u"<a>\u00e4\U0001F600<b></a>");
    EXPECT_EQ(report.filepos, 11);

    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(document->loadXML(_bstr_t(u"<ok/>"), &loaded), S_OK);
    EXPECT_EQ(LastError(document).code, 0) << "a success clears the error";
}

TEST(XmlParserTest, LoadXmlIgnoresTheEncodingDeclaration)
{
    IXMLDOMDocument2Ptr document = Parse(u"<?xml version='1.0' encoding='ISO-8859-1'?><a v='\u00e4\u20ac'/>");
    EXPECT_EQ(Value(Find(document, u"/a/@v")), "\u00e4\u20ac");
}

TEST_F(XmlFiles, FilesAreDecodedByTheirMarkOrDeclaration)
{
    const std::string utf8Body = "<a v='\xC3\xA4'/>";
    auto utf16 = [](bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : std::u16string(u"<a v='\u00e4'/>"))
        {
            char high = static_cast<char>(c >> 8);
            char low = static_cast<char>(c & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"plain.xml", utf8Body},
        {"bom.xml", "\xEF\xBB\xBF" + utf8Body},
        {"utf16le.xml", utf16(false)},
        {"utf16be.xml", utf16(true)},
        {"latin1.xml", "<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xE4'/>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IXMLDOMDocument2Ptr document = NewDocument();
        ASSERT_EQ(LoadFile(document, Write(c.name, c.bytes)), VARIANT_TRUE) << ParseErrorText(document);
        EXPECT_EQ(Value(Find(document, u"/a/@v")), "\u00e4");
    }

    IXMLDOMDocument2Ptr document = NewDocument();
    EXPECT_EQ(LoadFile(document, Write("other.xml", "<?xml version='1.0' encoding='KOI8-R'?><a/>")), VARIANT_FALSE);
    EXPECT_EQ(LastError(document).code, XML_E_NOT_WELL_FORMED);
    std::filesystem::path broken = Write("broken.xml", "<a>\n</b>");
    EXPECT_EQ(LoadFile(document, broken), VARIANT_FALSE);
    ErrorReport report = LastError(document);
    EXPECT_EQ(report.line, 2);
    EXPECT_EQ(report.url, broken.string());
}

TEST_F(XmlFiles, MissingFilesAndUrlsFailAlike)
{
    std::filesystem::path real = Write("real.xml", "<a/>");
    IXMLDOMDocument2Ptr document = Parse(u"<old/>");
    for (const std::string& path : {(m_directory / "missing.xml").string(), m_directory.string(),
                                    "file://" + real.string(), std::string("http://localhost/a.xml"), std::string()})
    {
        SCOPED_TRACE(path);
        VARIANT_BOOL loaded = VARIANT_TRUE;
        EXPECT_EQ(document->load(_variant_t(path.c_str()), &loaded), S_FALSE);
        EXPECT_EQ(loaded, VARIANT_FALSE);
        ErrorReport report = LastError(document);
        EXPECT_EQ(report.code, XML_E_FILE_UNREADABLE);
        EXPECT_EQ(report.url, path);
        EXPECT_EQ(Xml(document), "");
    }
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(document->load(_variant_t(LONG{1}), &loaded), E_INVALIDARG);
}

TEST_F(XmlFiles, NothingExternalIsEverRead)
{
    const std::string marker = "MARKER-7f3a";
    std::filesystem::path text = Write("marker.txt", marker);
    std::filesystem::path dtd =
        Write("marker.dtd", "<!ENTITY m '" + marker + "'><!ATTLIST a x CDATA '" + marker + "'>");
    const std::string textUrl = "file://" + text.string();
    const std::string dtdUrl = "file://" + dtd.string();

    struct Case
    {
        std::string text;
        HRESULT code; // S_OK: the load succeeds
    };
    const Case cases[] = {
        {"<!DOCTYPE a [<!ENTITY e SYSTEM '" + textUrl + "'>]><a>&e;</a>", XML_E_EXTERNAL_ENTITY_REFUSED},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM '" + text.string() + "'>]><a>&e;</a>", XML_E_EXTERNAL_ENTITY_REFUSED},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM '" + textUrl + "'>]><a v='&e;'/>", XML_E_EXTERNAL_ENTITY_REFUSED},
        {"<!DOCTYPE a SYSTEM '" + dtdUrl + "'><a>&m;</a>", XML_E_UNDEFINED_ENTITY},
        {"<!DOCTYPE a SYSTEM '" + dtdUrl + "'><a v='&m;'/>", XML_E_UNDEFINED_ENTITY},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM '" + dtdUrl + "'> %p;]><a>&m;</a>", XML_E_UNDEFINED_ENTITY},
        {"<!DOCTYPE a SYSTEM '" + dtdUrl + "'><a/>", S_OK},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM '" + dtdUrl + "'> %p;]><a/>", S_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        IXMLDOMDocument2Ptr document = NewDocument();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        document->loadXML(_bstr_t(c.text.c_str()), &loaded);
        EXPECT_EQ(loaded, c.code == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(LastError(document).code, c.code);
        EXPECT_EQ(Xml(document).find(marker), std::string::npos);
    }
}

TEST(XmlParserTest, EntityExpansionIsBounded)
{
    std::u16string laughs = u"<!DOCTYPE lolz [<!ENTITY lol0 'lollollollollollollollollollol'>";
    for (int i = 1; i <= 9; ++i)
    {
        std::u16string reference = u"&lol" + Utf8ToUtf16(std::to_string(i - 1)) + u";";
        laughs += u"<!ENTITY lol" + Utf8ToUtf16(std::to_string(i)) + u" '";
        for (int j = 0; j < 10; ++j)
            laughs += reference;
        laughs += u"'>";
    }
    laughs += u"]><lolz>&lol9;</lolz>";
    IXMLDOMDocument2Ptr document = NewDocument();
    EXPECT_EQ(FailingLoad(document, laughs).code, XML_E_NOT_WELL_FORMED);

    // A few expansions well inside the limits are fine.
    IXMLDOMDocument2Ptr small = Parse(u"<!DOCTYPE a [<!ENTITY e 'E'>]><a v='&e;'>&e;&e;</a>");
    EXPECT_EQ(Xml(small), "<a v=\"E\">EE</a>");
}

TEST(XmlParserTest, AnUndefinedEntityFailsAtTheEndOfAnyChain)
{
    // In a document with an external subset, attribute values reach an undefined
    // entity through a chain of declared ones; the chain's length must not matter.
    const auto chain = [](int length, std::u16string_view last) {
        std::u16string text = u"<!DOCTYPE a SYSTEM 'never-read.dtd' [";
        for (int i = 1; i < length; ++i)
            text +=
                u"<!ENTITY e" + Utf8ToUtf16(std::to_string(i)) + u" '&e" + Utf8ToUtf16(std::to_string(i + 1)) + u";'>";
        text += u"<!ENTITY e" + Utf8ToUtf16(std::to_string(length)) + u" '" + std::u16string(last) + u"'>";
        return text + u"]><a v='&e1;'/>";
    };
    for (int length : {1, 7, 8, 9, 40})
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(FailingLoad(NewDocument(), chain(length, u"&undefined;")).code, XML_E_UNDEFINED_ENTITY);
        EXPECT_EQ(Xml(Parse(chain(length, u"end"))), "<a v=\"end\"/>");
    }
}

TEST(XmlParserTest, NestingIsBounded)
{
    auto nested = [](int depth) {
        std::u16string text;
        for (int i = 0; i < depth; ++i)
            text += u"<e>";
        for (int i = 0; i < depth; ++i)
            text += u"</e>";
        return text;
    };
    IXMLDOMDocument2Ptr deepest = Parse(nested(1024));
    IXMLDOMNodePtr copy;
    ASSERT_EQ(deepest->cloneNode(VARIANT_TRUE, &copy), S_OK);
    EXPECT_EQ(Xml(copy).size(), Xml(deepest).size());
    EXPECT_EQ(FailingLoad(NewDocument(), nested(1025)).code, XML_E_NOT_WELL_FORMED);
}

TEST(XmlParserTest, TheValidatorSeamChecksAndCompletesTheTree)
{
    FakeValidator* validator = new FakeValidator();
    IUnknownPtr schemas(static_cast<IUnknown*>(validator), false);
    IXMLDOMDocument2Ptr document = NewDocument();
    ASSERT_EQ(document->putref_schemas(_variant_t(schemas.GetInterfacePtr())), S_OK);

    // Accepted, with a default attribute added: visible to queries and in the text.
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(document->loadXML(_bstr_t(u"<r><ok/></r>"), &loaded), S_OK);
    EXPECT_EQ(Value(Find(document, u"/r/@state")), "default");
    EXPECT_EQ(Xml(document), "<r state=\"default\"><ok/></r>");

    ASSERT_EQ(document->loadXML(_bstr_t(u"<r xmlns:t='urn:t'><ok/><x xmlns:t='urn:other'/><ok/></r>"), &loaded), S_OK);
    EXPECT_EQ(Xml(document), "<r xmlns:t=\"urn:t\" state=\"default\"><ok t:kind=\"t\"/><x xmlns:t=\"urn:other\"/>"
                             "<ok t:kind=\"t\"/></r>");
    EXPECT_EQ(NamespaceUri(Find(document, u"//ok/@t:kind")), "urn:t");

    // Refused: the load fails like a parse error, at the element's position.
    ErrorReport report = FailingLoad(document, u"<r>\n  <bad/>\n</r>");
    EXPECT_EQ(report.code, XML_E_INVALID);
    EXPECT_EQ(report.line, 2);
    EXPECT_EQ(report.linepos, 3);
    EXPECT_EQ(report.filepos, 6);
    EXPECT_EQ(report.srcText, "  <bad/>");
    EXPECT_EQ(report.reason, "Element 'bad' is not allowed here.");
    EXPECT_EQ(validator->Calls(), 3);

    // Without validateOnParse nothing is validated.
    document->put_validateOnParse(VARIANT_FALSE);
    ASSERT_EQ(document->loadXML(_bstr_t(u"<r><bad/></r>"), &loaded), S_OK);
    EXPECT_EQ(validator->Calls(), 3);

    // A schemas object without the seam validates nothing.
    IXMLDOMDocument2Ptr plain = NewDocument();
    IXMLDOMDocument2Ptr notACollection = NewDocument();
    ASSERT_EQ(plain->putref_schemas(_variant_t(static_cast<IUnknown*>(notACollection))), S_OK);
    ASSERT_EQ(plain->loadXML(_bstr_t(u"<r><bad/></r>"), &loaded), S_OK);
    _variant_t held;
    ASSERT_EQ(plain->get_schemas(&held), S_OK);
    EXPECT_EQ(held.vt, VT_UNKNOWN);
}
