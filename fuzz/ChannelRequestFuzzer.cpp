// Fuzz target: the stand-in parent channel's readers of the HART request
// documents a DTM sends (ChannelRequests::Parse*), and HexText, the reader of
// their byte arrays.
//
// Promises checked: the parsers answer or refuse and never fail otherwise; a
// text that does not load parses as nothing; a connect's short address and a
// transaction's command are decimal 0 to 255 as the document writes them; a
// transaction's data are its byte array read by HexText; HexText takes exactly
// the even counts of hexadecimal digits, and the upper-case text of its bytes
// reads back to them.
#include "FuzzSupport.h"
#include "XmlFuzzSupport.h"

#include "host/ChannelRequests.h"
#include "host/HexText.h"

namespace {

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'f' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

void CheckHexText(std::u16string_view text)
{
    bool hex = text.size() % 2 == 0;
    for (const char16_t c : text)
        hex = hex && IsHexDigit(c);
    const std::optional<std::vector<BYTE>> bytes = HexText::ToBytes(text);
    FUZZ_CHECK_TEXT(bytes.has_value() == hex, "HexText takes another text than pairs of hex digits", text);
    if (!bytes)
        return;
    FUZZ_CHECK(bytes->size() * 2 == text.size(), "HexText reads another count of bytes");
    std::u16string upper(text);
    for (char16_t& c : upper)
        c = Upper(c);
    const std::u16string written = HexText::FromBytes(*bytes);
    FUZZ_CHECK_TEXT(written == upper, "the bytes of a hex text write another text", text);
    FUZZ_CHECK(HexText::ToBytes(written) == bytes, "the text of bytes reads back to other bytes");
}

/// The text of the first node `query` selects in `document`.
std::optional<std::u16string> TextAt(IXMLDOMDocument2* document, const char16_t* query)
{
    const IXMLDOMNodePtr node = XMLDomCalls::SelectFirst(document, _bstr_t(query));
    if (!node)
        return std::nullopt;
    return std::u16string(XMLDomCalls::NodeText(node).view());
}

/// The decimal text `number` names, as the document writes it.
void CheckNumber(IXMLDOMDocument2* document, const char16_t* query, BYTE number)
{
    const std::optional<std::u16string> text = TextAt(document, query);
    FUZZ_CHECK(text.has_value(), "a number parsed without its attribute");
    FUZZ_CHECK_TEXT(!text->empty() && text->size() <= 3 &&
                        std::u16string_view(*text).find_first_not_of(u"0123456789") == std::u16string_view::npos,
                    "a number parsed from a text that is not 0 to 255", *text);
    unsigned value = 0;
    for (const char16_t digit : *text)
        value = value * 10 + (digit - u'0');
    FUZZ_CHECK_TEXT(value == number, "a number parsed to another value", *text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextOf(data, size);
    CheckHexText(text);

    const _bstr_t request(text);
    const auto connect = ChannelRequests::ParseConnect(request.GetBSTR());
    const auto disconnect = ChannelRequests::ParseDisconnect(request.GetBSTR());
    const auto transaction = ChannelRequests::ParseTransaction(request.GetBSTR());
    const auto abort = ChannelRequests::ParseAbort(request.GetBSTR());

    IXMLDOMDocument2Ptr document = fuzz::NewDocument();
    if (!fuzz::LoadText(document, text))
    {
        FUZZ_CHECK(!connect && !disconnect && !transaction && !abort, "a text that does not load parses");
        return 0;
    }
    if (connect)
        CheckNumber(document, u"//ConnectRequest/ShortAddress/@shortAddress", connect->shortAddress);
    if (transaction)
    {
        CheckNumber(document, u"//DataExchangeRequest/@commandNumber", transaction->command);
        if (transaction->byteArray)
        {
            CheckHexText(*transaction->byteArray);
            FUZZ_CHECK(HexText::ToBytes(*transaction->byteArray) == transaction->data,
                       "a transaction's data are not its byte array");
        }
        else
            FUZZ_CHECK(transaction->data.empty(), "a transaction without a byte array has data");
    }
    return 0;
}
