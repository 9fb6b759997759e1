// IContainerServices: the requests one DTM instance makes of the frame
// application that hosts it.
//
// Open and close a user-interface control, lock and unlock the data set, get
// and release another DTM of the project by its system tag, ask whether a
// child DTM requires a protocol, list, create and delete child DTMs below one
// of the DTM's channels, show a user message. The framework implementation
// implements it and the DTM base forwards its own operations to it; the
// persistence manager, the user-interface manager, the user dialog and the
// channel's helpers call it through the pointer they were given. Each request
// checks its frame call against the DTM state first.
//
//   if (container->LockDataSet()) { ...; container->UnlockDataSet(); }
//   container->CloseActiveXRequest(invokeId, true);   // posted; the frame is asked later
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/fdt/FdtFrameInterfaces.h"

#include <vector>

/// Abstract; the slot order below is part of the contract. Callers borrow the
/// pointer for as long as the instance lives.
class IContainerServices
{
public:
    virtual ~IContainerServices() = default;

    /// The frame's request to open a control for the function-call document.
    virtual bool OpenActiveXRequest(const _bstr_t& functionCallDocument) = 0;
    /// Closes the control of `invokeId`: posted to the decoupler window with
    /// `decouple`, else asked of the frame on the calling thread.
    virtual bool CloseActiveXRequest(const _bstr_t& invokeId, bool decouple) = 0;
    /// IFdtContainer::LockDataSet (system tag); true only when granted.
    virtual bool LockDataSet() = 0;
    /// IFdtContainer::UnlockDataSet (system tag); true only when released.
    virtual bool UnlockDataSet() = 0;
    /// The DTM the frame keeps under `systemTag`; may be null.
    virtual IUnknownPtr GetDTMForSystemTag(const _bstr_t& systemTag) = 0;
    virtual bool ReleaseDTMForSystemTag(const _bstr_t& systemTag) = 0;
    /// True when the child DTM of `systemTag` requires the protocol `protocolId`.
    virtual bool IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId) = 0;
    /// Appends the system tags of the DTMs below the channel path to `systemTags`.
    virtual void GetLinkedDTMs(const _bstr_t& parentSystemTag, const _bstr_t& channelPath,
                               std::vector<_bstr_t>& systemTags) = 0;
    /// The frame's answer to the user-message document; empty on failure.
    virtual _bstr_t UserDialog(const _bstr_t& userMessageDocument) = 0;
    /// The frame's container usable on the calling thread; null without one.
    virtual IFdtContainerPtr GetFdtContainer() = 0;
    /// Appends the system tags of the children below the named channel; throws.
    virtual void GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& systemTags) = 0;
    /// Deletes the child below the named channel; throws.
    virtual void DeleteChild(const _bstr_t& channelName, const _bstr_t& childSystemTag) = 0;
    /// Creates a child below the named channel; answers the frame's text; throws.
    virtual _bstr_t CreateChild(const _bstr_t& channelName, const _bstr_t& creationDocument) = 0;
};
