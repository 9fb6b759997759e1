// The answer texts of the stand-in parent HART channel.
#include "host/ChannelAnswers.h"

#include "platform/xml/XmlEscape.h"

#include <string>

namespace {

// Builds the answers by joining strings, without an XML library. HartDocument puts the declaration
// and the HART root around a body, while ParentVersion and SupportedProtocols write roots of their
// own. Values passed in by callers go through Attribute, which escapes them; element names are
// appended as given and must already be valid XML names.
constexpr std::u16string_view kDeclaration = u"<?xml version='1.0'?>";
constexpr std::u16string_view kHartRoot =
    u"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>";
constexpr std::u16string_view kRootEnd = u"</FDT>";

// The leading space lets the result follow an element name or another attribute directly: tag and
// A give " tag='A'". Escaping matters because an apostrophe in the value would otherwise end it
// early.
std::u16string Attribute(std::u16string_view name, std::u16string_view value)
{
    std::u16string text = u" ";
    text += name;
    text += u"='";
    text += EscapeXmlAttribute(value);
    text += u"'";
    return text;
}

/// A whole FDT HART communication document around `body`.
std::u16string HartDocument(std::u16string_view body)
{
    std::u16string text(kDeclaration);
    text += kHartRoot;
    text += body;
    text += kRootEnd;
    return text;
}

} // namespace

namespace ChannelAnswers {

// Decimal digits are ASCII, so widening them one by one gives correct UTF-16. A BYTE argument
// converts to unsigned first, so 13 becomes the text "13" and not a control character.
std::u16string Decimal(unsigned value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string ConnectResponse(std::u16string_view tag, const std::optional<std::u16string_view>& reference,
                               BYTE shortAddress)
{
    std::u16string body = u"<ConnectResponse" + Attribute(u"fdt:tag", tag);
    // Tests presence, not content: an empty reference still writes the attribute, with an empty
    // value.
    if (reference)
        body += Attribute(u"communicationReference", *reference);
    body += u"><ShortAddress" + Attribute(u"shortAddress", Decimal(shortAddress)) + u"/></ConnectResponse>";
    return HartDocument(body);
}

std::u16string ParentVersion(std::u16string_view missingAttribute, std::u16string_view notANumberAttribute)
{
    std::u16string text(kDeclaration);
    text += u"<FDT xmlns='x-schema:FDTConnectResponseSchema.xml' xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' "
            u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml'>"
            u"<ParentVersion><dtmInfo:FDTVersion";
    const std::pair<std::u16string_view, std::u16string_view> parts[] = {
        {u"major", u"1"}, {u"minor", u"2"}, {u"release", u"1"}, {u"build", u"0"}};
    // Leaving out wins when both parameters name the same attribute, and a name outside the four
    // changes nothing. With "build" missing, the result holds major='1' minor='2' release='1'.
    for (const auto& [name, value] : parts)
        if (name != missingAttribute)
            text += Attribute(name, name == notANumberAttribute ? u"x" : value);
    text += u"/></ParentVersion>";
    text += kRootEnd;
    return text;
}

std::u16string DisconnectResponse(std::u16string_view reference)
{
    return HartDocument(u"<DisconnectResponse" + Attribute(u"communicationReference", reference) + u"/>");
}

std::u16string DataExchangeResponse(const CExchangeAnswer& answer)
{
    std::u16string body = u"<DataExchangeResponse" + Attribute(u"commandNumber", Decimal(answer.command)) +
                          Attribute(u"communicationReference", answer.reference) + u">";
    // A present but empty byteArray still writes the element; only nullopt leaves it out.
    if (answer.byteArray)
        body += u"<fdt:CommunicationData" + Attribute(u"byteArray", *answer.byteArray) + u"/>";
    if (answer.hasStatus)
    {
        body += u"<Status" + Attribute(u"deviceStatus", Decimal(answer.deviceStatus)) + u">";
        // Children keep the order of the vector, and duplicates are written twice. The pair
        // CommandResponse and 300 gives <CommandResponse value='300'/>; no range is checked, so
        // out-of-range values can be sent on purpose.
        for (const auto& [element, value] : answer.statusChildren)
            body += u"<" + element + Attribute(u"value", value) + u"/>";
        body += u"</Status>";
    }
    body += u"</DataExchangeResponse>";
    return HartDocument(body);
}

// The word is escaped but not compared with the texts the schema allows.
std::u16string CommunicationError(std::u16string_view word, std::u16string_view tag)
{
    return HartDocument(u"<fdt:CommunicationError" + Attribute(u"communicationError", word) + Attribute(u"tag", tag) +
                        u"/>");
}

std::u16string SupportedProtocols()
{
    return u"<?xml version='1.0'?><FDT xmlns='x-schema:DTMProtocolsSchema.xml' "
           u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories><fdt:BusCategory "
           u"busCategory='036D1498-387B-11D4-86E1-00E0987270B9' busCategoryName='HART'><fdt:CommunicationTypeEntry "
           u"communicationType='supported'/></fdt:BusCategory></fdt:BusCategories></FDT>";
}

// The inner start tag is never closed and neither element has an end tag, so a parser reaches the
// end of the text inside a tag.
std::u16string NotXml()
{
    return u"<FDT><DataExchangeResponse commandNumber='0'";
}

} // namespace ChannelAnswers
