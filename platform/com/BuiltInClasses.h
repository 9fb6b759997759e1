// The table of classes the platform itself implements (XML document, schema
// cache, Global Interface Table, ...), which CoCreateInstance creates.
//
// BuiltInClasses.cpp is the one place that lists them; each class declares
// its creator in its own header, next to its CLSID:
//
//   HRESULT CreateDomDocument(REFIID riid, void** object);   // in its own header
//   {CLSID_DOMDocument, &CreateDomDocument},                  // in BuiltInClasses.cpp
#pragma once

#include "platform/com/ComTypes.h"

#include <span>

/// Creates a new object and answers its interface `riid` with one reference in
/// `*object` (null and E_NOINTERFACE when the object lacks it). `object` is never null.
using BuiltInClassCreator = HRESULT (*)(REFIID riid, void** object);

struct BuiltInClass
{
    CLSID clsid;
    BuiltInClassCreator create;
};

/// Every built-in class, each CLSID once.
DTM_PLATFORM_API std::span<const BuiltInClass> GetBuiltInClasses();
/// The built-in class of `clsid`; null when it is not built in.
DTM_PLATFORM_API const BuiltInClass* FindBuiltInClass(REFCLSID clsid);
