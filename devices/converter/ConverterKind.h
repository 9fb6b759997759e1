// kConverterKind: the device kind of the two converter libraries: reader and
// writer of CConverterHartAccess, the converter's read groups 1 to 6 and write
// requests 1 to 10, and no online parameters (the business object answers no
// IDtmOnlineParameter, so its command worker only ever runs connects).
//
//   using CCNV40DTMCore = CDTMCore<kCNV40Identity, kConverterKind>;
#pragma once

#include "devices/converter/ConverterHartAccess.h"
#include "devices/converter/ConverterRequestDispatch.h"
#include "devices/transmitter/DeviceKind.h"

inline constexpr DeviceKind kConverterKind{
    .hasOnlineParameter = false,
    .makeAccess =
        &MakeDeviceKindAccess<CDeviceKindAccessOf<CConverterHartAccess, &ConverterReadOperations<CConverterHartAccess>,
                                                  &ConverterWriteOperations<CConverterHartAccess>>>,
};
