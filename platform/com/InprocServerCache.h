// The process-wide cache of loaded in-process libraries: one handle per
// canonical path, loaded when a class of it is first asked for and unloaded
// only by CoFreeUnusedLibraries when the library agrees.
//
// A library is loaded only after its file passes the trusted-file rule
// (TrustedFiles.h): otherwise E_ACCESSDENIED and nothing is loaded. A file the
// loader refuses, or one without DllGetClassObject, gives CO_E_ERRORINDLL; the
// loader's text is kept in the error object. No lock is held while library
// code runs (static constructors, entry points), so creation may nest: a
// library's constructors or final construction may create classes of other
// libraries. A second thread asking for a library that is being loaded waits
// for the first; the loading thread itself asking for it again gets
// CO_E_ERRORINDLL instead of waiting for itself. Static constructors should
// create built-in classes only: one that waits here for a library another
// thread is loading would hold the system loader's lock that thread needs.
//
//   void* factory = nullptr;
//   HRESULT hr = GetInprocServerClassObject(u"/opt/dtm/lib/libTMX330.so", clsid, IID_IClassFactory, &factory);
#pragma once

#include "platform/com/ClassFactory.h"

#include <string>

/// The entry points of a loaded library; those it lacks are null, except
/// DllGetClassObject, which every loaded library has.
struct InprocServerEntryPoints
{
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    LPFNREGISTERSERVER registerServer = nullptr;
    LPFNREGISTERSERVER unregisterServer = nullptr;
};

/// Loads the library at `path` (once) and answers its entry points. E_ACCESSDENIED
/// for a refused file, CO_E_ERRORINDLL for a missing or unloadable one; `message`
/// then says why. The library stays loaded until CoFreeUnusedLibraries unloads it.
[[nodiscard]] DTM_PLATFORM_API HRESULT LoadInprocServer(const std::u16string& path, InprocServerEntryPoints& entries,
                                                        std::u16string& message);

/// Loads the library at `path` as LoadInprocServer does and asks its
/// DllGetClassObject for `clsid`. Failures leave an error object saying why.
[[nodiscard]] DTM_PLATFORM_API HRESULT GetInprocServerClassObject(const std::u16string& path, REFCLSID clsid,
                                                                  REFIID riid, void** object);
