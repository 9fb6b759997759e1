// Validation against the fixture schemas: which elements are checked, the
// attribute, content and model rules, where a failure is reported, the
// defaults filled in, and the datatypes.
#include "platform/xml/XdrDatatype.h"

#include "SchemaCacheTestSupport.h"

using namespace schematest;
using namespace xmltest;

namespace {

// One line per row of the tables below; line 7 carries the optional tail of the device.
constexpr const char* kDevice[] = {
    R"(<Device xmlns="x-schema:Document.xml" xmlns:t="x-schema:Types.xml" name="D1">)",
    R"(<Note>first</Note>)",
    R"(<Channel id="c1" t:kind="sensor" t:level="200"/>)",
    R"(<Channel id="c2" t:kind="output"/>)",
    R"(<t:Item>7</t:Item>)",
    R"(<Link ref="c1"/>)",
    R"(<Choice><Flag on="true"/></Choice><Remark>text <Flag on="0"/> more</Remark><Rack><Flag on="1"/></Rack>)",
    R"(</Device>)",
};

struct Row
{
    const char* label;
    int line; // the device line replaced (0: none)
    const char* replacement;
    int invalidAt;      // the line reported (0: valid)
    // Searched for in the changed line, and the first match counts. It must therefore be long
    // enough to tell repeats apart: "<Note>b" picks the second note of its row, where "<Note"
    // would find the first.
    const char* at;     // the markup that begins where the failure is reported
    // Matched as a substring. Some rows give a whole sentence to pin down the wording, others just
    // the part that tells the rule apart.
    const char* reason; // a part of the reason
};

const Row kRows[] = {
    {"the valid device", 0, "", 0, "", ""},
    {"required attribute of the own schema missing", 1,
     R"(<Device xmlns="x-schema:Document.xml" xmlns:t="x-schema:Types.xml">)", 1, "<Device",
     "lacks the required attribute 'name'"},
    {"required attribute of the types schema missing", 4, R"(<Channel id="c2"/>)", 4, "<Channel",
     "lacks the required attribute 't:kind'"},
    {"word outside dt:values", 4, R"(<Channel id="c2" t:kind="input"/>)", 4, "<Channel",
     "'t:kind' of element 'Channel' has the value 'input', which does not fit the type 'enumeration'"},
    {"ui1 256", 3, R"(<Channel id="c1" t:kind="sensor" t:level="256"/>)", 3, "<Channel", "the type 'ui1'"},
    {"ui1 text of an element of the types schema", 5, R"(<t:Item>300</t:Item>)", 5, "<t:Item",
     "The text of element 't:Item' has the value '300'"},
    {"boolean 2", 7, R"(<Choice><Flag on="2"/></Choice>)", 7, "<Flag", "the type 'boolean'"},
    {"extra attribute under closed", 4, R"(<Channel id="c2" t:kind="output" extra="1"/>)", 4, "<Channel",
     "Attribute 'extra' is not declared for element 'Channel', whose model is closed"},
    {"extra attribute under open", 7, R"(<Rack extra="1" t:level="x"><Flag on="1"/></Rack>)", 0, "", ""},
    {"extra child under closed", 7, R"(<Choice><Note>n</Note></Choice><Flag on="1"/>)", 7, "<Flag",
     "Element 'Flag' may not stand in element 'Device', whose model is closed"},
    {"extra children under open", 7, R"(<Rack><Note>n</Note><Flag on="1"/><x:Other xmlns:x="urn:elsewhere"/></Rack>)",
     0, "", ""},
    {"seq out of order", 6, R"(<Note>late</Note>)", 6, "<Note",
     "Element 'Note' does not fit the content of element 'Device' at this place; expected is 't:Item' or 'Link' or "
     "'Choice' or 'Rack'"},
    {"maxOccurs 1 exceeded", 2, R"(<Note>a</Note><Note>b</Note>)", 2, "<Note>b", "does not fit the content"},
    {"minOccurs 1 not met", 7, R"(<Rack></Rack>)", 7, "<Rack",
     "Element 'Rack' ends before its content is complete; expected is 'Flag'"},
    {"a group's own minOccurs and order", 7, R"(<Remark>r</Remark>)", 7, "<Remark",
     "expected is 'Link' or 'Choice' or 'Rack'"},
    {"one given two", 7, R"(<Choice><Flag on="1"/><Note>x</Note></Choice>)", 7, "<Note",
     "nothing more is expected there"},
    {"one given none", 7, R"(<Choice/>)", 7, "<Choice", "ends before its content is complete"},
    {"textOnly holding an element", 2, R"(<Note>a<Flag on="1"/></Note>)", 2, "<Flag",
     "Element 'Note' may hold text only, but holds element 'Flag'"},
    {"empty holding text", 7, R"(<Choice><Flag on="1">x</Flag></Choice>)", 7, "<Flag", "must be empty, but holds text"},
    {"eltOnly holding text", 7, R"(<Choice>x<Flag on="1"/></Choice>)", 7, "<Choice", "may hold elements only"},
    {"mixed in any order", 7, R"(<Choice><Note>n</Note></Choice><Remark><Flag on="1"/>a<Flag on="0"/>b</Remark>)", 0,
     "", ""},
    {"mixed under closed given another element", 7,
     R"(<Choice><Note>n</Note></Choice><Remark>a<Note>n</Note></Remark>)", 7, "<Note>n</Note></Remark>",
     "may not stand in element 'Remark'"},
    {"duplicate id", 4, R"(<Channel id="c1" t:kind="output"/>)", 4, "<Channel", "repeats the id 'c1'"},
    {"idref naming no id", 6, R"(<Link ref="c9"/>)", 6, "<Link", "names the id 'c9', which no element carries"},
    {"undeclared element of a checked namespace", 7, R"(<Rack><Flag on="1"/><Unknown/></Rack>)", 7, "<Unknown",
     "Element 'Unknown' is not declared in the schema of 'x-schema:Document.xml'"},
    {"element in x-schema:Missing.xml", 7, R"(<Rack><Flag on="1"/><m:Thing xmlns:m="x-schema:Missing.xml"/></Rack>)", 7,
     "<m:Thing", "Element 'm:Thing' is in the namespace 'x-schema:Missing.xml', whose schema is not found"},
    {"attribute in x-schema:Missing.xml", 7, R"(<Rack xmlns:m="x-schema:Missing.xml" m:a="1"><Flag on="1"/></Rack>)", 7,
     "<Rack", "Attribute 'm:a' of element 'Rack' is in the namespace 'x-schema:Missing.xml'"},
};

// Gives the text of one line after the row's change. The test uses it twice, to build the document
// and to work out the expected source text and column, so the two cannot drift apart. The line
// must lie between 1 and the size of kDevice unless it equals the row's own line.
std::string DeviceLine(const Row& row, int line)
{
    return line == row.line ? row.replacement : kDevice[line - 1];
}

// Joins the lines with a line feed after each, so that the line number the parser reports is the
// same as the number used in the rows.
std::u16string DeviceText(const Row& row)
{
    std::string text;
    // The size is cast because it is unsigned, while line is an int like the fields of Row it is
    // compared with.
    for (int line = 1; line <= static_cast<int>(std::size(kDevice)); ++line)
        text += DeviceLine(row, line) + "\n";
    return Utf8ToUtf16(text);
}

/// A cache with Document.xml, and with Types.xml too unless it is to be found beside Document.xml.
IXMLDOMSchemaCollectionPtr DeviceCache(bool typesCached)
{
    IXMLDOMSchemaCollectionPtr cache = NewCache();
    // A fatal assertion cannot be used in a function that returns a value, so a failed Add is
    // recorded here and the cache is returned all the same.
    EXPECT_EQ(Add(cache, kDocument, Fixture("Document.xml")), S_OK);
    // Without this step the namespace bound to t: has no schema in the cache, and the rows that
    // check t:kind, t:level and t:Item can pass only if the load finds Types.xml by itself.
    if (typesCached)
    {
        EXPECT_EQ(Add(cache, kTypes, Fixture("Types.xml")), S_OK);
    }
    return cache;
}

} // namespace

