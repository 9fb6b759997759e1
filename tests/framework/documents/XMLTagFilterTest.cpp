// Tag filters: each FDT 1.2 rule as a fragment in, the document and the log
// entries out; texts the filter cannot read; the FDT 1.2.1 filter that changes
// nothing.
#include "framework/documents/XMLTagFilter.h"

#include "tests/framework/documents/DocumentTreeSupport.h"
#include "tests/framework/dtmbase/FakeDTMStatus.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/DefaultLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The prefixes every fragment declares on its root.
#define FDT_NS u" xmlns:fdt='x-schema:FDTDataTypesSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml'"

// The tag given to the fake status. The filters put it in front of their log entries, where the
// tests expect it as the prefix.
constexpr const char16_t* kTag = u"PT-101";

/// One log entry as the tests see it.
struct LogLine
{
    // Level 0 with empty texts is what ParseEntry() returns for an entry it cannot take apart. The
    // expected lines use levels 2 and 3, so such an entry cannot match one by accident.
    int level = 0;
    std::u16string prefix;
    std::u16string function; ///< the location up to " ("
    std::u16string file;     ///< the location's source file, without the line
    std::u16string message;

    // Compares all members, so a field added later takes part in the log checks without further
    // work.
    bool operator==(const LogLine&) const = default;
};

// Lets the test framework print differing lines as text. It has to stay in the namespace of
// LogLine to be found.
std::ostream& operator<<(std::ostream& out, const LogLine& line)
{
    return out << "{" << line.level << ", " << Utf16ToUtf8(line.prefix) << ", " << Utf16ToUtf8(line.function) << ", "
               << Utf16ToUtf8(line.file) << ", " << Utf16ToUtf8(line.message) << "}";
}

/// "[time] [TID=n] Level: L, prefix\nlocation\nmessage\ndetails\n" taken apart.
LogLine ParseEntry(const std::u16string& entry)
{
    LogLine line;
    const std::size_t head = entry.find(u"] Level: ");
    if (head == std::u16string::npos)
        return line;
    // 9 is the length of "] Level: ", so pos is at the level digit.
    std::size_t pos = head + 9;
    const std::size_t end = entry.find(u'\n', pos);
    const std::u16string first = entry.substr(pos, end - pos);
    // Reads a single digit. In "3, PT-101" the level is 3 and the prefix starts at index 3, after
    // the comma and the blank; a level of two digits would upset both. An entry without a prefix
    // leaves the prefix empty.
    line.level = first.empty() ? 0 : first[0] - u'0';
    if (first.size() > 3)
        line.prefix = first.substr(3);
    pos = end + 1;
    const std::size_t locationEnd = entry.find(u'\n', pos);
    const std::u16string location = entry.substr(pos, locationEnd - pos);
    // Searches from the end, because the function text may itself contain " (".
    const std::size_t open = location.rfind(u" (");
    if (open != std::u16string::npos)
    {
        line.function = location.substr(0, open);
        // Drops the line number, so moving code inside the filter's source does not break the
        // expectations. In "F (A.cpp:12)" the " (" is at 1 and the last colon at 8, which leaves 8
        // - 1 - 2 = 5 characters: "A.cpp".
        line.file = location.substr(open + 2, location.rfind(u':') - open - 2);
    }
    pos = locationEnd + 1;
    // Takes the message line only; the details after it are not compared.
    line.message = entry.substr(pos, entry.find(u'\n', pos) - pos);
    return line;
}

// Expected traced edits.
LogLine Attribute(int level, std::u16string name, std::u16string node, std::u16string label)
{
    // Attribute(3, "release", "FDTVersion", "InformationDocument") expects: Removed attribute
    // "release" from node "FDTVersion" in InformationDocument. The function and file names are
    // compared too, so renaming the filter's methods or its source file means changing these
    // helpers.
    return {level, kTag, u"CXMLTagFilterBase::RemoveXMLAttribute", u"XMLTagFilter.cpp",
            u"Removed attribute \"" + name + u"\" from node \"" + node + u"\" in " + label};
}

// The label follows "from" here, not "in" as for attributes; the texts are compared exactly.
LogLine Element(int level, std::u16string name, std::u16string label)
{
    return {level, kTag, u"CXMLTagFilterBase::RemoveXMLElement", u"XMLTagFilter.cpp",
            u"Removed element \"" + name + u"\" from " + label};
}

