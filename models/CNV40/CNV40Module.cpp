// The CNV40-P library's module object and its four entry points.
#include "models/CNV40/CNV40Module.h"

DTM_DECLARE_DLL_MODULE(CCNV40Module)
