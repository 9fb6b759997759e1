// kTransmitterKind: the device kind of the three transmitter libraries: reader
// and writer of CTransmitterHartAccess, the transmitter's read groups 1 to 18
// and write requests 1 to 23, and the online parameters offered.
//
//   using CTMX330DTMCore = CDTMCore<kTMX330Identity, kTransmitterKind>;
#pragma once

#include "devices/transmitter/DeviceKind.h"
#include "devices/transmitter/RequestDispatch.h"
#include "devices/transmitter/TransmitterHartAccess.h"

inline constexpr DeviceKind kTransmitterKind{
    .hasOnlineParameter = true,
    .makeAccess = &MakeDeviceKindAccess<
        CDeviceKindAccessOf<CTransmitterHartAccess, &TransmitterReadOperations<CTransmitterHartAccess>,
                            &TransmitterWriteOperations<CTransmitterHartAccess>>>,
};
