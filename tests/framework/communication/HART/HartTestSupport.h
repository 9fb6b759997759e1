// Helpers of the HART tests: HART status values by field in failure messages.
#pragma once

#include "framework/communication/HART/HartStatus.h"

#include <ostream>

/// Prints a status as {deviceStatus, kind, value}.
inline void PrintTo(const HartStatus& status, std::ostream* out)
{
    *out << "{" << int{status.deviceStatus} << ", "
         << (status.kind == HartStatusKind::CommandResponse ? "CommandResponse" : "CommunicationStatus") << ", "
         << int{status.value} << "}";
}
