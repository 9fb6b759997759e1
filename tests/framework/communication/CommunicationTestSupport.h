// Helpers of the communication tests: a sink that records what the events
// proxy forwards to it, short ways to make answer and waiter records, and the
// names of wait results and connection states in failure messages.
//
//   CRecordingSink sink;
//   proxy->SetTargets(&sink, &sink);
//   EXPECT_EQ(sink.Calls().at(0).name, "OnAbort");
#pragma once

#include "framework/communication/CommunicationEvents.h"
#include "framework/communication/CommunicationProvider.h"
#include "framework/communication/CommunicationTransaction.h"
#include "framework/communication/ResponseQueue.h"

#include "platform/com/Bstr.h"
#include "platform/win32/CurrentThread.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/// One forwarded call: its operation, its texts (nullopt for a null BSTR), the BSTRs
/// themselves and the thread it ran on.
struct CSinkCall
{
    std::string name;
    std::vector<std::optional<std::u16string>> texts;
    std::vector<BSTR> pointers;
    DWORD threadId = 0;
};

/// Both event bases of a provider, recording every call; any thread may read.
class CRecordingSink : public _IFdtCommunicationEvents, public _IFdtCommunicationEvents2
{
public:
    void OnAbort(BSTR communicationReference) override { Record("OnAbort", {communicationReference}); }
    void OnConnectResponse(BSTR invokeId, BSTR response) override { Record("OnConnectResponse", {invokeId, response}); }
    void OnDisconnectResponse(BSTR invokeId, BSTR response) override
    {
        Record("OnDisconnectResponse", {invokeId, response});
    }
    void OnTransactionResponse(BSTR invokeId, BSTR response) override
    {
        Record("OnTransactionResponse", {invokeId, response});
    }
    void OnConnectResponse2(BSTR invokeId, BSTR parentVersion, BSTR response) override
    {
        Record("OnConnectResponse2", {invokeId, parentVersion, response});
    }

    std::vector<CSinkCall> Calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

private:
    void Record(const char* name, std::initializer_list<BSTR> arguments)
    {
        CSinkCall call{name, {}, {}, GetCurrentThreadId()};
        for (BSTR argument : arguments)
        {
            call.texts.push_back(argument ? std::optional<std::u16string>(BstrView(argument)) : std::nullopt);
            call.pointers.push_back(argument);
        }
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::move(call));
    }

    mutable std::mutex m_lock;
    std::vector<CSinkCall> m_calls; // guarded by m_lock
};

/// An answer record: the request's kind and invoke id, answered with `response`
/// (cancelled instead when `cancelled`).
inline std::unique_ptr<CCommunicationTransaction> MakeAnswer(TransactionKind kind, const char16_t* invokeId,
                                                             const char16_t* response = u"<answer/>",
                                                             bool cancelled = false)
{
    auto record = std::make_unique<CCommunicationTransaction>(kind, _bstr_t(invokeId), _bstr_t(u"<request/>"), false);
    if (cancelled)
        record->Cancel();
    else
        record->SetResponse(_bstr_t(response));
    return record;
}

/// A waiter as the provider makes one: an invoke id (empty: any) and a kind.
inline CCommunicationTransaction MakeWaiter(const char16_t* invokeId, TransactionKind kind = TransactionKind::None)
{
    CCommunicationTransaction waiter;
    waiter.SetInvokeId(_bstr_t(invokeId));
    waiter.SetKind(kind);
    return waiter;
}

/// Prints a wait result by name in test failures.
inline void PrintTo(WaitResult result, std::ostream* out)
{
    switch (result)
    {
    case WaitResult::Timeout: *out << "Timeout"; return;
    case WaitResult::Stopped: *out << "Stopped"; return;
    case WaitResult::Busy: *out << "Busy"; return;
    case WaitResult::Response: *out << "Response"; return;
    }
    *out << static_cast<int>(result);
}

/// Prints a connection state by name in test failures.
inline void PrintTo(ConnectionState state, std::ostream* out)
{
    switch (state)
    {
    case ConnectionState::Aborted: *out << "Aborted"; return;
    case ConnectionState::Connected: *out << "Connected"; return;
    case ConnectionState::Disconnected: *out << "Disconnected"; return;
    case ConnectionState::Connecting: *out << "Connecting"; return;
    case ConnectionState::Disconnecting: *out << "Disconnecting"; return;
    }
    *out << static_cast<int>(state);
}
