// The schema cache as a collection: adding, replacing and reading entries,
// refused schema files, where referenced schemas are looked for, and the
// lifetime of schemas while documents validate with them.
#include "platform/xml/XMLSchemaCache.h"

#include "SchemaCacheTestSupport.h"

#include <mutex>
#include <thread>

using namespace schematest;
using namespace xmltest;

namespace {

constexpr char kValidDevice[] = R"(<Device xmlns="x-schema:Document.xml" xmlns:t="x-schema:Types.xml" name="D1">
<Channel id="c1" t:kind="output"/>
</Device>)";

std::u16string ValidDevice()
{
    return Utf8ToUtf16(kValidDevice);
}

// Tells the tests which schema file is behind an entry, whatever namespace it was added under. If
// no node comes back the result is empty, so the caller's comparison fails without touching a null
// pointer.
std::string SchemaName(IXMLDOMNode* root)
{
    IXMLDOMNodePtr name;
    EXPECT_EQ(root->selectSingleNode(_bstr_t(u"@name"), &name), S_OK);
    return name ? Value(name) : std::string();
}

// The index counts from zero and must be in range, as any result other than S_OK is reported as a
// failure.
std::string NamespaceAt(IXMLDOMSchemaCollection* cache, LONG index)
{
    _bstr_t uri;
    EXPECT_EQ(cache->get_namespaceURI(index, uri.GetAddress()), S_OK);
    return U8(uri);
}

/// A small XDR schema text named `name` whose one element type is `body`.
std::string Schema(const std::string& name, const std::string& body)
{
    // Both namespaces are declared here so that `body` can use dt:type and dt:values directly. The
    // name and the body are inserted unescaped and must already be valid XML.
    return "<Schema name='" + name +
           "' xmlns='urn:schemas-microsoft-com:xml-data' xmlns:dt='urn:schemas-microsoft-com:datatypes'>" + body +
           "</Schema>";
}

} // namespace

TEST(XMLSchemaCacheTest, AddGetLengthAndNamespacesKeepTheOrderOfFirstAddition)
{
    IXMLDOMSchemaCollectionPtr cache = NewCache();
    ASSERT_TRUE(cache);
    ASSERT_EQ(Add(cache, kTypes, Fixture("Types.xml")), S_OK);
    ASSERT_EQ(Add(cache, kDocument, Fixture("Document.xml")), S_OK);

    LONG length = 0;
    EXPECT_EQ(cache->get_length(&length), S_OK);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(NamespaceAt(cache, 0), "x-schema:Types.xml");
    EXPECT_EQ(NamespaceAt(cache, 1), "x-schema:Document.xml");
    _bstr_t outside;
    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end and -1
    // the nearest one before the start.
    EXPECT_EQ(cache->get_namespaceURI(2, outside.GetAddress()), E_INVALIDARG);
    EXPECT_EQ(cache->get_namespaceURI(-1, outside.GetAddress()), E_INVALIDARG);

    IXMLDOMNodePtr root;
    ASSERT_EQ(cache->get(_bstr_t(kDocument), &root), S_OK);
    EXPECT_EQ(Name(root), "Schema");
    EXPECT_EQ(SchemaName(root), "Document");
    IXMLDOMNodePtr none;
    // An unknown namespace is no error: the answer is S_FALSE with a null node, so a caller that
    // only tests for failure would miss it.
    EXPECT_EQ(cache->get(_bstr_t(u"x-schema:Other.xml"), &none), S_FALSE);
    EXPECT_FALSE(none);

    // Replacing keeps the place; the collection answers the new schema.
    ASSERT_EQ(Add(cache, kDocument, Fixture("Types.xml")), S_OK);
    EXPECT_EQ(cache->get_length(&length), S_OK);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(NamespaceAt(cache, 1), "x-schema:Document.xml");
    IXMLDOMNodePtr replaced;
    ASSERT_EQ(cache->get(_bstr_t(kDocument), &replaced), S_OK);
    // Types.xml was added under the namespace of Document, and the entry answers with the name
    // "Types". The namespace given to add is the key, not the name inside the schema.
    EXPECT_EQ(SchemaName(replaced), "Types");
    // The root handed out earlier is a copy of its own and stays as it was.
    EXPECT_EQ(SchemaName(root), "Document");

    // The source has to be something that can name a schema; a number is refused as an argument,
    // before any question of reading a file.
    EXPECT_EQ(cache->add(_bstr_t(kTypes), _variant_t(LONG(1))), E_INVALIDARG);
}

