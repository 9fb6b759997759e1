// Fuzz target: UIRequest::Take, the device class's intake of a user-interface
// request: the group id any IUIServices caller sends, through the group-number
// rule, and the request text read for a read (five positions) and a write
// (eleven).
//
// Input: the group id, then (after a line "--") the request text. Promises
// checked: the group number equals a plain decimal parse of the id (leading
// white space, one sign, digits; a value outside 32 bits names no group, 0); a
// request either has exactly its kind's number of attributes, the first of a
// write's being a read's, with the id kept as UTF-8, or fails with 558 only.
#include "FuzzSupport.h"

#include "devices/transmitter/UIRequest.h"

#include "framework/foundation/BaseException.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

/// The group number by the rule, written apart from the runtime parse.
std::int32_t ReferenceNumber(std::u16string_view id)
{
    std::size_t i = 0;
    while (i < id.size() && (id[i] == u' ' || (id[i] >= u'\t' && id[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < id.size() && (id[i] == u'+' || id[i] == u'-'))
        negative = id[i++] == u'-';
    std::int64_t magnitude = 0;
    for (; i < id.size() && id[i] >= u'0' && id[i] <= u'9'; ++i)
    {
        magnitude = magnitude * 10 + (id[i] - u'0');
        if (magnitude > std::int64_t{1} << 32)
            return 0;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<std::int32_t>(value);
}

std::optional<UIRequest> Take(UIRequest::Kind kind, std::u16string_view id, const _bstr_t& text)
{
    try
    {
        return UIRequest::Take(kind, id, text);
    }
    catch (const CBaseException& e)
    {
        FUZZ_CHECK(e.GetErrorCode() == ERR_INVALID_XPATH, "a request fails with another error");
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string input = fuzz::TextOf(data, size);
    const auto parts = fuzz::SplitParts<char16_t>(input, 2);
    const std::u16string_view id = parts[0];
    const _bstr_t text(parts[1]);

    FUZZ_CHECK_TEXT(UIRequest::GroupNumberOf(id) == ReferenceNumber(id), "the group number differs from the rule", id);

    const auto read = Take(UIRequest::Kind::Read, id, text);
    const auto write = Take(UIRequest::Kind::Write, id, text);
    for (const auto& request : {read, write})
    {
        if (!request)
            continue;
        FUZZ_CHECK(request->groupNumber == ReferenceNumber(id), "a request keeps another group number");
        FUZZ_CHECK(request->groupId == Utf16ToUtf8(id), "a request keeps another group id");
        FUZZ_CHECK(request->attributes.size() == static_cast<std::size_t>(UIRequest::AttributeCountOf(request->kind)),
                   "a request has another number of attributes");
    }
    if (write)
    {
        FUZZ_CHECK(read && std::equal(read->attributes.begin(), read->attributes.end(), write->attributes.begin()),
                   "a write's first five attributes are not the read's");
    }
    return 0;
}