// Runs the whole table twice, once for each way of finding the types schema, and expects the same
// line, column and reason both times.
TEST(XdrValidationTest, EachRuleAcceptsOrRefusesTheDeviceAtItsLine)
{
    for (bool typesCached : {true, false})
    {
        SCOPED_TRACE(typesCached ? "t: found in the cache" : "t: found beside Document.xml");
        // One cache serves all rows of a pass, so a refused document must leave nothing behind
        // that changes the result of the next row, such as the ids it has seen.
        IXMLDOMSchemaCollectionPtr cache = DeviceCache(typesCached);
        for (const Row& row : kRows)
        {
            SCOPED_TRACE(row.label);
            Outcome outcome = Load(cache, DeviceText(row));
            EXPECT_EQ(outcome.line, row.invalidAt) << outcome.reason;
            if (row.invalidAt == 0)
                continue;
            EXPECT_EQ(outcome.code, XML_E_INVALID);
            EXPECT_NE(outcome.reason.find(row.reason), std::string::npos) << outcome.reason;
            std::string line = DeviceLine(row, row.invalidAt);
            // The reported source text is the whole line without its line feed, even where the
            // failing element starts in the middle of it.
            EXPECT_EQ(outcome.srcText, line);
            // Columns count from 1. In <Choice><Flag on="2"/></Choice> the text "<Flag" is found
            // at offset 8, so column 9 is expected. If the markup were not in the line at all,
            // npos + 1 would wrap to 0 and the check would ask for column 0.
            EXPECT_EQ(outcome.linepos, static_cast<LONG>(line.find(row.at) + 1)) << outcome.reason;
        }
    }
}

