// CDispatchProxy<I>: the base of the proxies of dual interfaces, which adds the
// four IDispatch methods to CInterfaceProxy<I>.
//
// GetTypeInfoCount, GetIDsOfNames and Invoke run on the owner's thread like any
// other method (their arguments are passed as they are, interfaces inside the
// VARIANTs unwrapped). GetTypeInfo answers E_NOTIMPL at once: the stand-in has no
// type information to hand across.
//
//   class CThingProxy final : public CDispatchProxy<IThing>
//   {
//   public:
//       using CDispatchProxy::CDispatchProxy;
//       HRESULT GetName(BSTR* name) override { return Forward(&IThing::GetName, name); }
//   };
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceProxy.h"

#include <type_traits>
#include <utility>

template <class Interface>
class CDispatchProxy : public CInterfaceProxy<Interface>
{
    static_assert(std::is_base_of_v<IDispatch, Interface>, "a dual interface derives from IDispatch");

public:
    explicit CDispatchProxy(CApartmentObjectRef&& target) noexcept : CInterfaceProxy<Interface>(std::move(target)) {}

    HRESULT GetTypeInfoCount(UINT* count) override { return this->Forward(&IDispatch::GetTypeInfoCount, count); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override
    {
        if (typeInfo)
            *typeInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT nameCount, LCID locale, DISPID* ids) override
    {
        return this->Forward(&IDispatch::GetIDsOfNames, riid, names, nameCount, locale, ids);
    }
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override
    {
        return this->Forward(&IDispatch::Invoke, member, riid, locale, flags, params, result, exception, argumentError);
    }

protected:
    ~CDispatchProxy() override = default;
};
