// CReadEngine: the read pattern every read group of the device parts follows,
// and the data a read group is made of.
//
// A group is data (ReadGroup): its id, the view reason of its answer, its HART
// commands in order (number and request data), and its values, each taken from
// the response of one of those commands at a fixed offset as one kind (byte,
// word, unsigned 24-bit number, IEEE-754 single, the whole response text, or
// the device status of the exchange). Run sends the commands one after another
// and converts each response's values as soon as it arrives; after the last one
// it answers a view-data document with one element per value in table order.
// A value needs all of its bytes: a response too short for one of its values
// ends the group there, before the next command. Response codes and device
// status stop nothing. The group is answered whole or not at all; a reader that
// is not connected sends nothing.
//
// Run works on any reader that offers CHartAccessSynchron's IsConnected and
// DataExchange; it runs on the calling thread and keeps nothing between calls.
//
//   CReadEngine::Run(reader, group, reason, answer);   // reason 0 and answer "" stay on failure
#pragma once

#include "framework/communication/HART/HartStatus.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

/// How one value is taken from its response.
enum class ReadValueKind
{
    Byte,     // one byte, "%d"
    Word,     // two bytes, unsigned, "%d"
    Number24, // three bytes, unsigned (0 to 16777215), "%d"
    Float,    // four bytes, an IEEE-754 single widened to double, "%.18g"
    Hex,      // the whole response data text, as the exchange returned it
    Status,   // the device status byte of the exchange, "%d"
};

/// The number of data bytes a value of `kind` reads; 0 for those that read none.
constexpr std::size_t ReadValueWidth(ReadValueKind kind) noexcept
{
    switch (kind)
    {
    case ReadValueKind::Byte: return 1;
    case ReadValueKind::Word: return 2;
    case ReadValueKind::Number24: return 3;
    case ReadValueKind::Float: return 4;
    case ReadValueKind::Hex:
    case ReadValueKind::Status: return 0;
    }
    return 0;
}

/// One HART command of a group.
struct ReadCommand
{
    BYTE number = 0;
    /// The request data, hexadecimal; empty for none.
    std::u16string_view request{};
};

/// One value of a group's answer.
struct ReadValue
{
    std::u16string_view tag{};
    /// The index of the command, in the group's command list, whose response holds the value.
    std::uint8_t command = 0;
    /// The first byte, counted from the first data byte of the response (not used by Hex and Status).
    std::uint8_t offset = 0;
    ReadValueKind kind = ReadValueKind::Byte;
};

/// A read group: what to send and what to answer.
struct ReadGroup
{
    int id = 0;
    /// The reason of the answer.
    LONG reason = 0;
    std::span<const ReadCommand> commands{};
    /// In the order of the answer.
    std::span<const ReadValue> values{};
};

/// The values of one run of a group, converted as the responses arrive. One object
/// serves one run on one thread.
class CReadEngine
{
public:
    explicit CReadEngine(const ReadGroup& group);

    /// Converts the values of command `index` from its exchange: `response` is the
    /// response data text and `status` the exchange's status. Raises a standard
    /// exception when the text is not hexadecimal (odd length, another character)
    /// or lacks a byte of one of these values; the values taken so far stay.
    void TakeValues(size_t index, const _bstr_t& response, const HartStatus& status);
    /// The answer document: one element per value in table order, each with its tag,
    /// its text, no unit, enabled and not modified. Call once every command's values
    /// were taken. DOM failures leave as their COM error.
    _bstr_t BuildAnswer() const;

    /// The whole read pattern on `reader`. When the reader is connected, sends every
    /// command in order and sets `reason` to the group's reason and then `answer` to
    /// the document; on any failure (not connected included) leaves both as they
    /// were. Catches everything and logs nothing.
    template <class Reader>
    static void Run(Reader& reader, const ReadGroup& group, LONG& reason, _bstr_t& answer) noexcept;

private:
    const ReadGroup& m_group;
    std::vector<_bstr_t> m_texts; // one per value, in table order
};

template <class Reader>
void CReadEngine::Run(Reader& reader, const ReadGroup& group, LONG& reason, _bstr_t& answer) noexcept
{
    try
    {
        if (!reader.IsConnected())
            return;
        CReadEngine engine(group);
        HartStatus status; // device status 0, a command response, value 0
        _bstr_t response;
        for (size_t index = 0; index < group.commands.size(); ++index)
        {
            const ReadCommand& command = group.commands[index];
            reader.DataExchange(response, command.number, status, _bstr_t(command.request));
            engine.TakeValues(index, response, status);
        }
        _bstr_t document = engine.BuildAnswer();
        reason = group.reason;
        answer = std::move(document);
    }
    catch (...)
    {
        // All values or none: what the caller preset stands.
    }
}
