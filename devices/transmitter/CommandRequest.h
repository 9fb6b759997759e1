// CommandRequest: one job for the device class's command worker: the connect
// after the frame set communication, or an online upload or download with the
// invoke id it was requested under. Made with new on the frame's apartment
// thread; the worker queue owns it once it accepted it and deletes it after it
// ran (a refused request stays with its maker, who deletes it).
#pragma once

#include "platform/com/Bstr.h"

#include <cstdint>

/// The kinds of CommandRequest; the worker ignores any other value.
enum CommandRequestKind : int32_t
{
    Connect = 0,
    Upload = 1,
    Download = 2,
};

struct CommandRequest
{
    int32_t kind = CommandRequestKind::Connect;
    _bstr_t text; ///< the invoke id of an upload or download
};
