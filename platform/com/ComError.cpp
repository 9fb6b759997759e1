// _com_error: the HRESULT exception of the COM support classes, with the
// accessors of the error object it carries and a short text for the HRESULT.
//
// The texts are our own short wordings for the HRESULTs the system meets.
// The range 0x80040200 to 0x8004FFFF belongs to interface-defined codes (the
// framework's own errors among them) and has no texts.
#include "platform/com/ComError.h"

#include "platform/com/ErrorInfo.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

struct MessageText
{
    HRESULT hr;
    const OLECHAR* text;
};

// Order matters only for duplicates, since the search takes the first row that matches. A new row
// must stay outside the interface-defined range, or the static_assert below stops the build.
constexpr MessageText kMessageTexts[] = {
    {S_OK, u"Success"},
    {S_FALSE, u"Success with a negative answer"},
    {E_NOTIMPL, u"Not implemented"},
    {E_NOINTERFACE, u"Interface not supported"},
    {E_POINTER, u"Invalid pointer"},
    {E_ABORT, u"Operation aborted"},
    {E_FAIL, u"Operation failed"},
    {E_UNEXPECTED, u"Unexpected failure"},
    {E_ACCESSDENIED, u"Access denied"},
    {E_HANDLE, u"Invalid handle"},
    {E_OUTOFMEMORY, u"Out of memory"},
    {E_INVALIDARG, u"Invalid argument"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u"File not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), u"Path not found"},
    {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), u"Too many open files"},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), u"Not enough memory"},
    {HRESULT_FROM_WIN32(ERROR_GEN_FAILURE), u"Device failure"},
    {HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), u"Already exists"},
    {DISP_E_TYPEMISMATCH, u"Type mismatch"},
    {DISP_E_OVERFLOW, u"Value out of range"},
    {DISP_E_BADVARTYPE, u"Bad variant type"},
    {STG_E_INVALIDFUNCTION, u"Invalid storage function"},
    {STG_E_READFAULT, u"Storage read fault"},
    {STG_E_MEDIUMFULL, u"Storage medium full"},
    {CLASS_E_NOAGGREGATION, u"Class cannot be aggregated"},
    {CLASS_E_CLASSNOTAVAILABLE, u"Class not available"},
    {REGDB_E_CLASSNOTREG, u"Class not registered"},
    {CO_E_NOTINITIALIZED, u"COM not initialised on this thread"},
    {CO_E_CLASSSTRING, u"Invalid class string"},
    {RPC_E_CHANGED_MODE, u"Apartment mode cannot be changed"},
    {RPC_E_DISCONNECTED, u"Object disconnected from its clients"},
    {RPC_E_WRONG_THREAD, u"Called on the wrong thread"},
};

// Both bounds are unsigned and inclusive. Failure HRESULTs are negative as signed numbers, so the
// comparisons cast to 32 bits unsigned first.
constexpr std::uint32_t kInterfaceCodesFirst = 0x80040200u;
constexpr std::uint32_t kInterfaceCodesLast = 0x8004FFFFu;

constexpr bool NoTextForInterfaceCodes()
{
    for (const MessageText& m : kMessageTexts)
    {
        auto bits = static_cast<std::uint32_t>(m.hr);
        if (bits >= kInterfaceCodesFirst && bits <= kInterfaceCodesLast)
            return false;
    }
    return true;
}
static_assert(NoTextForInterfaceCodes(), "interface-defined codes get the numbered fallback text");

// Compares the whole HRESULT, and null tells ErrorMessage to use the numbered text instead.
const OLECHAR* FindMessageText(HRESULT hr) noexcept
{
    auto found = std::find_if(std::begin(kMessageTexts), std::end(kMessageTexts),
                              [hr](const MessageText& m) { return m.hr == hr; });
    return found == std::end(kMessageTexts) ? nullptr : found->text;
}

/// Writes `prefix` and the digits of `value` in `base` (upper case) into `out`, NUL-terminated.
template <std::size_t N>
void WriteNumbered(OLECHAR (&out)[N], std::u16string_view prefix, std::uint32_t value, int base) noexcept
{
    // A 32-bit value needs at most 10 decimal or 8 hexadecimal digits, so to_chars cannot run out
    // of room and its result needs no check.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    OLECHAR* at = std::copy(prefix.begin(), prefix.end(), out);
    // to_chars writes hexadecimal letters in lower case, so they are raised here; decimal digits
    // sort below 'a' and pass unchanged.
    for (const char* d = digits; d != end; ++d)
        *at++ = static_cast<OLECHAR>(*d >= 'a' ? *d - 'a' + 'A' : *d);
    *at = u'\0';
}

