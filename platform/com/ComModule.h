// The module object: one per library (or program), counting the locks that keep
// the library loaded and knowing the library's own handle.
//
// Objects, class objects handed out, LockServer(TRUE) and code such as threads
// (Lock/Unlock) each hold a lock. The templates reach the module of the library
// they are compiled into through GetThisModule(), a hidden function each library
// defines once with one of the macros below; no platform symbol is involved, so
// every library counts its own locks. Being a function, it lets the library's
// list of process-wide objects construct the module first.
//
//   // TMX330Module.h (CDllModule: DllModule.h)
//   class CTMX330Module : public CDllModule<CTMX330Module>
//   {
//   public:
//       static RegistrationData GetLibraryRegistration();   // module name, AppID, type library
//       BEGIN_OBJECT_MAP()
//           OBJECT_ENTRY(CDTMCore)
//       END_OBJECT_MAP()
//   };
//   // TMX330Module.cpp
//   DTM_DECLARE_DLL_MODULE(CTMX330Module)   // module object and the four entry points
//
//   // a test program that creates CComObject<T> without exporting anything
//   DTM_DECLARE_MODULE(CComModule)
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinTypes.h"

#include <atomic>

/// The lock count and handle of one library. Never destroyed before the
/// library's other objects: its destructor is trivial.
class CComModule
{
public:
    CComModule() noexcept : m_module(GetModuleFromAddress(this)) {}
    CComModule(const CComModule&) = delete;
    CComModule& operator=(const CComModule&) = delete;

    /// Adds a lock and answers the new count.
    LONG Lock() noexcept { return ++m_lockCount; }
    /// Removes a lock and answers the new count.
    LONG Unlock() noexcept { return --m_lockCount; }
    LONG GetLockCount() const noexcept { return m_lockCount.load(); }

    /// The handle of the library (or program) this module object lives in.
    HMODULE GetModuleInstance() const noexcept { return m_module; }

private:
    std::atomic<LONG> m_lockCount{0};
    HMODULE m_module;
};

/// This library's module object, defined once per library by DTM_DECLARE_MODULE
/// or DTM_DECLARE_DLL_MODULE. Hidden, so each library binds to its own.
__attribute__((visibility("hidden"))) CComModule& GetThisModule();

/// Defines GetThisModule() with a module object of class ModuleClass, built on first use.
#define DTM_DECLARE_MODULE(ModuleClass)                                                                                \
    CComModule& GetThisModule()                                                                                        \
    {                                                                                                                  \
        static ModuleClass s_module;                                                                                   \
        return s_module;                                                                                               \
    }

#define DTM_ENTRY_POINT extern "C" __attribute__((visibility("default")))

/// Defines GetThisModule() and the library's four exported entry points, which
/// forward to the module object of ModuleClass (a CDllModule).
#define DTM_DECLARE_DLL_MODULE(ModuleClass)                                                                            \
    DTM_DECLARE_MODULE(ModuleClass)                                                                                    \
    DTM_ENTRY_POINT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object)                             \
    {                                                                                                                  \
        return static_cast<ModuleClass&>(GetThisModule()).DllGetClassObject(clsid, riid, object);                      \
    }                                                                                                                  \
    DTM_ENTRY_POINT HRESULT DllCanUnloadNow()                                                                          \
    {                                                                                                                  \
        return static_cast<ModuleClass&>(GetThisModule()).DllCanUnloadNow();                                           \
    }                                                                                                                  \
    DTM_ENTRY_POINT HRESULT DllRegisterServer()                                                                        \
    {                                                                                                                  \
        return static_cast<ModuleClass&>(GetThisModule()).DllRegisterServer();                                         \
    }                                                                                                                  \
    DTM_ENTRY_POINT HRESULT DllUnregisterServer()                                                                      \
    {                                                                                                                  \
        return static_cast<ModuleClass&>(GetThisModule()).DllUnregisterServer();                                       \
    }
