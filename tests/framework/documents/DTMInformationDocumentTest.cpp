// CDTMInformationDocumentImpl: the information template filled as the device
// parts fill it under both FDT versions, the FDT version read back, schema
// paths, device types added, bound and searched, translation at load, and
// the failures of an object without template or status.
#include "framework/documents/DTMInformationDocumentImpl.h"

#include "tests/framework/documents/DocumentTreeSupport.h"
#include "tests/framework/dtmbase/FakeDTMStatus.h"
#include "tests/framework/foundation/TempDirectory.h"

#include "framework/documents/DeviceType.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/FdtEnums.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLUtilities.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using doctest::AttributeList;
using Names = std::vector<std::string>;

// Puts CDTMInformationDocumentImpl through loading, filling, reading and searching, and judges the
// outcome by the XML tree that results. The tests of the shared fixture start with a status
// attached, load a document, call the method under test and then look either at GetXML parsed
// afresh or at the live tree from GetDocument. The FDT version held by the fake status decides
// whether release and build take part, so the version tests set it before they load. A device type
// fetched by index works directly on the document's own element, while an added one is a copy. The
// last test builds its own object to see what fails without template or status.
const char16_t kTemplate[] = uR"(<?xml version='1.0' ?>
<?xml-stylesheet type='text/xsl' href='DTMStyleSheet.xsl' ?>
<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'
     xmlns:fdtappid='x-schema:FDTApplicationIdSchema.xml'>
  <DtmInfo>
    <FDTVersion major='1' minor='2'/>
    <fdt:VersionInformation name='' version='' vendor='' date=''/>
    <DtmDeviceTypes>
      <fdt:DtmDeviceType>
        <fdt:VersionInformation name='' version='' vendor='' date=''/>
        <fdt:SupportedLanguages>
          <fdt:LanguageId languageId='1033'/>
        </fdt:SupportedLanguages>
        <fdt:BusCategories/>
      </fdt:DtmDeviceType>
    </DtmDeviceTypes>
  </DtmInfo>
</FDT>)";

constexpr char16_t kVendor[] = u"Korvalent Instrumentation";
// These must match the xmlns declarations in kTemplate and Information character for character,
// because the tests compare them with the root's attributes and with the namespaces the nodes
// report.
constexpr char kInformationNamespace[] = "x-schema:DTMInformationSchema.xml";
constexpr char kDataTypesNamespace[] = "x-schema:FDTDataTypesSchema.xml";

/// An information document of `body` (the content of DtmInfo) under the root
/// of the template.
_bstr_t Information(const std::u16string& body)
{
    // Both namespaces are declared on the root, so a body can use plain elements and fdt: ones
    // without declarations of its own. The fdtappid prefix is declared in kTemplate only.
    return _bstr_t(u"<FDT xmlns='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                   u"<DtmInfo>" +
                   body + u"</DtmInfo></FDT>");
}

std::string Namespace(IXMLDOMNode* node)
{
    _bstr_t uri;
    // Exactly S_OK is asked for, not just success: S_FALSE, the DOM's answer when there is no
    // value to give, fails the check too.
    EXPECT_EQ(node->get_namespaceURI(uri.GetAddress()), S_OK);
    return xmltest::U8(uri);
}

// Returns the one node that `query` selects, seen from `node`. No match or several matches fail
// the test without ending it: the result is then a null pointer or the first match, so callers
// that work on with the node assert on it first.
IXMLDOMNodePtr Single(IXMLDOMNode* node, const char16_t* query)
{
    const auto nodes = doctest::SelectAll(node, query);
    EXPECT_EQ(nodes.size(), 1u) << xmltest::U8(_bstr_t(query));
    return nodes.empty() ? IXMLDOMNodePtr() : nodes.front();
}

std::string Text(const _bstr_t& text)
{
    return xmltest::U8(text);
}

