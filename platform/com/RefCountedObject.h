// CRefCountedObject<Interfaces...>: reference counting and QueryInterface for
// the platform's own small COM objects (memory streams, error objects, class
// objects of built-in classes, XML node lists and maps, the schema cache).
//
// The object implements every listed interface. QueryInterface answers
// IUnknown with the first of them and each listed interface with itself. An
// object starts with one reference, which its creator hands out; counting is
// atomic, so references may be taken and dropped on any thread, and the last
// Release deletes the object.
//
//   class CErrorObject final : public CRefCountedObject<IErrorInfo, ICreateErrorInfo> { ... };
//   IErrorInfo* info = new CErrorObject;   // one reference, the caller's
#pragma once

#include "platform/com/ComTypes.h"

#include <atomic>

template <class First, class... Others>
class CRefCountedObject : public First, public Others...
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown || riid == uuidof<First>())
            *object = static_cast<First*>(this);
        else
            (void)(... || Answer<Others>(riid, object));
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override
    {
        const ULONG count = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    CRefCountedObject() = default;
    virtual ~CRefCountedObject() = default;

private:
    template <class I>
    bool Answer(REFIID riid, void** object)
    {
        if (riid != uuidof<I>())
            return false;
        *object = static_cast<I*>(this);
        return true;
    }

    std::atomic<ULONG> m_references{1};
};
