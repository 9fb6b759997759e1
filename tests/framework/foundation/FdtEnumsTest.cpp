// The FDT enumeration texts: every value and its exact text, the fallbacks
// outside each family, and exact matching when reading texts back.
#include "framework/foundation/FdtEnums.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

/// One value of a family: its number, its text, and the family's converter.
struct TextCase
{
    // Only labels the failure trace; the converter to run is carried in `toString`, not looked up
    // by this name.
    const char* family;
    int value;
    const char16_t* text;
    // Takes a plain int so that families with different enum types fit in one table, and so that a
    // row can hold a number which no enumerator names.
    std::function<_bstr_t(int)> toString;
};

// `Enum` is deduced from the function pointer, so a caller passes only the address of the
// converter and names the enum type nowhere.
template <class Enum>
std::function<_bstr_t(int)> Converter(_bstr_t (*toString)(Enum))
{
    // The cast lets out-of-range numbers through on purpose: user level 7 reaches
    // UserLevelToString as it is and must come back as "observer".
    return [toString](int value) { return toString(static_cast<Enum>(value)); };
}

std::vector<TextCase> AllTexts()
{
    using namespace FdtEnums;
    const auto ce = Converter(&CommunicationErrorToString);
    const auto mt = Converter(&MessageTypeToString);
    const auto op = Converter(&OperationPhaseToString);
    const auto ul = Converter(&UserLevelToString);
    const auto ds = Converter(&DataSetStateToString);
    const auto fv = Converter(&FdtVersionToString);
    const auto gs = Converter(&DeviceGraphicStateToString);
    const auto dt = Converter(&DocumentTypeToString);
    const auto ct = Converter(&CommunicationTypeToString);
    const auto ls = Converter(&LevelOfSupportToString);
    const auto sf = Converter(&StandardFunctionToString);
    // Outside its range a family falls back in one of two ways. Some give the empty text, such as
    // communication error and document type; others give a regular text of their own, so message
    // type 4 and -1 read "messageInformation" just like value 1. Communication error and standard
    // function start at 1, so their 0 is already out of range and both ends are covered. A new
    // enumerator needs its own row here, and the out-of-range row after it has to move up.
    return {
        {"communication error", 1, u"abort", ce},
        {"communication error", 2, u"noConnection", ce},
        {"communication error", 3, u"invalidCommunicationReference", ce},
        {"communication error", 4, u"notSupportedFeature", ce},
        {"communication error", 5, u"busy", ce},
        {"communication error", 6, u"noParallelServices", ce},
        {"communication error", 7, u"timeout", ce},
        {"communication error", 8, u"noPendingRequest", ce},
        {"communication error", 9, u"dtmSpecific", ce},
        {"communication error", 10, u"unknownError", ce},
        {"communication error", 11, u"sequenceTimeExpired", ce},
        {"communication error", 0, u"", ce},
        {"communication error", 12, u"", ce},
        {"message type", 0, u"messageExclamation", mt},
        {"message type", 1, u"messageInformation", mt},
        {"message type", 2, u"messageQuestion", mt},
        {"message type", 3, u"messageStop", mt},
        {"message type", 4, u"messageInformation", mt},
        {"message type", -1, u"messageInformation", mt},
        {"operation phase", 0, u"notSupported", op},
        {"operation phase", 1, u"engineering", op},
        {"operation phase", 2, u"commissioning", op},
        {"operation phase", 3, u"runtime", op},
        {"operation phase", 4, u"service", op},
        {"operation phase", 5, u"notSupported", op},
        {"user level", 0, u"observer", ul},
        {"user level", 1, u"operator", ul},
        {"user level", 2, u"maintenance", ul},
        {"user level", 3, u"planningEngineer", ul},
        {"user level", 7, u"observer", ul},
        {"data-set state", 0, u"default", ds},
        {"data-set state", 1, u"validModified", ds},
        {"data-set state", 2, u"invalidModified", ds},
        {"data-set state", 3, u"allDataLoaded", ds},
        {"data-set state", 4, u"default", ds},
        {"FDT version", 0, u"Fdt 1.2", fv},
        {"FDT version", 1, u"Fdt 1.2.1", fv},
        {"FDT version", 2, u"Fdt 1.2", fv},
        {"device graphic state", 0, u"device", gs},
        {"device graphic state", 1, u"diagnosis", gs},
        {"device graphic state", 2, u"oem", gs},
        {"device graphic state", 3, u"", gs},
        {"document type", 0, u"help", dt},
        {"document type", 1, u"technicalDocumentation", dt},
        {"document type", 2, u"orderingInformation", dt},
        {"document type", 3, u"miscellaneous", dt},
        {"document type", 4, u"", dt},
        {"communication type", 0, u"supported", ct},
        {"communication type", 1, u"required", ct},
        {"communication type", 2, u"", ct},
        {"level of support", 0, u"full", ls},
        {"level of support", 1, u"partial", ls},
        {"level of support", 2, u"", ls},
        {"standard function", 1, u"fdtAdjustSetValue", sf},
        {"standard function", 2, u"fdtAssetManagement", sf},
        {"standard function", 3, u"fdtAuditTrail", sf},
        {"standard function", 4, u"fdtConfiguration", sf},
        {"standard function", 5, u"fdtDiagnosis", sf},
        {"standard function", 6, u"fdtForce", sf},
        {"standard function", 7, u"fdtManagement", sf},
        {"standard function", 8, u"fdtObserve", sf},
        {"standard function", 9, u"fdtOfflineCompare", sf},
        {"standard function", 10, u"fdtOfflineParameterize", sf},
        {"standard function", 11, u"fdtOnlineCompare", sf},
        {"standard function", 12, u"fdtOnlineParameterize", sf},
        {"standard function", 13, u"fdtIdentify", sf},
        {"standard function", 14, u"fdtCalibration", sf},
        {"standard function", 15, u"fdtMainOperation", sf},
        {"standard function", 16, u"fdtNetworkManagement", sf},
        {"standard function", 0, u"", sf},
        {"standard function", 17, u"", sf},
    };
}

