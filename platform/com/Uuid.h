// UUIDs: new random identifiers and their text form.
//
// UuidCreate makes a version-4 UUID from the system's random source;
// UuidToStringW writes it as 36 lower-case hexadecimal digits and hyphens
// (8-4-4-4-12) without braces, in a string RpcStringFreeW frees.
//
//   UUID id;
//   RPC_WSTR text = nullptr;
//   if (UuidCreate(&id) == RPC_S_OK && UuidToStringW(&id, &text) == RPC_S_OK)
//   {
//       _bstr_t invokeId(reinterpret_cast<const OLECHAR*>(text));
//       RpcStringFreeW(&text);
//   }
#pragma once

#include "platform/com/ComTypes.h"

using UUID = GUID;
using RPC_STATUS = LONG;
using RPC_WSTR = OLECHAR*;

inline constexpr RPC_STATUS RPC_S_OK = 0;
inline constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
inline constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;
inline constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;

/// A new random (version 4, variant 1) UUID. RPC_S_INVALID_ARG for null;
/// RPC_S_UUID_NO_ADDRESS (and GUID_NULL) when the random source fails.
DTM_PLATFORM_API RPC_STATUS UuidCreate(UUID* uuid);
/// The text of `uuid` in a new string. RPC_S_INVALID_ARG for null arguments,
/// RPC_S_OUT_OF_MEMORY when memory is short (`*text` is then null).
DTM_PLATFORM_API RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text);
/// Frees a string of UuidToStringW and sets `*text` to null; null is accepted.
DTM_PLATFORM_API RPC_STATUS RpcStringFreeW(RPC_WSTR* text);
