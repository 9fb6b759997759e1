// The module object of the TMX310 transmitter library: its registration
// (module name, AppID, type library) and the one class it serves, the
// business object CDTMCore of the TMX310 identity. Only the library's own
// sources include this header: it declares the library's IDTMCore id.
#pragma once

#include "models/TMX310/TMX310Identity.h"

#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtDtmInterfaces.h"

DTM_DECLARE_INTERFACE_ID(IDTMCore, TMX310_IDTMCORE_ID)
static_assert(InterfaceId<IDTMCore>::value == kTMX310Identity.coreInterfaceId);

#include "devices/common/LibraryRegistration.h"
#include "devices/transmitter/DTMCore.h"
#include "devices/transmitter/TransmitterKind.h"
#include "platform/com/DllModule.h"

using CTMX310DTMCore = CDTMCore<kTMX310Identity, kTransmitterKind>;

class CTMX310Module : public CDllModule<CTMX310Module>
{
public:
    static RegistrationData GetLibraryRegistration() { return MakeLibraryRegistration(kTMX310Identity); }

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CTMX310DTMCore)
    END_OBJECT_MAP()
};
