// The TMX310 library's module object and its four entry points.
#include "models/TMX310/TMX310Module.h"

DTM_DECLARE_DLL_MODULE(CTMX310Module)
