// CStandInControl: a DTM's user-interface control as the business object and
// the frame see it: IDtmActiveXControl and IUpdateUI.
//
// It lives on the frame thread and records Init, PrepareToRelease and every
// UpdateUI (reason, details as a VARIANT argument: its text and type, and the
// thread). With binding on it binds to the business object as the system's
// controls do: Init queries `dtm` for IDTMBaseServices twice and for
// IUIServices, locks the data set and, when the lock is granted, registers
// itself with the registration text, its invoke id and VARIANT_FALSE, answering
// VARIANT_TRUE; a refused lock drops the services (the registration reference
// stays) and answers VARIANT_FALSE. PrepareToRelease unregisters with
// VARIANT_TRUE and drops the services; a control destroyed while it still holds
// them sends CloseRequest. Without binding Init only records and answers.
// UpdateUI can be blocked (it waits, without dispatching, until unblocked), run
// an action and answer a scripted HRESULT (CCallScript). While bound, the
// control sends the business object read and write requests (IUIServices) with
// the request text it is given, as a user interface's pages do; their answers
// come back as UpdateUI calls.
//
//   auto control = CStandInControl::Create(frameThread);
//   control->EnableBinding(u"PrjLQT50PHDTM.UserCntrl");
//   control->BlockUpdates();
//   frameThread.Invoke([&] { hr = control->ReadRequest(u"1", CViewDataRequest::Build({...}), &immediate); });
#pragma once

#include "host/KitEvent.h"
#include "host/KitObject.h"
#include "host/ScriptedCalls.h"

#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/fdt/FdtDtmInterfaces.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

class CStandInControl : public CComObjectRootEx<CComSingleThreadModel>,
                        public CKitObject,
                        public IDispatchImpl<IDtmActiveXControl>,
                        public IDispatchImpl<IUpdateUI>
{
public:
    static CFrameObjectRef<CStandInControl> Create(CFrameThread& home)
    {
        return CFrameObjectRef<CStandInControl>::Create(&home);
    }

    BEGIN_COM_MAP(CStandInControl)
    COM_INTERFACE_ENTRY2(IDispatch, IDtmActiveXControl)
    KIT_GATED_INTERFACE_ENTRY(IDtmActiveXControl)
    KIT_GATED_INTERFACE_ENTRY(IUpdateUI)
    END_COM_MAP()

    CStandInControl();
    void Bind(CFrameThread& home) { m_calls.SetHome(home); }
    /// The teardown: CloseRequest when the control still holds the business object.
    void FinalRelease();

    CCallLog& Log() noexcept { return m_calls.Log(); }
    CCallScript& Script() noexcept { return m_calls.Script(); }
    CQueryGate& Gate() noexcept { return m_gate; }

    /// Init binds from now on, registering under `registrationText`.
    void EnableBinding(std::u16string registrationText);
    /// True while the control holds the business object's IDTMBaseServices.
    bool HoldsServices() const noexcept { return m_holdsServices.load(); }
    /// UpdateUI calls from now on wait (without dispatching) until UnblockUpdates,
    /// at the latest for the hang guard.
    void BlockUpdates();
    void UnblockUpdates();

    /// IUIServices::ReadRequest or WriteRequest of the bound business object with
    /// `groupId` and the request document's text; the immediate result text, if any,
    /// lands in `*result`. On the frame thread. E_UNEXPECTED while the control holds
    /// no IUIServices (not bound, or released).
    HRESULT ReadRequest(const std::u16string& groupId, const std::u16string& request, std::u16string* result);
    HRESULT WriteRequest(const std::u16string& groupId, const std::u16string& request, std::u16string* result);

    // IDtmActiveXControl
    HRESULT Init(BSTR invokeId, BSTR functionCallDocument, IUnknown* dtm, VARIANT_BOOL* result) override;
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override;
    // IUpdateUI
    HRESULT UpdateUI(LONG reason, VARIANT details) override;

private:
    /// The binding of Init; answers its result.
    VARIANT_BOOL BindTo(IUnknown* dtm);
    void DropServices();
    /// One request through `send` (ReadRequest or WriteRequest of m_uiServices).
    HRESULT SendRequest(HRESULT (IUIServices::*send)(BSTR, BSTR, BSTR*), const std::u16string& groupId,
                        const std::u16string& request, std::u16string* result);

    /// The methods the object records and answers (and so may be scripted).
    static std::span<const std::string_view> AnsweredMethods();

    CScriptedCalls m_calls{AnsweredMethods()};
    CQueryGate m_gate;
    CKitEvent m_updatesUnblocked;

    std::mutex m_settingsLock;
    std::optional<std::u16string> m_registrationText; // guarded by m_settingsLock; set: binding on

    // Frame thread only.
    _bstr_t m_invokeId;
    IDTMBaseServicesPtr m_dtmBaseServices;
    IDTMBaseServicesPtr m_registrationServices;
    IUIServicesPtr m_uiServices;
    std::atomic<bool> m_holdsServices{false}; // mirrors m_dtmBaseServices for other threads
};
