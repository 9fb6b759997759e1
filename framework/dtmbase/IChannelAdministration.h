// IChannelAdministration: the DTM's own FDT channel objects, the channels a
// device part publishes to the frame.
//
// The DTM base implements it: new channels are made here and kept in the
// instance's channel dictionary under their name, which is also their id. The
// device part calls it on the frame's apartment thread.
//
//   IFdtChannelPtr channel = channels->CreateChannel(flags, owner, handler, subTopology, cookie);
//   if (channel) channels->AddChannel(u"Channel1", channel);
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtChannel.h"
#include "platform/fdt/SatelliteInterfaces.h"

class CDTMBase;
class IChannelCommunicationHandler;
class IChannelSubTopologyHandler;

/// Abstract; the slot order below is part of the contract. Callers borrow the
/// pointer for as long as the instance lives.
class IChannelAdministration
{
public:
    virtual ~IChannelAdministration() = default;

    /// Keeps `channel` in the dictionary under `name` and gives it that id.
    virtual void AddChannel(const _bstr_t& name, IFdtChannel* channel) = 0;
    /// A new channel initialised with the five arguments; null when none could be made.
    /// `owner` and the two handlers are handed to the channel unchanged; the
    /// creator keeps them alive while the channel can be called.
    virtual IFdtChannelPtr CreateChannel(LONG interfaceFlags, CDTMBase* owner,
                                         IChannelCommunicationHandler* communication,
                                         IChannelSubTopologyHandler* subTopology, LONG cookie) = 0;
    /// The instance's channel dictionary.
    virtual IChannelDictionaryPtr GetChannelDictionary() = 0;
    virtual void RemoveAllChannels() = 0;
};
