// Conversion of single-byte code-page text into UTF-16.
//
// Only the Western European code page Windows-1252 is known: its bytes 0x00 to
// 0x7F and 0xA0 to 0xFF are the Latin-1 characters of the same value, 0x80 to
// 0x9F the code page's typographic characters (0x80 is the euro sign); the
// five bytes the code page leaves unassigned map to the control characters of
// the same value, so every byte converts and nothing is lost. Device-type
// information files are written in it.
//
//   int needed = MultiByteToWideChar(CP_WINDOWS_1252, 0, bytes, -1, nullptr, 0);   // with the terminator
//   std::u16string text(needed, u'\0');
//   MultiByteToWideChar(CP_WINDOWS_1252, 0, bytes, -1, text.data(), needed);
#pragma once

#include "platform/win32/WinTypes.h"

using LPCSTR = const char*;

/// The code-page number of Windows-1252.
inline constexpr UINT CP_WINDOWS_1252 = 1252;

/// Converts `count` bytes of `text` (with -1: up to and including the first
/// zero byte) into `wide`, which holds `capacity` code units. Answers the
/// number of code units written, or with `capacity` 0 the number needed.
/// 0 with the last error ERROR_INVALID_PARAMETER for another code page, flags
/// other than 0, a null or empty text, or a null `wide` with a capacity;
/// ERROR_INSUFFICIENT_BUFFER when `capacity` is too small (nothing is
/// promised about `wide` then).
DTM_PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int count, LPWSTR wide, int capacity);
