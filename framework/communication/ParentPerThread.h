// CParentPerThread: the parent channel's IFdtCommunication kept for each thread
// that sends requests on one connection. The communication provider holds one.
//
// Fetching the parent through the DTM's interface access takes a round trip to
// the parent's apartment (the Global Interface Table hands out a pointer valid
// in the caller's apartment) and releasing it another. A request thread sends
// many transactions on one connection, so it keeps the pointer it fetched first
// and uses it until the connection ends. An entry belongs to the thread that
// fetched it and is handed to that thread only; the provider takes every entry
// out when the connection ends (a new connect, a disconnect or abort sent, the
// end of the communication) and releases them with none of its locks held,
// since each release calls into the parent's apartment. Any thread may call.
//
//   const IFdtCommunicationPtr parent = m_parents.ForCurrentThread([&] { return access->GetFdtCommunication(); });
//   ...
//   const std::vector<IFdtCommunicationPtr> dropped = m_parents.TakeAll(); // released on leaving the scope
#pragma once

#include "platform/fdt/FdtCommunicationInterfaces.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class CParentPerThread
{
public:
    using Fetch = std::function<IFdtCommunicationPtr()>;

    CParentPerThread() = default;
    CParentPerThread(const CParentPerThread&) = delete;
    CParentPerThread& operator=(const CParentPerThread&) = delete;

    /// The calling thread's kept parent; without one, the result of `fetch`,
    /// kept for this thread unless null. `fetch` runs with no lock of this object held.
    IFdtCommunicationPtr ForCurrentThread(const Fetch& fetch);
    /// Takes every kept parent out, for the caller to release with no lock held.
    [[nodiscard]] std::vector<IFdtCommunicationPtr> TakeAll();
    /// How many threads keep a parent (for tests).
    size_t CountForTesting();

private:
    std::mutex m_lock;
    std::unordered_map<DWORD, IFdtCommunicationPtr> m_byThread; // guarded by m_lock: by the fetching thread's id
};
