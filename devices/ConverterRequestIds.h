// The numbers the converter control and the converter business object
// exchange: the read groups and the write and command requests the control
// sends (as decimal texts), and the view reasons of the read answers.
//
// Defined here once, below both: the device part's request handlers and
// dispatch tables, and the control's pages and writes include this header and
// keep no copy of their own. Header only; anyone may include it.
//
//   SendRead(GroupId(ConverterReadGroup::ReadCurrent));                   // the control: "6"
//   Row<A, &A::ReadCurrent>(ConverterReadGroup::ReadCurrent)             // the business object
#pragma once

#include "platform/win32/WinTypes.h"

/// The ids of the converter's read groups, as the user interface sends them.
enum class ConverterReadGroup : int
{
    None = 0, ///< no read: a page that shows nothing of the device; no handler has it
    ReadInformation = 1,
    ReadHartInformation = 2,
    ReadHartConfiguration = 3,
    ReadSubDevice = 4,
    ReadChangeCounters = 5,
    ReadCurrent = 6,
};

/// The reasons of the read answers: which page the user interface fills.
enum class ConverterView : LONG
{
    Information = 100,
    HartInformation = 200,
    HartConfiguration = 300,
    SubDevice = 400,
    ChangeCounters = 500,
    Current = 600,
};

/// The ids of the converter's write and command requests, as the user interface sends them.
enum class ConverterWriteRequest : int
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
    LoopTest = 10, // the operation of 4
};
