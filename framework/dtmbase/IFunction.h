// IFunction: one FDT function of a DTM as the function manager keeps it.
//
// A function has an id, may have a label and a name, and decides for an
// operation phase whether it is enabled, visible and checked, which the
// functions document handed to the frame shows. The function manager owns the
// registered functions; the user-interface manager reads a function's id to
// ask the frame for the function's user interface.
//
//   if (function->IsEnabled(FdtOperationPhase::Engineering)) ...;
//   manager.OpenFunctionUI(function);   // a call document for function->GetId()
#pragma once

#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

/// Abstract; the slot order below is part of the contract. Called on the frame's
/// thread.
class IFunction
{
public:
    virtual ~IFunction() = default;

    /// The id given to the function when it was made.
    virtual LONG GetId() = 0;
    virtual bool IsEnabled(FdtOperationPhase phase) = 0;
    virtual bool IsVisible(FdtOperationPhase phase) = 0;
    virtual bool IsChecked(FdtOperationPhase phase) = 0;
    virtual bool HasLabel() = 0;
    virtual _bstr_t GetLabel() = 0;
    virtual bool HasName() = 0;
    virtual _bstr_t GetName() = 0;
};
