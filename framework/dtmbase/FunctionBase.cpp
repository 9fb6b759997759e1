// The common part of the DTM functions: the enabled rule and the texts.
#include "framework/dtmbase/FunctionBase.h"

#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/dtmbase/IDTMStatus.h"
#include "framework/foundation/LanguageSupport.h"

#include <algorithm>

namespace {

/// The language's text of `text` when it is a key, else `text`.
_bstr_t Localised(const _bstr_t& text)
{
    _bstr_t localised;
    return GetLanguageSupport()->TryGetText(text, localised) ? localised : text;
}

} // namespace

CFunctionBase::CFunctionBase(LONG functionId) : m_id(functionId) {}

CFunctionBase::~CFunctionBase() = default;

LONG CFunctionBase::GetId()
{
    return m_id;
}

bool CFunctionBase::IsEnabled(FdtOperationPhase phase)
{
    if (!m_enabled || !AdmitsPhase(phase))
        return false;
    switch (m_availability)
    {
    case FunctionAvailability::WhileCommunicating: return IsCommunicating();
    case FunctionAvailability::WhileNotCommunicating: return IsNotCommunicating();
    case FunctionAvailability::Always: return true;
    }
    return true; // any other value counts as Always
}

bool CFunctionBase::AdmitsPhase(FdtOperationPhase phase) const
{
    return phase == FdtOperationPhase::NotSupported || m_phases.empty() ||
           std::find(m_phases.begin(), m_phases.end(), phase) != m_phases.end();
}

bool CFunctionBase::IsVisible(FdtOperationPhase /*phase*/)
{
    return m_visible;
}

bool CFunctionBase::IsChecked(FdtOperationPhase /*phase*/)
{
    return m_checked;
}

bool CFunctionBase::HasLabel()
{
    return m_hasLabel;
}

_bstr_t CFunctionBase::GetLabel()
{
    return Localised(m_label);
}

bool CFunctionBase::HasName()
{
    return m_hasName;
}

_bstr_t CFunctionBase::GetName()
{
    return Localised(m_name);
}

void CFunctionBase::SetStatus(IDTMStatus* status)
{
    m_status = status;
}

void CFunctionBase::SetAvailability(FunctionAvailability availability)
{
    m_availability = availability;
}

void CFunctionBase::SetLabel(const _bstr_t& label)
{
    m_label = label;
    m_hasLabel = true;
}

bool CFunctionBase::IsCommunicating()
{
    // A function not yet registered has no status: it counts as not communicating.
    return m_status && CDTMStateMachine::IsCommunicationState(m_status->GetState());
}

bool CFunctionBase::IsNotCommunicating()
{
    return !IsCommunicating();
}
