// The close-request gate: entering, leaving and closing.
#include "framework/dtmbase/CloseRequestGate.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/Threading.h"

#include "platform/win32/KernelObjects.h"

#include <stdexcept>

CCloseRequestGate::CCloseRequestGate(IContainerServices* services)
    : m_services(services), m_nobodyInside(CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
    // Checked before the critical section is made: a constructor that throws gets no destructor
    // call, so nothing may be left to release here. The event starts signalled because m_inside
    // starts at 0.
    if (!m_nobodyInside)
        throw std::runtime_error("CCloseRequestGate: Event creation failed!");
    InitializeCriticalSection(&m_cs);
}

CCloseRequestGate::~CCloseRequestGate()
{
    DeleteCriticalSection(&m_cs);
    CloseHandle(m_nobodyInside);
}

bool CCloseRequestGate::RunInside(const std::function<void(IContainerServices&)>& work)
{
    IContainerServices* services = Enter();
    if (!services)
        return false;
    struct PlaceInside
    {
        CCloseRequestGate& gate;
        ~PlaceInside() { gate.Leave(); }
    } place{*this};
    work(*services);
    return true;
}

bool CCloseRequestGate::IsOpen()
{
    CAutoLock lock(&m_cs);
    return !m_closed && m_services;
}

void CCloseRequestGate::Close()
{
    {
        CAutoLock lock(&m_cs);
        m_closed = true;
        m_services = nullptr;
    }
    // Waits without m_cs, since Leave needs that lock to set the event. With m_closed already set,
    // Enter lets nobody in, so the count can no longer rise.
    Threading::WaitForObjectWithMessagePump(m_nobodyInside, INFINITE);
}

IContainerServices* CCloseRequestGate::Enter()
{
    CAutoLock lock(&m_cs);
    if (m_closed || !m_services)
        return nullptr;
    // Two requests take m_inside from 0 to 2, and the first resets the event; it is set again when
    // the second Leave brings the count back to 0.
    if (m_inside++ == 0)
        ResetEvent(m_nobodyInside);
    return m_services;
}

void CCloseRequestGate::Leave()
{
    CAutoLock lock(&m_cs);
    if (--m_inside == 0)
        SetEvent(m_nobodyInside);
}
