// The TMX370 library's module object and its four entry points.
#include "models/TMX370/TMX370Module.h"

DTM_DECLARE_DLL_MODULE(CTMX370Module)
