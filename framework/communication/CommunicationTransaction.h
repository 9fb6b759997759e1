// CCommunicationTransaction: the record of one request to the parent channel,
// and of a thread waiting for an answer.
//
// A record keeps what was sent, under which invoke id and of which kind, and
// how it ended: answered (SetResponse) or cancelled (Cancel: empty response,
// failed). The same class describes a waiter: Matches tells whether an answer
// satisfies it, and the answer is copied into it. Copies share the texts'
// buffers. A record is used by one thread at a time; the response queue
// (ResponseQueue.h) hands records between threads under its lock.
//
//   CCommunicationTransaction waiter;
//   waiter.SetInvokeId(invokeId);                   // kind None: match by invoke id only
//   if (answer.Matches(waiter)) waiter = answer;
#pragma once

#include "platform/com/Bstr.h"

#include <cstdint>

/// What a record asks for; `None` names no request (a waiter's kind).
enum class TransactionKind : std::int32_t
{
    Connect = 0,
    Disconnect = 1,
    Transaction = 2,
    None = 3,
};

class CCommunicationTransaction
{
public:
    /// Empty texts, then Reset.
    CCommunicationTransaction();
    /// Reset, then the four given fields.
    CCommunicationTransaction(TransactionKind kind, const _bstr_t& invokeId, const _bstr_t& request,
                              bool keepRegistered);
    CCommunicationTransaction(const CCommunicationTransaction&) = default;
    CCommunicationTransaction& operator=(const CCommunicationTransaction&) = default;

    /// Not kept registered, not failed, not completed, kind None; the texts stay.
    void Reset();

    TransactionKind GetKind() const noexcept { return m_kind; }
    bool IsFailed() const noexcept { return m_failed; }
    bool IsCompleted() const noexcept { return m_completed; }
    bool IsKeepRegistered() const noexcept { return m_keepRegistered; }
    const _bstr_t& GetInvokeId() const noexcept { return m_invokeId; }
    const _bstr_t& GetRequest() const noexcept { return m_request; }
    const _bstr_t& GetResponse() const noexcept { return m_response; }

    void SetInvokeId(const _bstr_t& invokeId) { m_invokeId = invokeId; }
    void SetKind(TransactionKind kind) noexcept { m_kind = kind; }

    /// Answered: the response, not failed, completed.
    void SetResponse(const _bstr_t& response);
    /// Cancelled (an abort, the end of the communication): empty response, failed,
    /// completed. The invoke id stays, so the record still wakes its waiter.
    void Cancel();

    /// Whether this record (an answer) satisfies `waiter`, decided by the waiter's
    /// fields in this order: an empty invoke id with kind None takes any record; an
    /// invoke id takes only the record with the same id (exact, case-sensitive),
    /// whatever its kind; otherwise the kind must be the same.
    bool Matches(const CCommunicationTransaction& waiter) const;

private:
    _bstr_t m_request;  // the request document sent; empty in a waiter
    _bstr_t m_response; // the answer; empty until answered, cleared when cancelled
    _bstr_t m_invokeId; // the request's key; empty in a waiter for anything
    bool m_failed;
    bool m_completed;
    TransactionKind m_kind;
    bool m_keepRegistered; // the request stays registered after an answer
};