TEST(XMLSchemaCacheTest, EditingAHandedOutRootChangesNeitherTheSchemaNorItsValidation)
{
    IXMLDOMSchemaCollectionPtr cache = NewCache();
    ASSERT_EQ(Add(cache, kTypes, Fixture("Types.xml")), S_OK);
    ASSERT_EQ(Add(cache, kDocument, Fixture("Document.xml")), S_OK);
    IXMLDOMNodePtr root;
    ASSERT_EQ(cache->get(_bstr_t(kDocument), &root), S_OK);
    // Found and asserted first, so that the removal below really changes the copy.
    IXMLDOMNodePtr device = Find(root, u"ElementType[@name='Device']");
    ASSERT_TRUE(device);
    IXMLDOMNodePtr removed;
    ASSERT_EQ(root->removeChild(device, &removed), S_OK);

    IXMLDOMNodePtr again;
    ASSERT_EQ(cache->get(_bstr_t(kDocument), &again), S_OK);
    // A second get must still contain the removed declaration, which shows that the edit did not
    // reach the cached tree.
    EXPECT_TRUE(Find(again, u"ElementType[@name='Device']"));
    // ValidDevice has Device as its root, so it validates only if the schema used for validation
    // still declares that element.
    EXPECT_EQ(Load(cache, ValidDevice()).line, 0);
}

