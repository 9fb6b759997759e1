// The proxies of the FDT interfaces that cross apartments: the frame's
// interfaces, the parent channel's IFdtCommunication, its callbacks, the
// control's IDtmActiveXControl and IUpdateUI, and a child DTM's IDtmParameter.
//
// The table is constant data of the platform library, searched by
// FindInterfaceProxy (InterfaceProxy.h) after the platform's own proxies, so the
// proxies exist from the moment the library is loaded. Callers never use the
// proxy classes directly: the Global Interface Table and the wrapping of
// interface arguments find them by interface id.
//
//   InterfaceProxyFactory create = FindInterfaceProxy(IID_IFdtContainer);   // not null
#pragma once

#include "platform/com/InterfaceProxy.h"

#include <span>

/// The FDT proxies, one per interface id.
DTM_PLATFORM_API std::span<const InterfaceProxyClass> FdtInterfaceProxies() noexcept;
