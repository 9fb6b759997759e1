// The interfaces of a DTM's user-interface control: the frame binds it to its
// business object (IDtmActiveXControl), the business object sends it its
// answers and notices (IUpdateUI).
//
// Both are dual (own methods from slot 7). The control lives in the frame's
// apartment; the business object's notification worker calls IUpdateUI through
// a proxy from the Global Interface Table.
//
//   VARIANT details = ...;                 // VT_BSTR with the answer document
//   control->UpdateUI(600, details);
#pragma once

#include "platform/fdt/FdtInterfaceIds.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

struct IDtmActiveXControl : IDispatch
{
    /// Binds the control to `dtm`, the business object, which the control queries
    /// for the services it uses.
    virtual HRESULT Init(BSTR invokeId, BSTR functionCallDocument, IUnknown* dtm, VARIANT_BOOL* result) = 0;
    virtual HRESULT PrepareToRelease(VARIANT_BOOL* result) = 0;

protected:
    ~IDtmActiveXControl() = default;
};

struct IUpdateUI : IDispatch
{
    /// `details` (normally VT_BSTR) is borrowed for the call.
    virtual HRESULT UpdateUI(LONG reason, VARIANT details) = 0;

protected:
    ~IUpdateUI() = default;
};

DTM_SMARTPTR_TYPEDEF(IDtmActiveXControl);
DTM_SMARTPTR_TYPEDEF(IUpdateUI);
