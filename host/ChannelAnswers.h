// ChannelAnswers: the answer documents of the stand-in parent HART channel,
// written as literal texts.
//
// The prefixes are literal ("fdt:", "dtmInfo:"); Status, CommandResponse,
// CommunicationStatus and every attribute are unprefixed; attribute values are
// escaped. The data-exchange answer carries only the device's response data,
// never the request's. Pure functions: any thread may call them.
//
//   std::u16string text = ChannelAnswers::DisconnectResponse(reference);
#pragma once

#include "platform/com/ComTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ChannelAnswers {

/// The reference that means none.
inline constexpr std::u16string_view kZeroReference = u"00000000-0000-0000-0000-000000000000";

/// The decimal text of `value`.
std::u16string Decimal(unsigned value);

/// The connect answer; without a reference it has no communicationReference attribute.
std::u16string ConnectResponse(std::u16string_view tag, const std::optional<std::u16string_view>& reference,
                               BYTE shortAddress);
/// The parent version 1.2.1.0 of OnConnectResponse2; `missingAttribute` leaves that
/// attribute out, `notANumberAttribute` gives that one the value "x".
std::u16string ParentVersion(std::u16string_view missingAttribute = {}, std::u16string_view notANumberAttribute = {});
std::u16string DisconnectResponse(std::u16string_view reference);

/// The parts of a data-exchange answer.
struct CExchangeAnswer
{
    BYTE command = 0;
    std::u16string reference{};
    /// The byteArray text; none leaves fdt:CommunicationData out.
    std::optional<std::u16string> byteArray{};
    /// False leaves Status out.
    bool hasStatus = true;
    BYTE deviceStatus = 0;
    /// The children of Status in order: element name and value text.
    std::vector<std::pair<std::u16string, std::u16string>> statusChildren{};
};
std::u16string DataExchangeResponse(const CExchangeAnswer& answer);

/// An FDT communication error with `word` as its communicationError.
std::u16string CommunicationError(std::u16string_view word, std::u16string_view tag);
/// The protocols document: HART, supported.
std::u16string SupportedProtocols();
/// A text that no XML parser accepts.
std::u16string NotXml();

} // namespace ChannelAnswers
