// CDTMStateMachine: the current state of one DTM instance, the tables that
// admit incoming calls, state changes and (under FDT 1.2.1) outgoing frame
// calls per state, and the texts of states and conditions.
//
// A change is checked against the transition table, stored under the state
// lock, and then reported to the observers registered with the machine's
// CStateTracker after the lock is left. The condition checks read the state
// without the lock and cost one atomic load and one bit test.
//
//   CDTMStateMachine machine;                         // Up
//   if (machine.IsConditionAllowed(IncomingCondition::IPersistXXX_InitNew))
//       machine.SetState(DTMState::NewCreated, false, noError);
//   bool allowed = IsOutgoingAllowed_1_2_1(OutgoingCondition::IFdtDialog, machine.GetState());
#pragma once

#include "framework/dtmbase/DTMStateTypes.h"

#include "platform/com/Bstr.h"
#include "platform/win32/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CStateTracker;

/// Owned by the framework implementation of one instance; any thread may ask
/// and change the state. The state is always one of the twelve states.
class CDTMStateMachine
{
public:
    /// State Up; the tracker starts with previous state Up.
    CDTMStateMachine();
    virtual ~CDTMStateMachine();
    CDTMStateMachine(const CDTMStateMachine&) = delete;
    CDTMStateMachine& operator=(const CDTMStateMachine&) = delete;

    /// The current state, read under the state lock.
    DTMState GetState();
    /// Changes to `target`. Unless `force` is set the transition table must
    /// allow it; so without force the current state itself is refused too. A
    /// target outside the twelve states is refused even with force. A refusal
    /// throws CBaseException 518 with the details "<current> -> <target>" (the
    /// state texts) before anything changed. When `target` differs from the
    /// current state it is stored, the lock is left and the observers of
    /// `target` are called with the replaced state and `communicationError`
    /// before this returns.
    void SetState(DTMState target, bool force, const _bstr_t& communicationError);
    /// Whether the incoming call is admitted in the current state; false for a
    /// code outside the family. No lock.
    bool IsConditionAllowed(IncomingCondition condition) const;
    /// Whether the table allows a change from the current state to `target`;
    /// false for a target outside the states. No lock.
    bool IsTransitionAllowed(DTMState target) const;
    /// True for GoingOffline, Online, GoingOnline and CommunicationSet.
    static bool IsCommunicationState(DTMState state);
    /// The owned tracker; lives as long as the machine.
    CStateTracker* GetStateTracker() const { return m_tracker.get(); }

    /// "Up" ... "Zombie"; "?Unknown State?" for any other value.
    static _bstr_t GetStateText(DTMState state);
    /// The incoming condition's text; "? Unknown Condition ?" for any other value.
    static _bstr_t GetConditionText(IncomingCondition condition);

private:
    std::atomic<int32_t> m_state; // a DTMState; written only under m_cs
    CRITICAL_SECTION m_cs;        // the state lock: orders the changes of m_state
    std::unique_ptr<CStateTracker> m_tracker;
};

/// Whether an FDT 1.2.1 frame admits the outgoing call in `state`; false for a
/// condition or a state outside its family. Constant data, no lock.
bool IsOutgoingAllowed_1_2_1(OutgoingCondition condition, DTMState state);
/// The outgoing condition's text; "? Unknown Condition ?" for any other value.
_bstr_t GetOutgoingConditionText(OutgoingCondition condition);
