// The basic Win32 vocabulary of the stand-in: handle, window and pointer-sized types.
//
// Handles are opaque pointer-sized values. HANDLE names kernel objects (events,
// threads) in the process-wide handle table, HWND names windows in the window
// table, HMODULE is the load address of a module. Pointer-sized integers
// (WPARAM, LPARAM, LRESULT, LONG_PTR) are 64-bit here, as on the original's
// 64-bit platform; DWORD and LONG stay 32-bit.
#pragma once

#include "platform/com/ComTypes.h"

#include <cstdint>

using HANDLE = void*;
using LPHANDLE = HANDLE*;

using WCHAR = OLECHAR;
using LPWSTR = OLECHAR*;
using LPCWSTR = const OLECHAR*;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;

struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;

/// Security attributes are not supported; every function takes null.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

/// A wait or sleep without time limit.
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

/// The value some functions answer for "no handle" (others answer null).
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});
