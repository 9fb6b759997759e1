// Tests of the list operations of CDeviceType: the child order of new
// elements, bus categories and the protocols documents (with validation),
// icons and bitmaps, documents and data-set formats.
#include "tests/framework/documents/DeviceTypeTestSupport.h"
#include "tests/framework/foundation/LogCapture.h"

#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using devtest::AttributeAt;
using devtest::AttributeOf;
using devtest::DeviceType;
using devtest::Load;
using devtest::U8;
using Names = std::vector<std::string>;

// Runs the list operations of CDeviceType on small XML fragments and checks the elements they
// leave, the answers of the lookups and the dirty flag. LoadChildren brings m_deviceType into a
// known, clean state, so a flag set afterwards comes from the calls under test. New bus
// categories, icons, bitmaps and documents go in front of their kind, and lookups that take the
// first match thus prefer the newest; supported data-set formats are appended instead. Extracting
// protocols builds a separate document, which is validated only while the process-wide loader
// holds schemas, as DeviceTypeProtocolSchemaTest arranges for its lifetime.
constexpr std::u16string_view kProtocolsHead = u"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
                                               u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories>";
constexpr std::u16string_view kProtocolsTail = u"</fdt:BusCategories></FDT>";

/// A clean device type loaded from `children`.
class DeviceTypeListTest : public testing::Test
{
protected:
    void LoadChildren(std::u16string_view children)
    {
        Load(m_deviceType, DeviceType(u"", children));
        // Cleared after the load and not before it, so that a later IsDirty speaks only of the
        // calls made since.
        m_deviceType.ClearDirty();
    }
    // Asked anew on each call instead of being kept, so the checks follow m_deviceType when a case
    // loads it again.
    IXMLDOMNodePtr Element() const { return m_deviceType.GetElement(); }
    std::vector<IXMLDOMNodePtr> All(const char16_t* query) const { return doctest::SelectAll(Element(), query); }

    CDeviceType m_deviceType;
};

/// The "busCategory" of each category of a protocols document, after checking
/// its wrapper text.
Names ProtocolIds(const _bstr_t& document)
{
    const std::u16string_view text = document.view();
    // The wrapper is compared as raw text, not as a tree, so the XML declaration, the quotes and
    // the order of the namespace declarations are all fixed by this check. For a text shorter than
    // the head substr returns what there is, and the comparison fails without throwing.
    EXPECT_EQ(text.substr(0, kProtocolsHead.size()), kProtocolsHead);
    EXPECT_TRUE(text.ends_with(kProtocolsTail));
    Names ids;
    for (const IXMLDOMNodePtr& category : doctest::SelectAll(doctest::Reparse(document), u"/FDT/fdt:BusCategories/*"))
        ids.push_back(AttributeOf(category, "busCategory").value_or("<none>"));
    return ids;
}

// ---------------------------------------------------------------------------
// Child order
// ---------------------------------------------------------------------------

