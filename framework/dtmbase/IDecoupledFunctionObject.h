// IDecoupledFunctionObject: one unit of work that runs, and is deleted, on a
// thread other than the one that made it.
//
// The invoke decoupler runs one on a new thread of its own; the user-interface
// manager's notification worker runs its notifications. Whoever runs the
// object owns it and deletes it through the virtual destructor afterwards,
// whether Execute returned or threw.
//
//   class CCloseRequest : public IDecoupledFunctionObject
//   {
//       void Execute() override { m_services->CloseActiveXRequest(m_invokeId, false); }
//       ...
//   };
//   CInvokeDecoupler().Invoke(std::make_unique<CCloseRequest>(invokeId, services));
#pragma once

/// Abstract; the slot order below is part of the contract.
class IDecoupledFunctionObject
{
public:
    virtual ~IDecoupledFunctionObject() = default;

    /// Does the work on the thread that runs the object. An exception is logged by the
    /// runner and ends nothing but this unit of work.
    virtual void Execute() = 0;
};
