// IStateObserver: told when the DTM instance enters a state it registered for.
//
// An observer registers with the state machine's tracker for one target
// state (CStateTracker::Register) and is called synchronously, on the thread
// that made the change, after the state machine has stored the new state and
// left its lock; so it may ask the machine for the state again.
//
//   class COnlineWatch : public IStateObserver {
//       void OnStateChanged(DTMState previous, DTMState current, const _bstr_t& error) override;
//   };
//   DWORD id = machine.GetStateTracker()->Register(DTMState::Online, &watch);
#pragma once

#include "framework/dtmbase/DTMStateTypes.h"

#include "platform/com/Bstr.h"

class IStateObserver
{
public:
    virtual ~IStateObserver() = default;

    /// `previous` is the state the change replaced, `current` the one
    /// registered for. `communicationError` is the text of an FDT
    /// CommunicationError document when a connection was aborted, else empty;
    /// it is passed through unchanged. A throw is logged by the tracker and
    /// does not undo the change.
    virtual void OnStateChanged(DTMState previous, DTMState current, const _bstr_t& communicationError) = 0;
};