LogLine Replaced(int level, std::u16string from, std::u16string to, std::u16string label)
{
    return {level, kTag, u"CXMLTagFilterBase::ReplaceXMLElement", u"XMLTagFilter.cpp",
            u"Replaced element \"" + from + u"\" with \"" + to + u"\" from " + label};
}

/// Captures entries up to the level the filters log their edits at (3),
/// and puts the capture's warning level back at its end.
class FilterLogCapture : public LogCapture
{
public:
    explicit FilterLogCapture(int level = LOG_LEVEL_INFO) { SetLevel(level); }
    // The body runs before the LogCapture base is destroyed, and the constructor's body after the
    // base was built, so both level changes happen while the capture exists.
    ~FilterLogCapture() { SetLevel(LOG_LEVEL_WARNING); }

    std::vector<LogLine> Lines() const
    {
        std::vector<LogLine> lines;
        for (const std::u16string& entry : Entries())
            lines.push_back(ParseEntry(entry));
        return lines;
    }

private:
    static void SetLevel(int level)
    {
        // A logger of another type keeps its level without any message; the tests would then
        // notice only by the log lines they receive.
        if (auto* logger = dynamic_cast<CDefaultLogger*>(GetLogger()))
            logger->SetLevel(level);
    }
};

/// An element tree as one text: name, attributes sorted by name, then the
/// children in order, so attribute order does not count.
std::string Tree(IXMLDOMNode* node)
{
    // The list includes namespace declarations, so an expected fragment must declare the same
    // prefixes as its input.
    doctest::AttributeList attributes = doctest::Attributes(node);
    std::sort(attributes.begin(), attributes.end());
    // Works down the tree recursively: <FDT b='2' a='1'><X/></FDT> becomes FDT[a='1' b='2'
    // ](X[]();). Text nodes are left out, so a difference in character data between elements is
    // not seen.
    std::string text = doctest::Name(node) + "[";
    for (const auto& [name, value] : attributes)
        text += name + "='" + value + "' ";
    text += "](";
    for (const IXMLDOMNodePtr& child : doctest::ChildElements(node))
        text += Tree(child) + ";";
    return text + ")";
}

std::string TreeOf(const _bstr_t& xml)
{
    IXMLDOMDocument2Ptr document = xmltest::Parse(xml.view());
    // Two texts that cannot be parsed give the same result and would compare equal, so the
    // expected fragment of a case must be well-formed.
    return document ? Tree(doctest::Root(document)) : std::string("(not parsed)");
}

using Operation = void (CXMLTagFilterBase::*)(_bstr_t&) const;

struct FilterCase
{
    const char* what;
    const char16_t* input;
    const char16_t* expected;
    // The exact entries in the order they are written; a missing, additional or swapped entry
    // fails the case.
    std::vector<LogLine> log;
};

class TagFilterTest : public ::testing::Test
{
protected:
    // The filter member already exists when this body runs, so the prefix check works only because
    // the filter asks the status for its tag when it logs.
    TagFilterTest() { m_status.SetTag(kTag); }

    /// Runs `operation` of the FDT 1.2 filter on each case.
    void Check(Operation operation, const std::vector<FilterCase>& cases)
    {
        for (const FilterCase& c : cases)
        {
            SCOPED_TRACE(c.what);
            // A new capture for each case, so that the entries of one case do not count in the
            // next.
            FilterLogCapture log;
            _bstr_t text(c.input);
            (m_filter.*operation)(text);
            EXPECT_EQ(TreeOf(text), TreeOf(c.expected));
            EXPECT_EQ(log.Lines(), c.log);
        }
    }

    // Declared before the filter, which is given its address: members are built in this order and
    // destroyed in reverse, so the status outlives the filter.
    FakeDTMStatus m_status;
    CXMLTagFilter_1_2 m_filter{&m_status};
};

const std::u16string kParameter = u"ParameterDocument";
const std::u16string kInformation = u"InformationDocument";
const std::u16string kFunctions = u"FunctionsDocument";
// Serves both as the node name and as the document label, since the device-type rules log the
// element under its own name.
const std::u16string kDeviceType = u"fdt:DtmDeviceType";

