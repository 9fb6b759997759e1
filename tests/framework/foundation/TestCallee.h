// ITestCallee: a small interface with a proxy, so tests can call an object of one
// apartment from another and see on which thread each call ran.
//
//   RegisterTestCalleeProxy();
//   ITestCalleePtr callee(new CTestCallee(&destroyedOn), false);
//   DWORD ranOn = 0;
//   callee->WhereAmI(&ranOn);
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceProxy.h"
#include "platform/win32/CurrentThread.h"

#include <atomic>

struct ITestCallee : IUnknown
{
    /// The id of the thread this call runs on.
    virtual HRESULT WhereAmI(DWORD* threadId) = 0;
    /// Calls `other->WhereAmI` from this object: the thread of this call and of the other's.
    virtual HRESULT CallBack(ITestCallee* other, DWORD* ownThread, DWORD* otherThread) = 0;

protected:
    ~ITestCallee() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestCallee, "3B7C2E51-8F4A-4D1E-9A63-5C0B7E2D9F11")
DTM_SMARTPTR_TYPEDEF(ITestCallee);

class CTestCalleeProxy final : public CInterfaceProxy<ITestCallee>
{
public:
    using CInterfaceProxy::CInterfaceProxy;
    HRESULT WhereAmI(DWORD* threadId) override { return Forward(&ITestCallee::WhereAmI, threadId); }
    HRESULT CallBack(ITestCallee* other, DWORD* ownThread, DWORD* otherThread) override
    {
        return Forward(&ITestCallee::CallBack, other, ownThread, otherThread);
    }
};

inline void RegisterTestCalleeProxy()
{
    static const bool registered = [] {
        RegisterInterfaceProxy(IID_ITestCallee, &CreateInterfaceProxy<CTestCalleeProxy>);
        return true;
    }();
    static_cast<void>(registered);
}

/// Starts with one reference, which the creator owns. Its final release writes the
/// releasing thread's id to `destroyedOn`.
class CTestCallee final : public ITestCallee
{
public:
    explicit CTestCallee(std::atomic<DWORD>* destroyedOn = nullptr) : m_destroyedOn(destroyedOn) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_ITestCallee)
            return E_NOINTERFACE;
        *object = static_cast<ITestCallee*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
        {
            if (m_destroyedOn)
                *m_destroyedOn = GetCurrentThreadId();
            delete this;
        }
        return left;
    }

    HRESULT WhereAmI(DWORD* threadId) override
    {
        *threadId = GetCurrentThreadId();
        return S_OK;
    }
    HRESULT CallBack(ITestCallee* other, DWORD* ownThread, DWORD* otherThread) override
    {
        *ownThread = GetCurrentThreadId();
        return other->WhereAmI(otherThread);
    }

private:
    ~CTestCallee() = default;

    std::atomic<ULONG> m_refs{1};
    std::atomic<DWORD>* m_destroyedOn;
};

/// True when `object` is a proxy rather than a real object.
inline bool IsProxy(IUnknown* object)
{
    void* marker = nullptr;
    if (FAILED(object->QueryInterface(IID_IInterfaceProxyMarker, &marker)) || !marker)
        return false;
    static_cast<IUnknown*>(marker)->Release();
    return true;
}
