// The stand-in parent HART channel's own log.
#include "host/ChannelLog.h"

void CChannelLog::Add(CChannelRequestRecord record)
{
    std::lock_guard lock(m_lock);
    m_requests.push_back(std::move(record));
}

size_t CChannelLog::Add(CChannelEventRecord record)
{
    std::lock_guard lock(m_lock);
    m_events.push_back(std::move(record));
    return m_events.size() - 1;
}

void CChannelLog::SetResult(size_t index, HRESULT hr)
{
    std::lock_guard lock(m_lock);
    if (index < m_events.size())
        m_events[index].hr = hr;
}

void CChannelLog::Add(CDeviceCommandRecord record)
{
    std::lock_guard lock(m_lock);
    m_deviceCommands.push_back(std::move(record));
}

std::vector<CChannelRequestRecord> CChannelLog::Requests() const
{
    std::lock_guard lock(m_lock);
    return m_requests;
}

std::vector<CChannelEventRecord> CChannelLog::Events() const
{
    std::lock_guard lock(m_lock);
    return m_events;
}

std::vector<CDeviceCommandRecord> CChannelLog::DeviceCommands() const
{
    std::lock_guard lock(m_lock);
    return m_deviceCommands;
}

void CChannelLog::Clear()
{
    std::lock_guard lock(m_lock);
    m_requests.clear();
    m_events.clear();
    m_deviceCommands.clear();
}
