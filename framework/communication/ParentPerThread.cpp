// CParentPerThread: one kept parent pointer per requesting thread.
#include "framework/communication/ParentPerThread.h"

#include "platform/win32/CurrentThread.h"

// The map is searched and filled under two separate locks with the fetch between them. A null
// result is not stored, so the thread's next call fetches again.
IFdtCommunicationPtr CParentPerThread::ForCurrentThread(const Fetch& fetch)
{
    const DWORD thread = GetCurrentThreadId();
    {
        std::lock_guard lock(m_lock);
        const auto found = m_byThread.find(thread);
        if (found != m_byThread.end())
            return found->second;
    }
    IFdtCommunicationPtr parent = fetch();
    if (parent)
    {
        std::lock_guard lock(m_lock);
        m_byThread[thread] = parent;
    }
    return parent;
}

std::vector<IFdtCommunicationPtr> CParentPerThread::TakeAll()
{
    std::vector<IFdtCommunicationPtr> taken;
    std::lock_guard lock(m_lock);
    // Reserving first means no push_back reallocates once pointers have begun to move.
    taken.reserve(m_byThread.size());
    for (auto& [thread, parent] : m_byThread)
        taken.push_back(std::move(parent));
    // The moved-from entries must go, or a later lookup would find one and return its emptied
    // pointer.
    m_byThread.clear();
    return taken;
}

size_t CParentPerThread::CountForTesting()
{
    std::lock_guard lock(m_lock);
    return m_byThread.size();
}
