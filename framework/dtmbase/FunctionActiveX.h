// CFunctionActiveX: a DTM function that is a user interface.
//
// It carries the ProgID of a control. The frame asks the business object for
// that ProgID and the control's class id and opens the control itself; while
// a control registered under the ProgID (or under the ProgID and this
// function's id) is open, the function reports itself disabled. Run as a
// command it asks the frame to open its control and reports whether the frame
// accepted. The device parts register one for their own user interface; the
// function manager's add operations make one for every function with a
// control.
//
//   manager.RegisterFunction(std::make_unique<CFunctionActiveX>(2, u"PrjTMX330DTM.UserCntrl", uiManager));
#pragma once

#include "framework/dtmbase/FunctionBase.h"
#include "framework/dtmbase/FunctionManager.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

class CUIManager;
class IDTMNotification;

/// Used on the frame's thread; the open test takes the user-interface manager's lock.
class CFunctionActiveX : public CFunctionBase, public IFunctionActiveXInfo, public IFunctionCommand
{
public:
    /// `uiManager` is borrowed for the function's life; null: no control is ever open.
    CFunctionActiveX(LONG functionId, const _bstr_t& progId, CUIManager* uiManager);
    ~CFunctionActiveX() override;

    /// The base's rule and, only when that passes, no control of the function open.
    bool IsEnabled(FdtOperationPhase phase) override;
    _bstr_t GetProgId() override;
    /// Asks the frame to open the control, then tells `notification` (when given)
    /// whether the frame accepted.
    void Execute(const _bstr_t& invokeId, IDTMNotification* notification) override;

private:
    const _bstr_t m_progId;
    CUIManager* const m_uiManager; // not owned
};
