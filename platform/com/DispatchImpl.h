// IDispatchImpl: the dispatch part of a dual interface, as far as the stand-in
// has one.
//
// There is no invocation through type information here: GetTypeInfoCount
// answers 0 and the other three dispatch methods E_NOTIMPL. The type library
// and version that would serve the interface are kept as data.
//
//   class CDTMCore : ...,
//       public IDispatchImpl<IDtm, &IID_IDtm, &LIBID_Fdt100, 1, 20100>, ...
#pragma once

#include "platform/com/Dispatch.h"

template <class T, const IID* piid = &uuidof<T>(), const GUID* plibid = &GUID_NULL, WORD majorVersion = 1,
          WORD minorVersion = 0>
class IDispatchImpl : public T
{
public:
    static const IID& GetDispatchInterfaceId() noexcept { return *piid; }
    /// The type library that describes the interface; GUID_NULL when none is named.
    static const GUID& GetTypeLibraryId() noexcept { return *plibid; }
    static constexpr WORD kTypeLibraryMajorVersion = majorVersion;
    static constexpr WORD kTypeLibraryMinorVersion = minorVersion;

    /// 0 type infos; E_POINTER for a null `count`.
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override
    {
        if (typeInfo)
            *typeInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

protected:
    ~IDispatchImpl() = default;
};