// Every row tries to replace an entry that already exists. One loop can therefore check the
// refusal, its description and the survival of the old schema.
TEST_F(SchemaFiles, AFileThatIsNoUsableSchemaFailsWithADescriptionAndChangesNothing)
{
    struct Case
    {
        const char* label;
        const char* text; // null: no file at all
        bool inSchema;    // the text is the body of a Schema element
        const char* described;
    };
    // Each row breaks one rule. XDR allows minOccurs 0 or 1 and maxOccurs 1 or *, so 2, 3 and 0
    // are refused although they are numbers. The rows on defaults cover both places where a
    // default can stand: the AttributeType and its use in an ElementType.
    const Case cases[] = {
        {"missing file", nullptr, false, "cannot be read"},
        {"not well-formed", "<Schema><x></Schema>", false, "is not well-formed"},
        {"not XDR", "<Device xmlns='x-schema:Document.xml' name='d'/>", false, "is no XDR schema"},
        {"XDR root without its namespace", "<Schema name='x'/>", false, "is no XDR schema"},
        {"content", "<ElementType name='A' content='text'/>", true, "content 'text' is none of"},
        {"order", "<ElementType name='A' order='all'/>", true, "order 'all' is none of"},
        {"model", "<ElementType name='A' model='shut'/>", true, "model 'shut' is neither"},
        {"minOccurs", "<ElementType name='A'><element type='A' minOccurs='2'/></ElementType>", true, "minOccurs '2'"},
        {"maxOccurs", "<ElementType name='A'><element type='A' maxOccurs='3'/></ElementType>", true, "maxOccurs '3'"},
        {"group maxOccurs", "<ElementType name='A'><group maxOccurs='0'><element type='A'/></group></ElementType>",
         true, "maxOccurs '0'"},
        {"required", "<AttributeType name='a' required='true'/>", true, "required 'true' is neither yes nor no"},
        {"default of the type", "<AttributeType name='a' dt:type='ui1' default='x'/>", true,
         "the default 'x' does not fit"},
        {"default of the use",
         "<AttributeType name='a' dt:type='boolean'/><ElementType name='A'><attribute type='a' "
         "default='2'/></ElementType>",
         true, "the default '2' does not fit"},
        {"element type not declared", "<ElementType name='A'><element type='B'/></ElementType>", true,
         "the ElementType 'B' is not declared"},
        {"attribute type not declared", "<ElementType name='A'><attribute type='b'/></ElementType>", true,
         "the AttributeType 'b' is not declared"},
        {"prefix not declared", "<ElementType name='A'><element type='p:B'/></ElementType>", true,
         "the prefix of the type 'p:B'"},
        {"element without type", "<ElementType name='A'><element/></ElementType>", true, "needs a type"},
        {"element type twice", "<ElementType name='A'/><ElementType name='A'/>", true, "declared twice"},
        {"attribute listed twice",
         "<AttributeType name='a'/><ElementType name='A'><attribute type='a'/><attribute type='a'/></ElementType>",
         true, "listed twice"},
    };
    IXMLDOMSchemaCollectionPtr cache = NewCache();
    ASSERT_EQ(Add(cache, kTypes, Fixture("Types.xml")), S_OK);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // absent.xml is never written, which gives the missing file. The other rows overwrite the
        // same bad.xml, and rows without inSchema are written as they are, so that the root
        // element itself can be wrong.
        std::u16string path =
            !c.text ? Path("absent.xml") : Write("bad.xml", c.inSchema ? Schema("Bad", c.text) : std::string(c.text));
        EXPECT_EQ(Add(cache, kTypes, path), E_FAIL);
        // Taken straight after the failing add, before later calls on the cache could replace it.
        std::string description = Utf16ToUtf8(TakeErrorDescription());
        EXPECT_NE(description.find(c.described), std::string::npos) << description;
        // The description must name the file as well as the reason, so that a reader can tell
        // which schema was refused.
        EXPECT_NE(description.find(Utf16ToUtf8(path)), std::string::npos) << description;

        // The entry that was there before stays.
        LONG length = 0;
        cache->get_length(&length);
        // Still one entry: the failed add neither removed the old schema nor left a second one.
        EXPECT_EQ(length, 1);
        IXMLDOMNodePtr root;
        ASSERT_EQ(cache->get(_bstr_t(kTypes), &root), S_OK);
        EXPECT_EQ(SchemaName(root), "Types");
    }
}

TEST(XMLSchemaCacheTest, AFailedAddLeavesItsDescriptionForTheComErrorOfTheCollection)
{
    IXMLDOMSchemaCollectionPtr cache = NewCache();
    HRESULT hr = Add(cache, kTypes, u"/nonexistent/Types.xml");
    ASSERT_EQ(hr, E_FAIL);
    try
    {
        // Builds the exception from the error information the failed add left on this thread, so
        // no other COM call belongs between the two. The interface id is the one the collection is
        // asked about when that information is fetched.
        _com_issue_errorex(hr, cache, IID_IXMLDOMSchemaCollection);
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), E_FAIL);
        EXPECT_NE(U8(error.Description()).find("/nonexistent/Types.xml"), std::string::npos);
    }
}

