// Modules: HMODULE is the load address of an executable or shared library,
// and its file name is found from the loader's own records.
//
// There is no length limit on a module's path: GetModuleFileNameW reports a
// buffer that is too small, and the caller grows it. The class registry's
// module handling uses the same functions, so a module has one name.
//
//   HMODULE self = nullptr;
//   GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
//                      reinterpret_cast<LPCWSTR>(&SomeFunctionOfThisLibrary), &self);
//   std::u16string path = GetModuleFilePath(self);   // "/opt/dtm/lib/libTMX330.so"
#pragma once

#include "platform/win32/LastError.h"
#include "platform/win32/WinTypes.h"

#include <string>

inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

/// The absolute path (symbolic links resolved) of the module's file; null: the
/// executable. The empty text when `module` is not the address of a loaded module.
DTM_PLATFORM_API std::u16string GetModuleFilePath(HMODULE module);

/// The module that contains `address`; null when no loaded module contains it.
DTM_PLATFORM_API HMODULE GetModuleFromAddress(const void* address);

/// Copies the module's path (GetModuleFilePath) and a NUL into `fileName` and answers
/// its length without the NUL. A path that does not fit is cut to `size` - 1
/// characters and NUL-terminated; the result is then `size` and the last error
/// ERROR_INSUFFICIENT_BUFFER. 0 and ERROR_MOD_NOT_FOUND for an unknown module.
DTM_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

/// Null `moduleName`: the executable's handle. Names are not looked up (null and
/// ERROR_MOD_NOT_FOUND).
DTM_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
/// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `moduleNameOrAddress` is an address
/// inside the module; otherwise as GetModuleHandleW. Reference counts are never
/// changed. FALSE, null and ERROR_MOD_NOT_FOUND when no module is found;
/// ERROR_INVALID_PARAMETER for a null `module`.
DTM_PLATFORM_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleNameOrAddress, HMODULE* module);