TEST_F(TagFilterTest, ParameterDocument)
{
    // Expected first in all cases, because the filter reports this removal whether or not the
    // attribute was there.
    const LogLine modified = Attribute(3, u"fdt:modifiedInDevice", u"FDT", kParameter);
    // Several rules show only in what stays. A device type is reduced directly below FDT, so the
    // one inside Other keeps dtmDevTypeID='8'. StringData goes inside a range but stays directly
    // below Variable. ChannelInformation takes its nested SemanticInformation along, which leaves
    // one SemanticInformation entry for the one in Variable. In the last case BusInformation 2
    // goes, and of three address kinds SlaveAddress stays; the bus information of Channel is kept,
    // with its only kind, and loses just its category.
    Check(
        &CXMLTagFilterBase::FilterParameterDocument,
        {
            {"the attribute is reported removed also when it was not there",
             u"<FDT" FDT_NS u"><DtmDevice tag='a'/></FDT>",
             u"<FDT" FDT_NS u"><DtmDevice tag='a'/></FDT>",
             {modified}},
            {"modifiedInDevice goes, other attributes stay",
             u"<FDT" FDT_NS u" fdt:modifiedInDevice='1' other='x'/>",
             u"<FDT" FDT_NS u" other='x'/>",
             {modified}},
            {"the device type below FDT is reduced",
             u"<FD"
             u"T" FDT_NS u"><fdt:DtmDeviceType dtmDevTypeID='7' name='n'/><Other><fdt:DtmDeviceType "
             u"dtmDevTypeID='8'/></Other></FDT>",
             u"<FDT" FDT_NS u"><fdt:DtmDeviceType name='n'/><Other><fdt:DtmDeviceType dtmDevTypeID='8'/></Other></FDT>",
             {modified, Attribute(3, u"deviceTypeInformationPath", kDeviceType, kDeviceType),
              Attribute(3, u"dtmDevTypeID", kDeviceType, kDeviceType),
              Attribute(3, u"dtmDevTypeIDVersion", kDeviceType, kDeviceType)}},
            {"channel, semantic, raw-value and string or time range elements go",
             u"<FDT" FDT_NS u"><DtmDevice><fdt:ChannelInformation><fdt:SemanticInformation/></fdt:ChannelInformation>"
             u"<fdt:Variable><fdt:SemanticInformation/><fdt:LowerRawValue/><fdt:UpperRawValue/>"
             u"<fdt:LowerRange><fdt:StringData/><fdt:TimeData/><fdt:NumberData/></fdt:LowerRange>"
             u"<fdt:UpperRange><fdt:TimeData/><fdt:NumberData/></fdt:UpperRange><fdt:StringData/></fdt:Variable>"
             u"</DtmDevice></FDT>",
             u"<FDT" FDT_NS u"><DtmDevice><fdt:Variable><fdt:LowerRange><fdt:NumberData/></fdt:LowerRange>"
             u"<fdt:UpperRange><fdt:NumberData/></fdt:UpperRange><fdt:StringData/></fdt:Variable></DtmDevice></FDT>",
             {modified, Element(3, u"fdt:ChannelInformation", kParameter),
              Element(3, u"fdt:SemanticInformation", kParameter), Element(3, u"fdt:LowerRawValue", kParameter),
              Element(3, u"fdt:UpperRawValue", kParameter), Element(3, u"fdt:StringData", kParameter),
              Element(3, u"fdt:TimeData", kParameter), Element(3, u"fdt:TimeData", kParameter)}},
            {"the first bus information of the device stays, reduced to one address kind",
             u"<FDT" FDT_NS u"><DtmDevice><BusInformation id='1' fdt:busCategory='c'><fdt:BusRedundancy/>"
             u"<SlaveAddress/><MasterSlaveBus/><UserDefinedBus/></BusInformation><BusInformation id='2'/>"
             u"</DtmDevice><Channel><BusInformation id='3' fdt:busCategory='d'><UserDefinedBus/></BusInformation>"
             u"</Channel></FDT>",
             u"<FDT" FDT_NS u"><DtmDevice><BusInformation id='1'><SlaveAddress/></BusInformation></DtmDevice>"
             u"<Channel><BusInformation id='3'><UserDefinedBus/></BusInformation></Channel></FDT>",
             {modified, Element(2, u"BusInformation", kParameter),
              Attribute(3, u"fdt:busCategory", u"BusInformation", kParameter),
              Element(3, u"fdt:BusRedundancy", kParameter), Element(2, u"MasterSlaveBus", kParameter),
              Element(2, u"UserDefinedBus", kParameter),
              Attribute(3, u"fdt:busCategory", u"BusInformation", kParameter)}},
        });
}

