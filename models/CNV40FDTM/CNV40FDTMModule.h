// The module object of the CNV40-F converter library: its registration
// (module name, AppID, type library) and the one class it serves, the
// business object CDTMCore of the CNV40-F identity over the converter kind.
// Only the library's own sources include this header: it declares the
// library's IDTMCore id.
#pragma once

#include "models/CNV40FDTM/CNV40FDTMIdentity.h"

#include "platform/com/ComTypes.h"
#include "platform/fdt/FdtDtmInterfaces.h"

DTM_DECLARE_INTERFACE_ID(IDTMCore, CNV40FDTM_IDTMCORE_ID)
static_assert(InterfaceId<IDTMCore>::value == kCNV40FDTMIdentity.coreInterfaceId);

#include "devices/common/LibraryRegistration.h"
#include "devices/converter/ConverterKind.h"
#include "devices/transmitter/DTMCore.h"
#include "platform/com/DllModule.h"

using CCNV40FDTMDTMCore = CDTMCore<kCNV40FDTMIdentity, kConverterKind>;

class CCNV40FDTMModule : public CDllModule<CCNV40FDTMModule>
{
public:
    static RegistrationData GetLibraryRegistration() { return MakeLibraryRegistration(kCNV40FDTMIdentity); }

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CCNV40FDTMDTMCore)
    END_OBJECT_MAP()
};