// Shows where checking starts and stops: it depends on the namespace of each element and not on
// the root or the prefix. Just success or failure is compared here, since the table above covers
// places and reasons.
TEST(XdrValidationTest, OnlyNamespacesWithASchemaOrOfTheSchemeAreChecked)
{
    struct Case
    {
        const char* label;
        const char16_t* text;
        bool valid;
    };
    // The second case reuses the names Device, Note and Flag with a Flag inside a Note, which
    // Document.xml refuses, so it passes only because its namespace has no schema. The third puts
    // a value that is no boolean below an unchecked Box, to show that checking starts again
    // further down.
    const Case cases[] = {
        {"no namespace", u"<Device><Anything x:y='1' xmlns:x='urn:elsewhere'/></Device>", true},
        {"another namespace", u"<Device xmlns='urn:elsewhere'><Note><Flag/></Note></Device>", true},
        {"a checked element below an unchecked one", u"<Box><Flag xmlns='x-schema:Document.xml' on='maybe'/></Box>",
         false},
        {"x-schema root without schema", u"<Device xmlns='x-schema:Device.xml'/>", false},
        {"a schema's namespace checks its elements by local name, whatever the prefix",
         u"<d:Flag xmlns:d='x-schema:Document.xml' on='1'/>", true},
    };
    IXMLDOMSchemaCollectionPtr cache = DeviceCache(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Outcome outcome = Load(cache, c.text);
        EXPECT_EQ(outcome.code == 0, c.valid) << outcome.reason;
    }
}

