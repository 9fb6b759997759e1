// Reading existing files through handles of the process-wide handle table.
//
// CreateFileW opens an existing file for reading and answers a HANDLE that
// CloseHandle closes (KernelObjects.h); GetFileSizeEx and ReadFile work on it.
// Paths are UTF-16 and reach the system as UTF-8. A failing call answers
// INVALID_HANDLE_VALUE or FALSE and sets the calling thread's last error from
// the system's error: a missing file or folder ERROR_FILE_NOT_FOUND, a file
// used as a folder ERROR_PATH_NOT_FOUND, no descriptors left
// ERROR_TOO_MANY_OPEN_FILES, no permission or a directory
// ERROR_ACCESS_DENIED, anything else ERROR_GEN_FAILURE. Share modes are
// accepted and not enforced.
//
//   HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
//   if (file == INVALID_HANDLE_VALUE) return GetLastError();
//   LARGE_INTEGER size{};
//   GetFileSizeEx(file, &size);
//   DWORD read = 0;
//   ReadFile(file, buffer, count, &read, nullptr);
//   CloseHandle(file);
#pragma once

#include "platform/com/Stream.h"
#include "platform/win32/WinTypes.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

/// Overlapped reads do not exist here; the parameter must be null.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

/// Opens the existing file at `path` for reading. Only `access` GENERIC_READ
/// and `disposition` OPEN_EXISTING are supported, with null `security` and
/// `templateFile` (otherwise ERROR_INVALID_PARAMETER, as for a null path);
/// `share` and `attributes` are ignored. A directory is refused with
/// ERROR_ACCESS_DENIED. INVALID_HANDLE_VALUE on failure.
DTM_PLATFORM_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                    DWORD disposition, DWORD attributes, HANDLE templateFile);

/// The file's size in bytes (64-bit). FALSE and ERROR_INVALID_HANDLE for a
/// handle that is not a file of CreateFileW, ERROR_INVALID_PARAMETER for a
/// null `size`.
DTM_PLATFORM_API BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);

/// Reads up to `count` bytes from the file's position into `buffer`; fewer
/// only at the end of the file. `*read` (when not null) is the number of
/// bytes read, also on failure (what was read before it). FALSE and
/// ERROR_INVALID_HANDLE for a handle that is not a file of CreateFileW,
/// ERROR_INVALID_PARAMETER for a non-null `overlapped` or a null `buffer`
/// with a count.
DTM_PLATFORM_API BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, LPOVERLAPPED overlapped);

/// Test seam: the next ReadFile of the process, on any thread and handle,
/// reads nothing and fails with `error`. 0 withdraws a pending failure.
DTM_PLATFORM_API void FailNextReadFile(DWORD error);

/// The last-error code of a system error number, as listed above; used by
/// the file functions and exposed for their tests.
DTM_PLATFORM_API DWORD Win32ErrorFromErrno(int error);
