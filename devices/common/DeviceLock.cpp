// The library's device lock, made once on first use.
#include "devices/common/DeviceLock.h"

namespace {

/// Owns the section for the library's lifetime.
class CLibraryLock
{
public:
    CLibraryLock() { InitializeCriticalSection(&m_section); }
    ~CLibraryLock() { DeleteCriticalSection(&m_section); }
    CLibraryLock(const CLibraryLock&) = delete;
    CLibraryLock& operator=(const CLibraryLock&) = delete;

    CRITICAL_SECTION& Section() noexcept { return m_section; }

private:
    CRITICAL_SECTION m_section;
};

} // namespace

CRITICAL_SECTION& DeviceLock()
{
    static CLibraryLock lock;
    return lock.Section();
}
