// The module of libPrjTMX330DTM.so: the PrjTMX330DTM control and the library's four entry points.
#include "ui/transmitter/TransmitterModule.h"

DTM_DECLARE_DLL_MODULE(CTransmitterModule<PrjTMX330DTM>)
