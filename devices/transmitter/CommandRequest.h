// CommandRequest: one online upload or download for the device class's command
// worker, with the invoke id it was requested under. Made on the frame's
// apartment thread, owned and deleted by the worker queue.
#pragma once

#include "platform/com/Bstr.h"

struct CommandRequest
{
    enum class Kind
    {
        Upload,
        Download,
    };

    Kind kind = Kind::Upload;
    _bstr_t invokeId;
};
