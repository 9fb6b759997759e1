// The rule for files the platform executes or believes: library files named by
// the class registry, and the registry's own directory and files.
//
// A trusted file is a regular file owned by root or the effective user and not
// writable by its group or by others, in a directory of the same kind; a
// library is named by its canonical absolute path (no symbolic link, no "." or
// ".."), so what was checked is what is loaded. Every refusal comes with a
// reason that names the path, for messages and error objects.
//
//   std::u16string reason;
//   if (FAILED(CheckTrustedFile(path, reason))) { /* E_ACCESSDENIED: reason says why */ }
#pragma once

#include "platform/com/ComTypes.h"

#include <string>

/// S_OK when `path` is a canonical absolute path of a trusted file in a trusted
/// directory. E_ACCESSDENIED otherwise; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
/// when there is no such file. `reason` is empty on success.
[[nodiscard]] DTM_PLATFORM_API HRESULT CheckTrustedFile(const std::u16string& path, std::u16string& reason);

/// S_OK when `path` is an absolute path of a trusted directory (symbolic links
/// followed). E_ACCESSDENIED otherwise; HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)
/// when there is no such directory.
[[nodiscard]] DTM_PLATFORM_API HRESULT CheckTrustedDirectory(const std::u16string& path, std::u16string& reason);

/// Reads a whole file of a trusted directory (which the caller has checked): the
/// file itself must be trusted and no symbolic link. E_ACCESSDENIED otherwise;
/// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it is gone; E_FAIL when reading fails.
[[nodiscard]] DTM_PLATFORM_API HRESULT ReadTrustedFile(const std::u16string& path, std::string& content,
                                                       std::u16string& reason);
