// Tests of the converter's own code tables: both directions, no defaults.
#include "ui/converter/mEnumeratedConverter.h"

#include "tests/ui/common/CodeTableCases.h"
#include "tests/ui/common/TextTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mEnumeratedConverter;

// Checks the code tables in both directions, first by handing rows of input and expected text to
// shared helpers, then by walking the numbered variables one at a time. Names are looked up by
// integer code, and codes come back as two-digit uppercase hex text, so 239 gives "Last Value" and
// that name gives "EF". Input that matches no entry is expected to give an empty string either
// way.
TEST(mEnumeratedConverterTest, CodeToName)
{
    // The SubDeviceVariable rows sit on the edges of its ranges: 30 is the last numbered code and
    // 31 is empty, 127 and 132 lie just outside the named codes, and a negative code is a miss
    // too.
    const NameCase cases[] = {
        {"OutSafePoint", GetOutSafePointName, 0, u"High"},
        {"OutSafePoint", GetOutSafePointName, 239, u"Last Value"},
        {"OutSafePoint", GetOutSafePointName, 2, u""},
        {"OutSafePoint", GetOutSafePointName, 255, u""},
        {"SubDeviceVariable", GetSubDeviceVariableName, 0, u"0"},
        {"SubDeviceVariable", GetSubDeviceVariableName, 30, u"30"},
        {"SubDeviceVariable", GetSubDeviceVariableName, 128, u"PV"},
        {"SubDeviceVariable", GetSubDeviceVariableName, 129, u"SV"},
        {"SubDeviceVariable", GetSubDeviceVariableName, 131, u"QV"},
        {"SubDeviceVariable", GetSubDeviceVariableName, 31, u""},
        {"SubDeviceVariable", GetSubDeviceVariableName, 127, u""},
        {"SubDeviceVariable", GetSubDeviceVariableName, 132, u""},
        {"SubDeviceVariable", GetSubDeviceVariableName, -1, u""},
    };
    ExpectNames(cases);
}

TEST(mEnumeratedConverterTest, NameToCodeHasNoDefault)
{
    // Matching is on exact text: "5" gives "05" while "05" gives nothing, and a change of case
    // alone, as in "pv" or "DEGC", is a miss.
    const CodeCase cases[] = {
        {"OutSafePoint", GetOutSafePointCode, u"Last Value", u"EF"},
        {"OutSafePoint", GetOutSafePointCode, u"Low", u"01"},
        {"OutSafePoint", GetOutSafePointCode, u"last value", u""},
        {"OutSafePoint", GetOutSafePointCode, u"", u""},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"10", u"0A"},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"30", u"1E"},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"5", u"05"},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"05", u""},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"QV", u"83"},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"31", u""},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"", u""},
        {"SubDeviceVariable", GetSubDeviceVariableCode, u"pv", u""},
        {"DisabledEnabled", GetDisabledEnabledCode, u"Disabled", u"00"},
        {"DisabledEnabled", GetDisabledEnabledCode, u"Enabled", u"01"},
        {"DisabledEnabled", GetDisabledEnabledCode, u"disabled", u""},
        {"Unit", GetUnitCode, u"degC", u"20"},
        {"Unit", GetUnitCode, u"V", u"3A"},
        {"Unit", GetUnitCode, u"gal/d", u"EB"},
        {"Unit", GetUnitCode, u"", u""},
        {"Unit", GetUnitCode, u"DEGC", u""},
    };
    ExpectCodes(cases);
}

TEST(mEnumeratedConverterTest, NumberedVariablesAreNamedByTheirDecimalText)
{
    // Codes 0 to 30 take 31 of the 35 entries, leaving four others; a mismatch ends the test
    // before the loop.
    ASSERT_EQ(SubDeviceVariableTable.size(), 35u);
    for (std::int16_t code = 0; code <= 30; ++code)
    {
        const std::string decimal = std::to_string(code);
        // Decimal digits are ASCII, so each char widens unchanged to char16_t.
        const std::u16string name(decimal.begin(), decimal.end());
        SCOPED_TRACE(decimal);
        EXPECT_EQ(GetSubDeviceVariableName(code), name);
        EXPECT_EQ(GetSubDeviceVariableCode(name), mFunctionsHART::ByteToHex(static_cast<std::uint32_t>(code)));
    }
}

} // namespace
