// IUiFormAccess: how a host or a test reaches the form model of a control object.
//
// Every user-interface control object answers it. GetForm gives a borrowed
// pointer, valid while the control object lives, to the form that belongs to the
// control's apartment thread. The interface never crosses apartments (there is
// no proxy for it): other threads use the form's own thread.
//
//   IUiFormAccessPtr access = control;            // QueryInterface
//   ui::Form* form = nullptr;
//   if (access && SUCCEEDED(access->GetForm(&form))) form->Describe();
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ComTypes.h"

namespace ui {
class Form;
} // namespace ui

struct IUiFormAccess : IUnknown
{
    /// S_OK with the control's form in `*form` (not reference counted); E_POINTER
    /// for a null `form`.
    virtual HRESULT GetForm(ui::Form** form) = 0;

protected:
    ~IUiFormAccess() = default;
};

// Generated once for this interface; never change it.
DTM_DECLARE_INTERFACE_ID(IUiFormAccess, "E15F0CE4-1398-4027-9277-3C4618270AAF")
DTM_SMARTPTR_TYPEDEF(IUiFormAccess);