// The longest result is "Unknown error 0x" with 8 digits and the NUL, 25 characters, which fits
// the 32 of m_fallbackMessage. WriteNumbered does not check the size, so a longer prefix must be
// counted again.
template <std::size_t N>
void WriteFallbackMessage(OLECHAR (&out)[N], HRESULT hr) noexcept
{
    auto bits = static_cast<std::uint32_t>(hr);
    // The lower bound is exclusive: 0x80040200 itself becomes "Unknown error 0x80040200", while
    // 0x80040201 gives number 1 and 0x8004FFFF gives 65023.
    if (bits > kInterfaceCodesFirst && bits <= kInterfaceCodesLast)
        WriteNumbered(out, u"IDispatch error #", (bits & 0xFFFFu) - 0x200u, 10);
    else
        WriteNumbered(out, u"Unknown error 0x", bits, 16);
}

} // namespace

_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool addRef) noexcept : m_hr(hr), m_info(info)
{
    // Without addRef the caller's reference passes to this object, and the destructor releases it.
    if (m_info && addRef)
        m_info->AddRef();
    // Written even when the table has a text for the HRESULT, so ErrorMessage only has to pick a
    // pointer and never formats.
    WriteFallbackMessage(m_fallbackMessage, m_hr);
}

_com_error::_com_error(const _com_error& other) noexcept : m_hr(other.m_hr), m_info(other.m_info)
{
    // Each copy holds its own reference, because each destructor releases one.
    if (m_info)
        m_info->AddRef();
    std::memcpy(m_fallbackMessage, other.m_fallbackMessage, sizeof m_fallbackMessage);
}

_com_error& _com_error::operator=(const _com_error& other) noexcept
{
    // Self-assignment is skipped, as memcpy must not be given overlapping buffers.
    if (this != &other)
    {
        // The new reference is taken before the old one is dropped, so an error object carried by
        // both sides has its count raised before it is lowered.
        if (other.m_info)
            other.m_info->AddRef();
        if (m_info)
            m_info->Release();
        m_hr = other.m_hr;
        m_info = other.m_info;
        std::memcpy(m_fallbackMessage, other.m_fallbackMessage, sizeof m_fallbackMessage);
    }
    return *this;
}

_com_error::~_com_error()
{
    if (m_info)
        m_info->Release();
}

IErrorInfo* _com_error::ErrorInfo() const noexcept
{
    if (m_info)
        m_info->AddRef();
    return m_info;
}

_bstr_t _com_error::Description() const
{
    BSTR text = nullptr;
    // Passing false makes the _bstr_t take over the BSTR the call allocated instead of copying it,
    // so it is freed exactly once.
    if (m_info && SUCCEEDED(m_info->GetDescription(&text)))
        return _bstr_t(text, false);
    return _bstr_t();
}

_bstr_t _com_error::Source() const
{
    BSTR text = nullptr;
    if (m_info && SUCCEEDED(m_info->GetSource(&text)))
        return _bstr_t(text, false);
    return _bstr_t();
}

::GUID _com_error::GUID() const
{
    ::GUID guid = GUID_NULL;
    // A failing call may have written to guid already, hence the reset.
    if (m_info && FAILED(m_info->GetGUID(&guid)))
        guid = GUID_NULL;
    return guid;
}

const OLECHAR* _com_error::ErrorMessage() const noexcept
{
    if (const OLECHAR* text = FindMessageText(m_hr))
        return text;
    return m_fallbackMessage;
}

void _com_issue_error(HRESULT hr)
{
    throw _com_error(hr);
}

void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid)
{
    IErrorInfo* info = nullptr;
    ISupportErrorInfo* support = nullptr;
    if (object && SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) &&
        support)
    {
        // Only S_OK means yes in both calls: S_FALSE is a success code that means no, so SUCCEEDED
        // would misread it. When the interface is not supported, GetErrorInfo is not called and
        // the thread's error object stays in its slot.
        if (support->InterfaceSupportsErrorInfo(riid) != S_OK || GetErrorInfo(0, &info) != S_OK)
            info = nullptr;
        // Released by hand before the throw, since no smart pointer would do it during unwinding.
        support->Release();
    }
    throw _com_error(hr, info, false); // takes over the reference GetErrorInfo gave
}
