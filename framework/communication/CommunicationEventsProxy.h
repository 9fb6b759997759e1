// CCommunicationEventsProxy: the COM callback the communication provider hands
// its parent channel, forwarding every answer to the provider.
//
// Made as CComObject<CCommunicationEventsProxy> (no class id, no aggregation;
// the object holds its library's module lock while it lives) by the events
// thread (CommunicationEventsThread.h), in whose single-threaded apartment it
// lives: the parent's calls reach it there through the Global Interface Table's
// proxies, and it is used and destroyed on that thread only. Each of the five
// operations forwards its BSTRs unchanged to its target and answers S_OK, also
// when the target is null (then nothing happens): the parent never learns of a
// failure. Its destructor sets the released flag it shares with the thread.
//
//   CComObject<CCommunicationEventsProxy>* proxy = nullptr;
//   CComObject<CCommunicationEventsProxy>::CreateInstance(&proxy);   // count 0
//   proxy->SetTargets(provider, provider);
//   proxy->SetReleasedFlag(released);
#pragma once

#include "framework/communication/CommunicationEvents.h"

#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"

#include <atomic>
#include <memory>

class CCommunicationEventsProxy
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<IFdtCommunicationEvents, &IID_IFdtCommunicationEvents, &LIBID_Fdt100, 1, 0>,
      public IDispatchImpl<IFdtCommunicationEvents2, &IID_IFdtCommunicationEvents2, &LIBID_Fdt100, 1, 0>
{
public:
    BEGIN_COM_MAP(CCommunicationEventsProxy)
    COM_INTERFACE_ENTRY2(IDispatch, IFdtCommunicationEvents)
    COM_INTERFACE_ENTRY(IFdtCommunicationEvents)
    COM_INTERFACE_ENTRY(IFdtCommunicationEvents2)
    END_COM_MAP()

    /// Where the calls go from now on; null targets make them do nothing.
    void SetTargets(_IFdtCommunicationEvents* target, _IFdtCommunicationEvents2* target2) noexcept;
    /// The flag the destructor sets.
    void SetReleasedFlag(std::shared_ptr<std::atomic<bool>> released) noexcept;

    // IFdtCommunicationEvents
    HRESULT OnAbort(BSTR communicationReference) override;
    HRESULT OnConnectResponse(BSTR invokeId, BSTR response) override;
    HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) override;
    HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) override;
    // IFdtCommunicationEvents2
    HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) override;

protected:
    CCommunicationEventsProxy() = default;
    ~CCommunicationEventsProxy();

private:
    _IFdtCommunicationEvents* m_target = nullptr;   // not owned
    _IFdtCommunicationEvents2* m_target2 = nullptr; // not owned
    // Owned with the events thread, so that a release after the thread has ended
    // writes into memory that still exists.
    std::shared_ptr<std::atomic<bool>> m_released;
};
