// What the fuzz targets of the device parts' read and write engines share: a
// HART access double whose connection, answers and failures come from the
// input, and the values of an answer document.
//
// Only the programs under fuzz/ include it; each uses it on libFuzzer's one
// thread.
//
//   fuzz::ByteInput input(data, size);
//   fuzz::ScriptedHartAccess access(input);
//   CReadEngine::Run(access, group, reason, answer);
//   for (const fuzz::Exchange& exchange : access.Exchanges()) ...
#pragma once

#include "FuzzSupport.h"
#include "XmlFuzzSupport.h"

#include "host/HexText.h"

#include "framework/communication/HART/HartStatus.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ProcessServices.h"

#include "platform/com/Bstr.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

/// One DataExchange the engine made, and what the double answered.
struct Exchange
{
    BYTE command = 0;
    std::u16string request;
    /// The response data text; what the engine saw in `data`.
    std::u16string response;
    HartStatus status{};
};

/// The engines' view of CHartAccessSynchron. The input gives, in order: whether
/// the device is online (bit 0) and whether Connect fails (bit 1); the number of
/// the exchange that fails (none when beyond the request); then per exchange the
/// device status, the status kind (bit 0) and value, and the response data: a
/// count byte whose bit 7 makes the next that many bytes a text (any characters,
/// as Latin-1) and otherwise that many bytes written as hexadecimal digits, in
/// lower case when bit 6 is set.
class ScriptedHartAccess
{
public:
    explicit ScriptedHartAccess(ByteInput& input) : m_input(input)
    {
        const std::uint8_t flags = input.Byte();
        m_online = (flags & 1) != 0;
        m_connectFails = (flags & 2) != 0;
        m_failingExchange = input.Byte();
    }

    bool IsConnected() const { return m_online; }

    void Connect(const _bstr_t&, BYTE, const _bstr_t&)
    {
        ++m_connects;
        if (m_connectFails)
            throw CBaseException(DTM_LOCATION(u"ScriptedHartAccess::Connect"), ERR_NO_RESPONSE, g_emptyText);
        m_online = true;
    }

    _bstr_t DataExchange(_bstr_t& data, BYTE command, HartStatus& status, const _bstr_t& requestData)
    {
        FUZZ_CHECK(m_online, "an exchange was made while not online");
        if (m_exchanges.size() == m_failingExchange)
        {
            m_exchanges.push_back({command, std::u16string(requestData.view()), {}, status});
            data = _bstr_t(u"");
            throw CBaseException(DTM_LOCATION(u"ScriptedHartAccess::DataExchange"), ERR_NO_RESPONSE, g_emptyText);
        }
        Exchange exchange{command, std::u16string(requestData.view()), {}, {}};
        exchange.status.deviceStatus = m_input.Byte();
        const std::uint8_t kind = m_input.Byte();
        exchange.status.kind = (kind & 1) != 0 ? HartStatusKind::CommunicationStatus : HartStatusKind::CommandResponse;
        exchange.status.value = m_input.Byte();
        const std::uint8_t count = m_input.Byte();
        const std::vector<std::uint8_t> bytes = m_input.Bytes(count & 0x3F);
        if ((count & 0x80) != 0)
            exchange.response.assign(bytes.begin(), bytes.end());
        else
            exchange.response = HexText::FromBytes(bytes);
        if ((count & 0xC0) == 0x40)
            for (char16_t& c : exchange.response)
                if (c >= u'A' && c <= u'F')
                    c = static_cast<char16_t>(c - u'A' + u'a');
        data = _bstr_t(exchange.response);
        status = exchange.status;
        m_exchanges.push_back(exchange);
        return data;
    }

    const std::vector<Exchange>& Exchanges() const { return m_exchanges; }
    int Connects() const { return m_connects; }
    /// Whether exchange `index` was the one that failed.
    bool Failed(std::size_t index) const { return index == m_failingExchange; }

private:
    ByteInput& m_input;
    bool m_online = false;
    bool m_connectFails = false;
    std::size_t m_failingExchange = 0;
    int m_connects = 0;
    std::vector<Exchange> m_exchanges;
};

/// The table `pick` chooses: the first device's tables of ids 1 to `firstCount`,
/// then the second's of ids 1 to `secondCount`.
template <class Table, class FirstId, class SecondId>
const Table& PickTable(std::uint8_t pick, int firstCount, const Table& (*first)(FirstId), int secondCount,
                       const Table& (*second)(SecondId))
{
    const int index = pick % (firstCount + secondCount);
    if (index < firstCount)
        return first(static_cast<FirstId>(index + 1));
    return second(static_cast<SecondId>(index - firstCount + 1));
}

/// Tag and value of each element of an answer document, in order; the run fails
/// when the text is no view-data document of elements with exactly a tag, a
/// value, enabled "1" and modified "0".
inline std::vector<std::pair<std::u16string, std::u16string>> AnswerValues(const _bstr_t& answer)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    FUZZ_CHECK_TEXT(LoadText(document, answer.view()), "an answer does not load", answer.view());
    IXMLDOMElementPtr root;
    FUZZ_CHECK(document->get_documentElement(&root) == S_OK && root, "an answer has no element");
    FUZZ_CHECK_TEXT(XMLDomCalls::NodeName(root).view() == u"ViewData", "an answer is no view-data document",
                    answer.view());
    std::vector<std::pair<std::u16string, std::u16string>> values;
    for (const IXMLDOMNodePtr& element : XMLDomCalls::SelectAll(root, u"*"))
    {
        const std::vector<IXMLDOMNodePtr> attributes = XMLDomCalls::AttributeNodes(element);
        const auto is = [&](std::size_t at, std::u16string_view name) {
            return XMLDomCalls::NodeName(attributes[at]).view() == name;
        };
        const auto text = [&](std::size_t at) { return std::u16string(XMLDomCalls::NodeText(attributes[at]).view()); };
        FUZZ_CHECK_TEXT(XMLDomCalls::NodeName(element).view() == u"ControlData" && attributes.size() == 4 &&
                            is(0, u"tag") && is(1, u"value") && is(2, u"enabled") && text(2) == u"1" &&
                            is(3, u"modified") && text(3) == u"0",
                        "an answer element is not a tag and value, enabled and not modified", answer.view());
        values.emplace_back(text(0), text(1));
    }
    return values;
}

} // namespace fuzz
