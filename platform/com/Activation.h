// Object creation and class identifiers: CoCreateInstance, OleRun, the CLSID
// texts and task memory.
//
// CoCreateInstance creates the platform's built-in classes (BuiltInClasses.h)
// in process. No class can be aggregated and no class has a ProgID yet; the
// class registry of installed libraries answers both ProgIDs and CLSIDs that
// are not built in.
//
//   IXMLDOMDocumentPtr doc;
//   HRESULT hr = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL,
//                                 IID_IXMLDOMDocument, reinterpret_cast<void**>(&doc));
#pragma once

#include "platform/com/ComTypes.h"

#include <cstddef>

/// Creates an object of class `clsid` and answers its interface `riid` in `*object`
/// (null on failure). E_POINTER for a null `object`; CLASS_E_NOAGGREGATION when
/// `outer` is given; REGDB_E_CLASSNOTREG for an unknown class or a context without
/// CLSCTX_INPROC_SERVER; E_NOINTERFACE when the object lacks `riid`.
DTM_PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                          void** object);

/// Puts an object into its running state. Every object here runs from its
/// creation, so any object gives S_OK; E_INVALIDARG for null.
DTM_PLATFORM_API HRESULT OleRun(IUnknown* object);

/// The ProgID of a class, in task memory the caller frees with CoTaskMemFree.
/// REGDB_E_CLASSNOTREG (and null) when the class has none; E_INVALIDARG for a null out.
DTM_PLATFORM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
/// The CLSID of a ProgID. CO_E_CLASSSTRING (and CLSID_NULL) when no class has it;
/// E_INVALIDARG for null arguments.
DTM_PLATFORM_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

/// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of either
/// case). A text without the opening brace is taken as a ProgID (CLSIDFromProgID).
/// CO_E_CLASSSTRING (and CLSID_NULL) for a malformed text; E_INVALIDARG for null arguments.
DTM_PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
/// Writes the braced upper-case text of `guid` and its NUL to `buffer`. Answers
/// the characters written including the NUL (39), or 0 when `maxChars` is below 39.
DTM_PLATFORM_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int maxChars);

/// Task memory: blocks handed between caller and callee (ProgIDFromCLSID's text).
/// Null when memory is short. CoTaskMemFree accepts null.
DTM_PLATFORM_API LPVOID CoTaskMemAlloc(std::size_t bytes);
DTM_PLATFORM_API void CoTaskMemFree(LPVOID block);