TEST_F(TagFilterTest, InformationDocument)
{
    // These two are expected in both cases, although the second input has neither attribute: like
    // modifiedInDevice, they are reported without looking whether they existed.
    const LogLine release = Attribute(3, u"release", u"FDTVersion", kInformation);
    const LogLine build = Attribute(3, u"build", u"FDTVersion", kInformation);
    // The log follows the order of the rules, not of the document: DtmSchemaPaths is reported
    // before the attributes of FDTVersion, which stands in front of it. The nested DtmSchemaPath
    // goes with its parent and has no entry of its own. In the second case the first device type
    // gives four entries and the other three, because classificationId is reported only where a
    // matching word such as 'relay' was found.
    Check(&CXMLTagFilterBase::FilterInformationDocument,
          {
              {"version numbers and schema paths go",
               u"<FDT" FDT_NS u"><DtmInfo><FDTVersion major='1' minor='2' release='1' build='0'/>"
               u"<DtmSchemaPaths><DtmSchemaPath path='p'/></DtmSchemaPaths></DtmInfo></FDT>",
               u"<FDT" FDT_NS u"><DtmInfo><FDTVersion major='1' minor='2'/></DtmInfo></FDT>",
               {Element(3, u"DtmSchemaPaths", kInformation), release, build}},
              {"every listed device type is reduced",
               u"<FDT" FDT_NS u"><DtmInfo><FDTVersion major='1' minor='2'/><DtmDeviceTypes>"
               u"<fdt:DtmDeviceType classificationId='relay'/><fdt:DtmDeviceType dtmDevTypeID='2'/>"
               u"</DtmDeviceTypes></DtmInfo></FDT>",
               u"<FDT" FDT_NS u"><DtmInfo><FDTVersion major='1' minor='2'/><DtmDeviceTypes>"
               u"<fdt:DtmDeviceType/><fdt:DtmDeviceType/></DtmDeviceTypes></DtmInfo></FDT>",
               {release, build, Attribute(3, u"deviceTypeInformationPath", kDeviceType, kDeviceType),
                Attribute(3, u"classificationId", kDeviceType, kDeviceType),
                Attribute(3, u"dtmDevTypeID", kDeviceType, kDeviceType),
                Attribute(3, u"dtmDevTypeIDVersion", kDeviceType, kDeviceType),
                Attribute(3, u"deviceTypeInformationPath", kDeviceType, kDeviceType),
                Attribute(3, u"dtmDevTypeID", kDeviceType, kDeviceType),
                Attribute(3, u"dtmDevTypeIDVersion", kDeviceType, kDeviceType)}},
          });
}

