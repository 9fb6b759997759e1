// A DTM function that is a user interface: its enabled rule and its opening.
#include "framework/dtmbase/FunctionActiveX.h"

#include "framework/dtmbase/IDTMNotification.h"
#include "framework/dtmbase/UIManager.h"

CFunctionActiveX::CFunctionActiveX(LONG functionId, const _bstr_t& progId, CUIManager* uiManager)
    : CFunctionBase(functionId), m_progId(progId), m_uiManager(uiManager)
{}

CFunctionActiveX::~CFunctionActiveX() = default;

bool CFunctionActiveX::IsEnabled(FdtOperationPhase phase)
{
    // The base rule comes first, so a function that is switched off or not available is answered
    // without taking the manager's lock.
    if (!CFunctionBase::IsEnabled(phase))
        return false;
    return !m_uiManager || !m_uiManager->IsOpen(m_progId, GetId());
}

_bstr_t CFunctionActiveX::GetProgId()
{
    return m_progId;
}

void CFunctionActiveX::Execute(const _bstr_t& invokeId, IDTMNotification* notification)
{
    // Without a manager nothing can be opened and `opened` is false; the notice is still sent, so
    // the frame learns the end of the invocation either way.
    const bool opened = m_uiManager && m_uiManager->OpenFunctionUI(this);
    if (notification)
        notification->SignalFunctionFinished(invokeId, opened);
}
