// Live-object count, destruction hook and query gate of the kit's objects.
#include "host/KitObject.h"

#include <atomic>

namespace {

// Holds the process-wide count of live kit objects and the per-interface outcomes of the query
// gate, each shared between threads by an atomic or a mutex.
std::atomic<LONG> g_liveObjects{0};

} // namespace

LONG CKitObject::LiveObjects() noexcept
{
    return g_liveObjects.load();
}

CKitObject::CKitObject() noexcept
{
    g_liveObjects.fetch_add(1);
}

CKitObject::~CKitObject()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(m_hookLock);
        // Moved out so that the hook runs without the lock and after the count has dropped;
        // LiveObjects called in the hook no longer counts this object.
        hook = std::move(m_onDestroyed);
    }
    g_liveObjects.fetch_sub(1);
    if (hook)
        hook();
}

void CKitObject::OnDestroyed(std::function<void()> hook)
{
    std::lock_guard lock(m_hookLock);
    m_onDestroyed = std::move(hook);
}

void CQueryGate::SetOffered(REFIID iid, bool offered)
{
    FailQuery(iid, offered ? S_OK : E_NOINTERFACE);
}

void CQueryGate::FailQuery(REFIID iid, HRESULT failure)
{
    std::lock_guard lock(m_lock);
    // Only failures are stored; a missing entry means the interface is offered.
    if (SUCCEEDED(failure))
        m_outcomes.erase(iid);
    else
        m_outcomes[iid] = failure;
}

HRESULT CQueryGate::Outcome(REFIID iid) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_outcomes.find(iid);
    return found == m_outcomes.end() ? S_OK : found->second;
}
