// The module object of the TMX370 transmitter library: its registration
// (module name, AppID, type library) and the one class it serves, the
// business object CDTMCore of the TMX370 identity. Only the library's own
// sources include this header: it declares the library's IDTMCore id.
#pragma once

#include "models/TMX370/TMX370Identity.h"

#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtDtmInterfaces.h"

DTM_DECLARE_INTERFACE_ID(IDTMCore, TMX370_IDTMCORE_ID)
static_assert(InterfaceId<IDTMCore>::value == kTMX370Identity.coreInterfaceId);

#include "devices/common/LibraryRegistration.h"
#include "devices/transmitter/DTMCore.h"
#include "devices/transmitter/TransmitterKind.h"
#include "platform/com/DllModule.h"

using CTMX370DTMCore = CDTMCore<kTMX370Identity, kTransmitterKind>;

class CTMX370Module : public CDllModule<CTMX370Module>
{
public:
    static RegistrationData GetLibraryRegistration() { return MakeLibraryRegistration(kTMX370Identity); }

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CTMX370DTMCore)
    END_OBJECT_MAP()
};
