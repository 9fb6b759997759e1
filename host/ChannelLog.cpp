// The stand-in parent HART channel's own log.
#include "host/ChannelLog.h"

void CChannelLog::Add(CChannelRequestRecord record)
{
    std::lock_guard lock(m_lock);
    m_requests.push_back(std::move(record));
}

void CChannelLog::Add(CChannelEventRecord record)
{
    std::lock_guard lock(m_lock);
    m_events.push_back(std::move(record));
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
