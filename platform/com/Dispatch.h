// IDispatch: the late-bound face that dual interfaces derive from.
//
// The stand-in has no invocation machinery, no type libraries and no type
// information: the interface exists so that dual interfaces keep their
// virtual-table shape (IUnknown in slots 0-2, these four in slots 3-6, the
// interface's own methods from slot 7 on). Implementations answer
// E_NOTIMPL, or 0 type infos from GetTypeInfoCount.
//
//   struct IDtm : IDispatch { virtual HRESULT Environment(...) = 0; ... };
#pragma once

#include "platform/com/Bstr.h"

using SCODE = LONG;
using DISPID = LONG;
using PVOID = void*;

struct ITypeInfo;
struct VARIANT;
using VARIANTARG = VARIANT;

// The arguments of an Invoke call, last argument first.
struct DISPPARAMS
{
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// The exception an Invoke call may report.
struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO* info);
    SCODE scode;
};

struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT nameCount, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};
DTM_DECLARE_INTERFACE_ID(IDispatch, "00020400-0000-0000-C000-000000000046")