TEST_F(SchemaFiles, ACachedSchemaWinsOverTheFileBesideTheReferringSchema)
{
    // Here `kind` accepts only "sensor", while ValidDevice uses "output". The same document is
    // therefore valid or not depending on which types schema is found.
    std::u16string narrow = Write("Narrow.xml", Schema("Narrow", "<AttributeType name='kind' dt:type='enumeration' "
                                                                 "dt:values='sensor'/><AttributeType name='level'/>"
                                                                 "<AttributeType name='unit'/>"
                                                                 "<ElementType name='Item'/>"));
    IXMLDOMSchemaCollectionPtr cache = NewCache();
    ASSERT_EQ(Add(cache, kDocument, Fixture("Document.xml")), S_OK);
    EXPECT_EQ(Load(cache, ValidDevice()).line, 0); // Types.xml beside Document.xml knows "output"
    // Added after a load that already used the file beside Document.xml, so the result of that
    // earlier lookup must not stick to the cache.
    ASSERT_EQ(Add(cache, kTypes, narrow), S_OK);
    Outcome outcome = Load(cache, ValidDevice());
    EXPECT_EQ(outcome.line, 2);
    EXPECT_NE(outcome.reason.find("'t:kind'"), std::string::npos) << outcome.reason;
}

TEST_F(SchemaFiles, AReferenceIsReadOnlyAsAPlainFileNameInTheReferringSchemasDirectory)
{
    // Case/Ref.xml refers to "x-schema:" + name as s:; a valid copy of the types
    // schema lies where each name points.
    struct Case
    {
        const char* label;
        const char* name;
        const char* placed; // where the types schema is written, below the scratch directory
        const char* reason; // null: valid
    };
    // Apart from Absent.xml, each name has a readable file where it points, so a refusal is about
    // the form of the name and not about a missing file. "..Types.xml" names no parent folder and
    // is refused all the same.
    const Case cases[] = {
        {"plain name", "Types.xml", "case/Types.xml", nullptr},
        {"plain name of no file", "Absent.xml", "case/Types.xml", "cannot be read"},
        {"sub-folder", "sub/Types.xml", "case/sub/Types.xml", "is refused"},
        {"backslash", "sub\\Types.xml", "case/sub\\Types.xml", "is refused"},
        {"parent", "../Types.xml", "Types.xml", "is refused"},
        {"dots in the name", "..Types.xml", "case/..Types.xml", "is refused"},
    };
    // Read in binary so that the copies match the fixture byte for byte. The extra parentheses
    // around the first iterator below keep the line from being parsed as a function declaration.
    std::ifstream typesFile(Utf16ToUtf8(Fixture("Types.xml")), std::ios::binary);
    std::string types((std::istreambuf_iterator<char>(typesFile)), std::istreambuf_iterator<char>());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Removes the files of the previous row, so that a types schema placed for one name cannot
        // answer for another. Write creates the folders again.
        std::filesystem::remove_all(m_directory);
        std::u16string ref =
            Write("case/Ref.xml",
                  "<Schema xmlns='urn:schemas-microsoft-com:xml-data' xmlns:s='x-schema:" + std::string(c.name) +
                      "'><ElementType name='Root'><element type='s:Item'/>"
                      "<attribute type='s:level'/></ElementType></Schema>");
        Write(c.placed, types);
        IXMLDOMSchemaCollectionPtr cache = NewCache();
        // Succeeds for every row, even when the reference cannot be followed: the trouble appears
        // only when a document is validated.
        ASSERT_EQ(Add(cache, u"x-schema:Ref.xml", ref), S_OK);
        // The prefix s must be bound to the same namespace text as in Ref.xml, or s:Item would not
        // be the element the schema refers to.
        std::u16string document =
            u"<Root xmlns='x-schema:Ref.xml' xmlns:s='x-schema:" + Utf8ToUtf16(c.name) + u"'><s:Item>1</s:Item></Root>";
        Outcome outcome = Load(cache, document);
        // Both sides are truth values: the load must succeed exactly when the row gives no reason.
        EXPECT_EQ(outcome.code == 0, c.reason == nullptr) << outcome.reason;
        if (c.reason)
        {
            EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
            // Named in the cache, the same namespace is found there.
            ASSERT_EQ(Add(cache, u"x-schema:" + Utf8ToUtf16(c.name), Fixture("Types.xml")), S_OK);
            EXPECT_EQ(Load(cache, document).code, 0);
        }
    }
}

