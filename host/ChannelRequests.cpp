// Reading the FDT HART request documents.
#include "host/ChannelRequests.h"

#include "host/HexText.h"

#include "platform/xml/MsXml.h"

namespace {

// Held without braces, so an id written with them already fails the length comparison in
// IsHartProtocol.
constexpr std::u16string_view kHartProtocol = u"036D1498-387B-11D4-86E1-00E0987270B9";

// Folds A to Z only and leaves other characters as they are, so the result does not depend on a
// locale.
char16_t Lower(char16_t character)
{
    return character >= u'A' && character <= u'Z' ? static_cast<char16_t>(character - u'A' + u'a') : character;
}

IXMLDOMDocument2Ptr Load(BSTR text)
{
    IXMLDOMDocument2Ptr document;
    if (FAILED(document.CreateInstance(CLSID_DOMDocument30)) || !document)
        return nullptr;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Validation is turned off before loadXML because the setting acts on the parse itself.
    // Malformed text can come back as S_FALSE, which FAILED lets through, so the loaded flag is
    // tested as well.
    if (FAILED(document->put_validateOnParse(VARIANT_FALSE)) || FAILED(document->loadXML(text, &loaded)) ||
        loaded != VARIANT_TRUE)
        return nullptr;
    return document;
}

/// The text of the first node `query` selects; nullopt when there is none.
std::optional<std::u16string> Text(IXMLDOMDocument2* document, const char16_t* query)
{
    IXMLDOMNodePtr node;
    // A query without a match answers S_FALSE, a success code, hence the comparison with S_OK. An
    // attribute that is there but empty gives an empty text, not nullopt.
    if (document->selectSingleNode(_bstr_t(query).GetBSTR(), &node) != S_OK || !node)
        return std::nullopt;
    _bstr_t text;
    if (FAILED(node->get_text(text.GetAddress())))
        return std::nullopt;
    return std::u16string(text.view());
}

/// A decimal number from 0 to 255, digits only.
std::optional<BYTE> Number(const std::optional<std::u16string>& text)
{
    // Three characters keep the value at 999 or less, so the sum below cannot overflow. "007"
    // reads as 7, while "0007" is refused for its length.
    if (!text || text->empty() || text->size() > 3)
        return std::nullopt;
    unsigned value = 0;
    for (const char16_t digit : *text)
    {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = value * 10 + (digit - u'0');
    }
    // "256" passes the digit loop and is refused here, before the cast would turn it into 0.
    if (value > 255)
        return std::nullopt;
    return static_cast<BYTE>(value);
}

} // namespace

namespace ChannelRequests {

bool IsHartProtocol(std::u16string_view protocolId)
{
    // Equal lengths keep the index of the loop inside both texts.
    if (protocolId.size() != kHartProtocol.size())
        return false;
    for (size_t index = 0; index < protocolId.size(); ++index)
        if (Lower(protocolId[index]) != Lower(kHartProtocol[index]))
            return false;
    return true;
}

std::optional<CConnectFields> ParseConnect(BSTR document)
{
    const IXMLDOMDocument2Ptr loaded = Load(document);
    if (!loaded)
        return std::nullopt;
    std::optional<std::u16string> tag = Text(loaded, u"//ConnectRequest/@fdt:tag");
    const std::optional<BYTE> address = Number(Text(loaded, u"//ConnectRequest/ShortAddress/@shortAddress"));
    // An empty tag is accepted, since only a missing attribute gives nullopt; an empty address is
    // refused by Number.
    if (!tag || !address)
        return std::nullopt;
    return CConnectFields{std::move(*tag), *address};
}

std::optional<std::u16string> ParseDisconnect(BSTR document)
{
    const IXMLDOMDocument2Ptr loaded = Load(document);
    if (!loaded)
        return std::nullopt;
    return Text(loaded, u"//DisconnectRequest/@communicationReference");
}

std::optional<CTransactionFields> ParseTransaction(BSTR document)
{
    const IXMLDOMDocument2Ptr loaded = Load(document);
    if (!loaded)
        return std::nullopt;
    const std::optional<BYTE> command = Number(Text(loaded, u"//DataExchangeRequest/@commandNumber"));
    std::optional<std::u16string> reference = Text(loaded, u"//DataExchangeRequest/@communicationReference");
    if (!command || !reference)
        return std::nullopt;
    CTransactionFields fields{*command, std::move(*reference), std::nullopt, {}};
    // Without the attribute the request still parses, with byteArray unset and data empty.
    fields.byteArray = Text(loaded, u"//DataExchangeRequest/fdt:CommunicationData/@byteArray");
    if (fields.byteArray)
    {
        std::optional<std::vector<BYTE>> data = HexText::ToBytes(*fields.byteArray);
        // Text that does not convert fails the whole request, so the caller never gets a command
        // whose data was silently dropped.
        if (!data)
            return std::nullopt;
        fields.data = std::move(*data);
    }
    return fields;
}

std::optional<std::u16string> ParseAbort(BSTR document)
{
    const IXMLDOMDocument2Ptr loaded = Load(document);
    if (!loaded)
        return std::nullopt;
    return Text(loaded, u"//Abort/@communicationReference");
}

} // namespace ChannelRequests
