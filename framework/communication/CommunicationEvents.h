// _IFdtCommunicationEvents and _IFdtCommunicationEvents2: the answers of the
// parent channel as the communication provider receives them.
//
// The events proxy (CommunicationEventsProxy.h) forwards every call the parent
// makes on its callback to these two bases of the provider, on the events
// thread (CommunicationEventsThread.h), with the BSTRs as they came: the
// receiver copies what it keeps. No operation reports a result to the parent,
// and none throws: the receiver handles (and logs) its own failures.
//
//   class CCommunicationProvider : public _IFdtCommunicationEvents, public _IFdtCommunicationEvents2, ...
#pragma once

#include "platform/com/Bstr.h"

class _IFdtCommunicationEvents
{
public:
    virtual ~_IFdtCommunicationEvents() = default;

    /// The parent lost the connection named by the reference.
    virtual void OnAbort(BSTR communicationReference) = 0;
    virtual void OnConnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual void OnDisconnectResponse(BSTR invokeId, BSTR response) = 0;
    virtual void OnTransactionResponse(BSTR invokeId, BSTR response) = 0;
};

class _IFdtCommunicationEvents2
{
public:
    virtual ~_IFdtCommunicationEvents2() = default;

    /// The connect answer of a parent that also names its FDT version.
    virtual void OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) = 0;
};
