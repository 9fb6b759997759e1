// The module object of the programs built on the test kit (test programs and
// the command-line frame), which the kit's COM objects lock while they live.
//
// It is alone in its unit on purpose: a program that declares its own module
// (DTM_DECLARE_MODULE) never pulls this unit out of the static library, so the
// two never clash.
#include "platform/com/ComModule.h"

DTM_DECLARE_MODULE(CComModule)
