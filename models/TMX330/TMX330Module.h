// The module object of the TMX330 transmitter library: its registration
// (module name, AppID, type library) and the one class it serves, the
// business object CDTMCore of the TMX330 identity. Only the library's own
// sources include this header: it declares the library's IDTMCore id.
#pragma once

#include "models/TMX330/TMX330Identity.h"

#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtDtmInterfaces.h"

DTM_DECLARE_INTERFACE_ID(IDTMCore, TMX330_IDTMCORE_ID)
static_assert(InterfaceId<IDTMCore>::value == kTMX330Identity.coreInterfaceId);

#include "devices/common/LibraryRegistration.h"
#include "devices/transmitter/DTMCore.h"
#include "devices/transmitter/TransmitterKind.h"
#include "platform/com/DllModule.h"

using CTMX330DTMCore = CDTMCore<kTMX330Identity, kTransmitterKind>;

class CTMX330Module : public CDllModule<CTMX330Module>
{
public:
    static RegistrationData GetLibraryRegistration() { return MakeLibraryRegistration(kTMX330Identity); }

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CTMX330DTMCore)
    END_OBJECT_MAP()
};
