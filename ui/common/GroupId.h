// GroupId: the decimal text a read group or write request travels in to the
// business object, for the request enums of both controls.
//
//   SendRead(GroupId(TransmitterReadGroup::ReadObserve));   // "12"
#pragma once

#include "platform/win32/CrtText.h"

#include <cstdint>
#include <string>

/// The decimal text a request carries its number in ("1", "16", "23").
template <class Request>
std::u16string GroupId(Request request)
{
    return FormatInt32(static_cast<std::int32_t>(request));
}