TEST(XMLSchemaCacheTest, ADocumentKeepsItsCacheAndAHandedOutRootKeepsItsTree)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    // Declared outside the block so that it outlives the `cache` pointer, which releases its
    // reference at the closing brace.
    IXMLDOMNodePtr root;
    {
        IXMLDOMSchemaCollectionPtr cache = NewCache();
        ASSERT_EQ(Add(cache, kTypes, Fixture("Types.xml")), S_OK);
        ASSERT_EQ(Add(cache, kDocument, Fixture("Document.xml")), S_OK);
        ASSERT_EQ(document->putref_schemas(_variant_t(static_cast<IUnknown*>(cache))), S_OK);
        ASSERT_EQ(cache->get(_bstr_t(kTypes), &root), S_OK);
    }
    // The document is now the cache's only owner, and the root outlives the cache.
    VARIANT_BOOL loaded = VARIANT_TRUE;
    // The failure is the proof: without the cache there would be no schema to miss the Channel,
    // and this well-formed text would load.
    document->loadXML(_bstr_t(u"<Device xmlns='x-schema:Document.xml' name='d'/>"), &loaded);
    EXPECT_EQ(loaded, VARIANT_FALSE); // validated: a Channel is missing
    EXPECT_EQ(SchemaName(root), "Types");
}

TEST(XMLSchemaCacheTest, ReplacingAndDroppingCachesWhileAnotherThreadValidatesIsSafe)
{
    // One thread keeps publishing new caches and replacing the entries of the
    // current one; the other validates with whatever cache is current.
    std::mutex slotLock;
    IXMLDOMSchemaCollectionPtr slot = NewCache(); // guarded by slotLock
    ASSERT_EQ(Add(slot, kTypes, Fixture("Types.xml")), S_OK);
    ASSERT_EQ(Add(slot, kDocument, Fixture("Document.xml")), S_OK);
    // Returns a copy of the smart pointer, made while the lock is held. The caller thus owns a
    // reference, and the cache stays alive even if `slot` is replaced a moment later.
    auto current = [&] {
        std::lock_guard<std::mutex> lock(slotLock);
        return slot;
    };
    constexpr int kRounds = 100;

    std::thread writer([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            IXMLDOMSchemaCollectionPtr cache = current();
            // The entries are replaced with the same schemas they already hold, so a document is
            // valid whichever version its load meets.
            EXPECT_EQ(Add(cache, kDocument, Fixture("Document.xml")), S_OK);
            EXPECT_EQ(Add(cache, kTypes, Fixture("Types.xml")), S_OK);
            // True for rounds 0, 3, 6 up to 99, which makes 34 new caches in 100 rounds; in the
            // other rounds only entries are replaced.
            if (round % 3 == 0)
            {
                // Filled completely before it is published, so the other thread never gets a cache
                // that lacks one of the two schemas. `cache` still refers to the old one during
                // the assignment, so its last release cannot happen under the lock.
                IXMLDOMSchemaCollectionPtr fresh = NewCache();
                EXPECT_EQ(Add(fresh, kTypes, Fixture("Types.xml")), S_OK);
                EXPECT_EQ(Add(fresh, kDocument, Fixture("Document.xml")), S_OK);
                std::lock_guard<std::mutex> lock(slotLock);
                slot = fresh; // the old cache goes with the last document that holds it
            }
        }
    });
    int valid = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        // A new document each round takes the current cache and drops it at the end of the round,
        // which may be the release that ends a replaced cache.
        IXMLDOMDocument2Ptr document = NewDocument();
        if (Load(document, current(), ValidDevice()).code == 0)
            ++valid;
    }
    // The writer uses locals of this test by reference, so it must have finished before they go
    // out of scope.
    writer.join();
    // A single failed validation among the 100 rounds shows here, for instance one that met an
    // entry halfway through its replacement.
    EXPECT_EQ(valid, kRounds);
}
