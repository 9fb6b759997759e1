// The XML loader: parse failures and their report, the warning of a
// validating load without schemas, IsValid and Validate, CheckNamespace, and
// the schema files collected from a folder tree into the schema collection.
#include "framework/foundation/XMLLoaderImpl.h"

#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/XMLWriter.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/TempDirectory.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using xmltest::U8;

namespace {

/// True when one entry of `log` is at `level` and holds `part`.
bool HasEntry(const LogCapture& log, int level, std::u16string_view part)
{
    // The level is turned into one digit, so this works for levels 0 to 9: level 1 gives "Level:
    // 1" and a line break. Header and text must be in the same entry, so a matching text logged at
    // another level does not count.
    const std::u16string header = u"Level: " + std::u16string(1, static_cast<char16_t>(u'0' + level)) + u"\n";
    for (const std::u16string& entry : log.Entries())
        if (entry.find(header) != std::u16string::npos && entry.find(part) != std::u16string::npos)
            return true;
    return false;
}

// Each test gets a new fixture, hence a loader without a schema collection or an earlier error
// text, and a capture that starts with no entries.
class XMLLoaderTest : public testing::Test
{
protected:
    CXMLLoaderImpl m_loader;
    LogCapture m_log;
};

TEST_F(XMLLoaderTest, TextThatIsNotXmlRaises526WithTheParseReportWhichOutlivesLaterLoads)
{
    IXMLDOMDocument2Ptr document;
    const auto error =
        xmltest::Raised([&] { m_loader.LoadFromString(document, u"<a><b></a>", false, GetNullNamespaceManager()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
    // A failed load leaves the caller's pointer empty here, so no half-parsed document gets out.
    EXPECT_FALSE(document);
    const std::string details = U8(error->GetDetails());
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    // The column after "LinePos" is left open.
    EXPECT_EQ(details.rfind("Error #: c00ce550\n Line #: 1\n LinePos #: ", 0), 0u) << details;
    EXPECT_NE(details.find("\n Position in File #: "), std::string::npos) << details;
    EXPECT_NE(details.find("\n Reason in File #: "), std::string::npos) << details;
    EXPECT_NE(details.find("\n Source Text #: <a><b></a>"), std::string::npos) << details;
    // Text loaded from a string has no address, so its report has no URL line, while the report of
    // a failed file load names its path.
    EXPECT_EQ(details.find("Document URL"), std::string::npos) << details;
    EXPECT_EQ(U8(m_loader.GetLastErrorText()), details);

    // A successful load does not clear the error text. A caller that reads GetLastErrorText must
    // therefore already know that its own load failed.
    m_loader.LoadFromString(document, u"<ok/>", false, GetNullNamespaceManager());
    EXPECT_EQ(xmltest::Xml(document), "<ok/>");
    EXPECT_EQ(U8(m_loader.GetLastErrorText()), details);
}

TEST_F(XMLLoaderTest, FilesLoadAndTheirFailuresNameTheUrl)
{
    TempDirectory folder;
    // The two escaped bytes are the UTF-8 form of one letter, a with diaeresis. They come back
    // unchanged below, while the declaration loses its encoding and the quotes become double ones.
    const _bstr_t good = folder.Write("good.xml", "<?xml version='1.0' encoding='UTF-8'?><a x='\xC3\xA4'/>");
    const _bstr_t broken = folder.Write("broken.xml", "<a>\n<b>\n</a>");
    // PathOf only builds the path and nothing is written there, so this load fails for want of a
    // file.
    const _bstr_t missing = folder.PathOf("missing.xml");

    IXMLDOMDocument2Ptr document;
    m_loader.LoadFromFile(document, good, false, GetNullNamespaceManager());
    EXPECT_EQ(xmltest::Xml(document), "<?xml version=\"1.0\"?><a x=\"\xC3\xA4\"/>");

    struct Case
    {
        _bstr_t path;
        std::string reportStart;
    };
    const Case cases[] = {
        {broken, "Error #: c00ce550\n Line #: 3\n"},
        {missing, "Error #: c00ce554\n Line #: 0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(U8(c.path));
        const auto error =
            xmltest::Raised([&] { m_loader.LoadFromFile(document, c.path, false, GetNullNamespaceManager()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
        const std::string details = U8(error->GetDetails());
        EXPECT_EQ(details.rfind(c.reportStart, 0), 0u) << details;
        EXPECT_NE(details.find("\n Document URL #: " + U8(c.path)), std::string::npos) << details;
    }
}

TEST_F(XMLLoaderTest, LoadsApplyTheNamespaceManager)
{
    CNamespaceManager manager;
    manager.AddNamespace(u"p", u"urn:p");
    IXMLDOMDocument2Ptr document;
    m_loader.LoadFromString(document, u"<p:a xmlns:p='urn:p'/>", false, manager);
    // The expected text ends with a space after the declaration. It comes from the manager passed
    // to the load, which is what makes the prefix usable in selections.
    EXPECT_EQ(xmltest::SelectionNamespaces(document), "xmlns:p='urn:p' ");
}

TEST_F(XMLLoaderTest, AValidatingLoadWithoutSchemaCacheWarnsAndParses)
{
    IXMLDOMDocument2Ptr document;
    // The namespace points to a schema that does not exist. With a collection in place the same
    // kind of reference is a validation error, so a document here shows that the text was parsed
    // without being checked.
    m_loader.LoadFromString(document, u"<a xmlns='x-schema:Missing.xml'/>", true, GetNullNamespaceManager());
    EXPECT_TRUE(document);
    EXPECT_TRUE(HasEntry(m_log, LOG_LEVEL_WARNING, u"XML validation not possible. Schema cache is not available yet!"));

    // A second capture, so that the warning logged above does not count against the load that asks
    // for no validation.
    LogCapture plain;
    m_loader.LoadFromString(document, u"<a/>", false, GetNullNamespaceManager());
    EXPECT_TRUE(plain.Entries().empty());
}

TEST_F(XMLLoaderTest, IsValidLogsAndValidateRaisesTheLabelledReport)
{
    EXPECT_TRUE(m_loader.IsValid(u"L", u"<a/>", false));
    EXPECT_NO_THROW(m_loader.Validate(u"L", u"<a/>", false));
    EXPECT_TRUE(m_log.Entries().empty());

    EXPECT_FALSE(m_loader.IsValid(u"L", u"<a>", false));
    // Built between the two calls: the report comes from the IsValid above, and Validate gets the
    // same text, so it must produce the same report behind the same label.
    const std::u16string expected =
        u"XML validation at -->L<-- failed!\n" + std::u16string(m_loader.GetLastErrorText().view());
    // The warning holds the error's message line first and then the labelled report, whereas the
    // details of the error raised by Validate are the labelled report alone.
    EXPECT_TRUE(HasEntry(m_log, LOG_LEVEL_WARNING, u"\nInvalid XML format\n" + expected)) << U8(_bstr_t(expected));

    const auto error = xmltest::Raised([&] { m_loader.Validate(u"L", u"<a>", false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
    EXPECT_EQ(U8(error->GetDetails()), U8(_bstr_t(expected)));
    EXPECT_NE(U8(error->GetLocation()).find("CXMLLoaderImpl::Validate"), std::string::npos);
}

TEST_F(XMLLoaderTest, AFailedDocumentCreationRaises534)
{
    // No other document is created between this call and the load, so the load's own creation is
    // the one that fails.
    FailNextDOMDocumentCreation();
    IXMLDOMDocument2Ptr document;
    const auto error =
        xmltest::Raised([&] { m_loader.LoadFromString(document, u"<a/>", false, GetNullNamespaceManager()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetErrorCode(), ERR_COM_OBJECT_CREATION_FAILED);
    EXPECT_EQ(U8(error->GetDetails()), "CLSID_DOMDocument30");
    EXPECT_NE(U8(error->GetLocation()).find("CXMLLoaderImpl::CreateDOMDocument"), std::string::npos);
}

TEST_F(XMLLoaderTest, CheckNamespaceAcceptsAUriDeclaredOrUsedAndNothingElse)
{
    // Here the URI appears only in a declaration and no element uses it. The writer's document is
    // the opposite case, so the two ways to pass are tested apart.
    const IXMLDOMDocument2Ptr declared = xmltest::Parse(u"<a xmlns:p='urn:declared'/>");
    CXMLWriter writer; // an element in a namespace that no attribute declares
    writer.AddElementNS(u"u:e", u"urn:used");
    const IXMLDOMDocument2Ptr used = writer.GetDocument();
    const IXMLDOMDocument2Ptr plain = xmltest::Parse(u"<a/>");

    struct Case
    {
        const char* name;
        // A borrowed pointer: the smart pointers above keep the documents alive for the whole
        // loop.
        IXMLDOMDocument2* document;
        const char16_t* uri;
        bool passes;
    };
    // URIs are compared exactly, so a difference in case fails. The empty URI fails too, although
    // the element of the plain document is in no namespace.
    const Case cases[] = {
        {"only declared", declared, u"urn:declared", true},
        {"only used", used, u"urn:used", true},
        {"case differs", declared, u"URN:DECLARED", false},
        {"neither declared nor used", plain, u"x-schema:FDTDataTypesSchema.xml", false},
        {"empty URI", plain, u"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto error = xmltest::Raised([&] { m_loader.CheckNamespace(c.document, c.uri); });
        EXPECT_EQ(error.has_value(), !c.passes);
        if (error)
        {
            EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
            // The details hold the bare URI that was looked for, without any text around it.
            EXPECT_EQ(error->GetDetails(), _bstr_t(c.uri));
        }
    }
    // A null document is a COM error, not the loader's own error with its error code, so a caller
    // that catches only the latter would miss it.
    EXPECT_EQ(xmltest::RaisedComError([&] { m_loader.CheckNamespace(nullptr, u"urn:declared"); }), E_POINTER);
}

// ---------------------------------------------------------------------------
// Schema files
// ---------------------------------------------------------------------------

/// A schema collection that records what it is given and refuses the files
/// whose name holds "broken". Counts its references, so a lost or extra one shows.
class RecordingSchemaCollection final : public IXMLDOMSchemaCollection
{
public:
    RecordingSchemaCollection() : m_schemaNode(xmltest::Parse(u"<Schema/>")) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // A refused interface sets the out pointer to null, as COM requires. A granted one is
        // counted before it is handed out, and the receiver has to release it.
        if (iid != IID_IUnknown && iid != uuidof<IXMLDOMSchemaCollection>())
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IXMLDOMSchemaCollection*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    // Reaching 0 deletes nothing, because the object is a local or a member of the test and is not
    // on the heap.
    ULONG Release() override { return --m_references; } // lives in the test's frame

    HRESULT add(BSTR namespaceURI, VARIANT location) override
    {
        const std::u16string path(_variant_t(location).bstrVal);
        // The search covers the whole path, so a folder with "broken" in its name would have its
        // files refused too. A refused file is not recorded.
        if (path.find(u"broken") != std::u16string::npos)
            return E_FAIL;
        // Both strings are copied, so the record does not depend on the caller's strings, and the
        // order of the calls is kept.
        m_added.emplace_back(BstrView(namespaceURI), path);
        return S_OK;
    }
    HRESULT get(BSTR namespaceURI, IXMLDOMNode** schema) override
    {
        *schema = nullptr;
        // Every known namespace gets the same placeholder node, with a reference of its own
        // through Detach. An unknown one leaves the null set above and returns S_FALSE, which is a
        // success code, so callers must look at the pointer or compare with S_OK.
        for (const auto& [uri, path] : m_added)
            if (uri == BstrView(namespaceURI))
            {
                *schema = IXMLDOMNodePtr(m_schemaNode).Detach();
                return S_OK;
            }
        return S_FALSE;
    }
    HRESULT get_length(LONG* length) override
    {
        *length = static_cast<LONG>(m_added.size());
        return S_OK;
    }
    HRESULT get_namespaceURI(LONG index, BSTR* uri) override
    {
        // Valid positions run from 0 to the size less one. Outside them the out parameter is left
        // untouched; inside them the caller becomes the owner of the string.
        if (index < 0 || index >= static_cast<LONG>(m_added.size()))
            return E_INVALIDARG;
        *uri = _bstr_t(std::u16string_view(m_added[static_cast<std::size_t>(index)].first)).Detach();
        return S_OK;
    }

    /// "namespace -> path relative to `root`" per added schema, in order.
    std::vector<std::string> Added(const fs::path& root) const
    {
        std::vector<std::string> added;
        // The relative path is worked out from the text alone, without touching the disk. A file
        // reached through a link would therefore show the link's name in its path.
        for (const auto& [uri, path] : m_added)
            added.push_back(Utf16ToUtf8(uri) + " -> " + fs::path(Utf16ToUtf8(path)).lexically_relative(root).string());
        return added;
    }
    ULONG References() const { return m_references; }

private:
    // Starts at 0, not 1, so the count is exactly the number of references that others hold.
    std::atomic<ULONG> m_references{0};
    IXMLDOMDocument2Ptr m_schemaNode;
    std::vector<std::pair<std::u16string, std::u16string>> m_added;
};

class SchemaFilesTest : public XMLLoaderTest
{
protected:
    SchemaFilesTest() { m_loader.SetSchemaCache(&m_collection); }
    // The loader is a member of the base class and so outlives the collection declared here. It
    // has to let go of the collection now, or it would later release an object that is gone.
    ~SchemaFilesTest() override { m_loader.ResetSchemaCache(); }

    void File(const std::string& relative) const
    {
        // A name such as "sub/deeper/deep.xml" needs its folders first. For a plain file name the
        // parent is the test folder, which is already there.
        fs::create_directories((m_folder.Path() / relative).parent_path());
        m_folder.Write(relative, "<Schema/>");
    }
    _bstr_t Dir(const std::string& relative = "") const { return m_folder.PathOf(relative); }

    TempDirectory m_folder;
    RecordingSchemaCollection m_collection;
};

TEST_F(SchemaFilesTest, FilesAreTakenInSortedOrderWithSubFoldersWhereTheyStandButNeverThroughLinks)
{
    // Only three names at the top level should be taken: the backup, the hidden file, the text
    // file and everything below ".git" have to be passed over.
    for (const char* name : {"SCHEMA.XML", "a.xml", "B.xml", "x.xml.bak", ".hidden.xml", "notes.txt", "sub/inner.xml",
                             "sub/deeper/deep.xml", ".git/config.xml"})
        File(name);
    // Both links lead back to the top folder, so a search that followed them would go round in
    // circles.
    fs::create_directory_symlink(m_folder.Path(), m_folder.Path() / "loop");
    fs::create_directory_symlink(m_folder.Path(), m_folder.Path() / "sub" / "back");

    struct Case
    {
        bool recurse;
        std::vector<std::string> added;
    };
    // The order ignores case: by character code "B.xml" would come before "a.xml". A sub-folder is
    // entered where its own name sorts, so "sub" follows "SCHEMA.XML", and within it "deeper"
    // comes before "inner.xml".
    const Case cases[] = {
        {false, {"x-schema:a.xml -> a.xml", "x-schema:B.xml -> B.xml", "x-schema:SCHEMA.XML -> SCHEMA.XML"}},
        {true,
         {"x-schema:a.xml -> a.xml", "x-schema:B.xml -> B.xml", "x-schema:SCHEMA.XML -> SCHEMA.XML",
          "x-schema:deep.xml -> sub/deeper/deep.xml", "x-schema:inner.xml -> sub/inner.xml"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recurse ? "recursive" : "flat");
        // Each case needs its own collection and loader, since a file name that is already known
        // is not added again and the second case would find most of its files taken.
        RecordingSchemaCollection collection;
        CXMLLoaderImpl loader;
        loader.SetSchemaCache(&collection);
        EXPECT_TRUE(loader.AddSchemasFromDirectory(Dir(), c.recurse));
        EXPECT_EQ(collection.Added(m_folder.Path()), c.added);
        loader.ResetSchemaCache();
    }
}

TEST_F(SchemaFilesTest, TheFirstFileOfANameWins)
{
    File("one/FDTDataTypesSchema.xml");
    File("two/FDTDataTypesSchema.xml");
    EXPECT_TRUE(m_loader.AddSchemasFromDirectory(Dir("one"), true));
    // The result tells whether anything was added. The folder's one file has a known name, so the
    // call returns false and the first path stays.
    EXPECT_FALSE(m_loader.AddSchemasFromDirectory(Dir("two"), true));
    File("two/DTMInformationSchema.xml");
    // One new file is enough for true, even though the other one in the folder is skipped again.
    EXPECT_TRUE(m_loader.AddSchemasFromDirectory(Dir("two"), true));
    EXPECT_EQ(m_collection.Added(m_folder.Path()),
              (std::vector<std::string>{"x-schema:FDTDataTypesSchema.xml -> one/FDTDataTypesSchema.xml",
                                        "x-schema:DTMInformationSchema.xml -> two/DTMInformationSchema.xml"}));

    EXPECT_FALSE(m_loader.AddSchemas(Dir("two"), {u"FDTDataTypesSchema.xml", u"DTMInformationSchema.xml"}));
    // Named.xml is never written to disk. It is recorded all the same, because this collection
    // takes the path without opening the file.
    EXPECT_TRUE(m_loader.AddSchemas(Dir("two"), {u"DTMInformationSchema.xml", u"Named.xml"}));
    EXPECT_EQ(m_collection.Added(m_folder.Path()).back(), "x-schema:Named.xml -> two/Named.xml");
}

TEST_F(SchemaFilesTest, AFileTheCollectionRefusesIsLoggedWithItsPathAndSkipped)
{
    // The refused file sorts first, so the arrival of b.xml shows that the loader goes on after a
    // refusal. The call still returns true for the one file added.
    File("a_broken.xml");
    File("b.xml");
    EXPECT_TRUE(m_loader.AddSchemasFromDirectory(Dir(), false));
    EXPECT_EQ(m_collection.Added(m_folder.Path()), std::vector<std::string>{"x-schema:b.xml -> b.xml"});

    const std::vector<std::u16string> entries = m_log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find(u"Level: 1\n"), std::u16string::npos);
    EXPECT_NE(entries[0].find(u"CXMLLoaderImpl::AddSchema"), std::u16string::npos);
    const std::u16string path(Dir("a_broken.xml").view());
    // Compares the tail of the second entry, as long as the path plus one line break, so the entry
    // has to end with exactly this path.
    EXPECT_EQ(entries[1].substr(entries[1].size() - path.size() - 1), path + u"\n");
}

TEST_F(SchemaFilesTest, TheCollectionIsReferencedWhileHeldAndDroppedByTheReset)
{
    // The single reference is the loader's, taken when the fixture's constructor set the
    // collection.
    EXPECT_EQ(m_collection.References(), 1u);
    m_loader.SetSchemaCache(&m_collection); // the same one: nothing changes
    EXPECT_EQ(m_collection.References(), 1u);
    // A reference handed out by the getter is gone at the end of this statement, so the count is
    // expected to be back at 1.
    EXPECT_EQ(m_loader.GetSchemaCache(), &m_collection);
    EXPECT_EQ(m_collection.References(), 1u);

    IXMLDOMDocument2Ptr document;
    // With a collection in place the validating load gives no warning, and an element without a
    // namespace has nothing to be checked against.
    m_loader.LoadFromString(document, u"<a/>", true, GetNullNamespaceManager()); // validation: no warning
    EXPECT_TRUE(m_log.Entries().empty());
    // Dropped before the final count, so that a reference the document may hold on the collection
    // cannot keep it above 0.
    document = nullptr;

    // Leaves an error text behind on purpose: the reset has to clear it together with the
    // collection, which a later successful load would not do.
    EXPECT_FALSE(m_loader.IsValid(u"L", u"<", false));
    EXPECT_NE(m_loader.GetLastErrorText().length(), 0u);
    m_loader.ResetSchemaCache();
    EXPECT_EQ(m_collection.References(), 0u);
    EXPECT_FALSE(m_loader.GetSchemaCache());
    EXPECT_EQ(m_loader.GetLastErrorText().length(), 0u);
}

// ---------------------------------------------------------------------------
// Validation against the fixture schemas
// ---------------------------------------------------------------------------

const fs::path kFixtures = DTM_XML_FIXTURE_DIR;

/// Copies fixture schema files into `folder`/`relative`.
void CopyFixtures(const TempDirectory& folder, const std::string& relative, std::initializer_list<const char*> names)
{
    // An empty `relative` means the folder itself. copy_file throws when the target exists, so a
    // name can be copied into a folder only once.
    fs::create_directories(folder.Path() / relative);
    for (const char* name : names)
        fs::copy_file(kFixtures / name, folder.Path() / relative / name);
}

// The attributes "level" and "t:unit" are left out here so that the test of default values can
// find them filled in. Range belongs to the second namespace, so the document is valid only if
// both schemas are found.
constexpr char16_t kValidDevice[] =
    u"<Device xmlns='x-schema:TestDeviceSchema.xml' xmlns:t='x-schema:TestTypesSchema.xml' tag='T1' mode='online'"
    u" enabled='true'>\n<Name>n</Name>\n<t:Range low='4'/>\n<Item id='a'/><Item id='b'/>\n</Device>";

/// The line of the parse report, -1 when the load succeeded.
int ValidationFailureLine(CXMLLoader& loader, const std::u16string& text)
{
    IXMLDOMDocument2Ptr document;
    const auto error = xmltest::Raised(
        [&] { loader.LoadFromString(document, _bstr_t(std::u16string_view(text)), true, GetNullNamespaceManager()); });
    if (!error)
        return -1;
    const std::string details = U8(error->GetDetails());
    EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
    // A violated schema starts with another code than text that is not well formed. A typing error
    // in a test document therefore fails here and does not pass as an expected invalid result.
    EXPECT_EQ(details.rfind("Error #: c00ce555\n Line #: ", 0), 0u) << details;
    EXPECT_NE(details.find("\n Reason in File #: "), std::string::npos) << details;
    // "Line #: " is 8 characters long, so atoi starts at the number and stops at the line break:
    // "Line #: 3" gives 3. The later "LinePos #: " does not match the search.
    return std::atoi(details.c_str() + details.find("Line #: ") + 8);
}

class ValidationTest : public XMLLoaderTest
{
protected:
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure to
    // add the schemas is recorded and the test still runs.
    ValidationTest() { EXPECT_TRUE(m_loader.AddSchemasFromDirectory(_bstr_t(kFixtures.u16string().c_str()), false)); }
};

TEST_F(ValidationTest, DocumentsAreValidOrInvalidAtTheOffendingLine)
{
    const std::u16string root = u"<Device xmlns='x-schema:TestDeviceSchema.xml' xmlns:t='x-schema:TestTypesSchema.xml'";
    struct Case
    {
        const char* name;
        std::u16string text;
        int line; // -1: valid
    };
    // The expected line is the number of line breaks before the offending part plus one. In "ui1
    // 256" two breaks precede Range, hence 3; the value is one above the largest for an unsigned
    // byte. In "one given two" the second choice stands after three breaks, hence 4.
    const Case cases[] = {
        {"valid", kValidDevice, -1},
        {"required attribute missing", root + u">\n<Name>n</Name></Device>", 1},
        {"word outside dt:values", root + u" tag='T' mode='sleeping'>\n<Name>n</Name></Device>", 1},
        {"ui1 256", root + u" tag='T'>\n<Name>n</Name>\n<t:Range low='256'/></Device>", 3},
        {"boolean 2", root + u" tag='T' enabled='2'>\n<Name>n</Name></Device>", 1},
        {"extra child under closed", root + u" tag='T'>\n<Name>n</Name>\n<o:Extra xmlns:o='urn:other'/></Device>", 3},
        {"extra child under open",
         root + u" tag='T'>\n<Name>n</Name>\n<Loose><o:Extra xmlns:o='urn:other'/><Name>m</Name></Loose></Device>", -1},
        {"extra attribute under closed", root + u" tag='T' extra='1'>\n<Name>n</Name></Device>", 1},
        {"extra attribute under open",
         root + u" tag='T'>\n<Name>n</Name>\n<Loose extra='1'><Name>m</Name></Loose></Device>", -1},
        {"seq out of order", root + u" tag='T'>\n<t:Range low='1'/>\n<Name>n</Name></Device>", 2},
        {"maxOccurs 1 exceeded", root + u" tag='T'>\n<Name>n</Name>\n<Name>m</Name></Device>", 3},
        {"minOccurs 1 not met", root + u" tag='T'>\n<t:Range low='1'/></Device>", 2},
        {"one given two", root + u" tag='T'>\n<Name>n</Name>\n<Choice><Name>a</Name>\n<Note>b</Note></Choice></Device>",
         4},
        {"textOnly holding an element", root + u" tag='T'>\n<Name>n<Note>x</Note></Name></Device>", 2},
        {"duplicate id", root + u" tag='T'>\n<Name>n</Name>\n<Item id='a'/>\n<Item id='a'/></Device>", 4},
        {"element in a missing x-schema", u"<Thing xmlns='x-schema:Missing.xml'/>", 1},
        {"no namespace: not checked", u"<Device><Anything at='all'/></Device>", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidationFailureLine(m_loader, c.text), c.line);
    }
}

TEST_F(ValidationTest, DefaultAttributesAreFilledInAndReadBack)
{
    IXMLDOMDocument2Ptr document;
    m_loader.LoadFromString(document, kValidDevice, true, GetNullNamespaceManager());
    // The attribute is absent from the text that was loaded, so finding it shows that the
    // validating load added the schema's default to the document.
    const IXMLDOMNodePtr level = xmltest::Select(document, u"//@level");
    ASSERT_TRUE(level);
    _variant_t value;
    ASSERT_EQ(level->get_nodeValue(&value), S_OK);
    EXPECT_EQ(U8(static_cast<_bstr_t>(value)), "5");
    const std::string xml = xmltest::Xml(document);
    // The written attributes keep their place and the defaults follow them, the one from the
    // second namespace with its prefix.
    EXPECT_NE(xml.find(" enabled=\"true\" level=\"5\" t:unit=\"mA\">"), std::string::npos) << xml;
    EXPECT_TRUE(xmltest::Select(document, u"//@t:unit"));
}

TEST_F(XMLLoaderTest, ReferencedSchemasResolveThroughTheCacheOrTheReferringSchemasFolder)
{
    TempDirectory folder;
    // Each schema gets a folder of its own and a third folder holds both, so a case can decide
    // whether the second schema is found through the cache, beside the first, or not at all.
    CopyFixtures(folder, "device", {"TestDeviceSchema.xml"});
    CopyFixtures(folder, "types", {"TestTypesSchema.xml"});
    CopyFixtures(folder, "both", {"TestDeviceSchema.xml", "TestTypesSchema.xml"});

    struct Case
    {
        const char* name;
        std::vector<std::string> folders; // each added whole
        std::vector<_bstr_t> fromBoth;    // added by name from "both"
        bool valid;
    };
    // In the second case only the device schema is added by name, and the types schema has to be
    // found next to it. In the third the device folder holds no types schema, so the same document
    // is invalid.
    const Case cases[] = {
        {"through the cache", {"device", "types"}, {}, true},
        {"from the folder of the referring schema", {}, {u"TestDeviceSchema.xml"}, true},
        {"nowhere", {"device"}, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new loader for each case, or the schemas of the case before would still be in its
        // cache and the last case could pass as valid.
        CXMLLoaderImpl loader;
        for (const std::string& relative : c.folders)
            EXPECT_TRUE(loader.AddSchemasFromDirectory(folder.PathOf(relative), false));
        // An empty list is skipped because true is expected only from a call that adds something.
        if (!c.fromBoth.empty())
        {
            EXPECT_TRUE(loader.AddSchemas(folder.PathOf("both"), c.fromBoth));
        }
        EXPECT_EQ(ValidationFailureLine(loader, kValidDevice) == -1, c.valid);
    }
}

TEST_F(XMLLoaderTest, ASchemaFileTheCacheRefusesIsLoggedWithItsDescriptionAndPath)
{
    TempDirectory folder;
    // The root element is never closed, so this file fails to parse. The next one parses but has
    // the wrong root, so the two refusals have different descriptions.
    const _bstr_t broken = folder.Write("ABroken.xml", "<Schema xmlns='urn:schemas-microsoft-com:xml-data'>");
    folder.Write("NoSchema.xml", "<NoSchema/>");
    CopyFixtures(folder, "", {"TestTypesSchema.xml"});
    EXPECT_TRUE(m_loader.AddSchemasFromDirectory(folder.PathOf(""), false));

    // No collection was set in this test, so the loader has made its own while adding the files.
    // It holds 1 schema, the only good one of three.
    const IXMLDOMSchemaCollectionPtr cache = m_loader.GetSchemaCache();
    ASSERT_TRUE(cache);
    LONG count = 0;
    ASSERT_EQ(cache->get_length(&count), S_OK);
    EXPECT_EQ(count, 1);
    const std::u16string brokenPath(broken.view());
    const std::u16string noSchemaPath(folder.PathOf("NoSchema.xml").view());
    EXPECT_TRUE(
        HasEntry(m_log, LOG_LEVEL_ERROR, u"Description: The schema file '" + brokenPath + u"' is not well-formed"));
    EXPECT_TRUE(
        HasEntry(m_log, LOG_LEVEL_ERROR, u"Description: The schema file '" + noSchemaPath + u"' is no XDR schema"));
    // The bracket and space before the path and the line break after it match only the entry that
    // consists of the path. In the description the path stands in quotes and is not counted.
    EXPECT_EQ(m_log.CountContaining(u"] " + brokenPath + u"\n"), 1u); // the path entry
    EXPECT_EQ(m_log.CountContaining(u"] " + noSchemaPath + u"\n"), 1u);
    // Two refused files with a description and a path each make 4 entries, so the good file logged
    // nothing.
    EXPECT_EQ(m_log.Entries().size(), 4u);
}

TEST_F(XMLLoaderTest, ValidatingLoadsSurviveSchemasAddedAndDroppedMeanwhile)
{
    const _bstr_t fixtures(kFixtures.u16string().c_str());
    std::atomic<bool> started{false};
    std::atomic<bool> loading{true};
    std::thread schemas([&] {
        started = true;
        // Each round fills, drops, reads and sets the collection, so the loads on the other thread
        // meet it in changing states. The flag ends the loop early once the loads are done.
        for (int round = 0; round < 100 && loading; ++round)
        {
            (void)m_loader.AddSchemasFromDirectory(fixtures, false);
            m_loader.ResetSchemaCache();
            const IXMLDOMSchemaCollectionPtr shared = m_loader.GetSchemaCache();
            m_loader.SetSchemaCache(shared);
        }
    });
    // Waits until the thread is running, so that the loads do not finish before it makes its first
    // change.
    while (!started)
        std::this_thread::yield();
    for (int round = 0; round < 100; ++round)
    {
        IXMLDOMDocument2Ptr document;
        // The document must load in any state: without a collection it is parsed with a warning,
        // and with only the device schema added, the types schema is found in the same folder. The
        // macro also catches exceptions, so none can skip the join below.
        EXPECT_NO_THROW(m_loader.LoadFromString(document, kValidDevice, true, GetNullNamespaceManager()));
    }
    loading = false;
    // The thread uses the flags and the path through references to this frame, so it has to end
    // before they go. Destroying a thread object that is still joinable would end the process.
    schemas.join();
}

} // namespace
