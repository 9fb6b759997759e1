// Fuzz target: CReadEngine::Run, the reader of the HART responses of the
// device parts' read groups, over the transmitter's and the converter's own
// tables and a HART access double whose answers come from the input
// (EngineFuzzSupport.h).
//
// Input: byte 0 picks the read group (the transmitter's 1 to 18, then the
// converter's 1 to 6), the rest scripts the access.
// Promises checked, against values worked out here from the bytes answered:
// nothing is sent while not online; the commands go out in table order with
// their request data, and the first exchange that fails, answers a text that
// is not hexadecimal or is too short for one of its values ends the group
// there; a group answers whole, with its reason and one element per value in
// table order, or leaves reason and answer as they were; each value is its
// bytes read most significant first (a single widened exactly, the non-finite
// ones by their names), the response text or the device status.
#include "EngineFuzzSupport.h"

#include "devices/converter/ConverterHartAccess.h"
#include "devices/transmitter/TransmitterHartAccess.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTransmitterGroups = 18;
constexpr int kConverterGroups = 6;

std::u16string Decimal(std::uint32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

/// Whether `text` is the text of the single of `bytes` (most significant first).
bool IsSingleText(const std::vector<BYTE>& bytes, std::size_t offset, std::u16string_view text)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[offset]) << 24 | bytes[offset + 1] << 16 |
                               bytes[offset + 2] << 8 | bytes[offset + 3];
    float single = 0;
    std::memcpy(&single, &bits, sizeof single);
    if (std::isnan(single))
        return text == u"1.#QNAN";
    if (std::isinf(single))
        return text == (single > 0 ? u"1.#INF" : u"-1.#INF");
    const std::string narrow(text.begin(), text.end());
    char* end = nullptr;
    const double value = std::strtod(narrow.c_str(), &end);
    return !narrow.empty() && *end == '\0' && value == static_cast<double>(single) &&
           std::signbit(value) == std::signbit(single);
}

/// The value's text from its exchange; none when the response is too short for it.
std::optional<std::u16string> Expected(const ReadValue& value, const fuzz::Exchange& exchange,
                                       const std::vector<BYTE>& bytes, std::u16string_view actual)
{
    const std::size_t width = ReadValueWidth(value.kind);
    if (width != 0 && value.offset + width > bytes.size())
        return std::nullopt;
    std::uint32_t number = 0;
    for (std::size_t k = 0; k < width; ++k)
        number = number << 8 | bytes[value.offset + k];
    switch (value.kind)
    {
    case ReadValueKind::Float:
        // Its text is checked by IsSingleText: any exact form of the single will do.
        return IsSingleText(bytes, value.offset, actual) ? std::u16string(actual) : u"(another single)";
    case ReadValueKind::Hex: return exchange.response;
    case ReadValueKind::Status: return Decimal(exchange.status.deviceStatus);
    default: return Decimal(number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ByteInput input(data, size);
    const ReadGroup& group = fuzz::PickTable(input.Byte(), kTransmitterGroups, &TransmitterReadGroupTable,
                                             kConverterGroups, &ConverterReadGroupTable);
    fuzz::ScriptedHartAccess access(input);
    const bool online = access.IsConnected();
    LONG reason = -1;
    _bstr_t answer(u"preset");
    CReadEngine::Run(access, group, reason, answer);

    const std::vector<fuzz::Exchange>& exchanges = access.Exchanges();
    FUZZ_CHECK(access.Connects() == 0, "a read connects");
    if (!online)
        FUZZ_CHECK(exchanges.empty(), "a read sent commands while not online");
    FUZZ_CHECK(exchanges.size() <= group.commands.size(), "a read sent more commands than its group has");

    // Which commands had to be sent, and whether the group could complete.
    bool complete = online;
    std::vector<std::vector<BYTE>> responses;
    for (std::size_t index = 0; complete && index < group.commands.size(); ++index)
    {
        FUZZ_CHECK(index < exchanges.size(), "a read ended before a failure");
        const fuzz::Exchange& exchange = exchanges[index];
        FUZZ_CHECK(exchange.command == group.commands[index].number &&
                       exchange.request == group.commands[index].request,
                   "a read sent another command than its table's");
        const std::optional<std::vector<BYTE>> bytes = HexText::ToBytes(exchange.response);
        complete = !access.Failed(index) && bytes.has_value();
        for (const ReadValue& value : group.values)
            if (complete && value.command == index && ReadValueWidth(value.kind) != 0)
                complete = value.offset + ReadValueWidth(value.kind) <= bytes->size();
        responses.push_back(bytes.value_or(std::vector<BYTE>{}));
        if (!complete)
            FUZZ_CHECK(exchanges.size() == index + 1, "a read went on after a failed command");
    }
    if (!complete)
    {
        FUZZ_CHECK(reason == -1 && answer == _bstr_t(u"preset"), "a failed read changed reason or answer");
        return 0;
    }
    FUZZ_CHECK(reason == group.reason, "a read answers another reason than its group's");
    const auto values = fuzz::AnswerValues(answer);
    FUZZ_CHECK_TEXT(values.size() == group.values.size(), "a read answers another count of values", answer.view());
    for (std::size_t position = 0; position < values.size(); ++position)
    {
        const ReadValue& value = group.values[position];
        FUZZ_CHECK(values[position].first == value.tag, "a read answers its values under other tags");
        const std::optional<std::u16string> expected =
            Expected(value, exchanges[value.command], responses[value.command], values[position].second);
        FUZZ_CHECK_TEXT(expected == values[position].second, "a read answers another value than its bytes give",
                        std::u16string(value.tag) + u": " + values[position].second);
    }
    return 0;
}
