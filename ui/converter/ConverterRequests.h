// The numbers the converter control and its business object exchange: the read
// groups and write requests it sends (as decimal texts) and the view reasons of
// the answers.
//
// The control keeps its own copy of these numbers; they are the contract with
// the business object's request handlers and must match them.
//
//   SendRead(GroupId(ConverterReadGroup::ReadCurrent));   // "6"
#pragma once

#include "ui/common/GroupId.h"

#include "platform/win32/WinTypes.h"

enum class ConverterReadGroup
{
    None = 0, ///< no read
    ReadInformation = 1,
    ReadHartInformation = 2,
    ReadHartConfiguration = 3,
    ReadSubDevice = 4,
    ReadChangeCounters = 5,
    ReadCurrent = 6,
};

enum class ConverterWriteRequest
{
    WriteInformation = 1,
    WriteHartConfiguration = 2,
    WriteSubDevice = 3,
    SetFixedCurrent = 4,
    TrimCurrentZero = 5,
    TrimCurrentGain = 6,
    ResetDevice = 7,
    EnableMaster = 8,
    ResetChangeCounters = 9,
    LoopTest = 10,
};

/// The view reason of each read group's answer.
enum class ConverterView : LONG
{
    Information = 100,
    HartInformation = 200,
    HartConfiguration = 300,
    SubDevice = 400,
    ChangeCounters = 500,
    Current = 600,
};
