// CParentHartChannel: a stand-in parent HART channel with simulated devices
// behind it, the peer of a DTM's HART communication.
//
// It offers IFdtCommunication as the channel of a HART communication DTM would:
// it reads the FDT HART request documents, keeps one connection per accepted
// connect (with its own callback, reference, tag and device), has the
// connection's device execute each data exchange, and answers with the FDT HART
// response documents. A connection addresses its device, not its polling
// address, so a device keeps answering after command 6 moved it.
//
// It lives on an apartment of its own or on the caller's CFrameThread (the
// frame's); other apartments reach it through the platform's proxy. Answers go
// out from that thread after the request call has returned, through the
// connection's callback (a proxy into the DTM's events thread), in the order of
// their due time (a request's arrival, plus a fault's delay) and, among equal
// times, of arrival; delays run on the platform's clock, so the test clock moves
// them. A dropped connection (disconnect, abort, SendAbort) gets no
// further answers, and its callback is released then, unless a fault keeps it.
//
// Built on the kit's CStandInParentChannel: the kit's call log and script still
// record and may refuse (VARIANT_FALSE) or fail (an HRESULT) any request; the
// faults of Faults() shape the answers of the accepted ones (the kit's response
// plans play no part here); ChannelLog() holds what was parsed, sent and
// executed. A transaction or disconnect naming an unknown reference is answered
// with an error through the newest connection's callback, and refused when no
// connection is open (there is nobody to answer then).
//
//   auto channel = CParentHartChannel::Create();
//   channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
//   channel->Faults().Queue(CFaultTarget::Command(48), {.content = AnswerContent::ForcedCode, .value = 32});
//   IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();   // hand it to the DTM
#pragma once

#include "host/AnswerSchedule.h"
#include "host/ChannelFaults.h"
#include "host/ChannelLog.h"
#include "host/HartBus.h"
#include "host/StandInParentChannel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ChannelRequests {
struct CTransactionFields;
}

/// An open connection as a test sees it.
struct CChannelConnection
{
    std::u16string reference{};
    std::u16string tag{};
    BYTE shortAddress = 0;
};

class CParentHartChannel : public CStandInParentChannel
{
public:
    /// On `home`, or on a thread of its own (which the handle ends) when null.
    static CFrameObjectRef<CParentHartChannel> Create(CFrameThread* home = nullptr)
    {
        return CFrameObjectRef<CParentHartChannel>::Create(home);
    }

    BEGIN_COM_MAP(CParentHartChannel)
    COM_INTERFACE_ENTRY2(IDispatch, IFdtCommunication)
    KIT_GATED_INTERFACE_ENTRY(IFdtCommunication)
    END_COM_MAP()

    void Bind(CFrameThread& home);
    void FinalRelease();

    CHartBus& Bus() noexcept { return m_bus; }
    CChannelFaults& Faults() noexcept { return m_faults; }
    CChannelLog& ChannelLog() noexcept { return m_log; }
    /// FDT 1.2.1 mode: connect answers go through OnConnectResponse2 with the parent
    /// version, where the callback offers IFdtCommunicationEvents2.
    void SetFdt121Mode(bool on);
    /// The open connections, oldest first.
    std::vector<CChannelConnection> Connections() const;
    /// The thread that waits for the next delayed answer: a test that moves the test
    /// clock waits until it waits (WaitUntilThreadWaitsForTesting).
    DWORD DelayThreadId() const noexcept { return m_schedule.TimerThreadId(); }

    /// True while a connection or a fault keeps a callback.
    bool HasCallback() const override;
    /// OnAbort with the bare reference through that connection's callback, on the
    /// channel's thread; the connection is dropped. E_FAIL for an unknown reference.
    [[nodiscard]] HRESULT SendAbort(const std::u16string& communicationReference) override;
    /// One answer through the newest connection's callback; E_FAIL without one.
    [[nodiscard]] HRESULT SendResponse(ParentEvent event, const std::u16string& invokeId,
                                       const std::u16string& text) override;
    /// Drops every connection and releases every callback kept.
    void ReleaseCallback() override;

    // IFdtCommunication
    HRESULT Abort(BSTR document) override;
    HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                           VARIANT_BOOL* accepted) override;
    HRESULT DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override;

private:
    struct CConnection
    {
        std::uint64_t id = 0;
        std::u16string reference{};
        std::u16string tag{};
        BYTE shortAddress = 0;
        std::shared_ptr<CSimHartDevice> device{};
        IFdtCommunicationEventsPtr callback{}; // the channel's thread only
        std::optional<DWORD> keepCallbackFor{};
    };
    using ConnectionPtr = std::shared_ptr<CConnection>;

    /// One answer to send: through `callback`, dropped with connection `key` (0: none).
    struct CPendingAnswer
    {
        std::uint64_t key = 0;
        IFdtCommunicationEventsPtr callback{};
        std::u16string reference{};
        std::u16string tag{};
        ParentEvent event = ParentEvent::OwnEvent;
        std::u16string invokeId{};
        std::u16string parentVersion{};
        std::u16string text{};
    };

    /// Sends `answer` as `fault` shapes it: inside the call, or scheduled.
    void Respond(CPendingAnswer answer, const CChannelFault& fault);
    /// Calls the answer's event and logs it; the callback's HRESULT.
    HRESULT Send(const CPendingAnswer& answer);
    /// Drops the connection, then calls OnAbort with its reference through its
    /// callback; the callback's HRESULT. On the channel's thread.
    HRESULT AbortConnection(const ConnectionPtr& connection);
    /// Takes the connection out; its unsent answers are dropped and its callback
    /// released, or kept as its fault says.
    void Drop(const ConnectionPtr& connection);
    /// Opens the connection; answers its id.
    std::uint64_t Add(const ConnectionPtr& connection);
    ConnectionPtr Find(const std::u16string& reference) const;
    ConnectionPtr Newest() const;
    /// The answer of an exchange on `connection`, the device's command run as `fault` allows.
    std::u16string Exchange(const CConnection& connection, const ChannelRequests::CTransactionFields& request,
                            const CChannelFault& fault);
    /// Logs a request with the fields parsed from it.
    void LogRequest(CChannelRequestRecord record, const CAnswer& result);
    std::u16string NewReference();

    CHartBus m_bus;
    CChannelFaults m_faults;
    CChannelLog m_log;
    CAnswerSchedule m_schedule;

    mutable std::mutex m_lock;
    std::vector<ConnectionPtr> m_connections;                   // guarded by m_lock: oldest first
    std::map<std::uint64_t, IFdtCommunicationEventsPtr> m_kept; // guarded by m_lock: callbacks kept by faults
    std::uint64_t m_nextId = 1;                                 // guarded by m_lock
    bool m_fdt121 = false;                                      // guarded by m_lock
};
