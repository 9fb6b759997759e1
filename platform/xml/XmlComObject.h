// XmlComObject<I>: reference counting and QueryInterface for the small COM
// objects of the XML stand-in (node lists, attribute maps, parse errors,
// namespace lists) that implement one interface.
//
// An object starts with one reference, which its creator hands out; it
// deletes itself at the last Release. Counting is atomic.
//
//   class XmlParseError final : public XmlComObject<IXMLDOMParseError> { ... };
//   IXMLDOMParseError* error = new XmlParseError(info);   // one reference
#pragma once

#include "platform/com/ComTypes.h"

#include <atomic>

template <class I>
class XmlComObject : public I
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == uuidof<I>()) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override
    {
        ULONG count = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    XmlComObject() = default;
    virtual ~XmlComObject() = default;

private:
    std::atomic<ULONG> m_references{1};
};
