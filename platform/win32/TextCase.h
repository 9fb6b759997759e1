// Case mapping of UTF-16 text by one fixed, locale-independent simple mapping.
//
// Only ASCII and Latin-1 letters change: A-Z and U+00C0-U+00DE (except U+00D7)
// map to their small letters by +0x20, and back. Every other code unit stays as
// it is, whatever the process locale, so ids and file suffixes compare the same
// everywhere.
//
//   if (_wcsicmp(name, u"Config.XML") == 0) ...
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>

/// The small letter of `c` by the fixed mapping; `c` itself when it has none.
DTM_PLATFORM_API OLECHAR SimpleLowerCase(OLECHAR c);
/// The capital letter of `c` by the fixed mapping; `c` itself when it has none.
DTM_PLATFORM_API OLECHAR SimpleUpperCase(OLECHAR c);

/// Lower-cases `length` code units in place (NULs included) and answers `length`.
DTM_PLATFORM_API DWORD CharLowerBuffW(LPWSTR text, DWORD length);
/// Upper-cases `length` code units in place (NULs included) and answers `length`.
DTM_PLATFORM_API DWORD CharUpperBuffW(LPWSTR text, DWORD length);

/// Compares two NUL-terminated texts after lower-casing each code unit: negative,
/// 0 or positive as `a` sorts before, equal to or after `b`.
DTM_PLATFORM_API int _wcsicmp(const OLECHAR* a, const OLECHAR* b);
/// As _wcsicmp for at most `count` code units.
DTM_PLATFORM_API int _wcsnicmp(const OLECHAR* a, const OLECHAR* b, std::size_t count);
