// StateMachineDTMStatus: an IDTMStatus over the real CDTMStateMachine that also
// hands out a parent channel through IFdtInterfaceAccess, as the framework
// implementation does, for the communication code.
//
// State changes go through the machine's transition table (a change to the
// current state does nothing) and are recorded with their details and thread;
// incoming conditions are checked against the machine's table (525 when
// refused). The parent channel is kept as a Global Interface Table cookie, so
// every thread gets its own usable pointer. The other values are those of
// FakeDTMStatus.
//
//   StateMachineDTMStatus status;
//   status.PlaceIn(DTMState::CommunicationSet);
//   status.SetCommunication(parent.Query<IFdtCommunication>());
//   provider.Initialize(&status, nullptr);   // finds the access by cast
#pragma once

#include "FakeDTMStatus.h"

#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/dtmbase/IFdtInterfaceAccess.h"

#include "framework/foundation/GIT.h"

#include "platform/win32/CurrentThread.h"

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

/// One change the state machine took: the new state, its details and the thread.
struct StateChange
{
    DTMState state;
    std::u16string details;
    DWORD threadId;
};

class StateMachineDTMStatus : public FakeDTMStatus, public IFdtInterfaceAccess
{
public:
    ~StateMachineDTMStatus() override { SetCommunication(nullptr); }

    void SetState(DTMState state, bool force, const _bstr_t& communicationError) override
    {
        if (state == m_machine.GetState())
            return;
        m_machine.SetState(state, force, communicationError);
        std::lock_guard lock(m_lock);
        m_changes.push_back({state, std::u16string(communicationError.view()), GetCurrentThreadId()});
    }
    DTMState GetState() override { return m_machine.GetState(); }
    bool VerifyCondition(IncomingCondition condition) override
    {
        if (!m_machine.IsConditionAllowed(condition))
            throw CBaseException(DTM_LOCATION(u"StateMachineDTMStatus::VerifyCondition"), ERR_REJECTED_BY_STATE_MACHINE,
                                 CDTMStateMachine::GetConditionText(condition) + u" in " +
                                     CDTMStateMachine::GetStateText(m_machine.GetState()));
        return true;
    }

    IFdtCommunicationPtr GetFdtCommunication() override
    {
        return GetGIT().GetInterface<IFdtCommunication>(m_communication);
    }
    IFdtContainerPtr GetFdtContainer() override { return nullptr; }
    IDtmEventsPtr GetDtmEvents() override { return nullptr; }
    IDtmEvents2Ptr GetDtmEvents2() override { return nullptr; }
    IFrameScanEventsPtr GetOptionalFrameInterface() override { return nullptr; }
    IDtmAuditTrailEventsPtr GetDtmAuditTrailEvents() override { return nullptr; }

    /// Moves the machine to `state` past the transition table, unrecorded.
    void PlaceIn(DTMState state) { m_machine.SetState(state, true, _bstr_t()); }
    /// Keeps `parent` (null: none), from any thread: a proxy is kept as the object behind it.
    void SetCommunication(IFdtCommunication* parent)
    {
        GetGIT().RevokeInterface(m_communication);
        m_communication = parent ? GetGIT().RegisterInterface(parent, IID_IFdtCommunication) : 0;
    }
    /// Every recorded change, oldest first.
    std::vector<StateChange> Changes()
    {
        std::lock_guard lock(m_lock);
        return m_changes;
    }

private:
    CDTMStateMachine m_machine;
    DWORD m_communication = 0; // the parent's cookie
    std::mutex m_lock;
    std::vector<StateChange> m_changes; // guarded by m_lock
};
