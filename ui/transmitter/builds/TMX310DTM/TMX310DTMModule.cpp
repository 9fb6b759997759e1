// The module of libTMX310DTM.so: the TMX310DTM control and the library's four entry points.
#include "ui/transmitter/TransmitterModule.h"

DTM_DECLARE_DLL_MODULE(CTransmitterModule<TMX310DTM>)
