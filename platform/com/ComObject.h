// CComObject<T>: the object class that gives a class built on CComObjectRootEx
// its IUnknown (QueryInterface through the interface map, AddRef, Release) and
// a virtual destructor.
//
// An object holds a lock on its library's module from construction to the end
// of its destruction: the lock is its first base, so every destructor of the
// class runs while the library is still locked (a destructor that waits with a
// message pump may meet a CoFreeUnusedLibraries dispatched meanwhile, which
// must not unload the code the destructor returns into). CreateInstance runs FinalConstruct under a temporary reference,
// so the class may query itself there; the object then has no reference, and
// the caller takes the first one. Objects of classes without a class id (a
// channel, an events sink) are made this way directly.
//
//   CComObject<CChannel>* channel = nullptr;
//   HRESULT hr = CComObject<CChannel>::CreateInstance(&channel);   // count 0
//   if (SUCCEEDED(hr)) { IFdtChannelPtr held(channel); ... }        // count 1
#pragma once

#include "platform/com/ComError.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObjectRoot.h"

#include <new>

namespace platform_internal {

/// A lock on this library's module for the lifetime of the object it is a base of.
class CObjectModuleLock
{
protected:
    CObjectModuleLock() noexcept { GetThisModule().Lock(); }
    ~CObjectModuleLock() { GetThisModule().Unlock(); }
    CObjectModuleLock(const CObjectModuleLock&) = delete;
    CObjectModuleLock& operator=(const CObjectModuleLock&) = delete;
};

} // namespace platform_internal

template <class Base>
class CComObject : private platform_internal::CObjectModuleLock, public Base
{
public:
    CComObject() = default;
    CComObject(const CComObject&) = delete;
    CComObject& operator=(const CComObject&) = delete;

    virtual ~CComObject()
    {
        // A count that AddRef/Release pairs inside FinalRelease cannot bring to 0 again.
        this->m_dwRef = kDestroying;
        this->FinalRelease();
    }

    HRESULT QueryInterface(REFIID iid, void** object) override { return this->_InternalQueryInterface(iid, object); }
    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override
    {
        ULONG left = this->InternalRelease();
        if (left == 0)
            delete this;
        return left;
    }

    /// QueryInterface for the id of Q.
    template <class Q>
    HRESULT QueryInterface(Q** object)
    {
        return QueryInterface(uuidof<Q>(), reinterpret_cast<void**>(object));
    }

    /// Makes a new object without reference. E_POINTER for a null `created`;
    /// E_OUTOFMEMORY when memory is short. A failing FinalConstruct (or one that
    /// throws _com_error) destroys the object and is the result, with `*created`
    /// null. Other exceptions pass on, the object destroyed.
    static HRESULT CreateInstance(CComObject** created)
    {
        if (!created)
            return E_POINTER;
        *created = nullptr;
        CComObject* object = nullptr;
        try
        {
            object = new (std::nothrow) CComObject();
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        catch (const _com_error& e)
        {
            return e.Error();
        }
        if (!object)
            return E_OUTOFMEMORY;
        HRESULT hr = S_OK;
        object->InternalFinalConstructAddRef();
        try
        {
            hr = object->FinalConstruct();
        }
        catch (const std::bad_alloc&)
        {
            hr = E_OUTOFMEMORY;
        }
        catch (const _com_error& e)
        {
            hr = e.Error();
        }
        catch (...)
        {
            object->InternalFinalConstructRelease();
            delete object;
            throw;
        }
        object->InternalFinalConstructRelease();
        if (FAILED(hr))
        {
            delete object;
            return hr;
        }
        *created = object;
        return hr;
    }

private:
    static constexpr ULONG kDestroying = 0x40000000u;
};
