// CStandInCommunicationEvents: the callback a DTM hands its parent channel with
// ConnectRequest, as a recorded and scripted object (events S_OK).
//
// It lives on the thread that stands for the DTM's events apartment. Its
// IFdtCommunicationEvents2 can be switched off through Gate(), which makes a
// parent fall back to OnConnectResponse.
//
//   auto events = CStandInCommunicationEvents::Create(eventsThread);
//   events->Log().WaitForCalls("IFdtCommunicationEvents::OnConnectResponse", 1);
#pragma once

#include "host/KitObject.h"
#include "host/ScriptedCalls.h"

#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"

class CStandInCommunicationEvents : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CKitObject,
                                    public IDispatchImpl<IFdtCommunicationEvents>,
                                    public IDispatchImpl<IFdtCommunicationEvents2>
{
public:
    static CFrameObjectRef<CStandInCommunicationEvents> Create(CFrameThread& home)
    {
        return CFrameObjectRef<CStandInCommunicationEvents>::Create(&home);
    }

    BEGIN_COM_MAP(CStandInCommunicationEvents)
    COM_INTERFACE_ENTRY2(IDispatch, IFdtCommunicationEvents)
    KIT_GATED_INTERFACE_ENTRY(IFdtCommunicationEvents)
    KIT_GATED_INTERFACE_ENTRY(IFdtCommunicationEvents2)
    END_COM_MAP()

    void Bind(CFrameThread& home) { m_calls.SetHome(home); }

    CCallLog& Log() noexcept { return m_calls.Log(); }
    CCallScript& Script() noexcept { return m_calls.Script(); }
    CQueryGate& Gate() noexcept { return m_gate; }

    // IFdtCommunicationEvents
    HRESULT OnAbort(BSTR communicationReference) override;
    HRESULT OnConnectResponse(BSTR invokeId, BSTR response) override;
    HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) override;
    HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) override;
    // IFdtCommunicationEvents2
    HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) override;

private:
    /// The methods the object records and answers (and so may be scripted).
    static std::span<const std::string_view> AnsweredMethods();

    CScriptedCalls m_calls{AnsweredMethods()};
    CQueryGate m_gate;
};