// Loads documents that leave out attributes with a default and compares the serialized element,
// which shows the value, the position and the prefix chosen for each addition.
TEST(XdrValidationTest, AbsentAttributesWithADefaultAreAddedAtTheEndWithAPrefixTheScopeBinds)
{
    struct Case
    {
        const char* label;
        const char16_t* text;
        const char* query;
        // An element serialized on its own also carries the namespace declarations it takes from
        // its ancestors. That is why the Channel of the first case shows xmlns and xmlns:t, though
        // they are written on Device.
        const char* xml; // the element after the load
    };
    // The last case walks through the choice of a prefix: t is bound to urn:other and t1 to
    // urn:more, so t2 is declared on the element and used for unit.
    const Case cases[] = {
        {"own and types defaults, types prefix bound above",
         u"<Device xmlns='x-schema:Document.xml' xmlns:t='x-schema:Types.xml' name='d'>"
         u"<Channel id='c' t:kind='sensor'/></Device>",
         "//Channel",
         R"(<Channel xmlns="x-schema:Document.xml" xmlns:t="x-schema:Types.xml" id="c" t:kind="sensor" t:unit="degC" mode="auto"/>)"},
        {"given values stay", u"<Gauge xmlns='x-schema:Document.xml' xmlns:t='x-schema:Types.xml' t:unit='K'/>",
         "/Gauge", R"(<Gauge xmlns="x-schema:Document.xml" xmlns:t="x-schema:Types.xml" t:unit="K"/>)"},
        {"another prefix bound to the types", u"<Gauge xmlns='x-schema:Document.xml' xmlns:ty='x-schema:Types.xml'/>",
         "/Gauge", R"(<Gauge xmlns="x-schema:Document.xml" xmlns:ty="x-schema:Types.xml" ty:unit="degC"/>)"},
        {"types not bound: the schema's prefix, declared on the element", u"<Gauge xmlns='x-schema:Document.xml'/>",
         "/Gauge", R"(<Gauge xmlns="x-schema:Document.xml" xmlns:t="x-schema:Types.xml" t:unit="degC"/>)"},
        {"the schema's prefix bound otherwise: a free one",
         u"<Gauge xmlns='x-schema:Document.xml' xmlns:t='urn:other' xmlns:t1='urn:more'/>", "/Gauge",
         R"(<Gauge xmlns="x-schema:Document.xml" xmlns:t="urn:other" xmlns:t1="urn:more" xmlns:t2="x-schema:Types.xml" t2:unit="degC"/>)"},
    };
    IXMLDOMSchemaCollectionPtr cache = DeviceCache(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        IXMLDOMDocument2Ptr document = NewDocument();
        Outcome outcome = Load(document, cache, c.text);
        // Fatal, because the query below makes sense only on a document that was loaded.
        ASSERT_EQ(outcome.code, 0) << outcome.reason;
        IXMLDOMNodePtr element = Find(document, Utf8ToUtf16(c.query));
        ASSERT_TRUE(element);
        EXPECT_EQ(Xml(element), c.xml);

        // The filled-in document reads back, and loads and validates again as it is.
        _bstr_t text;
        ASSERT_EQ(document->get_xml(text.GetAddress()), S_OK);
        IXMLDOMDocument2Ptr again = NewDocument();
        ASSERT_EQ(Load(again, cache, text.view()).code, 0);
        // The defaults are now written out as ordinary attributes, so the second load must not add
        // them again, and the prefixes declared for them must resolve to the same namespaces.
        EXPECT_EQ(Dump(again, true), Dump(document, true));
    }

    // The added attribute has to act as a real node, not just appear in the output: it is found by
    // a query and gives its value and namespace.
    IXMLDOMDocument2Ptr document = NewDocument();
    ASSERT_EQ(Load(document, cache, u"<Gauge xmlns='x-schema:Document.xml'/>").code, 0);
    // The source text binds no prefix to the types namespace. The query matches because the
    // attribute was added under the schema's own prefix t.
    IXMLDOMNodePtr unit = Find(document, u"/Gauge/@t:unit");
    ASSERT_TRUE(unit);
    EXPECT_EQ(Value(unit), "degC");
    EXPECT_EQ(NamespaceUri(unit), "x-schema:Types.xml");
}

