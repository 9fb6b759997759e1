// CTransmitterHartAccess: the read groups and write requests of the transmitter
// user interface, one operation per group or request (their ids and reasons are
// devices/TransmitterRequestIds.h, which the control shares).
//
// Each read operation runs its group of TransmitterReadGroups.cpp through
// CReadEngine, each write its request of TransmitterWriteRequests.cpp through
// CWriteEngine (the writes both device kinds share are CHartDeviceAccess's).
// Every operation takes the DTM's tag and the device's slave address (used only
// by writes, to connect), the reason and the answer (in and out: the caller
// presets 0 and ""), then a write's attribute texts, Attribute1 first, and
// returns 0; it sets reason and answer only when it completed, catches
// everything and logs nothing. The three transmitter models share all of it.
// Called on the device part's request thread, under the library's device lock:
// reads on the reader object, writes on the writer.
//
//   LONG reason = 0;
//   _bstr_t answer(u"");
//   reader.ReadWorkingRange(tag, address, reason, answer);   // reason 600, or 0 and "" on failure
//   writer.SetWriteProtect(tag, address, reason, answer, u"FF");   // reason 3000, "Response Code"
#pragma once

#include "devices/TransmitterRequestIds.h"
#include "devices/common/HartDeviceAccess.h"
#include "devices/common/ReadEngine.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

/// The table of read group `group` (TransmitterReadGroups.cpp).
const ReadGroup& TransmitterReadGroupTable(TransmitterReadGroup group);
/// The table of write request `request` (TransmitterWriteRequests.cpp), the shared
/// ones included; 15 has the table of 14, and 20 that of 16.
const WriteRequest& TransmitterWriteRequestTable(TransmitterWriteRequest request);

class CTransmitterHartAccess : public CHartDeviceAccess
{
public:
    CTransmitterHartAccess() = default;

    // Read groups: identification and configuration.
    int ReadInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadHartInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadSensorInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadSensorConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadCallendarVanDusen(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadWorkingRange(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadTable(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadDisplay(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadOutputRelay(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadDeviceIdAndWriteProtect(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadHartConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);

    // Read groups: live values, diagnosis and change counters.
    int ReadDiagnosis(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadObserve(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadChangeCounters(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadTemperature(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadCalTemperature(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadCurrent(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadMaxMin(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);

    // Write requests: configuration. Request 1 is CHartDeviceAccess::WriteInformation.
    int WriteSensorConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                                 const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4);
    int WriteCallendarVanDusen(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                               const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4);
    int WriteWorkingRange(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                          const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4,
                          const _bstr_t& attribute5);
    int WriteTable(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                   const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4,
                   const _bstr_t& attribute5, const _bstr_t& attribute6, const _bstr_t& attribute7,
                   const _bstr_t& attribute8, const _bstr_t& attribute9, const _bstr_t& attribute10,
                   const _bstr_t& attribute11);
    int WriteDisplay(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                     const _bstr_t& attribute2);
    int WriteOutputRelay(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                         const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4,
                         const _bstr_t& attribute5, const _bstr_t& attribute6);
    int SetWriteProtect(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1);
    int WritePvUnit(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1);
    int WriteHartConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                               const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4);

    // Write requests: calibration, trims and device commands. Requests 16 to 20 are
    // CHartDeviceAccess's (20 is SetFixedCurrent too); 15 is TrimTemperature.
    int ResetChangeCounters(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int SetUpperRangeWithReference(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int SetLowerRangeWithReference(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int TrimSensorHighPoint(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                            const _bstr_t& attribute2);
    int TrimSensorLowPoint(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                           const _bstr_t& attribute2);
    /// Sends unit 0x20 (degC) whatever `attribute1` holds: only `attribute2` reaches the device.
    int TrimTemperature(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                        const _bstr_t& attribute2);
    int RestoreFactoryTrim(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);

private:
    /// Runs the group on this object; answers 0.
    int Read(TransmitterReadGroup group, LONG& reason, _bstr_t& answer);
};
