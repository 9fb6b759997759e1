// CStandInBusinessObject: a DTM business object as its user-interface control
// sees it: IDTMBaseServices and IUIServices, recorded and scripted like the
// frame, for the controls' tests.
//
// It lives on the frame thread with the control. Own answers: S_OK, VARIANT_TRUE
// for the Boolean results (lock, unlock, registrations, SetItem), empty texts,
// and an empty VARIANT from GetItem (VT_BSTR with the text when a script gives
// one). A control passed to RegisterActiveXControl is recorded by identity only,
// not kept.
//
//   auto dtm = CStandInBusinessObject::Create(frameThread);
//   dtm->Script().Queue("IDTMBaseServices::LockDataSet", {.flag = VARIANT_FALSE});   // lock refused
#pragma once

#include "host/KitObject.h"
#include "host/ScriptedCalls.h"

#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtDtmInterfaces.h"

class CStandInBusinessObject : public CComObjectRootEx<CComSingleThreadModel>,
                               public CKitObject,
                               public IDispatchImpl<IDTMBaseServices>,
                               public IDispatchImpl<IUIServices>
{
public:
    static CFrameObjectRef<CStandInBusinessObject> Create(CFrameThread& home)
    {
        return CFrameObjectRef<CStandInBusinessObject>::Create(&home);
    }

    BEGIN_COM_MAP(CStandInBusinessObject)
    COM_INTERFACE_ENTRY2(IDispatch, IDTMBaseServices)
    KIT_GATED_INTERFACE_ENTRY(IDTMBaseServices)
    KIT_GATED_INTERFACE_ENTRY(IUIServices)
    END_COM_MAP()

    void Bind(CFrameThread& home) { m_calls.SetHome(home); }

    CCallLog& Log() noexcept { return m_calls.Log(); }
    CCallScript& Script() noexcept { return m_calls.Script(); }
    CQueryGate& Gate() noexcept { return m_gate; }

    // IDTMBaseServices
    HRESULT CloseRequest(BSTR invokeId) override;
    HRESULT GetText(BSTR key, BSTR* text) override;
    HRESULT LockDataSet(VARIANT_BOOL* granted) override;
    HRESULT UnlockDataSet(VARIANT_BOOL* done) override;
    HRESULT GetVersionInfo(BSTR* versionText) override;
    HRESULT GetDTMInfo(BSTR* dtmInfoDocument) override;
    HRESULT GetItem(BSTR name, VARIANT* value) override;
    HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* accepted) override;
    HRESULT RegisterActiveXControl(BSTR progIdText, BSTR invokeId, IDtmActiveXControl* control,
                                   VARIANT_BOOL lockDataSet, VARIANT_BOOL* result) override;
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlockDataSet, VARIANT_BOOL* result) override;
    // IUIServices
    HRESULT WriteRequest(BSTR groupId, BSTR requestDocument, BSTR* result) override;
    HRESULT ReadRequest(BSTR groupId, BSTR requestDocument, BSTR* result) override;

private:
    /// The methods the object records and answers (and so may be scripted).
    static std::span<const std::string_view> AnsweredMethods();

    CScriptedCalls m_calls{AnsweredMethods()};
    CQueryGate m_gate;
};
