// Fuzz target: CWriteEngine, the reader of the attribute texts a user interface
// sends with the device parts' write and command requests (Assemble, over the
// transmitter's and the converter's own tables) and of the HART answers to
// them (Run, with a HART access double whose answers come from the input,
// EngineFuzzSupport.h).
//
// Input: byte 0 picks the request (the transmitter's 1 to 23, then the
// converter's 1 to 10); then the attributes, each a count
// and that many bytes of UTF-8 text; the rest scripts the access. Promises
// checked, against what is worked out here: Assemble gives each command its
// parts concatenated and refuses the request when one of them is not an even
// count of hexadecimal digits or is longer than 255 bytes; a refused request
// sends nothing and changes nothing; an accepted one connects only when not
// online, sends every command in order with its data unchanged until an
// exchange fails, and answers reason 3000 with one "Response Code", the first
// status value that is not 0; any failure leaves reason and answer as they
// were.
#include "EngineFuzzSupport.h"

#include "devices/common/WriteEngine.h"
#include "devices/converter/ConverterHartAccess.h"
#include "devices/transmitter/TransmitterHartAccess.h"

#include "framework/dtmbase/UIManager.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kTransmitterRequests = 23;
constexpr int kConverterRequests = 10;

/// The highest attribute number the request's parts name.
std::size_t AttributesOf(const WriteRequest& request)
{
    std::size_t most = 0;
    for (const WriteCommand& command : request.commands)
        for (const WritePart& part : command.parts)
            most = std::max<std::size_t>(most, part.attribute);
    return most;
}

/// Each command's data as its parts give it; none when one is no valid request data.
std::optional<std::vector<std::u16string>> ExpectedData(const WriteRequest& request,
                                                        const std::vector<std::u16string>& attributes)
{
    std::vector<std::u16string> texts;
    for (const WriteCommand& command : request.commands)
    {
        std::u16string text;
        for (const WritePart& part : command.parts)
            text += part.attribute == 0 ? std::u16string(part.fixed) : attributes[part.attribute - 1];
        const std::optional<std::vector<BYTE>> bytes = HexText::ToBytes(text);
        if (!bytes || bytes->size() > 255)
            return std::nullopt;
        texts.push_back(std::move(text));
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ByteInput input(data, size);
    const WriteRequest& request = fuzz::PickTable(input.Byte(), kTransmitterRequests, &TransmitterWriteRequestTable,
                                                  kConverterRequests, &ConverterWriteRequestTable);
    std::vector<std::u16string> attributes;
    for (std::size_t k = AttributesOf(request); k > 0; --k)
    {
        const std::vector<std::uint8_t> bytes = input.Bytes(input.Byte());
        attributes.push_back(fuzz::TextOf(bytes.data(), bytes.size()));
    }
    const std::vector<std::u16string_view> views(attributes.begin(), attributes.end());

    const std::optional<std::vector<std::u16string>> expected = ExpectedData(request, attributes);
    FUZZ_CHECK(CWriteEngine::Assemble(request, views) == expected, "a request assembles other data");

    fuzz::ScriptedHartAccess access(input);
    const bool online = access.IsConnected();
    LONG reason = -1;
    _bstr_t answer(u"preset");
    CWriteEngine::Run(access, request, _bstr_t(u"tag"), 0, reason, answer, views);
    const std::vector<fuzz::Exchange>& exchanges = access.Exchanges();
    const auto unchanged = [&] { return reason == -1 && answer == _bstr_t(u"preset"); };

    if (!expected)
    {
        FUZZ_CHECK(access.Connects() == 0 && exchanges.empty() && unchanged(), "a refused request was run");
        return 0;
    }
    FUZZ_CHECK(access.Connects() == (online ? 0 : 1), "a request connects while online, or not at all");
    if (!access.IsConnected())
    {
        FUZZ_CHECK(exchanges.empty() && unchanged(), "a request whose connect failed was run");
        return 0;
    }
    BYTE reported = 0;
    for (std::size_t index = 0; index < exchanges.size(); ++index)
    {
        FUZZ_CHECK(exchanges[index].command == request.commands[index].number &&
                       exchanges[index].request == (*expected)[index],
                   "a request sent another command or other data than its table's");
        if (access.Failed(index))
        {
            FUZZ_CHECK(index + 1 == exchanges.size() && unchanged(), "a request went on or answered after a failure");
            return 0;
        }
        if (reported == 0)
            reported = exchanges[index].status.value;
    }
    FUZZ_CHECK(exchanges.size() == request.commands.size(), "a request left commands unsent");
    FUZZ_CHECK(reason == static_cast<LONG>(UpdateReason::ResponseCode), "a request answers another reason");
    const auto values = fuzz::AnswerValues(answer);
    const std::string code = std::to_string(reported);
    FUZZ_CHECK_TEXT(values.size() == 1 && values[0].first == u"Response Code" &&
                        values[0].second == std::u16string(code.begin(), code.end()),
                    "a request answers another response code", answer.view());
    return 0;
}
