// The fault switchboard of the stand-in parent HART channel.
#include "host/ChannelFaults.h"

// Gives a request at most one fault: Take tries the command's switch first, then the kind's.
// Within a switch, queued faults go before the lasting one. A fault queued twice serves two
// requests, then the lasting one takes over.
void CChannelFaults::Queue(CFaultTarget target, CChannelFault fault, int times)
{
    // The countdown in TakeLocked stops at exactly 0, so a count starting at 0 or below would pass
    // it.
    if (times <= 0)
        return;
    std::lock_guard lock(m_lock);
    m_switches[target].queued.emplace_back(std::move(fault), times);
}

void CChannelFaults::SetAlways(CFaultTarget target, CChannelFault fault)
{
    std::lock_guard lock(m_lock);
    m_switches[target].always = std::move(fault);
}

void CChannelFaults::Clear(CFaultTarget target)
{
    std::lock_guard lock(m_lock);
    m_switches.erase(target);
}

void CChannelFaults::Reset()
{
    std::lock_guard lock(m_lock);
    m_switches.clear();
}

// The caller must hold m_lock.
std::optional<CChannelFault> CChannelFaults::TakeLocked(CFaultTarget target)
{
    const auto found = m_switches.find(target);
    if (found == m_switches.end())
        return std::nullopt;
    CSwitch& entry = found->second;
    if (entry.queued.empty())
        return entry.always;
    CChannelFault fault = entry.queued.front().first;
    if (--entry.queued.front().second == 0)
        entry.queued.pop_front();
    return fault;
}

std::optional<CChannelFault> CChannelFaults::Take(ParentRequest kind, std::optional<BYTE> command)
{
    std::lock_guard lock(m_lock);
    // A fault found for the command leaves the kind's queue untouched.
    if (command)
        if (std::optional<CChannelFault> fault = TakeLocked(CFaultTarget::Command(*command)))
            return fault;
    return TakeLocked(CFaultTarget::Kind(kind));
}
