// CComPtr<T> and CComQIPtr<T>: the class templates' spelling of the owning
// interface pointer, built on _com_ptr_t (ComPtr.h) with its rules.
//
// A reference is taken on store and released on drop; storing another
// interface queries it (E_NOINTERFACE gives null, any other failure throws
// _com_error); `->` on null throws _com_error(E_POINTER). CComQIPtr names the
// query in its type; both behave alike.
//
//   CComPtr<IChannelDictionary> dictionary;
//   HRESULT hr = dictionary.CoCreateInstance(u"PelvaneSatellite_01.ChannelDictionary");
//   CComQIPtr<IChannelDictionaryAdmin> admin(dictionary);   // null when not offered
#pragma once

#include "platform/com/ComPtr.h"

template <class T>
class CComPtr : public _com_ptr_t<T>
{
    using Base = _com_ptr_t<T>;

public:
    using Base::Base;
    using Base::operator=;
    using Base::QueryInterface;
    CComPtr() noexcept = default;
    CComPtr(const CComPtr&) noexcept = default;
    CComPtr(CComPtr&&) noexcept = default;
    CComPtr& operator=(const CComPtr&) noexcept = default;
    CComPtr& operator=(CComPtr&&) noexcept = default;
    ~CComPtr() = default;

    /// CreateInstance by CLSID; null and the HRESULT on failure.
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        return this->CreateInstance(clsid, outer, context);
    }
    /// CreateInstance by ProgID or braced CLSID text.
    HRESULT CoCreateInstance(LPCOLESTR progIdOrClsidText, IUnknown* outer = nullptr,
                             DWORD context = CLSCTX_ALL) noexcept
    {
        return this->CreateInstance(progIdOrClsidText, outer, context);
    }

    /// Hands a new reference to `*out`. E_POINTER for a null `out`; a null pointer copies null.
    HRESULT CopyTo(T** out) const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = this->GetInterfacePtr();
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }

    /// Queries for Q; E_POINTER when this pointer or `out` is null.
    template <class Q>
    HRESULT QueryInterface(Q** out) const noexcept
    {
        return Base::QueryInterface(uuidof<Q>(), out);
    }

    /// True when both reach the same object (or both are null).
    bool IsEqualObject(IUnknown* other) const noexcept { return *this == other; }
};

template <class T, const IID* piid = &uuidof<T>()>
class CComQIPtr : public CComPtr<T>
{
    static_assert(*piid == uuidof<T>(), "the id of a CComQIPtr is its interface's id");

public:
    using CComPtr<T>::CComPtr;
    using CComPtr<T>::operator=;
    CComQIPtr() noexcept = default;
    CComQIPtr(const CComQIPtr&) noexcept = default;
    CComQIPtr(CComQIPtr&&) noexcept = default;
    CComQIPtr& operator=(const CComQIPtr&) noexcept = default;
    CComQIPtr& operator=(CComQIPtr&&) noexcept = default;
    ~CComQIPtr() = default;
};
