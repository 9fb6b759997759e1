// The business object's check of a write's request data, for the control's tests
// and its fuzz target: whether the write engine would send request `request`
// with these eleven attributes, or refuse it before sending anything.
//
// Defined in a translation unit of its own: the device part names its request
// ids in a header the control's own ids must not meet.
//
//   EXPECT_TRUE(PassesWriteEngineCheck(4, attributes));
#pragma once

#include <span>
#include <string>

/// True when every command of request `request` (1 to 23) gets request data the
/// engine sends; `attributes` are Attribute1 first.
bool PassesWriteEngineCheck(int request, std::span<const std::u16string> attributes);
