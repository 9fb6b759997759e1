// IDecoupledMessages: the sink of a DTM instance's message decoupler.
//
// The decoupler window (CMessageDecoupler) calls it on the window's thread when
// its loop dispatches the decoupler's messages: a decoupled close request of a
// user interface, and, after the window's final message, the release of the
// DTM. The DTM base implements it.
//
//   void CDTMBase::OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM)
//   {
//       if (message != WM_DECOUPLED_MESSAGE) return;
//       const _bstr_t invokeId = *reinterpret_cast<const _bstr_t*>(wParam);   // a copy
//       ...
//   }
#pragma once

#include "platform/win32/WinTypes.h"

/// Abstract; the slot order below is part of the contract. Called on the
/// decoupler window's thread only, one call at a time.
class IDecoupledMessages
{
public:
    virtual ~IDecoupledMessages() = default;

    /// A decoupled message. For WM_DECOUPLED_MESSAGE (MessageDecoupler.h) `wParam` is
    /// the address of the invoke id (a const _bstr_t), valid for this call only and
    /// owned by the message: take a copy, free nothing. `lParam` is 0.
    virtual void OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    /// The window is gone and no message of it is being processed any more: the DTM
    /// may be released now, which may end the object that implements this sink.
    virtual void AsynchronousReleaseDTM() = 0;
};
