// Path helpers shared by several subsystems: file paths in a directory, FDT
// channel paths and the directory of a loaded module.
//
// File paths use "/" (these are Linux paths); a directory that already ends
// with "/" or "\" gets no second separator.
//
//   _bstr_t log = CombineFilePath(GetModuleDirectory(module), u"log.txt");
//   _bstr_t channel = AppendPathSegment(u"/HART", u"Channel1");   // "/HART/Channel1"
#pragma once

#include "platform/com/Bstr.h"
#include "platform/win32/Module.h"

/// The directory, "/" and the name; an empty (or null) directory is taken as "./",
/// and no separator is added when the directory ends with "/" or "\".
_bstr_t CombineFilePath(const _bstr_t& directory, const _bstr_t& name);

/// The path, "/" and the segment; no second "/" when the path already ends with one
/// (an empty path gives "/" and the segment).
_bstr_t AppendPathSegment(const _bstr_t& path, const _bstr_t& segment);

/// The absolute directory of the module's file, ending with "/"; the empty text when
/// the module's path cannot be found.
_bstr_t GetModuleDirectory(HMODULE module);
