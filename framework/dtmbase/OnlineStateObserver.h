// COnlineStateObserver: reports the DTM's communication-state changes to the
// frame and to the DTM's own user interfaces.
//
// Registered with the state machine's tracker for Online, CommunicationSet,
// GoingOffline, GoingOnline and Configured. A change that neither leaves nor
// enters Configured reaches the frame in its FDT version's form: an FDT 1.2.1
// frame receives a state-transition document (with the communication error of
// a lost connection) through IDtmEvents2, an FDT 1.2 frame hears of going
// online and offline through IDtmEvents::OnOnlineStateChanged. Every change
// then becomes the notice "<DTMInfo state='...' />" for every registered
// control ("Aborted" for a lost connection). A frame that fails is logged; the
// change stands and the notice still goes out.
//
//   observer.Initialize(machine.GetStateTracker(), containerServices, status, uiManager);
//   ...
//   observer.Terminate();   // before the tracker, the services or the manager go
#pragma once

#include "framework/dtmbase/DTMStateTypes.h"
#include "framework/dtmbase/IStateObserver.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <array>

class CStateTracker;
class CUIManager;
class IContainerServices;
class IDTMStatus;

/// Initialize and Terminate run on the frame's thread; OnStateChanged runs on
/// the thread that changed the state, and reaches the frame through the
/// container services' apartment-usable container.
class COnlineStateObserver final : public IStateObserver
{
public:
    /// No pointers, not registered.
    COnlineStateObserver();
    /// Leaves the registrations alone: Terminate removes them.
    ~COnlineStateObserver() override;
    COnlineStateObserver(const COnlineStateObserver&) = delete;
    COnlineStateObserver& operator=(const COnlineStateObserver&) = delete;

    /// Keeps the four pointers (borrowed) and registers for the five states.
    void Initialize(CStateTracker* tracker, IContainerServices* containerServices, IDTMStatus* status,
                    CUIManager* uiManager);
    /// Removes the five registrations; nothing before Initialize or a second time.
    void Terminate();

    void OnStateChanged(DTMState previous, DTMState current, const _bstr_t& communicationError) override;

    /// IDtmEvents::OnOnlineStateChanged for GoingOnline -> Online (online) and for
    /// GoingOffline or Online -> CommunicationSet (offline); nothing for other
    /// changes. Never throws.
    void UseIDtmEvents(DTMState previous, DTMState current);
    /// IDtmEvents2::OnStateTransition with the transition document. Never throws.
    void UseIDtmEvents2(DTMState previous, DTMState current, const _bstr_t& communicationError);
    /// The state-transition document of the change, with a copy of the error's
    /// fdt:CommunicationError after CurrentState when the error text has one; an
    /// error text that does not load is logged and left out.
    _bstr_t MakeTransitionDocument(DTMState previous, DTMState current, const _bstr_t& communicationError);
    /// "goingOffline", "online", "goingOnline", "communicationSet"; empty for the other states.
    static _bstr_t GetStateWord(DTMState state);

private:
    /// The level-1 entry of a frame call that failed (or was not offered: E_FAIL).
    void LogFailure(const OLECHAR* function, int line, HRESULT hr);
    _bstr_t Tag();

    static constexpr std::array<DTMState, 5> kObservedStates = {DTMState::Online, DTMState::CommunicationSet,
                                                                DTMState::GoingOffline, DTMState::GoingOnline,
                                                                DTMState::Configured};

    IContainerServices* m_containerServices = nullptr; // not owned
    CStateTracker* m_tracker = nullptr;                // not owned; null while not registered
    IDTMStatus* m_status = nullptr;                    // not owned
    CUIManager* m_uiManager = nullptr;                 // not owned
    std::array<DWORD, kObservedStates.size()> m_registrations{};
};
