// The TMX330 library's module object and its four entry points.
#include "models/TMX330/TMX330Module.h"

DTM_DECLARE_DLL_MODULE(CTMX330Module)
