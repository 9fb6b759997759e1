// ThreadError: out of line, so that its type has one home in the platform library.
#include "platform/ui/ThreadError.h"

namespace ui {

ThreadError::ThreadError(const std::string& what) : std::logic_error(what) {}

ThreadError::~ThreadError() = default;

} // namespace ui
