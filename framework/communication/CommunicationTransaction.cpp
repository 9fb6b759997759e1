// CCommunicationTransaction: construction, completion and matching.
#include "framework/communication/CommunicationTransaction.h"

// Keeps what was sent and how it ended. Both constructors start from Reset, SetResponse and Cancel
// set completed and differ in failed, and Matches looks at invoke id and kind only, not at the
// outcome.
CCommunicationTransaction::CCommunicationTransaction()
{
    Reset();
}

CCommunicationTransaction::CCommunicationTransaction(TransactionKind kind, const _bstr_t& invokeId,
                                                     const _bstr_t& request, bool keepRegistered)
{
    // Has to run before the assignments, since it would wipe the kind and the keep flag after
    // them.
    Reset();
    m_kind = kind;
    m_invokeId = invokeId;
    m_request = request;
    m_keepRegistered = keepRegistered;
}

void CCommunicationTransaction::Reset()
{
    m_keepRegistered = false;
    m_failed = false;
    m_completed = false;
    m_kind = TransactionKind::None;
}

void CCommunicationTransaction::SetResponse(const _bstr_t& response)
{
    m_response = response;
    m_failed = false;
    m_completed = true;
}

void CCommunicationTransaction::Cancel()
{
    m_response = _bstr_t();
    m_failed = true;
    m_completed = true;
}

bool CCommunicationTransaction::Matches(const CCommunicationTransaction& waiter) const
{
    const bool waiterHasId = waiter.m_invokeId.length() != 0;
    if (!waiterHasId && waiter.m_kind == TransactionKind::None)
        return true;
    // A waiter for one request never takes the answer of another, even of its kind.
    if (waiterHasId)
        return waiter.m_invokeId == m_invokeId;
    // A waiter with no id and kind Connect takes a Connect answer under whatever id, but no
    // Disconnect.
    return waiter.m_kind == m_kind;
}
