// The bus information: addresses as texts and as a number, the dirty flag,
// the element written and read back with escaped values, the parse that
// changes nothing when it fails, the comparison and the factory by protocol id.
#include "framework/communication/BusInformation.h"
#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/communication/Profibus/MasterSlaveBusInfo.h"
#include "framework/foundation/BusInformationPrototypeMap.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/XMLDomCalls.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xmltest::Raised;
using xmltest::U8;

// Documents built from attribute text are parsed into the HART and the master-slave bus
// information, and the objects are compared by value, by written text and by dirty flag. Failures
// arrive as exceptions, which Raised catches and hands back so that code, details and location can
// be checked. Most round trips go from GetXML or GetNode into a second object, which shows that
// writer and reader agree. The last test registers a prototype in a map reached through a global
// function, and that entry outlives the row that made it.
std::u16string SlaveAddressElement(std::u16string_view attributes)
{
    std::u16string text = u"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                          u"<DtmDevice><BusInformation><SlaveAddress ";
    text += attributes;
    text += u"/></BusInformation></DtmDevice></FDT>";
    return text;
}

_bstr_t Text(std::u16string_view text)
{
    return _bstr_t(text);
}

// An address passes two stages, the parse of the text and the conversion to a BYTE, and each row
// names the stage at which it fails.
TEST(BusInformation, AddressTextsGiveTheParseAndNumberOutcomes)
{
    struct Row
    {
        const char16_t* address;
        int parseCode;       // 0: accepted
        int numberCode;      // of GetSlaveAddress after an accepted parse
        const char* details; // of the failure
        int number;
    };
    // The parse accepts more than a BYTE holds: 256 is stored as text and fails only in
    // GetSlaveAddress. 4294967296 is 2^32, one more than 32 unsigned bits can hold, and already
    // fails in the parse. A minus sign is a format error and not a range error.
    const Row rows[] = {
        {u"255", 0, 0, "", 255},
        {u"0", 0, 0, "", 0},
        {u"256", 0, ERR_STD_EXCEPTION, "Value is out of range", 0},
        {u"300", 0, ERR_STD_EXCEPTION, "Value is out of range", 0},
        {u"4294967296", ERR_STD_EXCEPTION, 0, "Value is out of range", 0},
        {u"-1", ERR_STD_EXCEPTION, 0, "Input format is not valid", 0},
        {u"", ERR_STD_EXCEPTION, 0, "Input is empty", 0},
        {u"5x", ERR_STD_EXCEPTION, 0, "Input format is not valid", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(U8(row.address));
        CSlaveAddressInfo address;
        std::u16string attributes = u"slaveAddress='";
        attributes += row.address;
        attributes += u"'";
        const auto parsed = Raised([&] { address.Parse(Text(SlaveAddressElement(attributes))); });
        EXPECT_EQ(parsed ? parsed->GetErrorCode() : 0, row.parseCode);
        if (parsed)
        {
            EXPECT_EQ(U8(parsed->GetDetails()), row.details);
            EXPECT_NE(U8(parsed->GetLocation()).find("CSlaveAddressInfo::Parse"), std::string::npos);
            // A refused parse leaves no address to convert, so the second stage is skipped.
            continue;
        }
        // The text is kept as it was read, even where its number will turn out not to fit.
        EXPECT_EQ(U8(address.GetSlaveAddressText()), U8(row.address));
        BYTE number = 0;
        // The number is assigned inside the lambda, so it keeps its 0 when the conversion throws
        // and is compared only when it did not.
        const auto converted = Raised([&] { number = address.GetSlaveAddress(); });
        EXPECT_EQ(converted ? converted->GetErrorCode() : 0, row.numberCode);
        if (converted)
            EXPECT_EQ(U8(converted->GetDetails()), row.details);
        else
            EXPECT_EQ(number, row.number);
    }
}

// Here the element is present and one of its required attributes is not. That is an error, whereas
// a missing element can be accepted, as the next test shows.
TEST(BusInformation, AMissingRequiredAttributeIsAnInvalidXPath)
{
    CSlaveAddressInfo address;
    EXPECT_EQ(xmltest::RaisedCode([&] { address.Parse(Text(SlaveAddressElement(u"fdt:readAccess='r'"))); }),
              ERR_INVALID_XPATH);
    CMasterSlaveBusInfo bus;
    // The address alone is not enough for the master-slave form: without
    // busMasterConfigurationPart the parse fails as well.
    EXPECT_EQ(
        xmltest::RaisedCode([&] { bus.Parse(u"<BusInformation><MasterSlaveBus busAddress='3'/></BusInformation>"); }),
        ERR_INVALID_XPATH);
    // The master-slave form insists on its element once there is a BusInformation, while the HART
    // form accepts the same text as empty.
    EXPECT_EQ(xmltest::RaisedCode([&] { bus.Parse(u"<BusInformation/>"); }), ERR_INVALID_XPATH);
    // Text that is not well-formed has its own code, different from that of a document that loads
    // but lacks something.
    EXPECT_EQ(xmltest::RaisedCode([&] { bus.Parse(u"<BusInformation"); }), ERR_INVALID_XML_FORMAT);
}

TEST(BusInformation, WithoutItsElementTheHartFormStaysEmptyAndBecomesDirty)
{
    const char16_t* texts[] = {u"<FDT/>", u"<BusInformation/>"};
    for (const char16_t* text : texts)
    {
        SCOPED_TRACE(U8(text));
        CSlaveAddressInfo address;
        // The object gets an address and a cleared flag first, so the empty text and the dirty
        // flag seen afterwards are both the work of Parse.
        address.SetSlaveAddress(7);
        address.ClearDirty();
        address.Parse(text);
        EXPECT_EQ(U8(address.GetSlaveAddressText()), "");
        EXPECT_TRUE(address.IsDirty());
    }
    CMasterSlaveBusInfo bus;
    // A document with no BusInformation at all is accepted by this form too and gives an empty
    // address.
    bus.Parse(u"<FDT/>");
    EXPECT_EQ(U8(bus.GetBusAddress()), "");
}

TEST(BusInformation, TheHartFormWritesAnElementThatReadsBackAsTheSameWithOrWithoutAnAddress)
{
    // The written text is compared character for character, so the blank before the closing
    // bracket and the line break belong to the expected form.
    const std::string opening = "<BusInformation xmlns='x-schema:DTMParameterSchema.xml' "
                                "xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >\n";
    struct Row
    {
        const char* name;
        const char16_t* parsed; // null: made with SetSlaveAddress(4), or left new when `fresh`
        bool fresh;
        std::string written; // between the opening and the closing
    };
    // The first three rows show that an object without an address writes no SlaveAddress element
    // at all, rather than one with an empty attribute that would not parse again. The last row
    // keeps the leading zero of 05, since the text is written and not the number.
    const Row rows[] = {
        {"new", nullptr, true, ""},
        {"read from a document without bus information", u"<FDT/>", false, ""},
        {"read from bus information without its element", u"<BusInformation/>", false, ""},
        {"set", nullptr, false, "<SlaveAddress slaveAddress='4' />\n"},
        {"read with access values",
         u"<BusInformation xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><SlaveAddress "
         u"slaveAddress='05' fdt:readAccess='r' fdt:writeAccess='w'/></BusInformation>",
         false, "<SlaveAddress slaveAddress='05' fdt:readAccess='r' fdt:writeAccess='w' />\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CSlaveAddressInfo address;
        // A row with a document parses it, a fresh row leaves the object as constructed, and the
        // remaining one sets address 4.
        if (row.parsed)
            address.Parse(row.parsed);
        else if (!row.fresh)
            address.SetSlaveAddress(4);
        const _bstr_t written = address.GetXML();
        EXPECT_EQ(U8(written), opening + row.written + "</BusInformation>");

        // Read back by an object that had another address, and as a stored value.
        CSlaveAddressInfo again;
        // Address 7 occurs in no row, so a value that survived the load would show, above all
        // where the written element holds no address.
        again.SetSlaveAddress(7);
        ASSERT_FALSE(Raised([&] { again.LoadFromXML(written); }));
        EXPECT_EQ(again.GetSlaveAddressText().view(), address.GetSlaveAddressText().view());
        EXPECT_EQ(again.GetReadAccess().view(), address.GetReadAccess().view());
        EXPECT_EQ(again.GetWriteAccess().view(), address.GetWriteAccess().view());
        EXPECT_TRUE(again.IsEqual(address));
        EXPECT_EQ(U8(XMLDomCalls::NodeName(address.GetNode())), "BusInformation");
    }
}

TEST(BusInformation, TheDirtyFlagFollowsChangesLoadsAndFailedParses)
{
    CSlaveAddressInfo address;
    // A new object counts as changed before anything has been set.
    EXPECT_TRUE(address.IsDirty());
    // The first call stores the text 0 and the flag is then cleared, so the second call with 0
    // meets an equal text.
    address.SetSlaveAddress(0);
    address.ClearDirty();
    address.SetSlaveAddress(0);
    EXPECT_FALSE(address.IsDirty()) << "the same text changes nothing";
    address.SetSlaveAddress(12);
    EXPECT_TRUE(address.IsDirty());
    EXPECT_EQ(U8(address.WriteToXML()).find("slaveAddress='12'") != std::string::npos, true);

    // LoadFromXML and Parse read the same form of document but differ in the flag: loading a
    // stored value clears it, parsing a new one sets it.
    address.LoadFromXML(Text(SlaveAddressElement(u"slaveAddress='5' fdt:readAccess='r' fdt:writeAccess='w'")));
    EXPECT_FALSE(address.IsDirty());
    EXPECT_EQ(address.GetSlaveAddress(), 5);
    address.Parse(Text(SlaveAddressElement(u"slaveAddress='6'")));
    EXPECT_TRUE(address.IsDirty());
    // The second document has no access attributes, and the r read before is gone: a parse
    // replaces all values and does not merge them.
    EXPECT_EQ(U8(address.GetReadAccess()), "");

    // A failure changes neither the values nor the flag.
    address.LoadFromXML(Text(SlaveAddressElement(u"slaveAddress='5' fdt:readAccess='r' fdt:writeAccess='w'")));
    // The three texts fail at different depths: in loading the document, at the missing address,
    // and at an address that is no number. The last also carries a readable access value, which
    // must not be taken over when the address is refused.
    const char16_t* failing[] = {
        u"<FDT",                                             // does not load
        u"<BusInformation><SlaveAddress/></BusInformation>", // no address
        u"<BusInformation><SlaveAddress slaveAddress='x' fdt:readAccess='other'/></BusInformation>",
    };
    for (const char16_t* text : failing)
    {
        SCOPED_TRACE(U8(text));
        // Both entry points are tried on the same object, so a value changed by the first failure
        // would also be caught after the second.
        EXPECT_TRUE(Raised([&] { address.Parse(text); }));
        EXPECT_TRUE(Raised([&] { address.LoadFromXML(text); }));
        EXPECT_FALSE(address.IsDirty());
        EXPECT_EQ(U8(address.GetSlaveAddressText()), "5");
        EXPECT_EQ(U8(address.GetReadAccess()), "r");
        EXPECT_EQ(U8(address.GetWriteAccess()), "w");
    }
    const auto failure = Raised([&] { address.LoadFromXML(u"<FDT"); });
    ASSERT_TRUE(failure);
    // The failure names the shared base class as its place, although it was raised through a call
    // on the HART class.
    EXPECT_NE(U8(failure->GetLocation()).find("CBusInformation::ReadFromXML"), std::string::npos);
}

TEST(BusInformation, ValuesWithMarkupCharactersRoundTripEscaped)
{
    // The text holds the five characters XML reserves, and also tab, line feed and carriage
    // return. A parser turns those three into blanks when they stand unescaped in an attribute, so
    // the writer has to put them out as character references.
    const std::u16string read = u"a'b\"c&d<e>f\t\n\r.";
    // This value contains the five characters of an entity as plain text. Unescaping once too
    // often would shorten it to a single ampersand, and escaping too little would do the same on
    // reading.
    const std::u16string write = u"<x/>&amp;'";
    CSlaveAddressInfo address;
    std::u16string attributes = u"slaveAddress='9' fdt:readAccess='";
    attributes += u"a&apos;b&quot;c&amp;d&lt;e&gt;f&#9;&#10;&#13;.' fdt:writeAccess=\"&lt;x/&gt;&amp;amp;'\"";
    address.Parse(Text(SlaveAddressElement(attributes)));
    // The hand-written document is checked first, so a difference found after the second parse can
    // only come from GetXML.
    ASSERT_EQ(address.GetReadAccess().view(), read);
    ASSERT_EQ(address.GetWriteAccess().view(), write);

    CSlaveAddressInfo again;
    again.Parse(address.GetXML());
    EXPECT_EQ(again.GetReadAccess().view(), read);
    EXPECT_EQ(again.GetWriteAccess().view(), write);
    EXPECT_EQ(U8(again.GetSlaveAddressText()), "9");

    CMasterSlaveBusInfo bus;
    bus.Parse(u"<BusInformation xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><MasterSlaveBus busAddress='3' "
              u"busMasterConfigurationPart='&lt;&amp;&apos;' fdt:readAccess='&quot;'/></BusInformation>");
    CMasterSlaveBusInfo busAgain;
    busAgain.Parse(bus.GetXML());
    EXPECT_EQ(U8(busAgain.GetBusMasterConfigurationPart()), "<&'");
    EXPECT_EQ(U8(busAgain.GetReadAccess()), "\"");
    EXPECT_EQ(U8(busAgain.GetWriteAccess()), "");
    EXPECT_EQ(U8(bus.GetXML()).find("writeAccess"), std::string::npos) << "an empty value is left out";
}

TEST(BusInformation, TheNodeIsADetachedElementThatReloadsWithItsNamespace)
{
    CSlaveAddressInfo address;
    address.SetSlaveAddress(4);
    CMasterSlaveBusInfo bus;
    bus.Parse(u"<BusInformation><MasterSlaveBus busAddress='3' busMasterConfigurationPart='p'/></BusInformation>");
    // The loop goes through the base class, so what it checks holds for GetNode, Clone and IsEqual
    // of both forms.
    const CBusInformation* objects[] = {&address, &bus};
    for (const CBusInformation* object : objects)
    {
        const IXMLDOMNodePtr node = object->GetNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(U8(XMLDomCalls::NodeName(node)), "BusInformation");
        IXMLDOMNodePtr parent;
        // The call may succeed with S_FALSE and a null parent, so the result is checked with
        // SUCCEEDED and the pointer separately.
        EXPECT_TRUE(SUCCEEDED(node->get_parentNode(&parent)));
        EXPECT_FALSE(parent) << "detached";

        // The node is turned into text and parsed as a document of its own, which shows that the
        // element carries its namespace declaration along and does not depend on the document it
        // was made in.
        const IXMLDOMDocument2Ptr reloaded = xmltest::Parse(XMLDomCalls::NodeXml(node).view());
        _bstr_t uri;
        const IXMLDOMNodePtr root = XMLDomCalls::SelectFirst(reloaded, u"/BusInformation");
        ASSERT_TRUE(root);
        XMLDomCalls::Check(root->get_namespaceURI(uri.GetAddress()));
        EXPECT_EQ(U8(uri), "x-schema:DTMParameterSchema.xml");
        // Clone supplies an object of the right class without naming it. Parse then overwrites its
        // values, so the equality below rests on the text of the node.
        const std::unique_ptr<CBusInformation> copy = object->Clone();
        copy->Parse(XMLDomCalls::NodeXml(node));
        EXPECT_TRUE(copy->IsEqual(*object));
    }
}

TEST(BusInformation, EqualityComparesTheAddressTextsOfOneClassOnly)
{
    const auto slave = [](std::u16string_view attributes) {
        auto object = std::make_unique<CSlaveAddressInfo>();
        object->Parse(Text(SlaveAddressElement(attributes)));
        return object;
    };
    const auto bus = [](std::u16string_view attributes) {
        auto object = std::make_unique<CMasterSlaveBusInfo>();
        std::u16string text = u"<BusInformation xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><MasterSlaveBus ";
        text += attributes;
        text += u"/></BusInformation>";
        object->Parse(Text(text));
        return object;
    };
    struct Row
    {
        const char* name;
        std::unique_ptr<CBusInformation> left;
        std::unique_ptr<CBusInformation> right;
        bool equal;
    };
    // The address counts as text, so 05 and 5 differ although both are the number five. Access
    // values are left out of the comparison, the configuration part is compared with regard to
    // case, and two classes are unequal even when both hold address 5.
    Row rows[] = {
        {"05 and 5", slave(u"slaveAddress='05'"), slave(u"slaveAddress='5'"), false},
        {"only the write access differs", slave(u"slaveAddress='5' fdt:writeAccess='a'"),
         slave(u"slaveAddress='5' fdt:writeAccess='b'"), true},
        {"different classes", slave(u"slaveAddress='5'"), bus(u"busAddress='5' busMasterConfigurationPart=''"), false},
        {"bus address and part equal", bus(u"busAddress='5' busMasterConfigurationPart='p'"),
         bus(u"busAddress='5' busMasterConfigurationPart='p' fdt:readAccess='x'"), true},
        {"configuration parts differ", bus(u"busAddress='5' busMasterConfigurationPart='p'"),
         bus(u"busAddress='5' busMasterConfigurationPart='P'"), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The comparison is made both ways, because each side runs the IsEqual of its own class.
        EXPECT_EQ(row.left->IsEqual(*row.right), row.equal);
        EXPECT_EQ(row.right->IsEqual(*row.left), row.equal);
    }
}

TEST(BusInformation, CloneCopiesEveryValueAndIsDirty)
{
    CSlaveAddressInfo address;
    // LoadFromXML leaves the original clean, so the dirty flag of the copy is set by cloning and
    // not copied along.
    address.LoadFromXML(Text(SlaveAddressElement(u"slaveAddress='5' fdt:readAccess='r' fdt:writeAccess='w'")));
    const std::unique_ptr<CBusInformation> copy = address.Clone();
    const auto* same = dynamic_cast<const CSlaveAddressInfo*>(copy.get());
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->IsDirty());
    // The written text contains the address and both access values, so one comparison covers them
    // all.
    EXPECT_EQ(U8(same->GetXML()), U8(address.GetXML()));
}

// A bus information of a protocol of its own, registered as a prototype.
class CTestBusInformation final : public CBusInformation
{
public:
    // The class holds no data: Parse takes nothing, and any two objects of the class are equal.
    // The factory test needs only its type, to tell a clone of the prototype from the built-in
    // forms.
    void Parse(const _bstr_t&) override {}
    _bstr_t GetXML() const override { return u"<BusInformation/>"; }
    bool IsEqual(const CBusInformation& other) const override
    {
        return dynamic_cast<const CTestBusInformation*>(&other) != nullptr;
    }
    std::unique_ptr<CBusInformation> Clone() const override { return std::make_unique<CTestBusInformation>(); }
    // The node is built from the same text that GetXML returns, so the two cannot drift apart.
    IXMLDOMNodePtr GetNode() const override { return ElementOf(GetXML()); }
};

TEST(BusInformation, TheFactoryKnowsTwoProtocolsAndTheRegisteredPrototypes)
{
    enum class Made
    {
        None,
        Slave,
        MasterSlave,
        Prototype
    };
    struct Row
    {
        const char16_t* id;
        bool registered;
        Made made;
    };
    // The order of the last two rows matters: the same id is tried before and after it is
    // registered, and the entry is not removed again. The built-in ids are recognised in either
    // case of their letters, but not with braces around them.
    const Row rows[] = {
        {u"036D1498-387B-11D4-86E1-00E0987270B9", false, Made::Slave},
        {u"036d1498-387b-11d4-86e1-00e0987270b9", false, Made::Slave},
        {u"036D1499-387B-11D4-86E1-00E0987270B9", false, Made::MasterSlave},
        {u"{036D1498-387B-11D4-86E1-00E0987270B9}", false, Made::None},
        {u"", false, Made::None},
        {u"11111111-2222-3333-4444-555555555555", false, Made::None},
        {u"11111111-2222-3333-4444-555555555555", true, Made::Prototype},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(U8(row.id) + (row.registered ? " registered" : ""));
        // The prototype is handed over as a bare pointer together with the function that destroys
        // it, so nothing here deletes it.
        if (row.registered)
            GetBusInformationPrototypeMap().Add(row.id, new CTestBusInformation, &CBusInformation::Destroy);
        const std::unique_ptr<CBusInformation> made = CreateBusInformation(row.id);
        switch (row.made)
        {
        case Made::None: EXPECT_FALSE(made); break;
        case Made::Slave: EXPECT_TRUE(dynamic_cast<CSlaveAddressInfo*>(made.get())); break;
        case Made::MasterSlave: EXPECT_TRUE(dynamic_cast<CMasterSlaveBusInfo*>(made.get())); break;
        case Made::Prototype:
            EXPECT_TRUE(dynamic_cast<CTestBusInformation*>(made.get()));
            // The result is owned by a unique_ptr. If it were the registered object itself, it
            // would be deleted here while the map still pointed to it.
            EXPECT_NE(made.get(), GetBusInformationPrototypeMap().Find(row.id)) << "a clone, not the prototype";
            EXPECT_FALSE(CreateBusInformation(u"11111111-2222-3333-4444-55555555555A")) << "the id matches exactly";
            break;
        }
    }
}

} // namespace
