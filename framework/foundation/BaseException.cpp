// CBaseException's texts, trace and COM error object, and the location and
// COM report texts every throw site and handler builds.
#include "framework/foundation/BaseException.h"

#include "framework/foundation/BaseExceptionAdapter.h"
#include "framework/foundation/DefaultErrorTexts.h"
#include "framework/foundation/LanguageSupport.h"

#include "platform/com/Activation.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/win32/CrtText.h"

#include <string>
#include <string_view>

namespace {

/// The file's name without the directories of its path ('/' or '\').
std::u16string_view FileName(std::u16string_view path)
{
    // "src/base\a.cpp" gives "a.cpp", and a path without a separator is returned whole. The result
    // is a view into the caller's text and must not outlive it.
    const std::size_t separator = path.find_last_of(u"/\\");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

/// The text without one final line feed and a carriage return before it.
std::u16string_view WithoutFinalLineBreak(std::u16string_view text)
{
    // Removes at most one of each, line feed first: "abc\r\n" becomes "abc", while "abc\n\n" keeps
    // its first line feed.
    if (!text.empty() && text.back() == u'\n')
        text.remove_suffix(1);
    if (!text.empty() && text.back() == u'\r')
        text.remove_suffix(1);
    return text;
}

_bstr_t MakeText(const std::u16string& text)
{
    return _bstr_t(std::u16string_view(text));
}

} // namespace

_bstr_t FormatLocation(const _bstr_t& function, const _bstr_t& file, int line)
{
    std::u16string text(function.view());
    text += u" (";
    text += FileName(file.view());
    text += u':';
    text += FormatInt32(line);
    text += u')';
    return MakeText(text);
}

_bstr_t FormatComErrorReport(const _com_error& error)
{
    const OLECHAR* message = error.ErrorMessage();
    std::u16string text(u"Report:\nDescription: ");
    text += error.Description().view();
    text += u"\nError Message: ";
    // The message's own line break is cut so that "Source" follows on the very next line; a null
    // message counts as empty.
    text += WithoutFinalLineBreak(message ? std::u16string_view(message) : std::u16string_view());
    text += u"\nSource: ";
    text += error.Source().view();
    text += u'\n';
    return MakeText(text);
}

CBaseException::CBaseException(const _bstr_t& location, WORD code, const _bstr_t& details)
    : m_location(location), m_details(details), m_code(code), m_hasError(true)
{}

// Carries its own message and sets no code; GetErrorText returns that message only while the code
// is ERR_NOT_SPECIFIED.
CBaseException::CBaseException(const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
    : m_location(location), m_details(details), m_message(message), m_hasError(true)
{}

CBaseException::CBaseException(const _bstr_t& location, const _com_error& error)
    : m_location(location), m_details(FormatComErrorReport(error)), m_code(ERR_COM_EXCEPTION), m_hasError(true)
{}

CBaseException::CBaseException(const _bstr_t& location, const std::exception& error)
    : m_location(location), m_details(error.what()), m_code(ERR_STD_EXCEPTION), m_hasError(true)
{}

// Copies the inner exception with its code, message and details, then puts the new location on top
// of its trace.
CBaseException::CBaseException(const _bstr_t& location, const CBaseException& inner) : CBaseException(inner)
{
    AddLocation(location);
}

CBaseException::CBaseException(const _bstr_t& location, const IBaseExceptionAdapter& adapter)
    : m_details(adapter.GetDetails()), m_code(adapter.GetErrorCode()), m_hasError(true)
{
    AddLocation(location);
}

CBaseException::~CBaseException() = default;

_bstr_t CBaseException::GetErrorText() const
{
    // Without a code there is no text to look up, so the message given at construction is the
    // error text.
    if (m_code == ERR_NOT_SPECIFIED)
        return m_message;
    // One locked lookup: a load between a key test and a separate read would
    // otherwise turn the text into the missing-text form.
    _bstr_t text;
    if (GetLanguageSupport()->TryGetText(GetErrorTextKey(), text))
        return text;
    // Reached when the loaded language has no entry for the key, so a coded error still gets a
    // text from the defaults.
    return GetDefaultErrorTexts()->GetText(m_code);
}

void CBaseException::Rethrow(const _bstr_t& location)
{
    AddLocation(location);
    // Throws a copy typed CBaseException, so handlers for a derived type will not catch it. This
    // object keeps the added location too.
    throw CBaseException(*this);
}

_bstr_t CBaseException::GetErrorTextKey() const
{
    return GetLanguageSupport()->GetErrorTextKey(m_code);
}

void CBaseException::AddLocation(const _bstr_t& location)
{
    // The newest location goes first: adding "B" to the trace "A" gives "B", a line feed and "A",
    // so the text reads from the outermost handler down to the throw site.
    std::u16string trace(location.view());
    trace += u'\n';
    trace += m_location.view();
    m_location = MakeText(trace);
}

void CBaseException::Assign(const CBaseException& other)
{
    *this = other;
}

HRESULT CBaseException::ReportErrorInfo(REFCLSID clsid, REFIID iid) const
{
    // Worked out first, because every path returns it, even when no error object can be made. Code
    // 548 (0x224) becomes 0x80040224.
    const HRESULT result = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, m_code);
    ICreateErrorInfoPtr created;
    if (FAILED(CreateErrorInfo(&created)) || !created)
        return result;
    // The error object is best effort: a step that fails leaves that field unset.
    (void)created->SetGUID(iid);
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId)
        (void)created->SetSource(progId);
    // The ProgID string is allocated for the caller, who must free it; freeing null after a failed
    // lookup does nothing.
    CoTaskMemFree(progId);
    _bstr_t description = GetErrorText();
    (void)created->SetDescription(description.GetBSTR());
    IErrorInfoPtr info;
    // SetErrorInfo takes an IErrorInfo, hence the query on the creating interface; it sets the
    // object for the calling thread, so this must run on the thread that returns the HRESULT.
    if (SUCCEEDED(created.QueryInterface(IID_IErrorInfo, &info)) && info)
        (void)SetErrorInfo(0, info);
    return result;
}
