// The stand-in communication callback: every event recorded and scripted.
#include "host/StandInCommunicationEvents.h"

namespace {

using Arg = CCallArgument;

} // namespace

// The names are in plain character order, which puts "Events2::" before "Events::" because '2'
// sorts before ':'. Each must equal the name its method passes to Handle.
std::span<const std::string_view> CStandInCommunicationEvents::AnsweredMethods()
{
    static constexpr std::string_view kMethods[] = {
        "IFdtCommunicationEvents2::OnConnectResponse2",   "IFdtCommunicationEvents::OnAbort",
        "IFdtCommunicationEvents::OnConnectResponse",     "IFdtCommunicationEvents::OnDisconnectResponse",
        "IFdtCommunicationEvents::OnTransactionResponse",
    };
    return kMethods;
}

// Like the other events here it has no out parameter, so a script can change only the HRESULT the
// sender sees, not a flag or text.
HRESULT CStandInCommunicationEvents::OnAbort(BSTR communicationReference)
{
    return m_calls.Handle("IFdtCommunicationEvents::OnAbort", {Arg::Text(communicationReference)}).hr;
}

HRESULT CStandInCommunicationEvents::OnConnectResponse(BSTR invokeId, BSTR response)
{
    return m_calls.Handle("IFdtCommunicationEvents::OnConnectResponse", {Arg::Text(invokeId), Arg::Text(response)}).hr;
}

HRESULT CStandInCommunicationEvents::OnDisconnectResponse(BSTR invokeId, BSTR response)
{
    return m_calls.Handle("IFdtCommunicationEvents::OnDisconnectResponse", {Arg::Text(invokeId), Arg::Text(response)})
        .hr;
}

HRESULT CStandInCommunicationEvents::OnTransactionResponse(BSTR invokeId, BSTR response)
{
    return m_calls.Handle("IFdtCommunicationEvents::OnTransactionResponse", {Arg::Text(invokeId), Arg::Text(response)})
        .hr;
}

// Recorded under its own interface name, so a test can tell which of the two connect callbacks the
// parent chose. `parentVersion` sits between the invoke id and the response, which moves the
// response to the third argument.
HRESULT CStandInCommunicationEvents::OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response)
{
    return m_calls
        .Handle("IFdtCommunicationEvents2::OnConnectResponse2",
                {Arg::Text(invokeId), Arg::Text(parentVersion), Arg::Text(response)})
        .hr;
}
