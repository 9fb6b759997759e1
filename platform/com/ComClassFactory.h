// CComClassFactory: the class object a library hands out for one of its
// classes, creating objects through the class's creator function.
//
// It is itself a CComObject, so each factory handed out holds a lock on its
// library while it lives; LockServer adds and removes further locks. No class
// can be aggregated: an outer object gets CLASS_E_NOAGGREGATION.
//
//   CComObject<CComClassFactory>* factory = nullptr;
//   CComObject<CComClassFactory>::CreateInstance(&factory);
//   factory->SetCreator(&CComCoClass<CThing, &CLSID_Thing>::CreateObject);
#pragma once

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObjectRoot.h"

/// Creates one object and answers its interface `riid` in `*object`, which is
/// never null on entry and null after a failure.
using ObjectCreator = HRESULT (*)(REFIID riid, void** object);

class CComClassFactory : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory
{
public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    /// The class's creator; set once, before the factory is handed out.
    void SetCreator(ObjectCreator creator) noexcept { m_creator = creator; }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (!m_creator)
            return E_UNEXPECTED;
        HRESULT hr = m_creator(riid, object);
        if (FAILED(hr))
            *object = nullptr;
        return hr;
    }

    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            GetThisModule().Lock();
        else
            GetThisModule().Unlock();
        return S_OK;
    }

private:
    ObjectCreator m_creator = nullptr;
};
