// CDllModule<T>: the module object of an in-process library, the base of
// CTMX330Module and its siblings. It keeps the object map (class id, creator,
// registration data of each creatable class) and implements the library's four
// entry points, which DTM_DECLARE_DLL_MODULE (ComModule.h) exports.
//
// T supplies its object map and `static RegistrationData GetLibraryRegistration()`
// with the library's own part (module name, AppID, type libraries); the classes'
// part comes from the map, the library path from the module handle.
//
//   class CSatelliteModule : public CDllModule<CSatelliteModule>
//   {
//   public:
//       static RegistrationData GetLibraryRegistration();
//       BEGIN_OBJECT_MAP()
//           OBJECT_ENTRY(CChannelDictionary)
//       END_OBJECT_MAP()
//   };
//   DTM_DECLARE_DLL_MODULE(CSatelliteModule)
#pragma once

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComClassFactory.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/ComModule.h"
#include "platform/com/RegistrationData.h"
#include "platform/win32/Module.h"

#include <new>
#include <span>
#include <utility>

/// One creatable class of a library.
struct ObjectMapEntry
{
    const CLSID& (*clsid)() noexcept;
    ObjectCreator create;
    ClassRegistration (*registration)();
};

template <class T>
class CDllModule : public CComModule
{
public:
    /// A new class object for `clsid` (holding a lock on the library while it
    /// lives), queried for `riid`. E_POINTER for a null `object`;
    /// CLASS_E_CLASSNOTAVAILABLE for a class the library does not serve.
    HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const ObjectMapEntry* entry = FindObject(clsid);
        if (!entry)
            return CLASS_E_CLASSNOTAVAILABLE;
        CComObject<CComClassFactory>* factory = nullptr;
        HRESULT hr = CComObject<CComClassFactory>::CreateInstance(&factory);
        if (FAILED(hr))
            return hr;
        factory->SetCreator(entry->create);
        factory->AddRef();
        hr = factory->QueryInterface(riid, object);
        factory->Release();
        return hr;
    }

    /// S_OK when no object, class object or other lock of the library is left; else S_FALSE.
    HRESULT DllCanUnloadNow() const noexcept { return GetLockCount() == 0 ? S_OK : S_FALSE; }

    /// Writes the library's registry file (WriteClassRegistration).
    HRESULT DllRegisterServer()
    {
        try
        {
            RegistrationData data = GetRegistrationData();
            if (data.modulePath.empty())
                return E_UNEXPECTED;
            return WriteClassRegistration(data);
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
    }

    /// Removes the library's registry file; S_OK also when there is none.
    HRESULT DllUnregisterServer()
    {
        try
        {
            return RemoveClassRegistration(T::GetLibraryRegistration().moduleName);
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
    }

    /// Everything DllRegisterServer writes. Classes without AppID or type
    /// library get the library's AppID and its first type library.
    RegistrationData GetRegistrationData() const
    {
        RegistrationData data = T::GetLibraryRegistration();
        data.modulePath = GetModuleFilePath(GetModuleInstance());
        for (const ObjectMapEntry& entry : T::GetObjectMap())
        {
            ClassRegistration registration = entry.registration();
            if (registration.appId == GUID_NULL)
                registration.appId = data.appId;
            if (registration.typeLibId == GUID_NULL && !data.typeLibraries.empty())
                registration.typeLibId = data.typeLibraries.front().libId;
            data.classes.push_back(std::move(registration));
        }
        return data;
    }

private:
    static const ObjectMapEntry* FindObject(REFCLSID clsid) noexcept
    {
        for (const ObjectMapEntry& entry : T::GetObjectMap())
            if (entry.clsid() == clsid)
                return &entry;
        return nullptr;
    }
};

/// The object map of a module class: the classes DllGetClassObject serves.
#define BEGIN_OBJECT_MAP()                                                                                             \
    static std::span<const ObjectMapEntry> GetObjectMap() noexcept                                                     \
    {                                                                                                                  \
        static constexpr ObjectMapEntry entries[] = {
/// A class derived from CComCoClass with DECLARE_REGISTRY_DATA.
#define OBJECT_ENTRY(Class) {&Class::GetObjectCLSID, &Class::CreateObject, &Class::GetClassRegistration},

#define END_OBJECT_MAP()                                                                                               \
    }                                                                                                                  \
    ;                                                                                                                  \
    return entries;                                                                                                    \
    }
