// CBaseException: the one exception type of the framework.
//
// Every failure inside a business object leaves its method as a
// CBaseException: an error code (ErrorCode), a free message, a detail text and
// a trace of source locations, the one added last first, joined by line feeds.
// Texts are shared _bstr_t values, so copies are cheap and may be dropped on
// any thread. Thrown by value, caught by reference. StandardCatchSet.h turns
// every other kind of failure into one.
//
//   throw CBaseException(DTM_LOCATION(u"CRepository::GetItem"), ERR_ITEM_NOT_FOUND, name);
//   ...
//   catch (CBaseException& e) { e.Rethrow(DTM_LOCATION(u"CDTMBaseImpl::Load")); }
//   ...
//   return e.ReportErrorInfo(GUID_NULL, GUID_NULL);   // 0x80040000 + code
#pragma once

#include "framework/foundation/ErrorCode.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/ComTypes.h"

#include <exception>

class IBaseExceptionAdapter;

/// The location text of a throw site or a handler: the function name as given
/// (it may be empty), " (", the source file's name without its directories,
/// ":", the line in decimal, ")". FormatLocation(u"", u"f", 7) is " (f:7)".
_bstr_t FormatLocation(const _bstr_t& function, const _bstr_t& file, int line);

/// FormatLocation of the given function name at the current file and line.
#define DTM_LOCATION(function) FormatLocation((function), __FILE__, __LINE__)

/// The detail text of a caught COM wrapper error, four lines each ending in a
/// line feed: "Report:", "Description: " + the error object's description,
/// "Error Message: " + the HRESULT's message (without a final line break),
/// "Source: " + the error object's source. Description and source are empty
/// without error object.
_bstr_t FormatComErrorReport(const _com_error& error);

/// A value of the throwing thread; texts are shared when copied.
class CBaseException
{
public:
    /// No error: HasError() is false, code 512, every text empty. The collect
    /// variant of the catch set starts from it.
    CBaseException() = default;
    /// Code (any 16-bit number; ErrorCode for the framework's own) and details.
    CBaseException(const _bstr_t& location, WORD code, const _bstr_t& details);
    /// Code 512: the message is the error text.
    CBaseException(const _bstr_t& location, const _bstr_t& message, const _bstr_t& details);
    /// Code 549, details FormatComErrorReport(error).
    CBaseException(const _bstr_t& location, const _com_error& error);
    /// Code 550, details error.what().
    CBaseException(const _bstr_t& location, const std::exception& error);
    /// A copy of `inner` with `location` put in front of its trace.
    CBaseException(const _bstr_t& location, const CBaseException& inner);
    /// The adapter's code and details; the trace is `location` and one line
    /// feed (the adapter's own location is not taken over).
    CBaseException(const _bstr_t& location, const IBaseExceptionAdapter& adapter);
    CBaseException(const CBaseException& other) = default;
    CBaseException& operator=(const CBaseException& other) = default;
    virtual ~CBaseException();

    /// The error text, evaluated on every call: for code 512 the message (also
    /// when empty); else the current language's text under GetErrorTextKey(),
    /// else the default English text ("_not_found_" for a code outside the
    /// table). A language load in between cannot make it "##" + key.
    virtual _bstr_t GetErrorText() const;
    /// Adds `location` to the trace and throws a copy of this object.
    [[noreturn]] virtual void Rethrow(const _bstr_t& location);

    bool HasError() const { return m_hasError; }
    WORD GetErrorCode() const { return m_code; }
    /// "ERROR_TEXT_" + the decimal code.
    _bstr_t GetErrorTextKey() const;
    /// The location trace, the outermost handler's location first.
    const _bstr_t& GetLocation() const { return m_location; }
    const _bstr_t& GetDetails() const { return m_details; }
    const _bstr_t& GetMessage() const { return m_message; }

    /// The trace becomes `location` + line feed + the previous trace (also
    /// when that is empty, so such a trace ends in a line feed).
    void AddLocation(const _bstr_t& location);
    /// Copies all five fields of `other`.
    void Assign(const CBaseException& other);

    /// Installs an error object for the calling thread (GUID `iid`, the ProgID
    /// of `clsid` as source when the class has one, GetErrorText() as
    /// description) and answers 0x80040000 + code. When no error object can
    /// be made, none is installed and the HRESULT is still answered.
    [[nodiscard]] HRESULT ReportErrorInfo(REFCLSID clsid, REFIID iid) const;

private:
    _bstr_t m_location;
    _bstr_t m_details;
    _bstr_t m_message;
    WORD m_code = ERR_NOT_SPECIFIED;
    bool m_hasError = false;
};
