// The module of libPrjTMX370DTM.so: the PrjTMX370DTM control and the library's four entry points.
#include "ui/transmitter/TransmitterModule.h"

DTM_DECLARE_DLL_MODULE(CTransmitterModule<PrjTMX370DTM>)
