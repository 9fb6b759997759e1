// CInvokeDecoupler: runs one unit of work on a new thread of its own and
// returns at once.
//
// The thread is a single-threaded COM apartment of its own: it enters COM, runs
// the object's Execute, leaves COM and deletes the object, with any exception
// logged at level 1 (no prefix: the thread belongs to no DTM). Nobody waits
// for it. A user interface's close request goes this way, so that the control's
// call has returned before the frame is asked to close it. What the work calls
// in the frame reaches the frame's thread through the Global Interface Table.
//
//   CInvokeDecoupler decoupler;
//   if (!decoupler.Invoke(std::make_unique<CCloseRequest>(invokeId, services))) ...;
#pragma once

#include "framework/dtmbase/IDecoupledFunctionObject.h"

#include <memory>

/// Holds no state: any thread may make one, for one call or many.
class CInvokeDecoupler
{
public:
    CInvokeDecoupler() = default;
    virtual ~CInvokeDecoupler() = default;

    /// Starts a detached thread that runs and then deletes `function`. False for a
    /// null object, and when no thread can be started (the object is then deleted
    /// before the call returns).
    bool Invoke(std::unique_ptr<IDecoupledFunctionObject> function);

private:
    static unsigned ThreadFunction(void* function);
};
