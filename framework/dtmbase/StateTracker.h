// CStateTracker: the registry of state observers of one state machine.
//
// Each registration names a target state and an observer (not owned). After
// each state change the machine calls NotifyObservers, which calls, in
// ascending registration id, every observer registered for the new state;
// a failing observer is logged at level 1 and the others still run.
//
//   DWORD id = tracker->Register(DTMState::Online, &observer);
//   ...
//   tracker->Unregister(id);
#pragma once

#include "framework/dtmbase/DTMStateTypes.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/win32/CriticalSection.h"

#include <map>

class IStateObserver;

/// Any thread may register, unregister and notify. The registry lock is never
/// held while an observer runs, so an observer may register, unregister or
/// change the state itself; a pass calls the observers that were registered
/// when it started.
class CStateTracker
{
public:
    /// An empty registry; `previous` is the previous state of the first
    /// pass made without one of its own.
    explicit CStateTracker(DTMState previous);
    /// Unregisters every observer.
    virtual ~CStateTracker();
    CStateTracker(const CStateTracker&) = delete;
    CStateTracker& operator=(const CStateTracker&) = delete;

    /// Registers `observer` (borrowed; it must outlive its registration, and
    /// a null one is never called) for changes to `target`. Answers the
    /// registration id, a new one from CIdGenerator.
    DWORD Register(DTMState target, IStateObserver* observer);
    /// Removes the registration; an id that is not registered does nothing.
    /// A pass that started before may still call the observer once, so free
    /// an observer only when no state change can be in progress.
    void Unregister(DWORD id);
    /// Removes every registration.
    void UnregisterAll();

    /// Calls OnStateChanged(previous, current, communicationError) on every
    /// observer registered for `current`, in ascending registration id, each
    /// in the logging catch set. Never throws. Afterwards the tracker's
    /// previous state is `current`.
    void NotifyObservers(DTMState current, const _bstr_t& communicationError, DTMState previous);
    /// The same with the tracker's previous state (the `current` of the last
    /// pass, or the one given at construction) as `previous`.
    void NotifyObservers(DTMState current, const _bstr_t& communicationError);

private:
    struct Registration
    {
        DTMState target;
        IStateObserver* observer; // not owned
    };

    CRITICAL_SECTION m_cs;
    DTMState m_previous;                           // guarded by m_cs
    std::map<DWORD, Registration> m_registrations; // guarded by m_cs
};
