// The stand-in parent HART channel's own log.
#include "host/ChannelLog.h"

// Requests, events, device commands and timing totals go in through the adders and come out as
// copies, and each call holds the one mutex for its whole body. Requests and events draw their
// sequence from one counter, so a reader can merge the two vectors: a request, an event and a
// request get 0, 1 and 2. Device commands get no number.
void CChannelLog::Add(CChannelRequestRecord record)
{
    std::lock_guard lock(m_lock);
    record.sequence = m_sequence++;
    m_requests.push_back(std::move(record));
}

size_t CChannelLog::Add(CChannelEventRecord record)
{
    std::lock_guard lock(m_lock);
    record.sequence = m_sequence++;
    m_events.push_back(std::move(record));
    return m_events.size() - 1;
}

void CChannelLog::SetResult(size_t index, HRESULT hr)
{
    std::lock_guard lock(m_lock);
    // An index at or past the end, such as 0 after Clear emptied the events, is ignored.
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

void CChannelLog::AddExchangeTime(std::chrono::nanoseconds time)
{
    std::lock_guard lock(m_lock);
    ++m_timedExchanges;
    m_exchangeTime += time;
}

size_t CChannelLog::TimedExchanges() const
{
    std::lock_guard lock(m_lock);
    return m_timedExchanges;
}

std::chrono::nanoseconds CChannelLog::ExchangeTime() const
{
    std::lock_guard lock(m_lock);
    return m_exchangeTime;
}

void CChannelLog::Clear()
{
    std::lock_guard lock(m_lock);
    m_requests.clear();
    m_events.clear();
    m_deviceCommands.clear();
    // m_sequence keeps running: after records 0 to 2 and a Clear, the next one gets 3.
    m_timedExchanges = 0;
    m_exchangeTime = std::chrono::nanoseconds{0};
}
