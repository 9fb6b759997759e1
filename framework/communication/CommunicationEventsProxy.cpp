// CCommunicationEventsProxy: forwarding to the targets and the released flag.
#include "framework/communication/CommunicationEventsProxy.h"

#include <utility>

CCommunicationEventsProxy::~CCommunicationEventsProxy()
{
    // Ends the events thread's wait for the last release; without this store that loop would run
    // all 500 rounds of 20 ms, about 10 seconds. The pointer is empty if SetReleasedFlag was never
    // called.
    if (m_released)
        m_released->store(true);
}

void CCommunicationEventsProxy::SetTargets(_IFdtCommunicationEvents* target,
                                           _IFdtCommunicationEvents2* target2) noexcept
{
    // Plain writes without a lock, so this must run on the thread that receives the calls. The
    // events thread passes two nulls before it revokes the proxy, so calls dispatched while it
    // pumps for the last release no longer reach the provider.
    m_target = target;
    m_target2 = target2;
}

void CCommunicationEventsProxy::SetReleasedFlag(std::shared_ptr<std::atomic<bool>> released) noexcept
{
    m_released = std::move(released);
}

HRESULT CCommunicationEventsProxy::OnAbort(BSTR communicationReference)
{
    if (m_target)
        m_target->OnAbort(communicationReference);
    return S_OK;
}

HRESULT CCommunicationEventsProxy::OnConnectResponse(BSTR invokeId, BSTR response)
{
    if (m_target)
        m_target->OnConnectResponse(invokeId, response);
    return S_OK;
}

HRESULT CCommunicationEventsProxy::OnDisconnectResponse(BSTR invokeId, BSTR response)
{
    if (m_target)
        m_target->OnDisconnectResponse(invokeId, response);
    return S_OK;
}

HRESULT CCommunicationEventsProxy::OnTransactionResponse(BSTR invokeId, BSTR response)
{
    if (m_target)
        m_target->OnTransactionResponse(invokeId, response);
    return S_OK;
}

HRESULT CCommunicationEventsProxy::OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response)
{
    // Depends on the second target alone, whatever m_target holds.
    if (m_target2)
        m_target2->OnConnectResponse2(invokeId, parentVersion, response);
    return S_OK;
}
