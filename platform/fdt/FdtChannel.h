// IFdtChannel: the FDT channel interface, the face of a DTM's own channel
// through which the frame and the channel dictionary reach it.
//
// A dual interface: its own operations follow IDispatch's four slots.
//
//   BSTR path = nullptr;
//   if (SUCCEEDED(channel->GetChannelPath(&path))) { ... SysFreeString(path); }
#pragma once

#include "platform/fdt/FdtInterfaceIds.h"

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

struct IFdtChannel : IDispatch
{
    /// The channel's path: the DTM's system tag and the channel id joined by "/".
    virtual HRESULT GetChannelPath(BSTR* path) = 0;
    /// The channel parameter document for `protocolId`; the first text is not used.
    virtual HRESULT GetChannelParameters(BSTR reserved, BSTR protocolId, BSTR* document) = 0;
    /// Takes a channel parameter document for `protocolId`; the first text is not used.
    virtual HRESULT SetChannelParameters(BSTR reserved, BSTR protocolId, BSTR document, VARIANT_BOOL* accepted) = 0;

protected:
    ~IFdtChannel() = default;
};
DTM_SMARTPTR_TYPEDEF(IFdtChannel);
