// HartStatus: the HART status of one data-exchange response.
//
// The device status byte, which status element the response carried (the
// parent's communication status, or the device's command response) and that
// element's value: the communication status, or the HART response code of the
// command. A plain value, filled by CHartXMLExtractor::GetStatus.
//
//   HartStatus status;
//   access.DataExchange(data, 13, status, u"");
//   if (status.kind == HartStatusKind::CommandResponse && status.value == 0) ...
#pragma once

#include "platform/com/ComTypes.h"

#include <cstdint>

/// Which status element a response carried.
enum class HartStatusKind : std::int32_t
{
    CommunicationStatus = 0,
    CommandResponse = 1,
};

struct HartStatus
{
    BYTE deviceStatus = 0;
    HartStatusKind kind = HartStatusKind::CommandResponse;
    BYTE value = 0;

    bool operator==(const HartStatus&) const = default;
};
