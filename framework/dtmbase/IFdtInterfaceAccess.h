// IFdtInterfaceAccess: the frame's and the parent channel's interfaces of one
// DTM instance, usable on the calling thread.
//
// The framework implementation keeps the frame's container and the parent
// channel's IFdtCommunication only as Global Interface Table cookies; every
// user, on any thread, asks here for the interface it needs, holds it for one
// operation and releases it afterwards. Each getter answers a counted pointer
// usable in the caller's apartment (a proxy outside the owner's), or null when
// the interface is not available: no container or channel is set, or the
// container does not offer it. A query that fails otherwise raises its COM
// error. No getter checks the state machine's outgoing conditions.
//
//   IFdtCommunicationPtr parent = access->GetFdtCommunication();
//   if (!parent) throw CBaseException(..., ERR_INVALID_COMMUNICATION_POINTER, u"");
#pragma once

#include "platform/fdt/FdtCommunicationInterfaces.h"
#include "platform/fdt/FdtFrameInterfaces.h"

/// Abstract; the slot order below is part of the contract. Callers borrow the
/// pointer for as long as the instance lives.
class IFdtInterfaceAccess
{
public:
    virtual ~IFdtInterfaceAccess() = default;

    /// The parent channel set by the frame; null without one.
    virtual IFdtCommunicationPtr GetFdtCommunication() = 0;
    /// The frame's container; null without one.
    virtual IFdtContainerPtr GetFdtContainer() = 0;
    /// The container's IDtmEvents.
    virtual IDtmEventsPtr GetDtmEvents() = 0;
    /// The container's IDtmEvents2.
    virtual IDtmEvents2Ptr GetDtmEvents2() = 0;
    /// The container's optional scan-response interface.
    virtual IFrameScanEventsPtr GetOptionalFrameInterface() = 0;
    /// The container's IDtmAuditTrailEvents.
    virtual IDtmAuditTrailEventsPtr GetDtmAuditTrailEvents() = 0;
};
