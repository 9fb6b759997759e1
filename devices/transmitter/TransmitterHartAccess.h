// CTransmitterHartAccess: the read groups and write requests of the transmitter
// user interface, one operation per group or request; their ids and reasons.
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

#include "devices/common/HartDeviceAccess.h"
#include "devices/common/ReadEngine.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

/// The ids of the transmitter's read groups, as the user interface sends them.
enum class TransmitterReadGroup : int
{
    ReadInformation = 1,
    ReadHartInformation = 2,
    ReadSensorInformation = 3,
    ReadSensorConfiguration = 4,
    ReadCallendarVanDusen = 5,
    ReadWorkingRange = 6,
    ReadTable = 7,
    ReadDisplay = 8,
    ReadOutputRelay = 9,
    ReadDeviceIdAndWriteProtect = 10,
    ReadDiagnosis = 11,
    ReadObserve = 12,
    ReadChangeCounters = 13,
    ReadTemperature = 14,
    ReadCalTemperature = 15,
    ReadCurrent = 16,
    ReadMaxMin = 17,
    ReadHartConfiguration = 18,
};

/// The reasons of the read answers: which page the user interface fills. Not always
/// the group id times 100: groups 11, 12 and 13 answer 1200, 1300 and 1100.
enum class TransmitterView : LONG
{
    Information = 100,
    HartInformation = 200,
    SensorInformation = 300,
    SensorConfiguration = 400,
    CallendarVanDusen = 500,
    WorkingRange = 600,
    Table = 700,
    Display = 800,
    OutputRelay = 900,
    DeviceIdAndWriteProtect = 1000,
    ChangeCounters = 1100,
    Diagnosis = 1200,
    Observe = 1300,
    Temperature = 1400,
    CalTemperature = 1500,
    Current = 1600,
    MaxMin = 1700,
    HartConfiguration = 1800,
};

/// The ids of the transmitter's write and command requests, as the user interface sends them.
enum class TransmitterWriteRequest : int
{
    WriteInformation = 1,
    WriteSensorConfiguration = 2,
    WriteCallendarVanDusen = 3,
    WriteWorkingRange = 4,
    WriteTable = 5,
    WriteDisplay = 6,
    WriteOutputRelay = 7,
    SetWriteProtect = 8,
    ResetChangeCounters = 9,
    SetUpperRangeWithReference = 10,
    SetLowerRangeWithReference = 11,
    TrimSensorHighPoint = 12,
    TrimSensorLowPoint = 13,
    TrimTemperature = 14,
    TrimTemperatureAlt = 15, // the operation of 14
    SetFixedCurrent = 16,
    TrimCurrentZero = 17,
    TrimCurrentGain = 18,
    ResetDevice = 19,
    LoopTest = 20, // the operation of 16
    RestoreFactoryTrim = 21,
    WritePvUnit = 22,
    WriteHartConfiguration = 23,
};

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
