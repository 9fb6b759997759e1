// The converter device part's write engine and read-group tables, seen from the control's tests.
#include "tests/ui/converter/ConverterDevicePart.h"

#include "devices/common/ReadEngine.h"
#include "devices/common/WriteEngine.h"
#include "devices/converter/ConverterHartAccess.h"

#include <string_view>

// The number is cast to the enum without a check, so the caller has to stay within 1 to 10.
bool ConverterEngineSends(int request, std::span<const std::u16string> attributes)
{
    // The views borrow from the caller's strings and must not outlive them.
    const std::vector<std::u16string_view> texts(attributes.begin(), attributes.end());
    return CWriteEngine::Assemble(ConverterWriteRequestTable(static_cast<ConverterWriteRequest>(request)), texts)
        .has_value();
}

std::vector<std::u16string> ConverterTagsAnsweredWith(std::int32_t reason)
{
    std::vector<std::u16string> tags;
    // Counts from 1 to ReadCurrent, so a group added behind ReadCurrent would be missed.
    for (int group = 1; group <= static_cast<int>(ConverterReadGroup::ReadCurrent); ++group)
    {
        const ReadGroup& table = ConverterReadGroupTable(static_cast<ConverterReadGroup>(group));
        if (table.reason != reason)
            continue;
        // The search goes on after a match, so groups that share a reason all contribute. An
        // unknown reason gives an empty list.
        for (const ReadValue& value : table.values)
            tags.emplace_back(value.tag);
    }
    return tags;
}