TEST_F(TagFilterTest, FunctionsDocument)
{
    const LogLine defaultId = Attribute(3, u"defaultFunctionId", u"FDT", kFunctions);
    // Logged at level 2, as are the other edits that belong to converting a standard function,
    // while plain removals such as moduleId are at level 3.
    const LogLine applicationId = Element(2, u"appId:ApplicationId", kFunctions);
    // Conversion needs a known application id, matched with its case: 'fdtIdentify' converts a
    // group, while 'fdtidentify' or no id at all leaves it alone. The id becomes the label. The
    // order of edits shows in the names: moduleId is removed while the group is still
    // StandardFunctions, but the flags are removed from a node already called Function. Their
    // values move to printable and resizable; function 't' has no flags, so none are added or
    // reported. In an ordinary function only the known ids go, and the FDTApplicationIds element
    // around them stays.
    Check(
        &CXMLTagFilterBase::FilterFunctionsDocument,
        {
            {"default function and module ids go",
             u"<FDT" FDT_NS u" defaultFunctionId='f1'><Functions moduleId='m' label='Main'/></FDT>",
             u"<FDT" FDT_NS u"><Functions label='Main'/></FDT>",
             {defaultId, Attribute(3, u"moduleId", u"Functions", kFunctions)}},
            {"a standard function group becomes a plain group labelled with its id",
             u"<FDT" FDT_NS u"><StandardFunctions moduleId='m' x='1'>"
             u"<appId:ApplicationId applicationId='fdtIdentify'/><Function id='f'/></StandardFunctions></FDT>",
             u"<FDT" FDT_NS u"><Functions x='1' label='fdtIdentify'><Function id='f'/></Functions></FDT>",
             {defaultId, Attribute(3, u"moduleId", u"StandardFunctions", kFunctions), applicationId,
              Replaced(2, u"StandardFunctions", u"Functions", kFunctions)}},
            {"a group with another application id stays",
             u"<FDT" FDT_NS u"><StandardFunctions><appId:ApplicationId applicationId='fdtidentify'/>"
             u"</StandardFunctions><StandardFunctions/></FDT>",
             u"<FDT" FDT_NS u"><StandardFunctions><appId:ApplicationId applicationId='fdtidentify'/>"
             u"</StandardFunctions><StandardFunctions/></FDT>",
             {defaultId, Attribute(3, u"moduleId", u"StandardFunctions", kFunctions),
              Attribute(3, u"moduleId", u"StandardFunctions", kFunctions)}},
            {"a standard function becomes a function with the FDT 1.2 flags",
             u"<FDT" FDT_NS u"><StandardFunction printableStandardFunction='true' resizableStandardFunction='false'"
             u" id='s'><appId:ApplicationId applicationId='fdtCalibration'/></StandardFunction>"
             u"<StandardFunction id='t'><appId:ApplicationId applicationId='fdtMainOperation'/></StandardFunction>"
             u"<StandardFunction id='u'><appId:ApplicationId applicationId='vendor'/></StandardFunction></FDT>",
             u"<FDT" FDT_NS u"><Function id='s' label='fdtCalibration' printable='true' resizable='false'/>"
             u"<Function id='t' label='fdtMainOperation'/>"
             u"<StandardFunction id='u'><appId:ApplicationId applicationId='vendor'/></StandardFunction></FDT>",
             {defaultId, applicationId, Attribute(2, u"printableStandardFunction", u"Function", kFunctions),
              Attribute(2, u"resizableStandardFunction", u"Function", kFunctions),
              Replaced(2, u"StandardFunction", u"Function", kFunctions), applicationId,
              Replaced(2, u"StandardFunction", u"Function", kFunctions)}},
            {"a standard function inside a converted group is converted too",
             u"<FDT" FDT_NS u"><StandardFunctions><appId:ApplicationId applicationId='fdtIdentify'/>"
             u"<StandardFunction><appId:ApplicationId applicationId='fdtNetworkManagement'/></StandardFunction>"
             u"</StandardFunctions></FDT>",
             u"<FD"
             u"T" FDT_NS u"><Functions label='fdtIdentify'><Function label='fdtNetworkManagement'/></Functions></FDT>",
             {defaultId, Attribute(3, u"moduleId", u"StandardFunctions", kFunctions), applicationId,
              Replaced(2, u"StandardFunctions", u"Functions", kFunctions), applicationId,
              Replaced(2, u"StandardFunction", u"Function", kFunctions)}},
            {"standard application ids of a function go, others stay",
             u"<FDT" FDT_NS u"><Functions><Function><appId:FDTApplicationIds>"
             u"<appId:ApplicationId applicationId='fdtMainOperation'/><appId:ApplicationId applicationId='own'/>"
             u"</appId:FDTApplicationIds></Function></Functions></FDT>",
             u"<FDT" FDT_NS u"><Functions><Function><appId:FDTApplicationIds>"
             u"<appId:ApplicationId applicationId='own'/></appId:FDTApplicationIds></Function></Functions></FDT>",
             {defaultId, Attribute(3, u"moduleId", u"Functions", kFunctions), applicationId}},
        });
}

