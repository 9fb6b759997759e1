// The module of libPrjCNV40DTM.so: the PrjCNV40DTM control and the library's four entry points.
#include "ui/converter/ConverterModule.h"

DTM_DECLARE_DLL_MODULE(CConverterModule<PrjCNV40DTM>)
