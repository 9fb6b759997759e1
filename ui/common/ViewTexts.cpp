// The identification texts of the views.
#include "ui/common/ViewTexts.h"

#include "ui/common/AnswerDocument.h"
#include "ui/common/NumberText.h"
#include "ui/common/mEnumerated.h"
#include "ui/common/mFunctionsHART.h"

#include "platform/win32/CrtText.h"

#include <algorithm>
#include <cstdint>

namespace ViewTexts {

// Turns raw identification values into the texts a view shows. The packed fields and the date are
// cut out of hex digits and decoded by mFunctionsHART; revision, signal and version start from
// decimal text read by NumberText. No call depends on another, and unreadable input ends in an
// exception.
std::u16string TagText(std::u16string_view hex)
{
    return mFunctionsHART::DecodePackedAscii(hex, 6, 8);
}

std::u16string DescriptorText(std::u16string_view hex)
{
    // Clamping the offset makes a text under 12 digits empty, so the decoder throws its
    // HartTextError instead of substr throwing std::out_of_range.
    return mFunctionsHART::DecodePackedAscii(hex.substr(std::min<std::size_t>(12, hex.size())), 12, 16);
}

std::u16string MessageText(std::u16string_view hex)
{
    return mFunctionsHART::DecodePackedAscii(hex, 24, 32);
}

std::u16string DateText(std::u16string_view hex)
{
    constexpr std::size_t kDay = 36;
    // At least one year digit must follow day and month.
    if (hex.size() <= kDay + 4)
        throw ViewStopped("the answer's date lacks its bytes");
    const std::uint32_t day = mFunctionsHART::ReadHex(hex.substr(kDay, 2));
    const std::uint32_t month = mFunctionsHART::ReadHex(hex.substr(kDay + 2, 2));
    const std::uint32_t year = mFunctionsHART::ReadHex(hex.substr(kDay + 4, 4)) + 1900;
    return FormatInt32(static_cast<std::int32_t>(day)) + u"/" + FormatInt32(static_cast<std::int32_t>(month)) + u"/" +
           FormatInt32(static_cast<std::int32_t>(year));
}

std::u16string HardwareRevision(std::u16string_view value)
{
    // 42 & 248 = 40, and 40 / 8 = 5.
    return FormatInt32((NumberText::ReadInt16(value) & 248) / 8);
}

std::u16string PhysicalSignal(std::u16string_view value)
{
    return mEnumerated::GetPhysicalSignalName(static_cast<std::int16_t>(NumberText::ReadInt16(value) & 7));
}

std::u16string SoftwareVersion(std::u16string_view value)
{
    const std::u16string hex = FormatHex(static_cast<std::uint16_t>(NumberText::ReadInt16(value)), true);
    // With a single digit, substr(1, 1) starts at the end and yields "".
    return hex.substr(0, 1) + u"." + hex.substr(1, 1);
}

} // namespace ViewTexts
