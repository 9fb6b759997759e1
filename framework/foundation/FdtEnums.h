// FdtEnums: the FDT enumerations the framework uses and their texts in FDT XML.
//
// Each enumeration holds the numbers of one FDT attribute family (user level,
// data-set state, standard function, ...). The ...ToString functions give the
// exact FDT text of a value and a fixed fallback for a value outside the
// family; the ...FromString functions match a text exactly (same length, same
// UTF-16 code units, so case matters) and store a fallback value when nothing
// matches. LogLevelFromString reads the logger's level names the same way.
//
//   _bstr_t word = FdtEnums::UserLevelToString(FdtUserLevel::Maintenance);   // "maintenance"
//   FdtDataSetState state;
//   FdtEnums::DataSetStateFromString(u"allDataLoaded", state);               // AllDataLoaded
#pragma once

#include "framework/foundation/Logger.h"

#include "platform/com/Bstr.h"

#include <cstdint>

/// Attribute communicationError of a communication-error document.
enum class FdtCommunicationError : int32_t
{
    Abort = 1,
    NoConnection = 2,
    InvalidCommunicationReference = 3,
    NotSupportedFeature = 4,
    Busy = 5,
    NoParallelServices = 6,
    Timeout = 7,
    NoPendingRequest = 8,
    DtmSpecific = 9,
    UnknownError = 10,
    SequenceTimeExpired = 11,
};

/// Attribute messageType of a user message.
enum class FdtMessageType : int32_t
{
    MessageExclamation = 0,
    MessageInformation = 1,
    MessageQuestion = 2,
    MessageStop = 3,
};

/// Attribute operationPhase.
enum class FdtOperationPhase : int32_t
{
    NotSupported = 0,
    Engineering = 1,
    Commissioning = 2,
    Runtime = 3,
    Service = 4,
};

/// Attribute userLevel.
enum class FdtUserLevel : int32_t
{
    Observer = 0,
    Operator = 1,
    Maintenance = 2,
    PlanningEngineer = 3,
};

/// Attribute dataSetState.
enum class FdtDataSetState : int32_t
{
    Default = 0,
    ValidModified = 1,
    InvalidModified = 2,
    AllDataLoaded = 3,
};

/// The FDT version a DTM runs in; its texts appear in log entries only.
enum class FdtVersion : int32_t
{
    Fdt1_2 = 0,
    Fdt1_2_1 = 1,
};

/// Attribute deviceGraphicState of a device icon.
enum class FdtDeviceGraphicState : int32_t
{
    Device = 0,
    Diagnosis = 1,
    Oem = 2,
};

/// The kind of a DTM document.
enum class FdtDocumentType : int32_t
{
    Help = 0,
    TechnicalDocumentation = 1,
    OrderingInformation = 2,
    Miscellaneous = 3,
};

/// Attribute communicationType.
enum class FdtCommunicationType : int32_t
{
    Supported = 0,
    Required = 1,
};

/// Attribute levelOfSupport.
enum class FdtLevelOfSupport : int32_t
{
    Full = 0,
    Partial = 1,
};

/// The standard-function identifiers of a functions document; 13 to 16 exist
/// in FDT 1.2.1 only.
enum class FdtStandardFunction : int32_t
{
    AdjustSetValue = 1,
    AssetManagement = 2,
    AuditTrail = 3,
    Configuration = 4,
    Diagnosis = 5,
    Force = 6,
    Management = 7,
    Observe = 8,
    OfflineCompare = 9,
    OfflineParameterize = 10,
    OnlineCompare = 11,
    OnlineParameterize = 12,
    Identify = 13,
    Calibration = 14,
    MainOperation = 15,
    NetworkManagement = 16,
};

namespace FdtEnums {

/// "abort" ... "sequenceTimeExpired"; the empty text outside 1 to 11.
_bstr_t CommunicationErrorToString(FdtCommunicationError value);
/// "messageExclamation" ... "messageStop"; "messageInformation" outside 0 to 3.
_bstr_t MessageTypeToString(FdtMessageType value);
/// "notSupported" ... "service"; "notSupported" outside 0 to 4.
_bstr_t OperationPhaseToString(FdtOperationPhase value);
/// "observer" ... "planningEngineer"; "observer" outside 0 to 3.
_bstr_t UserLevelToString(FdtUserLevel value);
/// "default" ... "allDataLoaded"; "default" outside 0 to 3.
_bstr_t DataSetStateToString(FdtDataSetState value);
/// "Fdt 1.2" or "Fdt 1.2.1"; "Fdt 1.2" for any other value.
_bstr_t FdtVersionToString(FdtVersion value);
/// "device", "diagnosis", "oem"; the empty text for any other value.
_bstr_t DeviceGraphicStateToString(FdtDeviceGraphicState value);
/// "help" ... "miscellaneous"; the empty text for any other value.
_bstr_t DocumentTypeToString(FdtDocumentType value);
/// "supported" or "required"; the empty text for any other value.
_bstr_t CommunicationTypeToString(FdtCommunicationType value);
/// "full" or "partial"; the empty text for any other value.
_bstr_t LevelOfSupportToString(FdtLevelOfSupport value);
/// "fdtAdjustSetValue" ... "fdtNetworkManagement"; the empty text outside 1 to 16.
_bstr_t StandardFunctionToString(FdtStandardFunction value);

/// The phase of an exact text; NotSupported when none matches. Always writes `value`.
void OperationPhaseFromString(const _bstr_t& text, FdtOperationPhase& value);
/// The state of an exact text; Default when none matches. Always writes `value`.
void DataSetStateFromString(const _bstr_t& text, FdtDataSetState& value);
/// The level of an exact text; Observer when none matches. Always writes `value`.
void UserLevelFromString(const _bstr_t& text, FdtUserLevel& value);

} // namespace FdtEnums

/// The level of an exact name ("LOG_LEVEL_ERROR" ... "LOG_LEVEL_LIBRARY_TRACE");
/// LOG_LEVEL_ERROR when none matches, also for "log_level_trace" or "3".
/// Always writes `level`.
void LogLevelFromString(const _bstr_t& text, LogLevel& level);
