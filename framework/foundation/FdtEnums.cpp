// The text tables of the FDT enumerations and the two lookups every
// conversion shares: value to text with a fallback text, text to value with a
// fallback value.
#include "framework/foundation/FdtEnums.h"

#include <span>
#include <string_view>

namespace {

// Converts between enumeration values and their texts through constant tables, one per
// enumeration, whose rows pair a value with its text. The ...ToString functions pass a table and a
// fallback text to TextOf; the ...FromString functions pass a table and a fallback value to
// ValueOf, so one row can serve both directions. The tables are compile-time constants, so
// conversions share no mutable state and need no lock. Unknown input is answered with the
// fallback, not with an error.
template <class Enum>
struct Entry
{
    Enum value;
    std::u16string_view text;
};

// Returns the text of the first row with this value. Rows are compared, not indexed, so their
// order and gaps in the numbers do not matter. A value without a row, possible through a cast,
// gives the fallback. Callers name Enum explicitly because it cannot be deduced from an array
// passed for the span.
template <class Enum>
_bstr_t TextOf(std::span<const Entry<Enum>> table, Enum value, std::u16string_view fallback)
{
    for (const Entry<Enum>& entry : table)
    {
        if (entry.value == value)
            return _bstr_t(entry.text);
    }
    return _bstr_t(fallback);
}

/// Exact comparison over the text's full length.
template <class Enum>
void ValueOf(std::span<const Entry<Enum>> table, const _bstr_t& text, Enum fallback, Enum& value)
{
    const std::u16string_view wanted = text.view();
    for (const Entry<Enum>& entry : table)
    {
        if (entry.text == wanted)
        {
            value = entry.value;
            return;
        }
    }
    // Reached when no row matched. A caller may therefore pass an uninitialised variable, but a
    // default stored in it beforehand is lost.
    value = fallback;
}

using CE = FdtCommunicationError;
// The numbers start at 1, so 0 has no row and gets the fallback, as does 12.
constexpr Entry<CE> kCommunicationErrors[] = {
    {CE::Abort, u"abort"},
    {CE::NoConnection, u"noConnection"},
    {CE::InvalidCommunicationReference, u"invalidCommunicationReference"},
    {CE::NotSupportedFeature, u"notSupportedFeature"},
    {CE::Busy, u"busy"},
    {CE::NoParallelServices, u"noParallelServices"},
    {CE::Timeout, u"timeout"},
    {CE::NoPendingRequest, u"noPendingRequest"},
    {CE::DtmSpecific, u"dtmSpecific"},
    {CE::UnknownError, u"unknownError"},
    {CE::SequenceTimeExpired, u"sequenceTimeExpired"},
};

constexpr Entry<FdtMessageType> kMessageTypes[] = {
    {FdtMessageType::MessageExclamation, u"messageExclamation"},
    {FdtMessageType::MessageInformation, u"messageInformation"},
    {FdtMessageType::MessageQuestion, u"messageQuestion"},
    {FdtMessageType::MessageStop, u"messageStop"},
};

constexpr Entry<FdtOperationPhase> kOperationPhases[] = {
    {FdtOperationPhase::NotSupported, u"notSupported"},
    {FdtOperationPhase::Engineering, u"engineering"},
    {FdtOperationPhase::Commissioning, u"commissioning"},
    {FdtOperationPhase::Runtime, u"runtime"},
    {FdtOperationPhase::Service, u"service"},
};

constexpr Entry<FdtUserLevel> kUserLevels[] = {
    {FdtUserLevel::Observer, u"observer"},
    {FdtUserLevel::Operator, u"operator"},
    {FdtUserLevel::Maintenance, u"maintenance"},
    {FdtUserLevel::PlanningEngineer, u"planningEngineer"},
};

constexpr Entry<FdtDataSetState> kDataSetStates[] = {
    {FdtDataSetState::Default, u"default"},
    {FdtDataSetState::ValidModified, u"validModified"},
    {FdtDataSetState::InvalidModified, u"invalidModified"},
    {FdtDataSetState::AllDataLoaded, u"allDataLoaded"},
};

constexpr Entry<FdtVersion> kFdtVersions[] = {
    {FdtVersion::Fdt1_2, u"Fdt 1.2"},
    {FdtVersion::Fdt1_2_1, u"Fdt 1.2.1"},
};

constexpr Entry<FdtDeviceGraphicState> kDeviceGraphicStates[] = {
    {FdtDeviceGraphicState::Device, u"device"},
    {FdtDeviceGraphicState::Diagnosis, u"diagnosis"},
    {FdtDeviceGraphicState::Oem, u"oem"},
};

constexpr Entry<FdtDocumentType> kDocumentTypes[] = {
    {FdtDocumentType::Help, u"help"},
    {FdtDocumentType::TechnicalDocumentation, u"technicalDocumentation"},
    {FdtDocumentType::OrderingInformation, u"orderingInformation"},
    {FdtDocumentType::Miscellaneous, u"miscellaneous"},
};

constexpr Entry<FdtCommunicationType> kCommunicationTypes[] = {
    {FdtCommunicationType::Supported, u"supported"},
    {FdtCommunicationType::Required, u"required"},
};

constexpr Entry<FdtLevelOfSupport> kLevelsOfSupport[] = {
    {FdtLevelOfSupport::Full, u"full"},
    {FdtLevelOfSupport::Partial, u"partial"},
};

using SF = FdtStandardFunction;
// The texts carry a prefix that the enumerators lack: SF::Force, number 6, gives fdtForce. An
// enumerator added without a row here would get the fallback.
constexpr Entry<SF> kStandardFunctions[] = {
    {SF::AdjustSetValue, u"fdtAdjustSetValue"},
    {SF::AssetManagement, u"fdtAssetManagement"},
    {SF::AuditTrail, u"fdtAuditTrail"},
    {SF::Configuration, u"fdtConfiguration"},
    {SF::Diagnosis, u"fdtDiagnosis"},
    {SF::Force, u"fdtForce"},
    {SF::Management, u"fdtManagement"},
    {SF::Observe, u"fdtObserve"},
    {SF::OfflineCompare, u"fdtOfflineCompare"},
    {SF::OfflineParameterize, u"fdtOfflineParameterize"},
    {SF::OnlineCompare, u"fdtOnlineCompare"},
    {SF::OnlineParameterize, u"fdtOnlineParameterize"},
    {SF::Identify, u"fdtIdentify"},
    {SF::Calibration, u"fdtCalibration"},
    {SF::MainOperation, u"fdtMainOperation"},
    {SF::NetworkManagement, u"fdtNetworkManagement"},
};

// These texts are matched against configuration text, so renaming an enumerator must not change
// its text; existing configurations would then fall back to LOG_LEVEL_ERROR.
constexpr Entry<LogLevel> kLogLevels[] = {
    {LOG_LEVEL_ERROR, u"LOG_LEVEL_ERROR"},
    {LOG_LEVEL_WARNING, u"LOG_LEVEL_WARNING"},
    {LOG_LEVEL_INFO, u"LOG_LEVEL_INFO"},
    {LOG_LEVEL_TRACE, u"LOG_LEVEL_TRACE"},
    {LOG_LEVEL_LIBRARY_TRACE, u"LOG_LEVEL_LIBRARY_TRACE"},
};

} // namespace