TEST_F(TagFilterTest, DeviceType)
{
    // The path, the id and the id version are reported for each device type, present or not;
    // classificationId is reported only when it is really removed.
    const LogLine path = Attribute(3, u"deviceTypeInformationPath", kDeviceType, kDeviceType);
    const LogLine id = Attribute(3, u"dtmDevTypeID", kDeviceType, kDeviceType);
    const LogLine idVersion = Attribute(3, u"dtmDevTypeIDVersion", kDeviceType, kDeviceType);
    const LogLine icon = Element(3, u"fdt:DeviceIcon", kDeviceType);
    // Words are compared whole, so 'motor' goes and 'motors' stays. Place matters too:
    // PhysicalLayer goes inside BusCategory but stays directly below the device type. At most one
    // icon is left. Of three, the one without deviceGraphicState is kept, giving two removal
    // entries. If both icons have a state, the first loses the attribute and the second is
    // removed, so the device type does not end up without an icon.
    const std::vector<FilterCase> cases = {
        {"FDT 1.2.1 attributes and a classification word of FDT 1.2.1 go",
         u"<fdt:DtmDeviceType" FDT_NS u" deviceTypeInformationPath='p' classificationId='motor' dtmDevTypeID='i'"
         u" dtmDevTypeIDVersion='v' name='n'/>",
         u"<fdt:DtmDeviceType" FDT_NS u" name='n'/>",
         {path, Attribute(3, u"classificationId", kDeviceType, kDeviceType), id, idVersion}},
        {"another classification word stays",
         u"<fdt:DtmDeviceType" FDT_NS u" classificationId='motors'/>",
         u"<fdt:DtmDeviceType" FDT_NS u" classificationId='motors'/>",
         {path, id, idVersion}},
        {"the elements FDT 1.2 does not know go",
         u"<fdt:DtmDeviceType" FDT_NS u"><fdt:BusCategories><fdt:BusCategory><fdt:PhysicalLayer/><fdt:Protocol/>"
         u"</fdt:BusCategory></fdt:BusCategories><fdt:DtmDocuments/><fdt:DeviceBitmap/><fdt:DeviceBitmap/>"
         u"<fdt:ClassificationIds/><fdt:DataSetFormats/><fdt:DeviceTypeVariant/><fdt:DeviceTypeVariants/>"
         u"<fdt:PhysicalLayer/></fdt:DtmDeviceType>",
         u"<fdt:DtmDeviceType" FDT_NS u"><fdt:BusCategories><fdt:BusCategory><fdt:Protocol/></fdt:BusCategory>"
         u"</fdt:BusCategories><fdt:DeviceTypeVariants/><fdt:PhysicalLayer/></fdt:DtmDeviceType>",
         {path, id, idVersion, Element(3, u"fdt:PhysicalLayer", kDeviceType),
          Element(3, u"fdt:DtmDocuments", kDeviceType), Element(3, u"fdt:DeviceBitmap", kDeviceType),
          Element(3, u"fdt:DeviceBitmap", kDeviceType), Element(3, u"fdt:ClassificationIds", kDeviceType),
          Element(3, u"fdt:DataSetFormats", kDeviceType), Element(3, u"fdt:DeviceTypeVariant", kDeviceType)}},
        {"of three icons the one without a state stays",
         u"<fdt:DtmDeviceType" FDT_NS u"><fdt:DeviceIcon n='1' deviceGraphicState='a'/><fdt:DeviceIcon n='2'/>"
         u"<fdt:DeviceIcon n='3' deviceGraphicState='c'/></fdt:DtmDeviceType>",
         u"<fdt:DtmDeviceType" FDT_NS u"><fdt:DeviceIcon n='2'/></fdt:DtmDeviceType>",
         {path, id, idVersion, icon, icon}},
        {"when every icon has a state the first stays without it",
         u"<fdt:DtmDeviceType" FDT_NS u"><fdt:DeviceIcon n='1' deviceGraphicState='a'/>"
         u"<fdt:DeviceIcon n='2' deviceGraphicState='b'/></fdt:DtmDeviceType>",
         u"<fdt:DtmDeviceType" FDT_NS u"><fdt:DeviceIcon n='1'/></fdt:DtmDeviceType>",
         {path, id, idVersion, Attribute(3, u"deviceGraphicState", u"fdt:DeviceIcon", kDeviceType), icon}},
    };
    // Repeats the steps of Check(), which cannot be used here: FilterDeviceType() takes an element
    // and edits its tree in place, while an Operation takes a text.
    for (const FilterCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FilterLogCapture log;
        IXMLDOMDocument2Ptr document = xmltest::Parse(c.input);
        // Guards the following lines, which take the root of the document.
        ASSERT_TRUE(document);
        m_filter.FilterDeviceType(doctest::Root(document));
        EXPECT_EQ(Tree(doctest::Root(document)), TreeOf(c.expected));
        EXPECT_EQ(log.Lines(), c.log);
    }

    FilterLogCapture log;
    // A null element is accepted and ignored: no entry is written, not even an error.
    m_filter.FilterDeviceType(nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

// When the text cannot be parsed, the filter must leave it exactly as it was, so the caller still
// holds its original document, and report one error at level 1.
TEST_F(TagFilterTest, UnreadableTextStaysAsItWas)
{
    const struct
    {
        const char* what;
        Operation operation;
    } operations[] = {
        {"parameter", &CXMLTagFilterBase::FilterParameterDocument},
        {"information", &CXMLTagFilterBase::FilterInformationDocument},
        {"functions", &CXMLTagFilterBase::FilterFunctionsDocument},
    };
    // A tag that is not closed, an empty text and a text without markup: three ways for parsing to
    // fail.
    const std::u16string_view texts[] = {u"<FDT fdt:modifiedInDevice='1'><DtmDevice></FDT>", u"", u"plain text"};
    for (const auto& [what, operation] : operations)
    {
        for (std::u16string_view input : texts)
        {
            SCOPED_TRACE(std::string(what) + ": " + Utf16ToUtf8(input));
            FilterLogCapture log;
            _bstr_t text(input);
            (m_filter.*operation)(text);
            // Compares the characters and not the trees, because TreeOf() gives the same result
            // for all texts it cannot parse.
            EXPECT_EQ(text.view(), input);
            const std::vector<LogLine> lines = log.Lines();
            // Also shows that no removal was reported: rules that log without looking for their
            // attribute must not run on an unparsed document. The wording of the error is left
            // open.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, 1);
            EXPECT_EQ(lines[0].prefix, kTag);
        }
    }
}

TEST_F(TagFilterTest, MissingNodeCostsOneErrorAndTheOtherRulesApply)
{
    FilterLogCapture log;
    // The root is Parameters, so the rule that removes modifiedInDevice finds no FDT node. A
    // missing node is an error at level 1, unlike a missing attribute, which is still reported as
    // removed.
    _bstr_t text(u"<Parameters" FDT_NS u"><DtmDevice><fdt:ChannelInformation/></DtmDevice></Parameters>");
    m_filter.FilterParameterDocument(text);
    EXPECT_EQ(TreeOf(text), TreeOf(u"<Parameters" FDT_NS u"><DtmDevice/></Parameters>"));
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].prefix, kTag);
    // The second entry proves that the failed rule did not end the run: the channel element is
    // removed afterwards.
    EXPECT_EQ(lines[1], Element(3, u"fdt:ChannelInformation", kParameter));
}

