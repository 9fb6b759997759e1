// The numbers the transmitter control and the transmitter business object
// exchange: the read groups and the write and command requests the control
// sends (as decimal texts), and the view reasons of the read answers.
//
// Defined here once, below both: the device part's request handlers and
// dispatch tables, and the control's pages and writes include this header and
// keep no copy of their own. Header only; anyone may include it.
//
//   SendRead(GroupId(TransmitterReadGroup::ReadObserve));                   // the control: "12"
//   Row<A, &A::ReadObserve>(TransmitterReadGroup::ReadObserve)             // the business object
#pragma once

#include "platform/win32/WinTypes.h"

/// The ids of the transmitter's read groups, as the user interface sends them.
enum class TransmitterReadGroup : int
{
    None = 0, ///< no read: a page that shows nothing of the device; no handler has it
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
