// ThreadError: a form or one of its controls was called from a thread other
// than the form's own.
//
// A form belongs to the thread that created it (the control's apartment
// thread). Every call that reads or changes its state checks the calling thread,
// in every build configuration, and throws this before touching anything. It is a
// programming error: the caller must reach the form through its own thread
// (CFrameThread::Invoke in the tests, the apartment's proxies in the product).
#pragma once

#include "platform/PlatformApi.h"

#include <stdexcept>
#include <string>

namespace ui {

class DTM_PLATFORM_API ThreadError : public std::logic_error
{
public:
    explicit ThreadError(const std::string& what);
    ~ThreadError() override;
};

} // namespace ui
