// CChannelLog: what the stand-in parent HART channel read, sent and had its
// devices do, beyond the kit's call log.
//
// Per request: the method, the invoke id, the fields parsed from its document
// (tag, short address, reference, command, request data), the result and the
// HRESULT. Per event sent: the event that was called, the connection, invoke
// id, parent version, document, and the callback's HRESULT once it returned
// (an event is recorded before the call, so whoever saw the call finds it). Per device command:
// the connection and address, the command, the request and response data as
// hex text, the response code and the device status. Records are kept in the
// order they happened; any thread may read them. Beside the records it sums the
// time the channel itself spent on the data exchanges it accepted (reading the
// request, the device's command, writing the answer), so a measurement can tell
// the simulator's share from the DTM's.
//
//   const std::vector<CChannelEventRecord> events = channel->ChannelLog().Events();
//   EXPECT_EQ(events.at(0).event, "IFdtCommunicationEvents::OnConnectResponse");
#pragma once

#include "platform/com/ComTypes.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct CChannelRequestRecord
{
    std::string method{}; // "IFdtCommunication::TransactionRequest", ...
    std::u16string invokeId{};
    /// False when the document did not hold the request's fields.
    bool parsed = false;
    std::u16string tag{};
    std::optional<BYTE> shortAddress{};
    std::u16string reference{};
    std::optional<BYTE> command{};
    std::optional<std::u16string> byteArray{};
    VARIANT_BOOL accepted = VARIANT_FALSE;
    HRESULT hr = S_OK;
    /// Its place among every request and event recorded (stamped by Add).
    size_t sequence = 0;
};

struct CChannelEventRecord
{
    std::string event{}; // the method called: "IFdtCommunicationEvents::OnTransactionResponse", ...
    std::u16string reference{};
    std::u16string invokeId{};
    std::u16string parentVersion{}; // OnConnectResponse2 only
    std::u16string text{};
    /// The callback's HRESULT; none while the call runs (the record is made before it).
    std::optional<HRESULT> hr{};
    /// Its place among every request and event recorded (stamped by Add).
    size_t sequence = 0;
};

struct CDeviceCommandRecord
{
    std::u16string reference{};
    BYTE address = 0;
    BYTE command = 0;
    std::u16string request{};
    BYTE code = 0;
    BYTE status = 0;
    std::u16string response{};
};

class CChannelLog
{
public:
    CChannelLog() = default;
    CChannelLog(const CChannelLog&) = delete;
    CChannelLog& operator=(const CChannelLog&) = delete;

    void Add(CChannelRequestRecord record);
    /// Answers the record's index, for SetResult.
    size_t Add(CChannelEventRecord record);
    void Add(CDeviceCommandRecord record);
    /// The HRESULT of the event recorded at `index`.
    void SetResult(size_t index, HRESULT hr);
    /// Adds the channel's own time for one accepted data exchange.
    void AddExchangeTime(std::chrono::nanoseconds time);

    std::vector<CChannelRequestRecord> Requests() const;
    std::vector<CChannelEventRecord> Events() const;
    std::vector<CDeviceCommandRecord> DeviceCommands() const;
    /// The accepted data exchanges timed so far, and the channel's time for them.
    size_t TimedExchanges() const;
    std::chrono::nanoseconds ExchangeTime() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<CChannelRequestRecord> m_requests;      // guarded by m_lock
    std::vector<CChannelEventRecord> m_events;          // guarded by m_lock
    std::vector<CDeviceCommandRecord> m_deviceCommands; // guarded by m_lock
    size_t m_sequence = 0;                              // guarded by m_lock
    size_t m_timedExchanges = 0;                        // guarded by m_lock
    std::chrono::nanoseconds m_exchangeTime{0};         // guarded by m_lock
};
