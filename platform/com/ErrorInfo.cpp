// Error objects and the per-thread error object slot.
//
// CreateErrorInfo makes one object that is written through ICreateErrorInfo
// and read through IErrorInfo. SetErrorInfo/GetErrorInfo keep at most one
// error object per thread; the slot gives up its reference when the thread ends.
#include "platform/com/ErrorInfo.h"

#include "platform/com/RefCountedObject.h"

#include <mutex>
#include <new>
#include <utility>

namespace {

// The error object. Its texts may be read on a thread other than the writer's
// (a _com_error copied into another thread keeps it), so they are locked.
class CErrorObject final : public CRefCountedObject<IErrorInfo, ICreateErrorInfo>
{
public:
    HRESULT SetGUID(REFGUID guid) override
    {
        std::lock_guard lock(m_mutex);
        m_guid = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return Store(m_source, source); }
    HRESULT SetDescription(LPOLESTR description) override { return Store(m_description, description); }
    HRESULT SetHelpFile(LPOLESTR helpFile) override { return Store(m_helpFile, helpFile); }
    HRESULT SetHelpContext(DWORD helpContext) override
    {
        std::lock_guard lock(m_mutex);
        m_helpContext = helpContext;
        return S_OK;
    }

    HRESULT GetGUID(GUID* guid) override
    {
        if (!guid)
            return E_INVALIDARG;
        std::lock_guard lock(m_mutex);
        *guid = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Load(m_source, source); }
    HRESULT GetDescription(BSTR* description) override { return Load(m_description, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Load(m_helpFile, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override
    {
        if (!helpContext)
            return E_INVALIDARG;
        std::lock_guard lock(m_mutex);
        *helpContext = m_helpContext;
        return S_OK;
    }

private:
    ~CErrorObject() override = default;

    HRESULT Store(_bstr_t& field, LPOLESTR text)
    {
        try
        {
            _bstr_t copy(static_cast<const OLECHAR*>(text));
            std::lock_guard lock(m_mutex);
            field = std::move(copy);
            return S_OK;
        }
        catch (...)
        {
            return E_OUTOFMEMORY;
        }
    }
    /// A copy the caller frees; null when the text was never set.
    HRESULT Load(const _bstr_t& field, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        try
        {
            std::lock_guard lock(m_mutex);
            *out = field.copy();
            return S_OK;
        }
        catch (...)
        {
            return E_OUTOFMEMORY;
        }
    }

    std::mutex m_mutex;
    GUID m_guid{};           // guarded by m_mutex
    _bstr_t m_source;        // guarded by m_mutex
    _bstr_t m_description;   // guarded by m_mutex
    _bstr_t m_helpFile;      // guarded by m_mutex
    DWORD m_helpContext = 0; // guarded by m_mutex
};

// The calling thread's error object; released when the thread ends.
struct ErrorInfoSlot
{
    ErrorInfoSlot() = default;
    ErrorInfoSlot(const ErrorInfoSlot&) = delete;
    ErrorInfoSlot& operator=(const ErrorInfoSlot&) = delete;
    ~ErrorInfoSlot()
    {
        if (IErrorInfo* left = std::exchange(info, nullptr))
            left->Release();
    }

    IErrorInfo* info = nullptr; // owned reference, may be null
};

thread_local ErrorInfoSlot t_errorInfo;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** created)
{
    if (!created)
        return E_INVALIDARG;
    CErrorObject* object = new (std::nothrow) CErrorObject();
    *created = object;
    return object ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    if (info)
        info->AddRef();
    // Release the old object only after the slot holds the new one: its last
    // Release may run code that reads the slot.
    if (IErrorInfo* old = std::exchange(t_errorInfo.info, info))
        old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *info = std::exchange(t_errorInfo.info, nullptr);
    return *info ? S_OK : S_FALSE;
}
