// IClassFactory: the class object through which a library creates objects of
// one class, and the four entry points every in-process library exports.
//
// A library hands out a class object from DllGetClassObject; CoCreateInstance
// asks it for one object and releases it again. The entry-point types are the
// ones the module cache looks up in a loaded library.
//
//   IClassFactory* factory = nullptr;
//   CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
//                    reinterpret_cast<void**>(&factory));
//   factory->CreateInstance(nullptr, IID_IUnknown, &object);
#pragma once

#include "platform/com/ComTypes.h"

struct IClassFactory : IUnknown
{
    /// Creates one object and answers its interface `riid` in `*object` (null on
    /// failure). E_POINTER for a null `object`; CLASS_E_NOAGGREGATION for an outer object.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    /// TRUE adds a lock on the library, FALSE removes one; a locked library is not unloaded.
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};
DTM_DECLARE_INTERFACE_ID(IClassFactory, "00000001-0000-0000-C000-000000000046")

/// The entry points of an in-process library, looked up by these names.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID riid, LPVOID* object);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();
