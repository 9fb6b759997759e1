// The module object of the CNV40-P converter library: its registration
// (module name, AppID, type library) and the one class it serves, the
// business object CDTMCore of the CNV40-P identity over the converter kind.
// Only the library's own sources include this header: it declares the
// library's IDTMCore id.
#pragma once

#include "models/CNV40/CNV40Identity.h"

#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtDtmInterfaces.h"

DTM_DECLARE_INTERFACE_ID(IDTMCore, CNV40_IDTMCORE_ID)
static_assert(InterfaceId<IDTMCore>::value == kCNV40Identity.coreInterfaceId);

#include "devices/common/LibraryRegistration.h"
#include "devices/converter/ConverterKind.h"
#include "devices/transmitter/DTMCore.h"
#include "platform/com/DllModule.h"

using CCNV40DTMCore = CDTMCore<kCNV40Identity, kConverterKind>;

class CCNV40Module : public CDllModule<CCNV40Module>
{
public:
    static RegistrationData GetLibraryRegistration() { return MakeLibraryRegistration(kCNV40Identity); }

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CCNV40DTMCore)
    END_OBJECT_MAP()
};
