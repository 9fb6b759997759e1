// _com_error: the exception of the compiler's COM support classes.
//
// It carries an HRESULT and, optionally, the error object that was current
// when the failure was seen. It has no base class, like the original, so a
// catch of std::exception never takes it.
//
//   if (FAILED(hr)) _com_issue_error(hr);
#pragma once

#include "platform/com/Bstr.h"

struct IErrorInfo;

class DTM_PLATFORM_API _com_error
{
public:
    /// Keeps `info`; AddRefs it only when `addRef` is true (the original's contract).
    explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false) noexcept;
    _com_error(const _com_error& other) noexcept;
    _com_error& operator=(const _com_error& other) noexcept;
    ~_com_error();

    HRESULT Error() const noexcept { return m_hr; }
    /// The error object with a new reference the caller releases; null without one.
    IErrorInfo* ErrorInfo() const noexcept;
    /// The error object's description; empty without error object.
    _bstr_t Description() const;
    /// The error object's source; empty without error object.
    _bstr_t Source() const;
    /// The error object's GUID; GUID_NULL without one.
    ::GUID GUID() const;
    /// A short text for the HRESULT, valid while this object lives. HRESULTs
    /// without a text give "IDispatch error #N" for 0x80040201 to 0x8004FFFF
    /// (N = low word - 0x200) and "Unknown error 0x" + upper-case hexadecimal otherwise.
    const OLECHAR* ErrorMessage() const noexcept;

private:
    HRESULT m_hr;
    IErrorInfo* m_info;            // owned reference, may be null
    OLECHAR m_fallbackMessage[32]; // the text for HRESULTs without one, made at construction
};

/// Throws _com_error(hr).
[[noreturn]] DTM_PLATFORM_API void _com_issue_error(HRESULT hr);
/// Throws _com_error(hr) carrying the thread's error object when `object` says,
/// through ISupportErrorInfo, that its interface `riid` leaves one; the error
/// object is then taken out of the thread's slot.
[[noreturn]] DTM_PLATFORM_API void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid);
