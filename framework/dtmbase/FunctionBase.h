// CFunctionBase: the common part of every DTM function: its id, label and
// name, and the rule that decides whether it is enabled.
//
// A function is enabled when it is switched on, the asked operation phase is
// one of its phases (no phases: every phase) and its availability admits the
// DTM's current state, read from the status the function manager hands it on
// registration. Labels and names are language keys or plain texts. Derived
// functions (a command, a function with a user interface) add their own part.
//
//   auto function = std::make_unique<CFunctionBase>(7);
//   function->SetAvailability(FunctionAvailability::WhileCommunicating);
//   function->SetLabel(u"IDS_FUNCTION_RESET");
//   manager.RegisterFunction(std::move(function));   // hands it the status
#pragma once

#include "framework/dtmbase/FunctionManager.h"
#include "framework/dtmbase/IFunction.h"
#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <vector>

class IDTMStatus;

/// Used on the frame's thread, as its manager is.
class CFunctionBase : public IFunction
{
public:
    /// Visible, switched on, not checked, available always, every phase, no
    /// label, no name, no status.
    explicit CFunctionBase(LONG functionId);
    ~CFunctionBase() override;
    CFunctionBase(const CFunctionBase&) = delete;
    CFunctionBase& operator=(const CFunctionBase&) = delete;

    LONG GetId() override;
    /// Switched on, `phase` admitted (NotSupported admits every phase), and the
    /// availability admits the current state.
    bool IsEnabled(FdtOperationPhase phase) override;
    /// The visible flag; the phase does not count.
    bool IsVisible(FdtOperationPhase phase) override;
    /// The checked flag; the phase does not count.
    bool IsChecked(FdtOperationPhase phase) override;
    bool HasLabel() override;
    /// The language's text when the label is a key of it, else the label itself.
    _bstr_t GetLabel() override;
    bool HasName() override;
    /// As GetLabel, for the name.
    _bstr_t GetName() override;

    /// The status the availability reads the state from (borrowed); set by the manager.
    void SetStatus(IDTMStatus* status);
    void SetAvailability(FunctionAvailability availability);
    /// Sets the label and marks the function as having one.
    void SetLabel(const _bstr_t& label);
    /// The DTM is in a communication state. False without a status.
    bool IsCommunicating();
    bool IsNotCommunicating();

protected:
    std::vector<FdtOperationPhase> m_phases; // empty: every phase
    bool m_checked = false;
    bool m_visible = true;
    bool m_enabled = true; // the master switch of IsEnabled
    _bstr_t m_name;
    bool m_hasName = false;

private:
    bool AdmitsPhase(FdtOperationPhase phase) const;

    const LONG m_id;
    IDTMStatus* m_status = nullptr; // not owned
    FunctionAvailability m_availability = FunctionAvailability::Always;
    _bstr_t m_label;
    bool m_hasLabel = false;
};