TEST(TagFilter_1_2_1Test, EveryTextPassesUnchangedAndNothingIsLogged)
{
    FakeDTMStatus status;
    const CXMLTagFilter_1_2_1 filter(&status);
    // The first text is full of what the FDT 1.2 filter would remove or convert. The second is not
    // well-formed and the third is empty; the 1.2 filter logs an error for such texts, and this
    // one must stay silent.
    const std::u16string_view texts[] = {
        u"<FDT" FDT_NS u" fdt:modifiedInDevice='1' defaultFunctionId='f'><DtmSchemaPaths/><StandardFunctions>"
        u"<appId:ApplicationId applicationId='fdtIdentify'/></StandardFunctions></FDT>",
        u"<FDT><unclosed></FDT>",
        u"",
    };
    // Uses the library's trace level in place of the default, so that the check for an empty log
    // does not rest on the level at which edits are logged.
    FilterLogCapture log(LOG_LEVEL_LIBRARY_TRACE);
    for (std::u16string_view input : texts)
    {
        SCOPED_TRACE(Utf16ToUtf8(input));
        for (Operation operation :
             {&CXMLTagFilterBase::FilterParameterDocument, &CXMLTagFilterBase::FilterInformationDocument,
              &CXMLTagFilterBase::FilterFunctionsDocument})
        {
            // A new copy for each operation, so a change made by one would not be carried into the
            // next.
            _bstr_t text(input);
            (filter.*operation)(text);
            EXPECT_EQ(text.view(), input);
        }
    }
    // One capture spans all nine runs, three texts with three operations each, so a single entry
    // from any of them fails here.
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
