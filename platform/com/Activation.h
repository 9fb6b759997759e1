// Object creation and class identifiers: CoCreateInstance, CoGetClassObject,
// OleRun, ProgIDs, the CLSID texts and task memory.
//
// A class is looked up first among the platform's built-in classes
// (BuiltInClasses.h), then in the class registry of installed libraries
// (ClassRegistry.h), whose library is loaded through the module cache
// (InprocServerCache.h) and asked for its class object. Every class lives in
// process and none can be aggregated. Libraries are unloaded only by
// CoFreeUnusedLibraries. No caller's apartment is checked.
//
//   IXMLDOMDocumentPtr doc;
//   HRESULT hr = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL,
//                                 IID_IXMLDOMDocument, reinterpret_cast<void**>(&doc));
//   CLSID clsid{};
//   hr = CLSIDFromProgID(u"TMX330.DTMCore", &clsid);   // versioned or version-independent
#pragma once

#include "platform/com/ComTypes.h"

#include <cstddef>

/// A registered library cannot be loaded or has no DllGetClassObject.
inline constexpr HRESULT CO_E_ERRORINDLL = HResult(0x800401F9u);

/// Creates an object of class `clsid` and answers its interface `riid` in `*object`
/// (null on failure). E_POINTER for a null `object`; CLASS_E_NOAGGREGATION when
/// `outer` is given; REGDB_E_CLASSNOTREG for an unknown class or a context without
/// CLSCTX_INPROC_SERVER; E_NOINTERFACE when the object lacks `riid`; the answers
/// of CoGetClassObject for a registered class, and the failure of its final construction.
DTM_PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

/// The class object of `clsid` (IClassFactory, ClassFactory.h), queried for `riid`.
/// `serverInfo` is not used. E_POINTER for a null `object`; REGDB_E_CLASSNOTREG for
/// an unknown class or a context without CLSCTX_INPROC_SERVER; E_ACCESSDENIED for
/// an untrusted registry or library file (nothing is loaded); CO_E_ERRORINDLL for
/// a library that cannot be loaded or has no entry point (the error object keeps
/// the loader's text); CLASS_E_CLASSNOTAVAILABLE when the library does not serve the class.
DTM_PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid, void** object);

/// Unloads every loaded library whose DllCanUnloadNow answers S_OK (its static
/// destructors run). Call it only while no other thread is releasing the last
/// object of such a library.
DTM_PLATFORM_API void CoFreeUnusedLibraries();

/// Puts an object into its running state. Every object here runs from its
/// creation, so any object gives S_OK; E_INVALIDARG for null.
DTM_PLATFORM_API HRESULT OleRun(IUnknown* object);

/// The versioned ProgID of a registered class, in task memory the caller frees
/// with CoTaskMemFree. REGDB_E_CLASSNOTREG (and null) for GUID_NULL, an unknown
/// class or one without ProgID; E_ACCESSDENIED for an untrusted registry;
/// E_INVALIDARG for a null out.
DTM_PLATFORM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
/// The CLSID of a versioned or version-independent ProgID, ASCII case ignored.
/// CO_E_CLASSSTRING (and CLSID_NULL) when no class has it; E_ACCESSDENIED for an
/// untrusted registry; E_INVALIDARG for null arguments.
DTM_PLATFORM_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

/// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of either
/// case). A text without the opening brace is taken as a ProgID (CLSIDFromProgID).
/// CO_E_CLASSSTRING (and CLSID_NULL) for a malformed text; E_INVALIDARG for null arguments.
DTM_PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
/// Writes the braced upper-case text of `guid` and its NUL to `buffer`. Answers
/// the characters written including the NUL (39), or 0 when `maxChars` is below 39.
DTM_PLATFORM_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int maxChars);
/// The braced text of `clsid` in task memory the caller frees with CoTaskMemFree.
/// E_INVALIDARG for a null out; E_OUTOFMEMORY (and null) when memory is short.
DTM_PLATFORM_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

/// Task memory: blocks handed between caller and callee (ProgIDFromCLSID's text).
/// Null when memory is short. CoTaskMemFree accepts null.
DTM_PLATFORM_API LPVOID CoTaskMemAlloc(std::size_t bytes);
DTM_PLATFORM_API void CoTaskMemFree(LPVOID block);
