// The six ordered handlers of StandardCatchSet, written once. Each variant is
// a visitor over the kind of exception being handled: the rethrow and collect
// variants build the same CBaseException (one throws it, the other answers
// it), the log variant writes one log entry.
#include "framework/foundation/StandardCatchSet.h"

#include "framework/foundation/BaseExceptionAdapter.h"
#include "framework/foundation/Logger.h"

#include "platform/win32/CrtText.h"

#include <exception>
#include <string>

namespace {

/// Stands for a thrown object of no known kind.
struct UnknownFailure
{};

/// Rethrows the exception being handled and hands it, as the first of its
/// kinds that matches, to `visit`.
template <class Visitor>
decltype(auto) VisitCurrentException(Visitor&& visit)
{
    try
    {
        throw;
    }
    catch (const CBaseException& e)
    {
        return visit(e);
    }
    catch (const _com_error& e)
    {
        return visit(e);
    }
    catch (const _bstr_t& text)
    {
        return visit(text);
    }
    catch (const std::exception& e)
    {
        return visit(e);
    }
    catch (const IBaseExceptionAdapter& adapter)
    {
        return visit(adapter);
    }
    catch (...)
    {
        return visit(UnknownFailure{});
    }
}

/// The CBaseException of the rethrow and collect variants.
struct ToBaseException
{
    const _bstr_t& location;

    CBaseException operator()(const CBaseException& e) const { return CBaseException(location, e); }
    CBaseException operator()(const _com_error& e) const { return CBaseException(location, e); }
    CBaseException operator()(const _bstr_t& text) const { return CBaseException(location, text, _bstr_t()); }
    CBaseException operator()(const std::exception& e) const { return CBaseException(location, e); }
    CBaseException operator()(const IBaseExceptionAdapter& a) const { return CBaseException(location, a); }
    CBaseException operator()(UnknownFailure) const { return CBaseException(location, ERR_UNKNOWN_ERROR, _bstr_t()); }
};

/// The log variant: one level-1 entry per caught failure.
struct LogFailure
{
    const CHandlerLocation& location;
    const _bstr_t& prefix;

    void Write(const _bstr_t& where, const _bstr_t& message, const _bstr_t& details) const
    {
        (void)GetLogger()->Log(LOG_LEVEL_ERROR, prefix, where, message, details);
    }

    void operator()(const CBaseException& e) const { Write(e.GetLocation(), e.GetErrorText(), e.GetDetails()); }
    void operator()(const _com_error& e) const { Write(location.GetText(), u"COM exception", FormatComErrorReport(e)); }
    void operator()(const _bstr_t& text) const { Write(location.GetText(), text, _bstr_t()); }
    void operator()(const std::exception& e) const { Write(location.GetText(), u"C++ Exception", e.what()); }
    void operator()(const IBaseExceptionAdapter& a) const
    {
        std::u16string message(u"IBaseExceptionAdapter Exception, ErrorCode=");
        message += FormatInt32(a.GetErrorCode());
        Write(a.GetLocation(), std::u16string_view(message), a.GetDetails());
    }
    void operator()(UnknownFailure) const { Write(location.GetText(), u"Unhandled Exception", _bstr_t()); }
};

} // namespace

_bstr_t CHandlerLocation::GetText() const
{
    if (!m_file)
        return m_text;
    return FormatLocation(m_function, m_file, m_line);
}

namespace StandardCatchSet::detail {

void RethrowCurrent(const CHandlerLocation& location)
{
    // A caught CBaseException leaves as a copy with the location added, as
    // CBaseException::Rethrow would throw it.
    const _bstr_t text = location.GetText();
    throw VisitCurrentException(ToBaseException{text});
}

CBaseException CollectCurrent(const CHandlerLocation& location)
{
    const _bstr_t text = location.GetText();
    return VisitCurrentException(ToBaseException{text});
}

void LogCurrent(const CHandlerLocation& location, const _bstr_t& prefix)
{
    VisitCurrentException(LogFailure{location, prefix});
}

} // namespace StandardCatchSet::detail