/// The nodes directly under the document: processing instructions as name
/// and value (without trailing blanks), elements by name.
Names TopLevel(IXMLDOMDocument2* document)
{
    // Walks the direct children by sibling links. Node types other than the two handled below,
    // such as comments, are passed over and do not appear in the list.
    Names nodes;
    IXMLDOMNodePtr node;
    document->get_firstChild(&node);
    while (node)
    {
        DOMNodeType type = NODE_INVALID;
        EXPECT_EQ(node->get_nodeType(&type), S_OK);
        if (type == NODE_PROCESSING_INSTRUCTION)
        {
            _variant_t value;
            EXPECT_EQ(node->get_nodeValue(&value), S_OK);
            std::string text = Text(static_cast<_bstr_t>(value));
            // The blank before the closing ?> belongs to the value of the instruction and is cut
            // here. For a text that is empty or all blanks find_last_not_of gives npos, and npos +
            // 1 wraps to 0, so erase clears the string instead of throwing.
            text.erase(text.find_last_not_of(' ') + 1);
            // The XML declaration is listed by its name alone, which keeps its version or encoding
            // out of the comparison.
            nodes.push_back(doctest::Name(node) + (doctest::Name(node) == "xml" ? "" : " " + text));
        }
        else if (type == NODE_ELEMENT)
        {
            nodes.push_back(doctest::Name(node));
        }
        // The address operator of the smart pointer releases what it holds, so passing &node
        // itself could drop the node before its sibling is read. After the last sibling `next`
        // stays null and ends the loop.
        IXMLDOMNodePtr next;
        node->get_nextSibling(&next);
        node = next;
    }
    return nodes;
}

/// The location trace of the CBaseException `call` raises names `operation`.
template <class Call>
void ExpectFailure(Call&& call, WORD code, const char* operation)
{
    const std::optional<CBaseException> e = xmltest::Raised(call);
    // Without an exception there is no code or location to look at. The assertion leaves only this
    // helper; the calling test is marked as failed and goes on.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->GetErrorCode(), code);
    // The location is searched for the operation rather than compared as a whole, so other parts
    // of the trace may change freely.
    EXPECT_NE(Text(e->GetLocation()).find(operation), std::string::npos) << Text(e->GetLocation());
}

class DTMInformationDocumentTest : public testing::Test
{
protected:
    // SetFdtVersion and GetFdtVersion raise ERR_CLASS_NOT_INITIALIZED without a status. The object
    // keeps using the one given here, so a test can change m_status later and m_info follows.
    DTMInformationDocumentTest() { m_info.SetStatus(&m_status); }

    // Declared before m_info and therefore destroyed after it, so the status outlives the object
    // that points to it.
    FakeDTMStatus m_status;
    CDTMInformationDocumentImpl m_info;
};

