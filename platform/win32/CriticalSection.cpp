// CRITICAL_SECTION over a recursive POSIX mutex kept in the caller's storage.
#include "platform/win32/CriticalSection.h"

#include <pthread.h>

#include <cassert>
#include <new>

namespace {

// Stops the build on a platform whose mutex is larger than the 64 bytes, where the placement new
// below would write past the storage.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque), "the lock fits its storage");
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION), "the storage is aligned for the lock");

pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section)
{
    // The bytes hold a mutex object only after InitializeCriticalSection has constructed it there;
    // launder yields a valid pointer to that object from the byte array's address.
    return std::launder(reinterpret_cast<pthread_mutex_t*>(section->Opaque));
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // With a default mutex, a second Enter by the holding thread could block forever.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    auto* mutex = new (section->Opaque) pthread_mutex_t;
    [[maybe_unused]] int rc = pthread_mutex_init(mutex, &attributes);
    assert(rc == 0 && "a recursive mutex needs no resources that can run out");
    // The attributes are only read by the init call; destroying them does not affect the mutex.
    pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    [[maybe_unused]] int rc = pthread_mutex_lock(MutexOf(section));
    assert(rc == 0 && "entered an uninitialised section or re-entered it too often");
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    // Any non-zero result, not just a lock held elsewhere, becomes FALSE without an assertion. A
    // TRUE on re-entry adds one more level, which needs its own Leave.
    return pthread_mutex_trylock(MutexOf(section)) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    [[maybe_unused]] int rc = pthread_mutex_unlock(MutexOf(section));
    assert(rc == 0 && "left a section the calling thread does not hold");
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    // Ends the POSIX lock but leaves the caller's bytes in place, so a later initialisation can
    // construct a new mutex in them.
    [[maybe_unused]] int rc = pthread_mutex_destroy(MutexOf(section));
    assert(rc == 0 && "deleted a section that is still held");
}
