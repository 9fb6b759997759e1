// CWriteEngine: the write pattern every write and command request of the
// device parts follows, and the data a request is made of.
//
// A request is data (WriteRequest): its HART commands in order, each with the
// parts of its request data, a fixed hexadecimal text or the text of one of the
// request's attributes, concatenated in order. Run first assembles every
// command's request data and checks each (an even number of hexadecimal digits,
// either case, sent unchanged, at most 255 bytes); a request with one text that
// fails is refused whole, before anything is sent. Then it connects the writer
// when it is not online, sends every command whatever the device answers, and
// answers one "Response Code" element with reason UpdateReason::ResponseCode:
// the first status value of its exchanges that is not 0, or 0 when all were.
// Any failure (no provider, the connect, no response, a communication error,
// the document) stops the request where it is and leaves reason and answer as
// the caller preset them; commands already sent stay done in the device.
//
// Run works on any writer that offers CHartAccessSynchron's IsConnected, Connect
// and DataExchange; it runs on the calling thread and keeps nothing between calls.
//
//   const std::u16string_view attributes[] = {unit, upper, lower};
//   CWriteEngine::Run(writer, request, tag, address, reason, answer, attributes);
#pragma once

#include "framework/communication/HART/HartStatus.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One part of a command's request data: a fixed hexadecimal text, or the text of
/// attribute `attribute` (1 for the request's first attribute). A part left empty
/// adds nothing.
struct WritePart
{
    std::u16string_view fixed{};
    std::uint8_t attribute = 0; // 0 for a fixed part
};

constexpr WritePart Fixed(std::u16string_view hex)
{
    return {hex, 0};
}

constexpr WritePart Attribute(std::uint8_t number)
{
    return {{}, number};
}

/// The two upper-case hexadecimal digits of one byte, kept as a fixed part's text.
struct HexByteText
{
    char16_t digits[3]{};

    constexpr std::u16string_view Text() const { return {digits, 2}; }
};

constexpr HexByteText HexByte(std::uint8_t value)
{
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    return {{kDigits[value >> 4], kDigits[value & 0x0F], u'\0'}};
}

/// One HART command of a request.
struct WriteCommand
{
    static constexpr size_t kMaximumParts = 6;

    BYTE number = 0;
    std::array<WritePart, kMaximumParts> parts{};
};

/// A write or command request: its commands, in order.
struct WriteRequest
{
    std::span<const WriteCommand> commands{};
};

/// The request of a constant table of commands, for the functions that answer a
/// request by its id.
template <const auto& commands>
inline constexpr WriteRequest kRequestOf{commands};

class CWriteEngine
{
public:
    /// The most request data one HART command carries.
    static constexpr size_t kMaximumRequestBytes = 255;

    CWriteEngine() = delete;

    /// The request data of each command of `request`, its parts concatenated
    /// (attribute k is `attributes[k - 1]`); nullopt when any of them is refused by
    /// IsValidRequestData, or names an attribute beyond `attributes`.
    static std::optional<std::vector<std::u16string>> Assemble(const WriteRequest& request,
                                                               std::span<const std::u16string_view> attributes);
    /// True for an even number of hexadecimal digits (either case), at most
    /// kMaximumRequestBytes bytes; the empty text is valid.
    static bool IsValidRequestData(std::u16string_view data) noexcept;

    /// Sets `reason` to UpdateReason::ResponseCode, then `answer` to the document of one
    /// "Response Code" element holding `code` ("%d"). When the document cannot be made,
    /// its COM error leaves and neither is set.
    static void SetAnswer(BYTE code, LONG& reason, _bstr_t& answer);

    /// The whole write pattern on `writer`: `tag` and `address` only to connect.
    /// Catches everything and logs nothing.
    template <class Writer>
    static void Run(Writer& writer, const WriteRequest& request, const _bstr_t& tag, BYTE address, LONG& reason,
                    _bstr_t& answer, std::span<const std::u16string_view> attributes) noexcept;
};

template <class Writer>
void CWriteEngine::Run(Writer& writer, const WriteRequest& request, const _bstr_t& tag, BYTE address, LONG& reason,
                       _bstr_t& answer, std::span<const std::u16string_view> attributes) noexcept
{
    try
    {
        const std::optional<std::vector<std::u16string>> data = Assemble(request, attributes);
        if (!data)
            return;
        if (!writer.IsConnected())
            writer.Connect(tag, address, _bstr_t(u""));
        HartStatus status; // device status 0, a command response, value 0
        _bstr_t response;  // not used
        BYTE reported = 0; // the first code that is not 0
        for (size_t index = 0; index < request.commands.size(); ++index)
        {
            writer.DataExchange(response, request.commands[index].number, status, _bstr_t((*data)[index]));
            if (reported == 0)
                reported = status.value;
        }
        SetAnswer(reported, reason, answer);
    }
    catch (...)
    {
        // What the caller preset stands.
    }
}
