// Listing the entries of a directory through find handles of the process-wide
// handle table.
//
// FindFirstFileW takes a pattern "dir/*" (the last component must be "*"; "/"
// and "\" both separate), reads the whole directory at once and answers its
// first entry and a handle; FindNextFileW answers the following ones and
// FindClose drops the handle. The entries come as "." and "..", then the
// others sorted by name ignoring case (the fixed mapping of TextCase.h), ties
// in code-unit order, so every listing of a directory has the same order. A
// symbolic link carries FILE_ATTRIBUTE_REPARSE_POINT, plus
// FILE_ATTRIBUTE_DIRECTORY when it points to a directory; a name that is not
// valid UTF-8 is left out, as no path could name it.
//
//   WIN32_FIND_DATAW data{};
//   HANDLE find = FindFirstFileW(u"/opt/schemas/*", &data);
//   if (find != INVALID_HANDLE_VALUE) {
//       do { ... data.cFileName ... } while (FindNextFileW(find, &data));
//       FindClose(find);
//   }
#pragma once

#include "platform/win32/WinTypes.h"

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

/// One directory entry.
struct WIN32_FIND_DATAW
{
    /// FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_REPARSE_POINT as above;
    /// FILE_ATTRIBUTE_NORMAL (FileRead.h) when neither applies.
    DWORD dwFileAttributes;
    /// The size in bytes of what the entry names (0 for a directory, a link's own size).
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    /// The entry's name, NUL-terminated.
    WCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

/// Lists the directory of `pattern` and fills `data` with its first entry.
/// INVALID_HANDLE_VALUE when the directory cannot be read, with the last error
/// ERROR_PATH_NOT_FOUND (missing or not a directory), ERROR_ACCESS_DENIED
/// (no permission) or another code of Win32ErrorFromErrno (FileRead.h);
/// ERROR_INVALID_PARAMETER for null arguments or a last component other than "*".
DTM_PLATFORM_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
/// Fills `data` with the next entry. FALSE with ERROR_NO_MORE_FILES after the
/// last one, ERROR_INVALID_HANDLE for a handle that is not a find handle,
/// ERROR_INVALID_PARAMETER for a null `data`.
DTM_PLATFORM_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
/// Drops the find handle. FALSE with ERROR_INVALID_HANDLE for a handle that is
/// not a find handle.
DTM_PLATFORM_API BOOL FindClose(HANDLE find);
