// What the business object's converter device part does with the control's
// requests, as data for the control's tests: whether its write engine sends a
// write as the control built it, and the tags its read groups answer.
//
// Defined in a translation unit of its own: the device part names its request
// ids in a header the control's own ids must not meet.
//
//   EXPECT_TRUE(ConverterEngineSends(3, attributes));
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// True when every command of converter request `request` (1 to 10) gets request
/// data the engine sends; `attributes` are Attribute1 first.
bool ConverterEngineSends(int request, std::span<const std::u16string> attributes);

/// The tags of the converter read group whose answer carries `reason`.
std::vector<std::u16string> ConverterTagsAnsweredWith(std::int32_t reason);
