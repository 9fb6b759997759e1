// CHartDeviceAccess: the HART access object a device part's requests run on,
// with the request handlers both device kinds share.
//
// A device part owns a reader and a writer of its own kind's class derived from
// this one; every read group runs on the reader and every write on the writer.
// The class adds no data and no virtual operations to CHartAccessSynchron: a new
// object has no provider and its time-outs are not set. One object serves one
// thread at a time (the device part's request thread, under the library's
// device lock).
//
//   CTransmitterHartAccess reader;          // derived from CHartDeviceAccess
//   reader.SetProvider(&provider);
//   reader.SetTimeouts(50000, 20000, 20000);
#pragma once

#include "framework/communication/HART/HartAccessSynchron.h"

class CHartDeviceAccess : public CHartAccessSynchron
{
public:
    CHartDeviceAccess() = default;
};
