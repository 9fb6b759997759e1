// What the business object's device part does with the control's requests, as
// data for the control's tests and its fuzz targets: whether its write engine
// sends a write as the control built it, and the tags its read groups answer.
//
// Defined in a translation unit of its own: the device part names its request
// ids in a header the control's own ids must not meet.
//
//   EXPECT_TRUE(PassesWriteEngineCheck(4, attributes));
//   const std::vector<std::u16string> tags = TagsAnsweredWith(600);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// True when every command of request `request` (1 to 23) gets request data the
/// engine sends; `attributes` are Attribute1 first.
bool PassesWriteEngineCheck(int request, std::span<const std::u16string> attributes);

/// The tags of the read groups whose answer carries `reason`, in table order.
std::vector<std::u16string> TagsAnsweredWith(std::int32_t reason);