// Tests the datatypes directly, without schema or document, mostly with pairs on either side of a
// limit.
TEST(XdrValidationTest, DatatypesAcceptTheirForms)
{
    struct Case
    {
        const char16_t* type;
        const char16_t* text;
        bool accepted;
    };
    // Integer types are tried at the edges of their range: ui1 takes 255 and refuses 256, and ui8
    // takes 18446744073709551615, which is 2^64 - 1, and refuses the next number. Dates follow the
    // calendar, so 29 February passes in 2016, a leap year, and fails in 2015. A type name that is
    // not known accepts any text instead of failing.
    const Case cases[] = {
        {u"enumeration", u"sensor", true},
        {u"enumeration", u" output ", true},
        {u"enumeration", u"Sensor", false},
        {u"enumeration", u"sens", false},
        {u"boolean", u"0", true},
        {u"boolean", u"true", true},
        {u"boolean", u"false", true},
        {u"boolean", u"2", false},
        {u"boolean", u"TRUE", false},
        {u"int", u"-2147483648", true},
        {u"int", u"2147483648", false},
        {u"i1", u"+127", true},
        {u"i1", u"-129", false},
        {u"i2", u"-32768", true},
        {u"i8", u"-9223372036854775808", true},
        {u"i8", u"9223372036854775808", false},
        {u"i4", u"1.0", false},
        {u"i4", u"", false},
        {u"ui1", u"255", true},
        {u"ui1", u"256", false},
        {u"ui1", u"-1", false},
        {u"ui1", u"+1", false},
        {u"ui2", u"65535", true},
        {u"ui4", u"4294967296", false},
        {u"ui8", u"18446744073709551615", true},
        {u"ui8", u"18446744073709551616", false},
        {u"r8", u"-1.5E-3", true},
        {u"r4", u".5", true},
        {u"number", u"5.", true},
        {u"float", u"1e", false},
        {u"fixed.14.4", u"12.3456", true},
        {u"r8", u"1.#INF", false},
        {u"r8", u"1,5", false},
        {u"date", u"2016-03-14", true},
        {u"date", u"2016-02-30", false},
        {u"date", u"2016-02-29", true},
        {u"date", u"2015-02-29", false},
        {u"date", u"2016-3-14", false},
        {u"dateTime", u"2016-03-14T08:15:27", true},
        {u"dateTime", u"2016-03-14T08:15:27.125", true},
        {u"dateTime", u"2016-03-14 08:15:27", false},
        {u"dateTime.tz", u"2016-03-14T08:15:27-08:00", true},
        {u"dateTime.tz", u"2016-03-14T08:15:27Z", true},
        {u"time", u"08:15", true},
        {u"time", u"24:00:00", false},
        {u"time.tz", u"08:15:27+01:00", true},
        {u"uuid", u"F5078F34-C551-11D3-89B9-0000F81FE221", true},
        {u"uuid", u"F5078F34C55111D389B90000F81FE221", false},
        {u"uuid", u"{F5078F34-C551-11D3-89B9-0000F81FE221}", false},
        {u"bin.hex", u"00ffA0", true},
        {u"bin.hex", u"0ff", false},
        {u"bin.hex", u"0g", false},
        {u"id", u"1", true},
        {u"idrefs", u"a b", true},
        {u"string", u"", true},
        {u"unknown.type", u"anything at all", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.type) + " '" + Utf16ToUtf8(c.text) + "'");
        // The same word list is handed to each type, though it matters to the enumeration rows
        // alone. There, words are compared whole and by case: "sens" and "Sensor" fail, while "
        // output " passes with its blanks.
        XdrDatatype type = XdrDatatype::FromName(c.type, u"sensor output");
        EXPECT_EQ(type.Accepts(c.text), c.accepted);
    }
}
