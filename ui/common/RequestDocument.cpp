// Request documents and the HART date of the Information page.
#include "ui/common/RequestDocument.h"

#include "ui/common/NumberText.h"
#include "ui/common/mFunctionsHART.h"

#include <cstdint>
#include <optional>

namespace RequestDocument {

namespace {

/// The field's number in `low` to `high`, as two hex digits after `offset` is taken off.
std::u16string FieldByte(std::u16string_view field, const char* name, std::int64_t low, std::int64_t high,
                         std::int64_t offset)
{
    const std::optional<std::int64_t> number = NumberText::ReadNearestInteger(field);
    if (!number)
        throw UnreadableDate(std::string("the date's ") + name + " is no number");
    // The range is tested before the offset is taken off. Since `low` is never below `offset` in
    // the calls here, the unsigned cast gets no negative number; 2009 gives 109, hex 6D.
    if (*number < low || *number > high)
        throw DateOutOfRange(std::string("the date's ") + name + " lies outside its range");
    return mFunctionsHART::ByteToHex(static_cast<std::uint32_t>(*number - offset));
}

} // namespace

_bstr_t DocXML(const std::array<_bstr_t, CViewDataRequest::AttributeCount>& values)
{
    return CViewDataRequest::Build(values);
}

_bstr_t Build(std::initializer_list<std::u16string_view> leading)
{
    // The copy loop below indexes without a bounds check and relies on this test.
    if (leading.size() > CViewDataRequest::AttributeCount)
        throw std::invalid_argument("a request document has eleven positions");
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    // Filling first leaves "None" in each position that `leading` does not reach.
    values.fill(_bstr_t(kNone));
    std::size_t position = 0;
    for (std::u16string_view value : leading)
        values[position++] = _bstr_t(value);
    return DocXML(values);
}

std::u16string ConvertDate(std::u16string_view text)
{
    std::u16string fields[3];
    std::size_t field = 0;
    for (char16_t c : text)
    {
        if (c != u'/')
        {
            fields[field] += c;
            continue;
        }
        // Stopping here keeps the index within the three fields, so "1/3/2009/x" reads like
        // "1/3/2009". With fewer slashes the later fields stay empty, and FieldByte throws
        // UnreadableDate.
        if (field == 2)
            break;
        ++field;
    }
    // The fields are converted in order and the first bad one decides the exception: "40/x/2009"
    // throws DateOutOfRange for the day before the month is read.
    std::u16string date = FieldByte(fields[0], "day", 1, 31, 0);
    date += FieldByte(fields[1], "month", 1, 12, 0);
    date += FieldByte(fields[2], "year", 1900, 2155, 1900);
    return date;
}

} // namespace RequestDocument
