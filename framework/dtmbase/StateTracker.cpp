// CStateTracker: registrations in an ordered map; a notification pass copies
// the matching observers under the registry lock and calls them after
// leaving it, so no observer runs while the lock is held.
#include "framework/dtmbase/StateTracker.h"

#include "framework/dtmbase/IStateObserver.h"
#include "framework/foundation/AutoLock.h"
#include "framework/foundation/IdGenerator.h"
#include "framework/foundation/StandardCatchSet.h"

#include <vector>

CStateTracker::CStateTracker(DTMState previous) : m_previous(previous)
{
    InitializeCriticalSection(&m_cs);
}

CStateTracker::~CStateTracker()
{
    UnregisterAll();
    DeleteCriticalSection(&m_cs);
}

DWORD CStateTracker::Register(DTMState target, IStateObserver* observer)
{
    const DWORD id = CIdGenerator().GetId();
    CAutoLock lock(&m_cs);
    m_registrations[id] = Registration{target, observer};
    return id;
}

void CStateTracker::Unregister(DWORD id)
{
    CAutoLock lock(&m_cs);
    m_registrations.erase(id);
}

void CStateTracker::UnregisterAll()
{
    CAutoLock lock(&m_cs);
    m_registrations.clear();
}

void CStateTracker::NotifyObservers(DTMState current, const _bstr_t& communicationError, DTMState previous)
{
    std::vector<IStateObserver*> observers;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CStateTracker::NotifyObservers"), u"", [&] {
        CAutoLock lock(&m_cs);
        for (const auto& [id, registration] : m_registrations)
        {
            if (registration.target == current && registration.observer)
                observers.push_back(registration.observer);
        }
        // Set before the observers run, so that a change one of them makes is the later one.
        m_previous = current;
    });
    for (IStateObserver* observer : observers)
    {
        StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CStateTracker::NotifyObservers"), u"",
                              [&] { observer->OnStateChanged(previous, current, communicationError); });
    }
}

void CStateTracker::NotifyObservers(DTMState current, const _bstr_t& communicationError)
{
    DTMState previous;
    {
        CAutoLock lock(&m_cs);
        previous = m_previous;
    }
    NotifyObservers(current, communicationError, previous);
}
