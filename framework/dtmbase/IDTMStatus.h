// IDTMStatus: the framework's status interface of one DTM instance.
//
// It carries the instance's state and the checks of every incoming and
// outgoing FDT call against the state tables, the data set's state, the
// communicating, busy, private-dialog and modified-in-device flags, the tags,
// the version information, the FDT version and the language. The framework
// implementation implements it; the DTM base forwards its own slot by slot.
// The FDT entry points, the channel, the communication code, the documents
// and the device part all reach the state through it.
//
//   status->VerifyCondition(IncomingCondition::IDtm_Config);   // throws 525 when refused
//   status->SetState(DTMState::Configured, false, noError);
#pragma once

#include "framework/dtmbase/DTMStateTypes.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

/// Abstract; the slot order below is part of the contract. Texts are handed
/// out as copies. Callers borrow the pointer for as long as the instance lives.
class IDTMStatus
{
public:
    virtual ~IDTMStatus() = default;

    /// Changes the state through the state machine. The current state itself
    /// changes nothing; a change the transition table refuses throws 518
    /// (force skips the table). `communicationError` is the text of an FDT
    /// CommunicationError document after an aborted connection, else empty.
    virtual void SetState(DTMState state, bool force, const _bstr_t& communicationError) = 0;
    /// The FdtDataSetState number of the data set; throws on failure.
    virtual void SetDataSetState(LONG dataSetState) = 0;
    virtual void SetIsCommunicating(bool communicating) = 0;
    /// The current state, read under the state lock.
    virtual DTMState GetState() = 0;
    /// The FdtDataSetState number; 0 ("default") at first.
    virtual LONG GetDataSetState() = 0;
    /// True when the FDT version admits the frame call in the current state;
    /// a refusal throws 525 instead of answering false.
    virtual bool VerifyCondition(OutgoingCondition condition) = 0;
    /// True when the incoming call is admitted in the current state; a refusal
    /// throws 525 instead of answering false.
    virtual bool VerifyCondition(IncomingCondition condition) = 0;
    virtual bool IsBusy() = 0;
    virtual void SetBusy(bool busy) = 0;
    /// The prefix of the instance's log entries.
    virtual _bstr_t GetTag() = 0;
    virtual _bstr_t GetSystemTag() = 0;
    /// Throws 528 before the instance is initialised.
    virtual _bstr_t GetVersionInfo() = 0;
    virtual bool IsPrivateDialogEnabled() = 0;
    virtual void CanOpenPrivateDialog(bool enabled) = 0;
    /// The FdtVersion number: 0 FDT 1.2, 1 FDT 1.2.1.
    virtual LONG GetFdtVersion() = 0;
    virtual _bstr_t GetAuxiliaryText() = 0;
    /// Replaces the auxiliary text; answers whether the device part listens
    /// to the matching library notification.
    virtual bool SetAuxiliaryText(const _bstr_t& text) = 0;
    virtual void SetIsModifiedInDevice(bool modified) = 0;
    virtual bool GetIsModifiedInDevice() = 0;
    virtual _bstr_t GetLanguage() = 0;
};
