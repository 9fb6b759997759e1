// The CNV40-F library's module object and its four entry points.
#include "models/CNV40FDTM/CNV40FDTMModule.h"

DTM_DECLARE_DLL_MODULE(CCNV40FDTMModule)