TEST(FdtEnumsTest, EveryValueHasItsExactText)
{
    // EXPECT instead of ASSERT below, so one wrong text does not hide the rows after it.
    for (const TextCase& c : AllTexts())
    {
        // The rows share one assertion, so family and number in the trace are what identifies a
        // failing row, for example "user level 7".
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.value));
        EXPECT_EQ(c.toString(c.value), _bstr_t(c.text));
    }
}

/// The three families that are read back, and the logger's levels.
struct ParseCase
{
    // Given to all four parsers in turn; the other fields hold what each of them must return for
    // this same text.
    const char16_t* text;
    int operationPhase;
    int dataSetState;
    int userLevel;
    // The fallback here is 1, the number that "LOG_LEVEL_ERROR" also yields, while the other three
    // parsers fall back to 0.
    int logLevel;
};

TEST(FdtEnumsTest, TextsAreReadBackExactlyOrGiveTheFallback)
{
    // A text that belongs to one family must give the fallback in the others: "runtime" is 3 as an
    // operation phase, but 0, 0 and 1 elsewhere. The near misses show that nothing is folded,
    // trimmed or read as a number: "Maintenance" and "maintenance " both give user level 0 instead
    // of 2, and "3" is not taken for value 3.
    const ParseCase cases[] = {
        {u"engineering", 1, 0, 0, 1},
        {u"commissioning", 2, 0, 0, 1},
        {u"runtime", 3, 0, 0, 1},
        {u"service", 4, 0, 0, 1},
        {u"notSupported", 0, 0, 0, 1},
        {u"validModified", 0, 1, 0, 1},
        {u"invalidModified", 0, 2, 0, 1},
        {u"allDataLoaded", 0, 3, 0, 1},
        {u"operator", 0, 0, 1, 1},
        {u"maintenance", 0, 0, 2, 1},
        {u"planningEngineer", 0, 0, 3, 1},
        {u"Maintenance", 0, 0, 0, 1},
        {u"maintenance ", 0, 0, 0, 1},
        {u"LOG_LEVEL_ERROR", 0, 0, 0, 1},
        {u"LOG_LEVEL_WARNING", 0, 0, 0, 2},
        {u"LOG_LEVEL_INFO", 0, 0, 0, 3},
        {u"LOG_LEVEL_TRACE", 0, 0, 0, 4},
        {u"LOG_LEVEL_LIBRARY_TRACE", 0, 0, 0, 5},
        {u"log_level_info", 0, 0, 0, 1},
        {u"3", 0, 0, 0, 1},
        {u"", 0, 0, 0, 1},
    };
    for (const ParseCase& c : cases)
    {
        // The length makes a trailing blank visible in a failure report: "maintenance" has 11
        // units, "maintenance " has 12.
        SCOPED_TRACE(std::u16string(c.text).size());
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        // Start from values that differ from every expectation: the out value is always written.
        auto phase = static_cast<FdtOperationPhase>(9);
        auto state = static_cast<FdtDataSetState>(9);
        auto level = static_cast<FdtUserLevel>(9);
        auto logLevel = static_cast<LogLevel>(9);
        FdtEnums::OperationPhaseFromString(c.text, phase);
        FdtEnums::DataSetStateFromString(c.text, state);
        FdtEnums::UserLevelFromString(c.text, level);
        LogLevelFromString(c.text, logLevel);
        EXPECT_EQ(static_cast<int>(phase), c.operationPhase);
        EXPECT_EQ(static_cast<int>(state), c.dataSetState);
        EXPECT_EQ(static_cast<int>(level), c.userLevel);
        EXPECT_EQ(static_cast<int>(logLevel), c.logLevel);
    }

    // Starts at a value other than the fallback, so that Observer afterwards proves the parser
    // wrote it.
    FdtUserLevel level = FdtUserLevel::Maintenance;
    // A default-constructed _bstr_t holds no string at all, which is a different input from the
    // empty text in the table above.
    FdtEnums::UserLevelFromString(_bstr_t(), level);
    EXPECT_EQ(level, FdtUserLevel::Observer) << "a null text";
    // Ten units: the eight letters of "operator", a NUL and an x. The explicit length carries the
    // NUL into the _bstr_t; a comparison that stopped there would see "operator" and return value
    // 1.
    FdtEnums::UserLevelFromString(_bstr_t(std::u16string_view(u"operator\0x", 10)), level);
    EXPECT_EQ(level, FdtUserLevel::Observer) << "the full length counts";
}

} // namespace
