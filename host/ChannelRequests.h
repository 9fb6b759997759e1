// ChannelRequests: the fields the stand-in parent HART channel reads from the
// FDT HART request documents a DTM sends, parsed with the platform's DOM.
//
// Names are matched as written, so the unprefixed elements are found whatever
// default namespace a document declares (the abort document comes without
// one), and "fdt:" names by that prefix. Each parser answers nullopt for a text
// that is not XML or lacks a field; numbers are decimal 0 to 255, request data an
// even count of hexadecimal digits. Called on the channel's thread (an
// apartment), where the DOM is created.
//
//   if (std::optional<ChannelRequests::CConnectFields> connect = ChannelRequests::ParseConnect(document)) ...
#pragma once

#include "platform/com/Bstr.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ChannelRequests {

struct CConnectFields
{
    std::u16string tag{};
    BYTE shortAddress = 0;
};

struct CTransactionFields
{
    BYTE command = 0;
    std::u16string reference{};
    /// The byteArray as written; none without fdt:CommunicationData.
    std::optional<std::u16string> byteArray{};
    std::vector<BYTE> data{};
};

/// True for the FDT HART protocol id, in any letter case.
bool IsHartProtocol(std::u16string_view protocolId);
/// ConnectRequest/@fdt:tag and ShortAddress/@shortAddress.
std::optional<CConnectFields> ParseConnect(BSTR document);
/// DisconnectRequest/@communicationReference.
std::optional<std::u16string> ParseDisconnect(BSTR document);
/// DataExchangeRequest/@commandNumber, @communicationReference and fdt:CommunicationData/@byteArray.
std::optional<CTransactionFields> ParseTransaction(BSTR document);
/// Abort/@communicationReference, with or without a namespace.
std::optional<std::u16string> ParseAbort(BSTR document);

} // namespace ChannelRequests
