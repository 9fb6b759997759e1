// The channel modes and the two handlers through which a DTM's own channel
// hands its work to the device part that created it.
//
// The channel calls the handlers synchronously on the frame's apartment
// thread, within the FDT call, and passes the caller's arguments through
// untouched (texts are not copied: a handler copies what it keeps). The
// communication handler gets the channel's cookie last; the sub-topology
// handler gets the channel's id first. A result pointer handed to a handler
// already holds VARIANT_FALSE; what the handler writes there is the answer.
// The creator keeps both handlers alive as long as the channel can be called.
//
//   class CMyScanner : public IChannelCommunicationHandler { ... };
//   channels->CreateChannel(ChannelMode::Communication, owner, &scanner, nullptr, cookie);
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"

class CDTMProxy;
class CDtmDeviceList;

/// The bits of a channel's modes.
namespace ChannelMode {
inline constexpr LONG Communication = 1;
inline constexpr LONG ModuleSlot = 2;
inline constexpr LONG ProcessValue = 4;
} // namespace ChannelMode

/// Abstract; the slot order below is part of the contract.
class IChannelCommunicationHandler
{
public:
    virtual ~IChannelCommunicationHandler() = default;
    /// Reserved; the channel never calls it.
    virtual void Reserved() {}
    virtual void ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                                VARIANT_BOOL* result, LONG cookie) = 0;
    virtual void DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* result, LONG cookie) = 0;
    virtual void TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* result, LONG cookie) = 0;
    /// The argument of the sub-topology's scan request.
    virtual void SubTopologyScanRequest(BSTR scanDocument, VARIANT_BOOL* result, LONG cookie) = 0;
    /// The two arguments of the channel scan's request, in their order.
    virtual void ChannelScanRequest(BSTR first, BSTR second, VARIANT_BOOL* result, LONG cookie) = 0;
    virtual void CancelAction(BSTR text, VARIANT_BOOL* result, LONG cookie) = 0;
    virtual void Abort(BSTR document, LONG cookie) = 0;
};

/// Abstract; the slot order below is part of the contract.
class IChannelSubTopologyHandler
{
public:
    virtual ~IChannelSubTopologyHandler() = default;
    /// The channel's parameters for `protocolId`; "UNSUPPORTED" (any case) or
    /// "" leaves them to the channel.
    virtual _bstr_t GetChannelParameters(const _bstr_t& channelId, const _bstr_t& protocolId) = 0;
    /// True when the handler took the parameters.
    virtual bool SetChannelParameters(const _bstr_t& channelId, const _bstr_t& protocolId, const _bstr_t& document) = 0;
    /// A child DTM was added (true) or removed below the channel. The proxy
    /// holds no DTM yet and lives for the call.
    virtual void OnAddRemoveChild(const _bstr_t& channelId, CDTMProxy& child, bool added) = 0;
    /// True allows adding (`add`) or removing the child.
    virtual bool ValidateChild(const _bstr_t& channelId, CDTMProxy& child, bool add) = 0;
    /// Changes the "Device" elements of the loaded list in place.
    virtual void SetChildrenAddresses(const _bstr_t& channelId, CDtmDeviceList& list) = 0;
};
