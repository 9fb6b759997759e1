// StandardCatchSet: the ordered exception handlers around every framework body.
//
// A guarded body is passed as a lambda. Whatever it throws is caught by six
// handlers in this order: CBaseException, _com_error, _bstr_t (a thrown
// text), std::exception (and everything derived from it),
// IBaseExceptionAdapter, anything else. Three variants decide what follows:
//   Rethrow - the failure leaves as a CBaseException carrying the handler
//             location (a CBaseException gets the location added to its trace;
//             _com_error becomes 549, a text 512 with the text as message,
//             std::exception 550, an adapter its code and details, anything
//             else 516);
//   Collect - the same CBaseException is returned instead of thrown, so the
//             method can finish its clean-up before deciding;
//   Log     - one level-1 entry goes to the process-wide logger and control
//             continues after the body.
// The handler location is formatted only when a failure is caught.
//
//   return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CDeviceType::GetName"), [&] {
//       return CXMLUtilities::GetNodeValue(m_node, u"@name", true);
//   });
//
//   CBaseException error = StandardCatchSet::Collect(DTM_HANDLER_LOCATION(u"CXMLLoaderImpl::AddSchema"),
//                                                    [&] { ... });
//   Release(); if (error.HasError()) ...
//
//   StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), GetTag(), [&] { ...; *result = VARIANT_TRUE; });
#pragma once

#include "framework/foundation/BaseException.h"

#include "platform/com/Bstr.h"

#include <utility>

/// Where a guarded body's handlers stand. Keeps the pieces of the location and
/// formats them on demand; built in the call that guards the body, so the
/// texts it points at outlive it.
class CHandlerLocation
{
public:
    /// FormatLocation(function, file, line); a null function counts as empty.
    CHandlerLocation(const OLECHAR* function, const char* file, int line) noexcept
        : m_function(function), m_file(file), m_line(line)
    {}
    /// A location text used as it is. An empty text is allowed: a caught
    /// CBaseException's trace then gets an empty first line.
    CHandlerLocation(const _bstr_t& location) noexcept : m_text(location) {}

    _bstr_t GetText() const;

private:
    _bstr_t m_text; // the given text when m_file is null
    const OLECHAR* m_function = nullptr;
    const char* m_file = nullptr;
    int m_line = 0;
};

/// The handler location of the given function name at the current file and line.
#define DTM_HANDLER_LOCATION(function) CHandlerLocation((function), __FILE__, __LINE__)

namespace StandardCatchSet {

namespace detail {
/// Called inside a catch (...) handler: turns the exception being handled into
/// a CBaseException and throws it.
[[noreturn]] void RethrowCurrent(const CHandlerLocation& location);
/// Called inside a catch (...) handler: the CBaseException of the exception
/// being handled.
CBaseException CollectCurrent(const CHandlerLocation& location);
/// Called inside a catch (...) handler: writes the one level-1 entry of the
/// exception being handled.
void LogCurrent(const CHandlerLocation& location, const _bstr_t& prefix);
} // namespace detail

/// Runs `body` and answers its result; only a CBaseException leaves, and it
/// carries `location`.
template <class Body>
decltype(auto) Rethrow(const CHandlerLocation& location, Body&& body)
{
    try
    {
        return std::forward<Body>(body)();
    }
    catch (...)
    {
        detail::RethrowCurrent(location);
    }
}

/// Runs `body`; a failure is answered as the CBaseException the rethrow
/// variant would throw. Without a failure the answer has no error (HasError
/// false). A failure while building that exception propagates.
template <class Body>
[[nodiscard]] CBaseException Collect(const CHandlerLocation& location, Body&& body)
{
    try
    {
        std::forward<Body>(body)();
    }
    catch (...)
    {
        return detail::CollectCurrent(location);
    }
    return CBaseException();
}

/// Runs `body`; a failure is written as exactly one level-1 log entry with
/// `prefix` (a CBaseException with its own trace, error text and details; a
/// _com_error as "COM exception" with its report; a text as the message; a
/// std::exception as "C++ Exception" with what(); an adapter as
/// "IBaseExceptionAdapter Exception, ErrorCode=" + code at its own location;
/// anything else as "Unhandled Exception"). True when the body completed.
template <class Body>
bool Log(const CHandlerLocation& location, const _bstr_t& prefix, Body&& body)
{
    try
    {
        std::forward<Body>(body)();
        return true;
    }
    catch (...)
    {
        detail::LogCurrent(location, prefix);
    }
    return false;
}

} // namespace StandardCatchSet
