// The device part's write engine and read-group tables, seen from the control's tests.
#include "tests/ui/transmitter/DevicePartTables.h"

#include "devices/common/ReadEngine.h"
#include "devices/transmitter/TransmitterHartAccess.h"
#include "devices/common/WriteEngine.h"

#include <string_view>

// Answers questions about requests straight from the device part's tables. A write request number
// is cast to the table's enum and passes when the engine can assemble data from the attributes; a
// reason is matched by scanning the read groups in number order.
bool PassesWriteEngineCheck(int request, std::span<const std::u16string> attributes)
{
    const std::vector<std::u16string_view> texts(attributes.begin(), attributes.end());
    return CWriteEngine::Assemble(TransmitterWriteRequestTable(static_cast<TransmitterWriteRequest>(request)), texts)
        .has_value();
}

std::vector<std::u16string> TagsAnsweredWith(std::int32_t reason)
{
    // The loop includes this group, so one numbered after it would not be searched.
    constexpr int kLastGroup = static_cast<int>(TransmitterReadGroup::ReadHartConfiguration);
    std::vector<std::u16string> tags;
    for (int group = 1; group <= kLastGroup; ++group)
    {
        const ReadGroup& table = TransmitterReadGroupTable(static_cast<TransmitterReadGroup>(group));
        if (table.reason != reason)
            continue;
        for (const ReadValue& value : table.values)
            tags.emplace_back(value.tag);
    }
    return tags;
}
