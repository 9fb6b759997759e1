// Tests of CDeviceType: binding, loading and persistence, the dirty flag, the
// attribute getters and setters, version information, the device-type
// information file and the localised date.
#include "tests/framework/documents/DeviceTypeTestSupport.h"
#include "tests/framework/dtmbase/FakeDTMStatus.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/TempDirectory.h"

#include "framework/foundation/ErrorCode.h"

#include "platform/win32/DateFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using devtest::AttributeAt;
using devtest::DeviceType;
using devtest::Load;
using devtest::U8;

// Checks CDeviceType by running small device-type XML texts through it and comparing the value,
// raised error, resulting attribute or dirty flag. Most tests walk a table of cases, each with a
// fresh object or a fresh binding, so one case cannot influence the next. The text is bound by
// construction, by loading or by SetElement, then one operation is called and its effect read back
// through a getter or straight from the XML element. The dirty flag matters to that setup:
// construction leaves it set while loading clears it, so tests that expect a change first bring
// the object to a clean state. The constant here carries an id and a name but no other attribute,
// so whatever else turns up later was written by the operation under test.
const _bstr_t kPlainDeviceType = DeviceType(u"dtmDevTypeID='T'", u"<fdt:VersionInformation name='TMX330'/>");

// ---------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------

TEST(DeviceTypeGetterTest, ReadsTextsAndNumbersOrRaisesTheConversionError)
{
    using Getter = std::function<std::string(const CDeviceType&)>;
    // The getters return either text or numbers. Each wrapper turns its result into a std::string,
    // so a single table and a single comparison serve both kinds.
    const Getter vendor = [](const CDeviceType& d) { return U8(d.GetVerInfo_Vendor()); };
    const Getter version = [](const CDeviceType& d) { return U8(d.GetVerInfo_Version()); };
    const Getter subType = [](const CDeviceType& d) { return U8(d.GetSubDeviceType()); };
    const Getter path = [](const CDeviceType& d) { return U8(d.GetDeviceTypeInformationPath()); };
    const Getter manufacturer = [](const CDeviceType& d) { return std::to_string(d.GetManufacturerId()); };
    const Getter typeId = [](const CDeviceType& d) { return std::to_string(d.GetDeviceTypeId()); };
    const Getter idVersion = [](const CDeviceType& d) { return std::to_string(d.GetDtmDevTypeIDVersion()); };
    struct Case
    {
        const char* name;
        const char16_t* attributes;
        const char16_t* children;
        Getter getter;
        std::string expected; // the value, or "error: " + the conversion's text
    };
    // Text and number attributes treat absence differently: a missing text reads as empty, even
    // when the whole VersionInformation element is absent, while a missing or empty number raises.
    // Numbers are unsigned 32-bit, so 4294967295 (2^32 - 1) is accepted and 4294967296 is out of
    // range. A sign or trailing letters are format errors, not partial reads: '12a' does not yield
    // 12.
    const Case cases[] = {
        {"vendor present", u"", u"<fdt:VersionInformation name='N' vendor='Korvalent'/>", vendor, "Korvalent"},
        {"vendor missing", u"", u"<fdt:VersionInformation name='N'/>", vendor, ""},
        {"version without information", u"", u"", version, ""},
        {"empty sub-device type", u"subDeviceType=''", u"", subType, ""},
        {"path missing", u"", u"", path, ""},
        {"leading zeros", u"manufacturerId='007'", u"", manufacturer, "7"},
        {"largest value", u"deviceTypeId='4294967295'", u"", typeId, "4294967295"},
        {"number missing", u"", u"", manufacturer, "error: Input is empty"},
        {"number empty", u"deviceTypeId=''", u"", typeId, "error: Input is empty"},
        {"negative number", u"manufacturerId='-5'", u"", manufacturer, "error: Input format is not valid"},
        {"trailing text", u"dtmDevTypeIDVersion='12a'", u"", idVersion, "error: Input format is not valid"},
        {"too large", u"dtmDevTypeIDVersion='4294967296'", u"", idVersion, "error: Value is out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceType deviceType;
        Load(deviceType, DeviceType(c.attributes, c.children));
        // Stays empty if the getter raises, because the assignment inside the lambda is then not
        // reached. The prefixed error text replaces it, which keeps a raised "Input is empty"
        // distinct from a legitimately empty text.
        std::string actual;
        if (const auto what = devtest::RaisedWhat([&] { actual = c.getter(deviceType); }))
            actual = "error: " + *what;
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(DeviceTypeGetterTest, NameIsTheOnlyRequiredRead)
{
    CDeviceType deviceType;
    Load(deviceType, DeviceType(u"", u"<fdt:VersionInformation vendor='V'/>"));
    // The element exists but lacks the name attribute, so the failure concerns the attribute
    // itself. The vendor read at the end shows that the raised error leaves the object usable.
    const auto error = devtest::Raised([&] { deviceType.GetVerInfo_Name(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XPATH);
    // The details carry the path that could not be resolved, relative to the device type element.
    EXPECT_EQ(U8(error->GetDetails()), "fdt:VersionInformation/@name");
    EXPECT_EQ(U8(deviceType.GetVerInfo_Vendor()), "V");
}

// ---------------------------------------------------------------------------
// Unbound objects
// ---------------------------------------------------------------------------

TEST(DeviceTypeUnboundTest, OperationsRaise528AtTheirOwnLocation)
{
    struct Case
    {
        // Serves both as the trace label and as the start of the expected error location, so it
        // must match the qualified method name exactly.
        const char* operation;
        std::function<void(CDeviceType&)> call;
    };
    // The table mixes readers, writers, serialisation and file import, because each has to detect
    // the missing element itself and report its own name, not that of a shared helper. The file
    // path does not matter, since the unbound state has to be reported ahead of any problem with
    // the file.
    const Case cases[] = {
        {"CDeviceType::GetVerInfo_Vendor", [](CDeviceType& d) { d.GetVerInfo_Vendor(); }},
        {"CDeviceType::AddBusCategory",
         [](CDeviceType& d) { d.AddBusCategory(u"P", u"N", FdtCommunicationType::Required); }},
        {"CDeviceType::GetNode", [](CDeviceType& d) { d.GetNode(); }},
        {"CDeviceType::WriteToXML", [](CDeviceType& d) { d.WriteToXML(); }},
        {"CDeviceType::SetVersionInfo", [](CDeviceType& d) { d.SetVersionInfo(u"N", u"V", u"1", u"2016-03-14"); }},
        // Operations that log their failures still raise this one.
        {"CDeviceType::SetDtmDevTypeID", [](CDeviceType& d) { d.SetDtmDevTypeID(u"T"); }},
        {"CDeviceType::GetDeviceIcon", [](CDeviceType& d) { d.GetDeviceIcon(FdtDeviceGraphicState::Device); }},
        {"CDeviceType::SetDeviceTypeInformationFromFile",
         [](CDeviceType& d) { d.SetDeviceTypeInformationFromFile(u"/nowhere"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        CDeviceType deviceType;
        const auto error = devtest::Raised([&] { c.call(deviceType); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetErrorCode(), ERR_CLASS_NOT_INITIALIZED);
        // Calling rfind with position 0 can match only at the very start, so this is a prefix
        // test. The prefix stops after the colon, leaving the source line number open so that
        // edits to DeviceType.cpp do not break the test.
        EXPECT_EQ(U8(error->GetLocation()).rfind(std::string(c.operation) + " (DeviceType.cpp:", 0), 0u)
            << U8(error->GetLocation());
        // A default-constructed object starts out dirty, and a refused operation must not clear
        // that.
        EXPECT_TRUE(deviceType.IsDirty());
    }
}

TEST(DeviceTypeUnboundTest, IsEqualRaisesThePointerError)
{
    CDeviceType unbound;
    CDeviceType bound(kPlainDeviceType, nullptr);
    // Comparison reports a COM error instead of the class's own not-initialised error. Both
    // directions are tried because either operand may be the one without an element.
    EXPECT_EQ(devtest::RaisedComError([&] { (void)unbound.IsEqual(bound); }), E_POINTER);
    EXPECT_EQ(devtest::RaisedComError([&] { (void)bound.IsEqual(unbound); }), E_POINTER);
}

// ---------------------------------------------------------------------------
// Dirty flag
// ---------------------------------------------------------------------------

TEST(DeviceTypeDirtyTest, FollowsConstructionLoadingBindingAndCopies)
{
    struct Case
    {
        const char* name;
        // Builds its own objects, performs the steps and returns the final flag, so the cases can
        // be run in any order.
        std::function<bool()> dirtyAfter;
        bool expected;
    };
    const Case cases[] = {
        {"default constructor", [] { return CDeviceType().IsDirty(); }, true},
        {"constructor from text", [] { return CDeviceType(kPlainDeviceType, nullptr).IsDirty(); }, true},
        {"load",
         [] {
             CDeviceType d;
             // The same text passed to the constructor leaves the object dirty; loading it leaves
             // the object clean.
             d.LoadFromXML(kPlainDeviceType);
             return d.IsDirty();
         },
         false},
        {"bind",
         [] {
             CDeviceType source(kPlainDeviceType, nullptr);
             CDeviceType d;
             // The source is still dirty here, but binding to its element does not take that over:
             // the flag belongs to the CDeviceType object, not to the XML node.
             d.SetElement(nullptr, source.GetElement(), nullptr);
             return d.IsDirty();
         },
         false},
        {"copy of a clean source",
         [] {
             CDeviceType source(kPlainDeviceType, nullptr);
             source.ClearDirty();
             // Starts dirty as a default-constructed object, so a clean result proves that CopyTo
             // transferred the flag and did not merely leave it alone.
             CDeviceType target;
             source.CopyTo(target);
             return target.IsDirty();
         },
         false},
        {"copy of a dirty source",
         [] {
             CDeviceType source(kPlainDeviceType, nullptr);
             CDeviceType target(kPlainDeviceType, nullptr);
             // The reverse setup: the target is made clean first, so the dirty result must come
             // from the source.
             target.ClearDirty();
             source.CopyTo(target);
             return target.IsDirty();
         },
         true},
        {"cleared",
         [] {
             CDeviceType d;
             d.ClearDirty();
             return d.IsDirty();
         },
         false},
        {"failed load of a dirty object",
         [] {
             CDeviceType d(kPlainDeviceType, nullptr);
             // A successful load clears the flag. Clearing it before the text has been accepted
             // would lose the record of unsaved changes, and this case would then return false.
             EXPECT_TRUE(devtest::Raised([&] { d.LoadFromXML(u"<Other/>"); }));
             return d.IsDirty();
         },
         true},
        {"reads and extractions",
         [] {
             // Loading leaves the object clean, so a true result would mean that one of the three
             // following calls marked it as changed although it only reads.
             CDeviceType d;
             Load(d, DeviceType(u"", u"<fdt:VersionInformation name='N'/><fdt:BusCategories>"
                                     u"<fdt:BusCategory busCategory='P'/></fdt:BusCategories>"));
             d.GetVerInfo_Name();
             d.GetDeviceIcon(FdtDeviceGraphicState::Device);
             d.ExtractRequiredProtocols();
             return d.IsDirty();
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dirtyAfter(), c.expected);
    }
}

TEST(DeviceTypeSetterTest, WritesItsAttributeAndMakesDirty)
{
    struct Case
    {
        const char* name;
        std::function<void(CDeviceType&)> set;
        std::string attribute;
        std::string value;
    };
    // The expected values are the stored texts. 4294967295 shows that the id is written as
    // unsigned, while -1 shows that the id version setter takes a signed number and stores its
    // sign without a range check.
    const Case cases[] = {
        {"sub-device type", [](CDeviceType& d) { d.SetSubDeviceType(u"Sub"); }, "subDeviceType", "Sub"},
        {"device type id", [](CDeviceType& d) { d.SetDeviceTypeId(4294967295u); }, "deviceTypeId", "4294967295"},
        {"DTM device-type id", [](CDeviceType& d) { d.SetDtmDevTypeID(u"New"); }, "dtmDevTypeID", "New"},
        {"negative id version", [](CDeviceType& d) { d.SetDtmDevTypeIDVersion(-1); }, "dtmDevTypeIDVersion", "-1"},
        {"information", [](CDeviceType& d) { d.SetDeviceTypeInformationFromString(u"<info/>"); },
         "deviceTypeInformation", "<info/>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceType deviceType;
        // Loading rather than constructing from text is essential here: the constructor would
        // leave the flag set, and the dirty check below would pass even if the setter did not
        // touch it.
        Load(deviceType, kPlainDeviceType);
        c.set(deviceType);
        EXPECT_EQ(AttributeAt(deviceType, u"", c.attribute), c.value);
        EXPECT_TRUE(deviceType.IsDirty());
    }
}

TEST(DeviceTypeSetterTest, NegativeIdVersionIsRefusedWhenReadBack)
{
    CDeviceType deviceType(kPlainDeviceType, nullptr);
    deviceType.SetDtmDevTypeIDVersion(-1);
    // The setter is signed but the getter parses an unsigned number, so a stored "-1" cannot make
    // the round trip. Had nothing been raised, the empty optional would not equal the text and the
    // check would fail.
    EXPECT_EQ(devtest::RaisedWhat([&] { deviceType.GetDtmDevTypeIDVersion(); }), "Input format is not valid");
}

// ---------------------------------------------------------------------------
// Loading, copies and persistence
// ---------------------------------------------------------------------------

TEST(DeviceTypeLoadTest, TextWithoutDeviceTypeRaises526AndKeepsTheBoundElement)
{
    // Well-formed XML that parses but contains no device type, which separates a failed search
    // from the failed parse in the second case.
    const _bstr_t noDeviceType(u"<FDT><DtmDeviceTypes/></FDT>");
    struct Case
    {
        const char* name;
        _bstr_t text;
        std::optional<std::string> details; // none: not checked
    };
    const Case cases[] = {
        {"no device type", noDeviceType, U8(noDeviceType)},
        {"not well formed", _bstr_t(u"<fdt:DtmDeviceType"), std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceType deviceType;
        Load(deviceType, kPlainDeviceType);
        // Kept to compare node identity afterwards. A failed load must leave the very same element
        // bound, not an equal one parsed again.
        const IXMLDOMNodePtr before = deviceType.GetElement();
        const auto error = devtest::Raised([&] { deviceType.LoadFromXML(c.text); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
        if (c.details)
        {
            EXPECT_EQ(U8(error->GetDetails()), *c.details);
        }
        const std::string trace = U8(error->GetLocation());
        const auto first = trace.find("CDeviceType::ReadFromXML");
        ASSERT_NE(first, std::string::npos) << trace;
        // The presence of expected details marks the well-formed case. There the location text has
        // to name ReadFromXML twice; searching from first + 1 keeps the first hit from being
        // counted again.
        if (c.details)
        {
            EXPECT_NE(trace.find("CDeviceType::ReadFromXML", first + 1), std::string::npos) << trace;
        }
        EXPECT_EQ(deviceType.GetElement(), before);
        EXPECT_FALSE(deviceType.IsDirty());
        EXPECT_EQ(U8(deviceType.GetDtmDevTypeID()), "T");
    }
}

TEST(DeviceTypeLoadTest, BindsTheFirstDeviceTypeInDocumentOrder)
{
    CDeviceType deviceType;
    // The device types sit two levels below the root, so the load has to search the document and
    // not just look at its root element. The second entry is ignored without an error.
    Load(deviceType, u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmDeviceTypes>"
                     u"<fdt:DtmDeviceType dtmDevTypeID='first'/><fdt:DtmDeviceType dtmDevTypeID='second'/>"
                     u"</DtmDeviceTypes></FDT>");
    EXPECT_EQ(U8(deviceType.GetDtmDevTypeID()), "first");
}

TEST(DeviceTypeCopyTest, TargetSharesTheElementWithTheSource)
{
    // Declared before both device types, so it is destroyed after them; they are given its
    // address.
    FakeDTMStatus status;
    status.SetFdtVersion(1);
    CDeviceType source(kPlainDeviceType, &status);
    CDeviceType target;
    source.CopyTo(target);
    EXPECT_EQ(target.GetElement(), source.GetElement());

    // Both objects refer to one XML node, so a write through the target is visible through the
    // source. CopyTo is therefore no way to obtain an independent device type.
    target.SetSubDeviceType(u"Changed");
    EXPECT_EQ(U8(source.GetSubDeviceType()), "Changed");

    // The status travels too: the target writes the path only under FDT 1.2.1.
    TempDirectory folder;
    // An empty file contributes no information text, so the path is the one attribute this call
    // can add.
    const _bstr_t path = folder.Write("empty.xml", "");
    target.SetDeviceTypeInformationFromFile(path);
    EXPECT_EQ(source.GetDeviceTypeInformationPath(), path);
}

TEST(DeviceTypePersistenceTest, BoundElementWritesATextThatLoadsOnItsOwn)
{
    // The fdt prefix is declared on the root, not on the device type element. The element's own
    // text must therefore carry the declaration along, or it could not be loaded by itself.
    const IXMLDOMDocument2Ptr document = xmltest::Parse(
        u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmDeviceTypes>"
        u"<fdt:DtmDeviceType manufacturerId='38' deviceTypeId='12' dtmDevTypeID='T'>"
        u"<fdt:VersionInformation name='TMX330' vendor='Korvalent Instrumentation' version='1.00' date='2016-03-14'/>"
        u"<fdt:BusCategories><fdt:BusCategory busCategory='P'><fdt:CommunicationTypeEntry "
        u"communicationType='required'/>"
        u"</fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType></DtmDeviceTypes></FDT>",
        GetFdtCommonNamespaceManager());
    const IXMLDOMNodePtr element = xmltest::Select(document, u"//fdt:DtmDeviceType");
    CDeviceType bound;
    bound.SetElement(document, element, nullptr);

    CDeviceType restored;
    Load(restored, bound.WriteToXML());
    // Compares content, since the restored object was parsed into a document of its own and shares
    // no node with the bound one.
    EXPECT_TRUE(restored.IsEqual(bound));
    EXPECT_EQ(U8(restored.GetVerInfo_Name()), "TMX330");

    // GetNode hands out a detached copy: it has no parent, is a different node from the bound
    // element and has the same children. Changing the copy therefore leaves the bound document
    // alone.
    const IXMLDOMNodePtr copy = bound.GetNode();
    IXMLDOMNodePtr parent;
    copy->get_parentNode(&parent);
    EXPECT_FALSE(parent);
    EXPECT_NE(copy, element);
    EXPECT_EQ(doctest::ChildNames(copy), doctest::ChildNames(element));
}

// ---------------------------------------------------------------------------
// Version information
// ---------------------------------------------------------------------------

TEST(DeviceTypeVersionTest, InsertsTheInformationFirstAndLaterOnlyReplacesItsAttributes)
{
    CDeviceType deviceType;
    // Two other children are present and VersionInformation is not, so the test can tell insertion
    // at the front from appending at the end.
    Load(deviceType, DeviceType(u"", u"<fdt:BusCategories/><fdt:ClassificationIds/>"));
    deviceType.ClearDirty();
    deviceType.SetVersionInfo(u"TMX330", u"Korvalent Instrumentation", u"1.00", u"2016-03-14");
    EXPECT_TRUE(deviceType.IsDirty());
    const IXMLDOMNodePtr element = deviceType.GetElement();
    EXPECT_EQ(doctest::ChildNames(element),
              (std::vector<std::string>{"fdt:VersionInformation", "fdt:BusCategories", "fdt:ClassificationIds"}));

    // The second call must find the existing element and overwrite its four attributes, not insert
    // another. The date is stored as given: 14.03.2016 is accepted although it is not in the
    // year-first form used before.
    deviceType.SetVersionInfo(u"TMX310", u"K", u"1.01", u"14.03.2016");
    EXPECT_EQ(doctest::ChildNames(element),
              (std::vector<std::string>{"fdt:VersionInformation", "fdt:BusCategories", "fdt:ClassificationIds"}));
    const IXMLDOMNodePtr information = xmltest::Select(element, u"fdt:VersionInformation");
    EXPECT_EQ(doctest::Attributes(information), (doctest::AttributeList{
                                                    {"name", "TMX310"},
                                                    {"vendor", "K"},
                                                    {"version", "1.01"},
                                                    {"date", "14.03.2016"},
                                                }));
    // The child names compared above are only prefixed text. Checking the URI proves that the new
    // element really belongs to the FDT namespace.
    _bstr_t namespaceURI;
    information->get_namespaceURI(namespaceURI.GetAddress());
    EXPECT_EQ(namespaceURI.view(), devtest::kFdtNamespace);
}

// Pins the short date pattern so that expected texts such as 14.03.2016 do not depend on the
// regional settings of the machine. The override is set through a free function, not on an object,
// so the destructor has to withdraw it with nullptr or later tests would inherit it.
class DeviceTypeDateTest : public testing::Test
{
protected:
    DeviceTypeDateTest() { SetShortDatePatternForTesting(u"dd.MM.yyyy"); }
    ~DeviceTypeDateTest() override { SetShortDatePatternForTesting(nullptr); }
};

TEST_F(DeviceTypeDateTest, LocalizedDateIsTheShortDateOfTheStoredDate)
{
    struct Case
    {
        const char* name;
        const char16_t* children;
        bool localized;
        std::string expected; // "error" for the conversion's COM error
    };
    // Without localisation the stored text comes back untouched, whatever its form. With it, the
    // text must be a real date in year-month-day form: 14/03/2016 fails by its form, 2015-02-29
    // because 2015 is not a leap year. A time part is dropped, and a missing date gives an empty
    // text, not a conversion error.
    const Case cases[] = {
        {"stored text", u"<fdt:VersionInformation name='N' date='2016-03-14'/>", false, "2016-03-14"},
        {"short date", u"<fdt:VersionInformation name='N' date='2016-03-14'/>", true, "14.03.2016"},
        {"with time", u"<fdt:VersionInformation name='N' date='2017-02-13T23:59:59'/>", true, "13.02.2017"},
        {"no date", u"<fdt:VersionInformation name='N'/>", true, ""},
        {"other form unchanged", u"<fdt:VersionInformation name='N' date='14/03/2016'/>", false, "14/03/2016"},
        {"other form", u"<fdt:VersionInformation name='N' date='14/03/2016'/>", true, "error"},
        {"no such day", u"<fdt:VersionInformation name='N' date='2015-02-29'/>", true, "error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceType deviceType;
        Load(deviceType, DeviceType(u"", c.children));
        std::string actual;
        // The helper returns S_OK when nothing was raised, so the success branch can check the
        // outcome before comparing the text.
        const HRESULT hr = devtest::RaisedComError([&] { actual = U8(deviceType.GetVerInfo_Date(c.localized)); });
        if (c.expected == "error")
        {
            EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
        }
        else
        {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(actual, c.expected);
        }
    }
}

// ---------------------------------------------------------------------------
// Device-type information file
// ---------------------------------------------------------------------------

class DeviceTypeFileTest : public testing::Test
{
protected:
    /// A clean device type with the given status.
    void Bind(IDTMStatus* status)
    {
        // The constructor accepts a status but leaves the object dirty, so the flag is cleared
        // before copying. CopyTo then passes on the element, the status and the clean flag
        // together. Each call parses the text anew, which drops attributes written by an earlier
        // case.
        CDeviceType loaded(kPlainDeviceType, status);
        loaded.ClearDirty();
        loaded.CopyTo(m_deviceType);
    }
    // Reads the attribute directly because a getter such as GetDeviceTypeInformationPath returns
    // an empty text for a missing attribute. The optional keeps absent and empty apart.
    std::optional<std::string> Information() const { return AttributeAt(m_deviceType, u"", "deviceTypeInformation"); }
    std::optional<std::string> Path() const { return AttributeAt(m_deviceType, u"", "deviceTypeInformationPath"); }

    TempDirectory m_folder;
    CDeviceType m_deviceType;
};

TEST_F(DeviceTypeFileTest, MissingFileIsLoggedAndChangesNothing)
{
    FakeDTMStatus status;
    // Under this status a readable file would have its path written. The absent path below is
    // therefore due to the missing file and not to the FDT version.
    status.SetFdtVersion(1);
    Bind(&status);
    LogCapture log;
    // A missing file does not raise, unlike calling the method on an unbound object; the log entry
    // is the sign of failure checked here.
    m_deviceType.SetDeviceTypeInformationFromFile(m_folder.PathOf("missing.xml"));
    ASSERT_EQ(log.CountContaining(u"Missing File"), 1u);
    // No prefix after the level.
    EXPECT_EQ(log.CountContaining(u"Level: 1\nCDeviceType::SetDeviceTypeInformationFromFile (DeviceType.cpp:"), 1u);
    EXPECT_FALSE(Information());
    EXPECT_FALSE(Path());
    EXPECT_FALSE(m_deviceType.IsDirty());
}

TEST_F(DeviceTypeFileTest, PathIsWrittenOnlyUnderFdt121)
{
    FakeDTMStatus fdt12;
    FakeDTMStatus fdt121;
    fdt121.SetFdtVersion(1);
    struct Case
    {
        const char* name;
        IDTMStatus* status;
        bool path;
    };
    const Case cases[] = {{"FDT 1.2.1", &fdt121, true}, {"FDT 1.2", &fdt12, false}, {"no status", nullptr, false}};
    // Empty content writes no information attribute, so both the path and the dirty flag depend on
    // the status alone. Where the path is not written either, the object must stay clean.
    const _bstr_t empty = m_folder.Write("empty.xml", "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bind(c.status);
        m_deviceType.SetDeviceTypeInformationFromFile(empty);
        EXPECT_FALSE(Information());
        EXPECT_EQ(Path(), c.path ? std::optional<std::string>(U8(empty)) : std::nullopt);
        EXPECT_EQ(m_deviceType.IsDirty(), c.path);
    }
}

TEST_F(DeviceTypeFileTest, ContentIsWindows1252UpToTheFirstZeroByte)
{
    Bind(nullptr);
    // The explicit length of 4 is needed because the literal contains a zero byte; without it the
    // string would end after two characters. The file holds G, E9, 00 and A. Reading stops at the
    // zero, and E9 becomes é, which is C3 A9 in UTF-8, so the A is dropped.
    m_deviceType.SetDeviceTypeInformationFromFile(m_folder.Write("info.txt", std::string("G\xE9\0A", 4)));
    EXPECT_EQ(Information(), "G\xC3\xA9");
    EXPECT_TRUE(m_deviceType.IsDirty());
    // Bytes 80 to 9F are where Windows-1252 differs from Latin-1: 80 is the euro sign and 9F is Ÿ,
    // whereas Latin-1 has control characters there. The call also shows that a second import
    // replaces the earlier text.
    m_deviceType.SetDeviceTypeInformationFromFile(m_folder.Write("euro.txt", "\x80 \x9F"));
    EXPECT_EQ(Information(), "\xE2\x82\xAC \xC5\xB8");
}

TEST_F(DeviceTypeFileTest, PathOutsideLatin1OpensThatVeryFile)
{
    Bind(nullptr);
    const _bstr_t path = m_folder.Write("Ger\xC3\xA4t-\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB1\xD0\xBE\xD1\x80.txt", "right");
    // A decoy with the name that results when the six Cyrillic letters are replaced by question
    // marks in a narrowing conversion. If the path were converted that way before opening, this
    // file would be read and the result would be "wrong".
    m_folder.Write("Ger\xC3\xA4t-??????.txt", "wrong");
    m_deviceType.SetDeviceTypeInformationFromFile(path);
    EXPECT_EQ(Information(), "right");
}

} // namespace
