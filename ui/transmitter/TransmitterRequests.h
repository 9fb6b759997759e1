// The numbers the transmitter control and its business object exchange: the
// read groups and write requests it sends (as decimal texts) and the view
// reasons of the answers.
//
// The control keeps its own copy of these numbers; they are the contract with
// the business object's request handlers and must match them.
//
//   SendRead(GroupId(TransmitterReadGroup::ReadObserve));   // "12"
#pragma once

#include "ui/common/GroupId.h"

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>

enum class TransmitterReadGroup
{
    None = 0, ///< no read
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

enum class TransmitterWriteRequest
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
    TrimTemperatureAlt = 15,
    SetFixedCurrent = 16,
    TrimCurrentZero = 17,
    TrimCurrentGain = 18,
    ResetDevice = 19,
    LoopTest = 20,
    RestoreFactoryTrim = 21,
    WritePvUnit = 22,
    WriteHartConfiguration = 23,
};

/// The view reason of each read group's answer.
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
