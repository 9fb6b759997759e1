// CAutoLock: a scoped hold on a critical section.
//
// The constructor enters the section and returns once it is held; Unlock
// leaves it early; the destructor leaves it if it is still held. Sections are
// recursive, so a thread that already holds one may take a CAutoLock on it
// again. The lock neither creates nor deletes the section: its owner
// initialises it before the first lock and deletes it after the last.
//
//   CAutoLock lock(&m_cs);      // m_cs guards m_items
//   m_items.push_back(item);
//   lock.Unlock();              // leave before calling out
//   Notify();
#pragma once

#include "platform/win32/CriticalSection.h"

/// One object per hold; used on the thread that made it.
class CAutoLock
{
public:
    explicit CAutoLock(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(m_section); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;
    virtual ~CAutoLock() { Unlock(); }

    /// Leaves the section if held; later calls and the destructor do nothing.
    void Unlock()
    {
        if (m_section)
        {
            LeaveCriticalSection(m_section);
            m_section = nullptr;
        }
    }

protected:
    struct Held
    {};
    /// Takes over a hold that the calling thread has just entered.
    CAutoLock(CRITICAL_SECTION* section, Held) : m_section(section) {}

private:
    CRITICAL_SECTION* m_section; // held while not null
};
