// The module of libPrjCNV40FDTM.so: the PrjCNV40FDTM control and the library's four entry points.
#include "ui/converter/ConverterModule.h"

DTM_DECLARE_DLL_MODULE(CConverterModule<PrjCNV40FDTM>)
