// CRITICAL_SECTION: the platform's recursive lock.
//
// The caller owns the storage (usually a member) and brackets its life with
// InitializeCriticalSection and DeleteCriticalSection. The thread that holds a
// section may enter it again; it is free for other threads once every Enter
// has been matched by a Leave. Framework code holds it through a scoped guard.
//
//   CRITICAL_SECTION m_cs;            // guards m_items
//   InitializeCriticalSection(&m_cs);
//   EnterCriticalSection(&m_cs); ... LeaveCriticalSection(&m_cs);
//   DeleteCriticalSection(&m_cs);
#pragma once

#include "platform/com/ComTypes.h"

/// Opaque storage of one lock. Not copyable: a copy would be a second,
/// unrelated lock.
struct CRITICAL_SECTION
{
    CRITICAL_SECTION() = default;
    CRITICAL_SECTION(const CRITICAL_SECTION&) = delete;
    CRITICAL_SECTION& operator=(const CRITICAL_SECTION&) = delete;

    alignas(16) unsigned char Opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

/// Makes `section` a free lock. Must precede every other call on it.
DTM_PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
/// Waits until the calling thread holds `section`; re-entry by the holder does not wait.
DTM_PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
/// TRUE when the calling thread now holds `section` (also on re-entry); FALSE,
/// without waiting, when another thread holds it.
DTM_PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
/// Undoes one Enter (or successful TryEnter) of the calling thread.
DTM_PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
/// Ends the life of a free lock; it may be initialised again afterwards.
DTM_PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);