// Runs the whole fill twice on the same object. Under FDT version 0 the FDTVersion element keeps
// just major and minor; under version 1 release and build are written too, even with the value 0.
TEST_F(DTMInformationDocumentTest, TemplateIsFilledAsTheDevicePartsFillIt)
{
    const struct
    {
        LONG fdtVersion;
        AttributeList fdtVersionAttributes;
    } cases[] = {
        {0, {{"major", "1"}, {"minor", "2"}}},
        {1, {{"major", "1"}, {"minor", "2"}, {"release", "0"}, {"build", "0"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fdtVersion);
        // Has to precede SetFdtVersion below, which goes by the status when it chooses the
        // attributes to write.
        m_status.SetFdtVersion(c.fdtVersion);
        // Loading again replaces the tree filled in the round before, so the second case starts
        // from the empty template and finds one device type, not a filled one.
        m_info.LoadTemplate(kTemplate);
        m_info.SetFdtVersion(1, 2, 0, 0);
        m_info.SetVersionInformation(u"TMX330 DTM", kVendor, u"1.03", u"2017-02-13");
        // The template brings one empty device type, which is filled in place. With any other
        // count index 0 might not be the entry meant.
        ASSERT_EQ(m_info.GetDeviceTypeCount(), 1);
        CDeviceType deviceType;
        // Binds deviceType to the element inside the document. The two calls that follow therefore
        // write straight into the tree and show up in GetXML, with no step to put the device type
        // back.
        ASSERT_TRUE(m_info.GetDeviceType(0, &deviceType));
        deviceType.SetVersionInfo(u"TMX330", kVendor, u"1.00", u"2016-03-14");
        deviceType.AddBusCategory(u"036D1498-387B-11D4-86E1-00E0987270B9", u"HART", FdtCommunicationType::Required);

        // Parsing the written text again checks what a reader of the document gets: it has to be
        // well-formed, and its prefixes have to resolve.
        const IXMLDOMDocument2Ptr filled = doctest::Reparse(m_info.GetXML());
        ASSERT_NE(filled, nullptr);
        EXPECT_EQ(TopLevel(filled), (Names{"xml", "xml-stylesheet type='text/xsl' href='DTMStyleSheet.xsl'", "FDT"}));
        const IXMLDOMElementPtr root = doctest::Root(filled);
        EXPECT_EQ(doctest::Name(root), "FDT");
        EXPECT_EQ(doctest::Attributes(root),
                  (AttributeList{{"xmlns", kInformationNamespace},
                                 {"xmlns:fdt", kDataTypesNamespace},
                                 {"xmlns:fdtappid", "x-schema:FDTApplicationIdSchema.xml"}}));
        EXPECT_EQ(doctest::ChildNames(Single(filled, u"//DtmInfo")),
                  (Names{"FDTVersion", "fdt:VersionInformation", "DtmDeviceTypes"}));
        EXPECT_EQ(doctest::Attributes(Single(filled, u"//FDTVersion")), c.fdtVersionAttributes);
        // The path takes only the direct child of DtmInfo. An element of the same name stands
        // inside the device type, and a plain //fdt:VersionInformation would select both.
        EXPECT_EQ(doctest::Attributes(Single(filled, u"//DtmInfo/fdt:VersionInformation")),
                  (AttributeList{{"name", "TMX330 DTM"},
                                 {"version", "1.03"},
                                 {"vendor", "Korvalent Instrumentation"},
                                 {"date", "2017-02-13"}}));

        const IXMLDOMNodePtr listed = Single(filled, u"//DtmDeviceTypes/fdt:DtmDeviceType");
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(doctest::ChildNames(listed),
                  (Names{"fdt:VersionInformation", "fdt:SupportedLanguages", "fdt:BusCategories"}));
        EXPECT_EQ(doctest::Attributes(Single(listed, u"fdt:VersionInformation")),
                  (AttributeList{{"name", "TMX330"},
                                 {"version", "1.00"},
                                 {"vendor", "Korvalent Instrumentation"},
                                 {"date", "2016-03-14"}}));
        const auto categories = doctest::SelectAll(listed, u"fdt:BusCategories/fdt:BusCategory");
        ASSERT_EQ(categories.size(), 1u);
        EXPECT_EQ(Namespace(categories[0]), kDataTypesNamespace);
        EXPECT_EQ(Text(CXMLUtilities::GetAttributeValue(categories[0], u"", u"busCategoryName", true)), "HART");
        // Selects by the attribute and not by the element name, so this checks the number of
        // entries and their value but leaves the name open.
        const auto entries = doctest::SelectAll(categories[0], u"*[@communicationType]");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(Text(CXMLUtilities::GetAttributeValue(entries[0], u"", u"communicationType", true)), "required");
    }
}

// The same document reads as release 3 and build 4 under FDT version 1 but as 0 and 0 under
// version 0, where the two attributes are disregarded and the out parameters are set to zero.
TEST_F(DTMInformationDocumentTest, FdtVersionIsReadAsTheFrameRunsIt)
{
    const struct
    {
        LONG fdtVersion;
        unsigned int release;
        unsigned int build;
    } cases[] = {
        {0, 0, 0},
        {1, 3, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fdtVersion);
        m_status.SetFdtVersion(c.fdtVersion);
        m_info.LoadTemplate(Information(u"<FDTVersion major='1' minor='2' release='3' build='4'/>"));
        // 9 occurs neither in the document nor among the expected values, so a parameter that was
        // left unwritten would show.
        unsigned int major = 9, minor = 9, release = 9, build = 9;
        m_info.GetFdtVersion(major, minor, release, build);
        EXPECT_EQ(major, 1u);
        EXPECT_EQ(minor, 2u);
        EXPECT_EQ(release, c.release);
        EXPECT_EQ(build, c.build);
    }

    // The status still holds FDT version 1 from the last round. With minor absent there is no text
    // to turn into a number, and the call ends in ERR_STD_EXCEPTION.
    m_info.LoadTemplate(Information(u"<FDTVersion major='1'/>"));
    unsigned int major = 9, minor = 9, release = 9, build = 9;
    const std::optional<CBaseException> e =
        xmltest::Raised([&] { m_info.GetFdtVersion(major, minor, release, build); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->GetErrorCode(), ERR_STD_EXCEPTION);
    EXPECT_EQ(Text(e->GetDetails()), "Input is empty");
    EXPECT_NE(Text(e->GetLocation()).find("CDTMInformationDocumentImpl::GetFdtVersion"), std::string::npos);
    // The document does have a readable major of 1, yet the caller's variable keeps its 9: major
    // is not handed over when another part of the version cannot be read.
    EXPECT_EQ(major, 9u);
}

// The first call creates DtmSchemaPaths and the second reuses it, putting its entry in front:
// after cat-A and then cat-B the list reads cat-B, cat-A.
TEST_F(DTMInformationDocumentTest, SchemaPathsGoIntoOneListNewestFirst)
{
    m_info.LoadTemplate(kTemplate);
    m_info.AddSchemaPath(u"cat-A", u"C:\\schemas\\A");
    m_info.AddSchemaPath(u"cat-B", u"C:\\schemas\\B");

    // The namespaces are checked in the live tree, before writing and parsing again could give a
    // node a different one.
    const IXMLDOMDocument2Ptr document = m_info.GetDocument();
    const IXMLDOMNodePtr paths = Single(document, u"//DtmSchemaPaths");
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(Namespace(paths), kInformationNamespace);
    for (const IXMLDOMNodePtr& path : doctest::ChildElements(paths))
        EXPECT_EQ(Namespace(path), kInformationNamespace);

    const IXMLDOMDocument2Ptr reloaded = doctest::Reparse(m_info.GetXML());
    ASSERT_NE(reloaded, nullptr);
    // DtmSchemaPaths was added last but has to stand between the version information and
    // DtmDeviceTypes, so it is inserted at its place and not appended.
    EXPECT_EQ(doctest::ChildNames(Single(reloaded, u"//DtmInfo")),
              (Names{"FDTVersion", "fdt:VersionInformation", "DtmSchemaPaths", "DtmDeviceTypes"}));
    const auto written = doctest::ChildElements(Single(reloaded, u"//DtmSchemaPaths"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(doctest::Attributes(written[0]),
              (AttributeList{{"fdt:busCategory", "cat-B"}, {"fdt:path", "C:\\schemas\\B"}}));
    EXPECT_EQ(doctest::Attributes(written[1]),
              (AttributeList{{"fdt:busCategory", "cat-A"}, {"fdt:path", "C:\\schemas\\A"}}));
    // An attribute without a prefix has no namespace, as the default one applies to elements only.
    // The prefix on busCategory must therefore be there and resolve to the data types namespace.
    EXPECT_EQ(Namespace(Single(written[0], u"@fdt:busCategory")), kDataTypesNamespace);

    // This root has no DtmInfo, so there is no parent for the list, and the call reports that
    // instead of creating one.
    m_info.LoadTemplate(u"<FDT xmlns='x-schema:DTMInformationSchema.xml'><Other/></FDT>");
    ExpectFailure([&] { m_info.AddSchemaPath(u"cat-A", u"A"); }, ERR_COM_EXCEPTION,
                  "CDTMInformationDocumentImpl::AddSchemaPath");
}

TEST_F(DTMInformationDocumentTest, AddedDeviceTypeIsACopy)
{
    m_info.LoadTemplate(kTemplate);
    // A null device type is passed over without an exception and leaves the count at the one entry
    // of the template.
    m_info.AddDeviceType(nullptr);
    EXPECT_EQ(m_info.GetDeviceTypeCount(), 1);

    // The element stands alone in its own document, so it has to declare the fdt prefix itself.
    CDeviceType source(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml' dtmDevTypeID='X'>"
                       u"<fdt:VersionInformation name='Other' vendor='V' version='2' date='2020-01-01'/>"
                       u"</fdt:DtmDeviceType>",
                       nullptr);
    m_info.AddDeviceType(&source);
    ASSERT_EQ(m_info.GetDeviceTypeCount(), 2);

    CDeviceType added;
    // The new entry was appended, so it has index 1 behind the device type of the template.
    ASSERT_TRUE(m_info.GetDeviceType(1, &added));
    EXPECT_EQ(Text(added.GetVerInfo_Name()), "Other");
    EXPECT_EQ(Text(added.GetDtmDevTypeID()), "X");
    // Changes the entry in the document only. The source must still read Other, which shows that
    // the two share no nodes.
    added.SetVersionInfo(u"Changed", u"V", u"2", u"2020-01-01");
    EXPECT_EQ(Text(source.GetVerInfo_Name()), "Other");

    // Without a DtmDeviceTypes element there is nothing to add to, and the call raises instead of
    // creating the list.
    m_info.LoadTemplate(Information(u"<FDTVersion major='1' minor='2'/>"));
    ExpectFailure([&] { m_info.AddDeviceType(&source); }, ERR_COM_EXCEPTION,
                  "CDTMInformationDocumentImpl::AddDeviceType");
}

TEST_F(DTMInformationDocumentTest, DeviceTypeIsBoundIntoTheDocument)
{
    m_info.LoadTemplate(kTemplate);
    CDeviceType own(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                    u"<fdt:VersionInformation name='Own'/></fdt:DtmDeviceType>",
                    nullptr);
    // With one device type only index 0 is valid: 1 is the first past the end and -1 lies below
    // the range. A refused index must leave the caller's device type exactly as it was, with its
    // name and its dirty flag.
    for (int index : {1, 2, -1})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(m_info.GetDeviceType(index, &own));
        EXPECT_EQ(Text(own.GetVerInfo_Name()), "Own");
        // A device type built from text starts out dirty, so the flag being still set shows that
        // the refused call did not clear it.
        EXPECT_TRUE(own.IsDirty());
    }

    // On success `own` lets go of its former element and takes over the one in the document, which
    // counts as unchanged until the next write.
    ASSERT_TRUE(m_info.GetDeviceType(0, &own));
    EXPECT_FALSE(own.IsDirty());
    own.SetVersionInfo(u"Bound", kVendor, u"1.00", u"2016-03-14");
    const IXMLDOMDocument2Ptr filled = doctest::Reparse(m_info.GetXML());
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(Text(CXMLUtilities::GetNodeValue(
                  filled, u"//DtmDeviceTypes/fdt:DtmDeviceType/fdt:VersionInformation/@name", true)),
              "Bound");
    // The version information of the DTM has the same element name one level up and must stay
    // empty.
    EXPECT_EQ(Text(CXMLUtilities::GetNodeValue(filled, u"//DtmInfo/fdt:VersionInformation/@name", true)), "");
}

// The ids have to agree before the names count, and a missing id agrees only with a missing id.
// Candidate B/Alpha fails on its id although the name exists, Alpha without an id fails because
// the listed Alpha has id A, and Beta without an id matches. Names are compared with case, so
// A/alpha is not found.
TEST_F(DTMInformationDocumentTest, ContainsDeviceTypeComparesIdThenName)
{
    // The third entry has an id but no version information. A candidate with id C gets past the id
    // and then finds no name to compare, which raises ERR_INVALID_XPATH.
    m_info.LoadTemplate(Information(u"<DtmDeviceTypes>"
                                    u"<fdt:DtmDeviceType dtmDevTypeID='A'><fdt:VersionInformation name='Alpha'/>"
                                    u"</fdt:DtmDeviceType>"
                                    u"<fdt:DtmDeviceType><fdt:VersionInformation name='Beta'/></fdt:DtmDeviceType>"
                                    u"<fdt:DtmDeviceType dtmDevTypeID='C'/>"
                                    u"</DtmDeviceTypes>"));
    const struct
    {
        // The rest of the start tag and the content. A candidate without an id therefore begins
        // with the closing bracket of the tag.
        const char16_t* candidate;
        bool contained;
        WORD error;
    } cases[] = {
        {u"dtmDevTypeID='A'><fdt:VersionInformation name='Alpha'/>", true, 0},
        {u"dtmDevTypeID='A'><fdt:VersionInformation name='alpha'/>", false, 0},
        {u"dtmDevTypeID='B'><fdt:VersionInformation name='Alpha'/>", false, 0},
        {u"><fdt:VersionInformation name='Beta'/>", true, 0},
        {u"><fdt:VersionInformation name='Alpha'/>", false, 0},
        {u"dtmDevTypeID='C'><fdt:VersionInformation name='Gamma'/>", false, ERR_INVALID_XPATH},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Text(_bstr_t(c.candidate)));
        const CDeviceType candidate(_bstr_t(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml' ") +
                                        _bstr_t(c.candidate) + _bstr_t(u"</fdt:DtmDeviceType>"),
                                    nullptr);
        bool contained = false;
        EXPECT_EQ(xmltest::RaisedCode([&] { contained = m_info.ContainsDeviceType(&candidate); }), c.error);
        EXPECT_EQ(contained, c.contained);
    }

    // With an empty list nothing is compared, so even a candidate with neither id nor name gets a
    // plain false and no exception.
    const CDeviceType any(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>", nullptr);
    m_info.LoadTemplate(Information(u"<DtmDeviceTypes/>"));
    EXPECT_FALSE(m_info.ContainsDeviceType(&any));
}

/// A small language table for the translation at load, emptied afterwards.
class DTMInformationTranslationTest : public DTMInformationDocumentTest
{
protected:
    DTMInformationTranslationTest()
    {
        // The table is shared beyond this fixture, so it is emptied first: a text left there under
        // one of the ids used below would change the expected result.
        GetLanguageSupport()->Clear();
        GetLanguageSupport()->AddText(u"IDS_DTM_NAME", u"Temperature transmitter");
    }
    ~DTMInformationTranslationTest() override { GetLanguageSupport()->Clear(); }
};

// A name in braces is replaced by its text from the table, and one that the table lacks becomes ##
// followed by the name. A single brace without its partner is no placeholder and stays as it is.
TEST_F(DTMInformationTranslationTest, PlaceholdersAreTranslatedAtLoad)
{
    const _bstr_t text = Information(u"<fdt:VersionInformation name='{IDS_DTM_NAME}' vendor='{' version='}' "
                                     u"date='{IDS_UNKNOWN}'/>");
    TempDirectory folder;
    const _bstr_t path = folder.Write("information.xml", Text(text));
    // Both ways of loading have to translate alike, so the same text is loaded once from memory
    // and once from a file.
    for (bool fromFile : {false, true})
    {
        SCOPED_TRACE(fromFile);
        if (fromFile)
            m_info.LoadTemplateFromFile(path);
        else
            m_info.LoadTemplate(text);
        // Looks at the tree held by the object, not at the output of GetXML, because the
        // translation has to be done once the load returns.
        EXPECT_EQ(
            doctest::Attributes(Single(m_info.GetDocument(), u"//DtmInfo/fdt:VersionInformation")),
            (AttributeList{
                {"name", "Temperature transmitter"}, {"vendor", "{"}, {"version", "}"}, {"date", "##IDS_UNKNOWN"}}));
    }
}

// Takes one object through three states: neither template nor status, a template without status,
// and the state after a load that failed.
TEST(DTMInformationDocumentFailureTest, MissingTemplateOrStatusIsReported)
{
    CDTMInformationDocumentImpl info;
    ExpectFailure([&] { info.GetXML(); }, ERR_CLASS_NOT_INITIALIZED, "CDTMInformationDocumentImpl::GetXML");
    EXPECT_EQ(Text(xmltest::Raised([&] { info.GetXML(); }).value().GetDetails()), "");
    const CDeviceType candidate(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>", nullptr);
    // The same lack of a template gives a different code here than in GetXML, so a caller cannot
    // test for a single code.
    ExpectFailure([&] { info.ContainsDeviceType(&candidate); }, ERR_COM_EXCEPTION,
                  "CDTMInformationDocumentImpl::ContainsDeviceType");

    info.LoadTemplate(kTemplate);
    // The template is there now, so the same code as before stands for the status that is still
    // not set.
    ExpectFailure([&] { info.SetFdtVersion(1, 2, 0, 0); }, ERR_CLASS_NOT_INITIALIZED,
                  "CDTMInformationDocumentImpl::SetFdtVersion");
    unsigned int major = 0, minor = 0, release = 0, build = 0;
    ExpectFailure([&] { info.GetFdtVersion(major, minor, release, build); }, ERR_CLASS_NOT_INITIALIZED,
                  "CDTMInformationDocumentImpl::GetFdtVersion");
    CDeviceType unbound;
    EXPECT_TRUE(info.GetDeviceType(0, &unbound)); // bound without status

    TempDirectory folder;
    const struct
    {
        const char* name;
        // The functions refer to `info` and `folder` and run only inside the loop, after the
        // template has been loaded for their round.
        std::function<void()> load;
        const char* operation;
    } loads[] = {
        {"not well-formed", [&] { info.LoadTemplate(u"<FDT><DtmInfo></FDT>"); },
         "CDTMInformationDocumentImpl::LoadTemplate"},
        {"missing file", [&] { info.LoadTemplateFromFile(folder.PathOf("missing.xml")); },
         "CDTMInformationDocumentImpl::LoadTemplateFromFile"},
    };
    for (const auto& l : loads)
    {
        SCOPED_TRACE(l.name);
        // Loads a good template first, so that the null document checked below is the work of the
        // failed load and not left from the round before.
        info.LoadTemplate(kTemplate);
        ExpectFailure(l.load, ERR_INVALID_XML_FORMAT, l.operation);
        // A failed load does not keep the former document. The object is back in the state without
        // a template, and GetXML reports it as not initialized.
        EXPECT_EQ(info.GetDocument(), nullptr);
        EXPECT_EQ(xmltest::RaisedCode([&] { info.GetXML(); }), ERR_CLASS_NOT_INITIALIZED);
    }
}

} // namespace