namespace FdtEnums {

_bstr_t CommunicationErrorToString(FdtCommunicationError value)
{
    return TextOf<CE>(kCommunicationErrors, value, u"");
}

_bstr_t MessageTypeToString(FdtMessageType value)
{
    // The fallback is the text of value 1, not of the first row: a value of 7 gives
    // messageInformation. The word also stands in the table, so both must change together.
    return TextOf<FdtMessageType>(kMessageTypes, value, u"messageInformation");
}

_bstr_t OperationPhaseToString(FdtOperationPhase value)
{
    // A value of 9 gives the same text as NotSupported, and OperationPhaseFromString turns that
    // into 0, so a stray number does not survive a round trip.
    return TextOf<FdtOperationPhase>(kOperationPhases, value, u"notSupported");
}

_bstr_t UserLevelToString(FdtUserLevel value)
{
    return TextOf<FdtUserLevel>(kUserLevels, value, u"observer");
}

_bstr_t DataSetStateToString(FdtDataSetState value)
{
    return TextOf<FdtDataSetState>(kDataSetStates, value, u"default");
}

_bstr_t FdtVersionToString(FdtVersion value)
{
    return TextOf<FdtVersion>(kFdtVersions, value, u"Fdt 1.2");
}

_bstr_t DeviceGraphicStateToString(FdtDeviceGraphicState value)
{
    return TextOf<FdtDeviceGraphicState>(kDeviceGraphicStates, value, u"");
}

_bstr_t DocumentTypeToString(FdtDocumentType value)
{
    return TextOf<FdtDocumentType>(kDocumentTypes, value, u"");
}

_bstr_t CommunicationTypeToString(FdtCommunicationType value)
{
    return TextOf<FdtCommunicationType>(kCommunicationTypes, value, u"");
}

_bstr_t LevelOfSupportToString(FdtLevelOfSupport value)
{
    return TextOf<FdtLevelOfSupport>(kLevelsOfSupport, value, u"");
}

_bstr_t StandardFunctionToString(FdtStandardFunction value)
{
    return TextOf<SF>(kStandardFunctions, value, u"");
}

void OperationPhaseFromString(const _bstr_t& text, FdtOperationPhase& value)
{
    // The text runtime gives 3; with a capital R it matches no row and gives NotSupported.
    ValueOf<FdtOperationPhase>(kOperationPhases, text, FdtOperationPhase::NotSupported, value);
}

void DataSetStateFromString(const _bstr_t& text, FdtDataSetState& value)
{
    ValueOf<FdtDataSetState>(kDataSetStates, text, FdtDataSetState::Default, value);
}

void UserLevelFromString(const _bstr_t& text, FdtUserLevel& value)
{
    // A misspelt planningEngineer comes out as Observer, 0, the lowest number of the family.
    ValueOf<FdtUserLevel>(kUserLevels, text, FdtUserLevel::Observer, value);
}

} // namespace FdtEnums

void LogLevelFromString(const _bstr_t& text, LogLevel& level)
{
    // CDefaultLogger::ConfiguredLevel calls this first and then tries the same text as a number:
    // for the text 3 this stores LOG_LEVEL_ERROR, which the number 3 then replaces.
    ValueOf<LogLevel>(kLogLevels, text, LOG_LEVEL_ERROR, level);
}
