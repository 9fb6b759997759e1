#include "platform/com/ComError.h"

#include "platform/com/ErrorInfo.h"

// Placeholder body: message texts are completed with the error objects.

_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool addRef) noexcept : m_hr(hr), m_info(info)
{
    if (m_info && addRef)
        m_info->AddRef();
}

_com_error::_com_error(const _com_error& other) noexcept : m_hr(other.m_hr), m_info(other.m_info)
{
    if (m_info)
        m_info->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) noexcept
{
    if (this != &other) {
        if (other.m_info)
            other.m_info->AddRef();
        if (m_info)
            m_info->Release();
        m_hr = other.m_hr;
        m_info = other.m_info;
        m_message = _bstr_t();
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

void _com_issue_error(HRESULT hr)
{
    throw _com_error(hr);
}