TEST_F(DeviceTypeListTest, NewChildrenTakeTheirPlaceInTheSchemaOrder)
{
    using Step = std::function<void(CDeviceType&)>;
    // The steps are kept as functions so that the two cases below run the same calls and differ in
    // their order only.
    const Step category = [](CDeviceType& d) { d.AddBusCategory(u"P", u"HART", FdtCommunicationType::Required); };
    const Step firstIcon = [](CDeviceType& d) { d.AddDeviceIcon(FdtDeviceGraphicState::Device, u"first.ico"); };
    // The second icon has another state and another path, which lets the test tell the two apart
    // by position.
    const Step secondIcon = [](CDeviceType& d) { d.AddDeviceIcon(FdtDeviceGraphicState::Oem, u"second.ico"); };
    const Step document = [](CDeviceType& d) {
        d.AddDtmDocument(FdtDocumentType::Help, 0, DtmDocumentLocation::File, u"Help", u"help.pdf", u"");
    };
    const Step bitmap = [](CDeviceType& d) { d.AddDeviceBitmap(FdtDeviceGraphicState::Device, u"device.bmp"); };
    const Step formats = [](CDeviceType& d) { d.AddCurrentDataSetFormat(u"DS1", u""); };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // The two icons come in the same order in both lists, because among themselves they are
    // ordered by age. The order of the other kinds must not matter.
    const Case cases[] = {
        {"in schema order", {category, firstIcon, secondIcon, document, bitmap, formats}},
        {"in reverse order", {formats, bitmap, document, firstIcon, secondIcon, category}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // These two children are fixed points for the insertion. Bus categories, icons, documents
        // and bitmaps belong between them and data-set formats behind them; plain appending would
        // put all of it behind ClassificationIds.
        LoadChildren(u"<fdt:VersionInformation name='N'/><fdt:ClassificationIds/>");
        for (const Step& step : c.steps)
            step(m_deviceType);
        EXPECT_EQ(doctest::ChildNames(Element()),
                  (Names{"fdt:VersionInformation", "fdt:BusCategories", "fdt:DeviceIcon", "fdt:DeviceIcon",
                         "fdt:DtmDocuments", "fdt:DeviceBitmap", "fdt:ClassificationIds", "fdt:DataSetFormats"}));
        const auto icons = All(u"fdt:DeviceIcon");
        ASSERT_EQ(icons.size(), 2u);
        // Within the icons the newer one stands first, in both cases.
        EXPECT_EQ(AttributeOf(icons[0], "path"), "second.ico");
        EXPECT_EQ(AttributeOf(icons[1], "path"), "first.ico");
        for (const IXMLDOMNodePtr& child : doctest::ChildElements(Element()))
        {
            // The name with its prefix is only text. An element created without the namespace
            // could carry the same name, so the namespace is checked on its own.
            _bstr_t namespaceURI;
            child->get_namespaceURI(namespaceURI.GetAddress());
            EXPECT_EQ(namespaceURI.view(), devtest::kFdtNamespace) << doctest::Name(child);
        }
        EXPECT_TRUE(m_deviceType.IsDirty());
    }
}

// ---------------------------------------------------------------------------
// Bus categories and protocols
// ---------------------------------------------------------------------------

TEST_F(DeviceTypeListTest, BusCategoryCarriesTheEntriesOfItsCommunicationType)
{
    // A type that stands for both gives two entries, supported before required. A value outside
    // the enumeration, here 5, still adds the category but without any entry, and no exception is
    // raised.
    struct Case
    {
        const char* name;
        FdtCommunicationType type;
        const char16_t* protocolName;
        Names entries;
        // No value means that the attribute must be absent, which is not the same as being present
        // and empty: an empty protocol name is left out of the element.
        std::optional<std::string> nameAttribute;
    };
    const Case cases[] = {
        {"supported", FdtCommunicationType::Supported, u"HART", {"supported"}, "HART"},
        {"required", FdtCommunicationType::Required, u"HART", {"required"}, "HART"},
        {"both", CommunicationTypeSupportedAndRequired, u"HART", {"supported", "required"}, "HART"},
        {"unknown type", static_cast<FdtCommunicationType>(5), u"HART", {}, "HART"},
        {"empty name", FdtCommunicationType::Required, u"", {"required"}, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadChildren(u"<fdt:VersionInformation name='N'/>");
        m_deviceType.AddBusCategory(u"036D1498-387B-11D4-86E1-00E0987270B9", c.protocolName, c.type);
        EXPECT_EQ(doctest::ChildNames(Element()), (Names{"fdt:VersionInformation", "fdt:BusCategories"}));
        const auto categories = All(u"fdt:BusCategories/*");
        // Guards the access to the first category below, which would be undefined on an empty
        // list.
        ASSERT_EQ(categories.size(), 1u);
        EXPECT_EQ(AttributeOf(categories[0], "busCategory"), "036D1498-387B-11D4-86E1-00E0987270B9");
        EXPECT_EQ(AttributeOf(categories[0], "busCategoryName"), c.nameAttribute);
        Names entries;
        for (const IXMLDOMNodePtr& entry : doctest::ChildElements(categories[0]))
        {
            EXPECT_EQ(doctest::Name(entry), "fdt:CommunicationTypeEntry");
            entries.push_back(AttributeOf(entry, "communicationType").value_or("<none>"));
        }
        EXPECT_EQ(entries, c.entries);
    }
}

TEST_F(DeviceTypeListTest, NewestCategoryStandsFirstInElementAndExtractions)
{
    LoadChildren(u"<fdt:VersionInformation name='N'/>");
    // Both categories are supported and required, so one pair serves both extractions and neither
    // filters anything out.
    m_deviceType.AddBusCategory(u"OLD", u"Old", CommunicationTypeSupportedAndRequired);
    m_deviceType.AddBusCategory(u"NEW", u"New", CommunicationTypeSupportedAndRequired);
    // The additions have set the flag. Clearing it here lets the last check show that extracting
    // does not change it.
    m_deviceType.ClearDirty();
    const auto categories = All(u"fdt:BusCategories/fdt:BusCategory");
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(AttributeOf(categories[0], "busCategory"), "NEW");
    // The extracted document keeps the order of the element, so OLD added before NEW comes out as
    // NEW, OLD.
    EXPECT_EQ(ProtocolIds(m_deviceType.ExtractSupportedProtocols()), (Names{"NEW", "OLD"}));
    EXPECT_EQ(ProtocolIds(m_deviceType.ExtractRequiredProtocols()), (Names{"NEW", "OLD"}));
    EXPECT_FALSE(m_deviceType.IsDirty());
}

// An extraction that finds no category of its kind raises ERR_NO_PROTOCOLS and does not return an
// empty protocols document, so callers have to expect the exception as a normal outcome for such
// devices.
TEST_F(DeviceTypeListTest, ExtractionWithoutMatchingCategoryRaises536)
{
    struct Case
    {
        const char* name;
        const char16_t* categories;
        bool required;
    };
    const Case cases[] = {
        {"supported of required only",
         u"<fdt:BusCategory busCategory='P'><fdt:CommunicationTypeEntry communicationType='required'/>"
         u"</fdt:BusCategory>",
         false},
        {"required of supported only",
         u"<fdt:BusCategory busCategory='P'><fdt:CommunicationTypeEntry communicationType='supported'/>"
         u"</fdt:BusCategory>",
         true},
        {"supported of none", u"", false},
        {"required of none", u"", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The BusCategories element is there in all four cases. The last two test an empty list,
        // not an absent one.
        LoadChildren(u"<fdt:BusCategories>" + std::u16string(c.categories) + u"</fdt:BusCategories>");
        const auto error = devtest::Raised([&] {
            if (c.required)
                m_deviceType.ExtractRequiredProtocols();
            else
                m_deviceType.ExtractSupportedProtocols();
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetErrorCode(), ERR_NO_PROTOCOLS);
    }
}

// Extracting the required protocols treats a category without an entry as required and writes the
// entry that says so. It writes it into the device type as well as into the extracted document, so
// this reading call does alter the element.
TEST_F(DeviceTypeListTest, CategoryWithoutEntryCountsAsRequiredAndKeepsTheAddedEntry)
{
    LoadChildren(u"<fdt:BusCategories><fdt:BusCategory busCategory='P'/></fdt:BusCategories>");
    // Has to exist before the extraction, whose message it counts.
    LogCapture log;
    const _bstr_t first = m_deviceType.ExtractRequiredProtocols();
    // No schemas are loaded in this test. The validation is then skipped with one message, and the
    // document is still delivered.
    EXPECT_EQ(log.CountContaining(u"XML validation not possible. Schema cache is not available yet!"), 1u);

    const auto extracted = doctest::SelectAll(doctest::Reparse(first), u"/FDT/fdt:BusCategories/fdt:BusCategory");
    ASSERT_EQ(extracted.size(), 1u);
    const auto entries = doctest::ChildElements(extracted[0]);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(AttributeOf(entries[0], "communicationType"), "required");

    // Looks at the device type itself, not at the extracted document: the entry was added here
    // too.
    EXPECT_EQ(
        AttributeAt(m_deviceType, u"fdt:BusCategories/fdt:BusCategory/fdt:CommunicationTypeEntry", "communicationType"),
        "required");
    // The added entry does not count as a change, so the flag stays clear although the element now
    // has one more child.
    EXPECT_FALSE(m_deviceType.IsDirty());
    EXPECT_EQ(ProtocolIds(m_deviceType.ExtractRequiredProtocols()), (Names{"P"}));
    // The second extraction finds the entry of the first and uses it. Without that, the entries
    // would grow by one with each call.
    EXPECT_EQ(All(u"fdt:BusCategories/fdt:BusCategory/fdt:CommunicationTypeEntry").size(), 1u);
}

/// The process-wide loader validates against the small protocols schemas of
/// the fixtures while a test runs.
class DeviceTypeProtocolSchemaTest : public DeviceTypeListTest
{
protected:
    DeviceTypeProtocolSchemaTest()
    {
        // A non-fatal check, since the fatal assertions of GoogleTest cannot be used in a
        // constructor. If the schemas do not load, the test is marked as failed and still runs.
        EXPECT_TRUE(GetXMLLoader()->AddSchemasFromDirectory(DTM_DOCUMENTS_FIXTURE_DIR u"/protocols", false));
    }
    // The loader outlives the test. Schemas left in it would make later extractions validate, and
    // the test that counts the message about the absent schema cache would no longer see it.
    ~DeviceTypeProtocolSchemaTest() override { GetXMLLoader()->ResetSchemaCache(); }
};

TEST_F(DeviceTypeProtocolSchemaTest, RequiredProtocolsAreValidated)
{
    // The category without an entry passes with schemas loaded too, just as it does without them.
    LoadChildren(u"<fdt:BusCategories><fdt:BusCategory busCategory='P'/></fdt:BusCategories>");
    EXPECT_EQ(ProtocolIds(m_deviceType.ExtractRequiredProtocols()), (Names{"P"}));

    // This category has a name but no id. The schema turns the extracted document down, and the
    // caller gets ERR_INVALID_XML_FORMAT instead of the text.
    LoadChildren(u"<fdt:BusCategories><fdt:BusCategory busCategoryName='No id'/></fdt:BusCategories>");
    const auto error = devtest::Raised([&] { m_deviceType.ExtractRequiredProtocols(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
    // The text searched for stops at the colon before the line number, so code may move within the
    // source file. Renaming the method or moving it to another file changes the trace and breaks
    // the check.
    EXPECT_NE(U8(error->GetDetails()).find("-->CDeviceType::ExtractRequiredProtocols (DeviceType.cpp:"),
              std::string::npos)
        << U8(error->GetDetails());
}

// ---------------------------------------------------------------------------
// Icons and bitmaps
// ---------------------------------------------------------------------------

TEST_F(DeviceTypeListTest, IconAndBitmapLookups)
{
    constexpr auto None = DeviceGraphicStateNone;
    constexpr auto Device = FdtDeviceGraphicState::Device;
    constexpr auto Diagnosis = FdtDeviceGraphicState::Diagnosis;
    // Lies outside the enumeration on purpose: the last case shows that a bitmap stored under such
    // a value is found again under the same value.
    const auto outside = static_cast<FdtDeviceGraphicState>(7);
    struct Case
    {
        const char* name;
        std::function<void(CDeviceType&)> add;
        bool bitmap;
        FdtDeviceGraphicState wanted;
        std::string expected;
    };
    // A single icon without a state answers for any state asked. That holds only while it is the
    // sole icon: with a second one beside it the state has to match, so asking for Diagnosis gives
    // an empty path. A single icon that has a state never stands in for another state, and neither
    // does a bitmap.
    const Case cases[] = {
        {"single stateless icon, device", [&](CDeviceType& d) { d.AddDeviceIcon(None, u"any.ico"); }, false, Device,
         "any.ico"},
        {"single stateless icon, diagnosis", [&](CDeviceType& d) { d.AddDeviceIcon(None, u"any.ico"); }, false,
         Diagnosis, "any.ico"},
        {"single device icon, diagnosis", [&](CDeviceType& d) { d.AddDeviceIcon(Device, u"device.ico"); }, false,
         Diagnosis, ""},
        {"two icons, diagnosis",
         [&](CDeviceType& d) {
             d.AddDeviceIcon(None, u"any.ico");
             d.AddDeviceIcon(Device, u"device.ico");
         },
         false, Diagnosis, ""},
        {"two icons, device",
         [&](CDeviceType& d) {
             d.AddDeviceIcon(None, u"any.ico");
             d.AddDeviceIcon(Device, u"device.ico");
         },
         false, Device, "device.ico"},
        {"two icons, no state",
         [&](CDeviceType& d) {
             // Added in the opposite order to the cases before. Asking for no state must find the
             // icon without one and not the one with a state.
             d.AddDeviceIcon(Device, u"device.ico");
             d.AddDeviceIcon(None, u"any.ico");
         },
         false, None, "any.ico"},
        {"no icon", [](CDeviceType&) {}, false, Device, ""},
        {"single device bitmap, diagnosis", [&](CDeviceType& d) { d.AddDeviceBitmap(Device, u"device.bmp"); }, true,
         Diagnosis, ""},
        {"bitmaps, first match",
         [&](CDeviceType& d) {
             // New bitmaps go in front, so the element holds newer, diagnosis, older, and the
             // first match for Device is newer.bmp.
             d.AddDeviceBitmap(Device, u"older.bmp");
             d.AddDeviceBitmap(Diagnosis, u"diagnosis.bmp");
             d.AddDeviceBitmap(Device, u"newer.bmp");
         },
         true, Device, "newer.bmp"},
        {"bitmap outside the states", [&](CDeviceType& d) { d.AddDeviceBitmap(outside, u"odd.bmp"); }, true, outside,
         "odd.bmp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts each case without children, because the rule for a single icon depends on how
        // many there are.
        LoadChildren(u"");
        c.add(m_deviceType);
        const _bstr_t path = c.bitmap ? m_deviceType.GetDeviceBitmap(c.wanted) : m_deviceType.GetDeviceIcon(c.wanted);
        // A lookup that finds nothing answers with an empty path, not with an exception.
        EXPECT_EQ(U8(path), c.expected);
    }
}

TEST_F(DeviceTypeListTest, IconWithoutStateIsKeptSingleAndBitmapStateIsAlwaysWritten)
{
    LoadChildren(u"");
    // At most one icon without a state is kept: the second call replaces the first, where icons
    // with a state would pile up.
    m_deviceType.AddDeviceIcon(DeviceGraphicStateNone, u"first.ico");
    m_deviceType.AddDeviceIcon(DeviceGraphicStateNone, u"second.ico");
    const auto icons = All(u"fdt:DeviceIcon");
    ASSERT_EQ(icons.size(), 1u);
    // The full attribute list is compared, so it also shows that no deviceGraphicState is written
    // for an icon without a state.
    EXPECT_EQ(doctest::Attributes(icons[0]), (doctest::AttributeList{{"path", "second.ico"}}));

    // 9 is not a known state, but neither is it the value for no state. The icon is therefore
    // added beside the stateless one and gets the attribute with an empty value.
    m_deviceType.AddDeviceIcon(static_cast<FdtDeviceGraphicState>(9), u"odd.ico");
    m_deviceType.AddDeviceBitmap(static_cast<FdtDeviceGraphicState>(9), u"odd.bmp");
    EXPECT_EQ(AttributeAt(m_deviceType, u"fdt:DeviceIcon[@path='odd.ico']", "deviceGraphicState"), "");
    // An empty value means that the attribute is there; an absent one would give no value at all.
    EXPECT_EQ(AttributeAt(m_deviceType, u"fdt:DeviceBitmap", "deviceGraphicState"), "");
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

TEST_F(DeviceTypeListTest, DocumentsAreFoundByClassificationAndLanguage)
{
    struct Added
    {
        FdtDocumentType classification;
        ULONG language;
        DtmDocumentLocation kind;
        // Also the source of the other two texts: the label Tool is stored with the location
        // Tool.loc and the parameters Tool.par, so a result shows which document it came from.
        const char16_t* label;
    };
    struct Case
    {
        const char* name;
        std::vector<Added> added;
        FdtDocumentType classification;
        // 0 stands for no language. A document added with it carries no language attribute, as
        // DocumentIsWrittenNewestFirst shows.
        ULONG language;
        bool found;
        DtmDocumentLocation kind;
        std::string label;
        std::string location;
        std::string parameters;
    };
    constexpr auto Help = FdtDocumentType::Help;
    constexpr auto Order = FdtDocumentType::OrderingInformation;
    constexpr auto File = DtmDocumentLocation::File;
    constexpr auto Url = DtmDocumentLocation::Url;
    constexpr auto Program = DtmDocumentLocation::Program;
    // Parameters come back for programs only; for files and addresses the caller's text stays. On
    // language, a Help document without one is found when 1031 is asked for. A Help document in
    // 1033 is not, and an Order document without a language does not help, since the
    // classification has to match as well.
    const Case cases[] = {
        {"file", {{Help, 0, File, u"Help"}}, Help, 0, true, File, "Help", "Help.loc", "untouched"},
        {"url", {{Help, 0, Url, u"Web"}}, Help, 0, true, Url, "Web", "Web.loc", "untouched"},
        {"program", {{Help, 0, Program, u"Tool"}}, Help, 0, true, Program, "Tool", "Tool.loc", "Tool.par"},
        {"no language on any document",
         {{Help, 0, File, u"Help"}},
         Help,
         1031,
         true,
         File,
         "Help",
         "Help.loc",
         "untouched"},
        {"other language only",
         {{Help, 1033, File, u"English"}, {Order, 0, File, u"Order"}},
         Help,
         1031,
         false,
         File,
         "untouched",
         "untouched",
         "untouched"},
        {"asked language",
         {{Help, 1031, Url, u"German"}, {Help, 1033, File, u"English"}},
         Help,
         1031,
         true,
         Url,
         "German",
         "German.loc",
         "untouched"},
        {"other classification",
         {{Order, 0, File, u"Order"}},
         Help,
         0,
         false,
         File,
         "untouched",
         "untouched",
         "untouched"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadChildren(u"");
        for (const Added& a : c.added)
        {
            const std::u16string label(a.label);
            m_deviceType.AddDtmDocument(a.classification, a.language, a.kind, a.label,
                                        _bstr_t((label + u".loc").c_str()), _bstr_t((label + u".par").c_str()));
        }
        // The out parameters start with recognisable values. When no document is found they must
        // keep them, so a caller can preset defaults before such a lookup.
        DtmDocumentLocation kind = File;
        _bstr_t label(u"untouched"), location(u"untouched"), parameters(u"untouched");
        EXPECT_EQ(m_deviceType.GetDtmDocument(c.classification, c.language, kind, label, location, parameters),
                  c.found);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(U8(label), c.label);
        EXPECT_EQ(U8(location), c.location);
        EXPECT_EQ(U8(parameters), c.parameters);
    }
}

TEST_F(DeviceTypeListTest, DocumentIsWrittenNewestFirst)
{
    LoadChildren(u"");
    // Parameters are passed for a plain file as well, to show that they are dropped: the element
    // written for it has the file attribute only, while the program below keeps its -p.
    m_deviceType.AddDtmDocument(FdtDocumentType::Help, 0, DtmDocumentLocation::File, u"Old", u"old.pdf", u"-p");
    m_deviceType.AddDtmDocument(FdtDocumentType::TechnicalDocumentation, 1031, DtmDocumentLocation::Program, u"New",
                                u"tool.exe", u"-p");
    const auto documents = All(u"fdt:DtmDocuments/*");
    ASSERT_EQ(documents.size(), 2u);
    // The program was added last and stands first. Its language is written as a decimal number,
    // whereas the older document, added with language 0, has no language attribute.
    EXPECT_EQ(doctest::Attributes(documents[0]),
              (doctest::AttributeList{{"label", "New"},
                                      {"documentClassification", "technicalDocumentation"},
                                      {"documentLanguageId", "1031"}}));
    // at() throws on an empty list, so a document without a location element fails the test in a
    // defined way.
    EXPECT_EQ(doctest::Attributes(doctest::ChildElements(documents[0]).at(0)),
              (doctest::AttributeList{{"file", "tool.exe"}, {"parameters", "-p"}}));
    EXPECT_EQ(doctest::Attributes(documents[1]),
              (doctest::AttributeList{{"label", "Old"}, {"documentClassification", "help"}}));
    EXPECT_EQ(doctest::Attributes(doctest::ChildElements(documents[1]).at(0)),
              (doctest::AttributeList{{"file", "old.pdf"}}));
}

TEST_F(DeviceTypeListTest, UnknownLocationKindAddsNothing)
{
    LoadChildren(u"");
    // 3 is none of the three kinds used elsewhere. The call raises a COM error with E_INVALIDARG.
    EXPECT_EQ(devtest::RaisedComError([&] {
                  m_deviceType.AddDtmDocument(FdtDocumentType::Help, 0, static_cast<DtmDocumentLocation>(3), u"L", u"x",
                                              u"");
              }),
              E_INVALIDARG);
    // The refusal leaves no trace: not even an empty DtmDocuments element stays behind, and the
    // device type remains clean.
    EXPECT_TRUE(doctest::ChildNames(Element()).empty());
    EXPECT_FALSE(m_deviceType.IsDirty());
}

TEST_F(DeviceTypeListTest, DocumentWithoutLocationAnswersFalseWithTheLabel)
{
    // The document matches by classification but has no child that says where it is.
    LoadChildren(u"<fdt:DtmDocuments><fdt:DtmDocument label='Bare' documentClassification='help'/>"
                 u"</fdt:DtmDocuments>");
    // Preset to Url, so that a kind filled in as File would be noticed.
    DtmDocumentLocation kind = DtmDocumentLocation::Url;
    _bstr_t label, location(u"untouched"), parameters(u"untouched");
    EXPECT_FALSE(m_deviceType.GetDtmDocument(FdtDocumentType::Help, 0, kind, label, location, parameters));
    // The label is filled although the answer is false. Unlike a lookup that finds no document,
    // this one changes an out parameter, so callers must go by the return value and not by the
    // label.
    EXPECT_EQ(U8(label), "Bare");
    EXPECT_EQ(kind, DtmDocumentLocation::Url);
    EXPECT_EQ(U8(location), "untouched");
}

// ---------------------------------------------------------------------------
// Data-set formats
// ---------------------------------------------------------------------------

TEST_F(DeviceTypeListTest, DataSetFormatsCurrentFirstThenSupportedInOrder)
{
    LoadChildren(u"<fdt:VersionInformation name='N'/>");
    {
        // The block ends the capture before the accepted calls below.
        LogCapture log;
        // A supported format needs a current one before it. Without it the call only logs: no
        // element is created, the flag stays clear and no exception tells the caller.
        m_deviceType.AddSupportedDataSetFormat(u"S0", FdtLevelOfSupport::Full, u"");
        EXPECT_EQ(log.CountContaining(u"You should call CDeviceType::AddCurrentDataSetFormat first."), 1u);
        // The message gives the level as a number, and Full appears there as 1.
        EXPECT_EQ(log.CountContaining(u"Level: 1"), 1u);
    }
    EXPECT_EQ(doctest::ChildNames(Element()), (Names{"fdt:VersionInformation"}));
    EXPECT_FALSE(m_deviceType.IsDirty());
    // With no formats at all the current one reads as an empty text, not as an error.
    EXPECT_EQ(U8(m_deviceType.GetCurrentDataSetFormat()), "");

    m_deviceType.AddCurrentDataSetFormat(u"DS1", u"");
    // When the element is first created, an empty description is left out altogether.
    EXPECT_EQ(AttributeAt(m_deviceType, u"fdt:DataSetFormats/fdt:Current", "description"), std::nullopt);
    // Replaces the current format and does not add a second one. On this path the empty
    // description is written, so DS2 ends up with an empty attribute where DS1 had none.
    m_deviceType.AddCurrentDataSetFormat(u"DS2", u"");
    m_deviceType.AddSupportedDataSetFormat(u"S1", FdtLevelOfSupport::Partial, u"First");
    // 4 is not a known level. The format is still added, with an empty levelOfSupport.
    m_deviceType.AddSupportedDataSetFormat(u"S2", static_cast<FdtLevelOfSupport>(4), u"");

    const auto formats = All(u"fdt:DataSetFormats/*");
    // One current and two supported formats; a count of 4 would mean that DS1 had been kept.
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(doctest::Name(formats[0]), "fdt:Current");
    EXPECT_EQ(doctest::Attributes(formats[0]), (doctest::AttributeList{{"dataSetID", "DS2"}, {"description", ""}}));
    // Supported formats follow the current one in the order of the calls, S1 before S2, in
    // contrast to the lists above that put the newest first.
    EXPECT_EQ(doctest::Attributes(formats[1]),
              (doctest::AttributeList{{"dataSetID", "S1"}, {"levelOfSupport", "partial"}, {"description", "First"}}));
    EXPECT_EQ(doctest::Attributes(formats[2]),
              (doctest::AttributeList{{"dataSetID", "S2"}, {"levelOfSupport", ""}, {"description", ""}}));
    EXPECT_EQ(U8(m_deviceType.GetCurrentDataSetFormat()), "DS2");
    EXPECT_TRUE(m_deviceType.IsDirty());
}

} // namespace
