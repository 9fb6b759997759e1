// The stand-in parent HART channel: requests read, connections kept, devices
// asked, answers scheduled.
#include "host/ParentHartChannel.h"

#include "host/ChannelAnswers.h"
#include "host/ChannelRequests.h"
#include "host/HexText.h"

#include "platform/com/Uuid.h"

#include <algorithm>
#include <chrono>

namespace {

using Arg = CCallArgument;

// Plays the parent's side of HART communication for a DTM: a request is recorded, parsed and
// accepted or refused at once, and its answer goes to the DTM's callback afterwards or inside the
// call. Connecting adds an entry to m_connections, transactions find it by reference and run the
// command on its simulated device, and disconnects and aborts take it out through Drop. A fault
// taken from m_faults can change the content, invoke id, delay or number of answers before Respond
// sends or schedules them. m_lock guards the connections, the kept callbacks and the id counter,
// and is not held while a DTM is called.
constexpr std::u16string_view kNoConnection = u"noConnection";
constexpr std::u16string_view kInvalidReference = u"invalidCommunicationReference";

std::u16string TextOf(BSTR text)
{
    return std::u16string(BstrView(text));
}

// Both parts count: S_OK with VARIANT_FALSE is a refusal, after which no response event follows
// and no fault is used up.
bool Accepted(const CAnswer& result)
{
    return SUCCEEDED(result.hr) && result.flag == VARIANT_TRUE;
}

/// A connect answer after which the DTM holds no connection.
bool FailsConnect(AnswerContent content)
{
    switch (content)
    {
    case AnswerContent::CommunicationError:
    case AnswerContent::NotXml:
    case AnswerContent::ZeroReference:
    case AnswerContent::MissingReference:
    case AnswerContent::VersionMissingAttribute:
    case AnswerContent::VersionNotANumber: return true;
    // AnswerContent::Abort ends here too: its connection must be in the list, or Respond could not
    // find it to abort.
    default: return false;
    }
}

/// A fault under which the device never sees the command.
bool SkipsDevice(const CChannelFault& fault)
{
    switch (fault.content)
    {
    case AnswerContent::CommunicationError:
    case AnswerContent::Abort:
    case AnswerContent::CommunicationStatus: return true;
    // With withData the command runs and just its response code is replaced; without it the device
    // is left alone.
    case AnswerContent::ForcedCode: return !fault.withData;
    default: return false;
    }
}

/// The byteArray text of `data` as the fault leaves it; none for no data.
std::optional<std::u16string> ByteArray(std::vector<BYTE> data, const CChannelFault& fault)
{
    // Five bytes with a limit of 2 leave the first two; data already within the limit stays whole.
    if (fault.content == AnswerContent::DataCut && data.size() > fault.bytes)
        data.resize(fault.bytes);
    std::u16string text = HexText::FromBytes(data);
    // Dropping one digit turns 0A1B into 0A1. Empty text has no digit to lose and becomes 0, so it
    // is odd as well.
    if (fault.content == AnswerContent::OddByteArray)
        text = text.empty() ? u"0" : text.substr(0, text.size() - 1);
    else if (fault.content == AnswerContent::NonHexByteArray)
        text += u"ZZ";
    // Tested after the faults, so a reply without data still carries 0 or ZZ when one of those two
    // faults is set.
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace

void CParentHartChannel::Bind(CFrameThread& home)
{
    CStandInParentChannel::Bind(home);
    SetSupportedProtocols(ChannelAnswers::SupportedProtocols());
    SetParentVersion(ChannelAnswers::ParentVersion());
    (void)m_schedule.Start(GetUnknown());
}

void CParentHartChannel::FinalRelease()
{
    // Stopped first, because scheduled tasks hold a plain pointer to this object.
    m_schedule.Stop();
    std::vector<ConnectionPtr> connections;
    std::map<std::uint64_t, IFdtCommunicationEventsPtr> kept;
    {
        std::lock_guard lock(m_lock);
        // Both containers are emptied under the lock but their callbacks released after it, since
        // a release calls into another object.
        connections.swap(m_connections);
        kept.swap(m_kept);
    }
    // Cleared one by one, as a ConnectionPtr held elsewhere would otherwise keep the DTM's
    // callback alive.
    for (const ConnectionPtr& connection : connections)
        connection->callback = nullptr;
    kept.clear();
    CStandInParentChannel::FinalRelease();
}

void CParentHartChannel::SetFdt121Mode(bool on)
{
    std::lock_guard lock(m_lock);
    m_fdt121 = on;
}

std::vector<CChannelConnection> CParentHartChannel::Connections() const
{
    std::lock_guard lock(m_lock);
    // The caller gets a snapshot, oldest connection first, that later connects and drops do not
    // change.
    std::vector<CChannelConnection> connections;
    for (const ConnectionPtr& connection : m_connections)
        connections.push_back({connection->reference, connection->tag, connection->shortAddress});
    return connections;
}

bool CParentHartChannel::HasCallback() const
{
    // A connection keeps its callback until it is taken out of the list.
    std::lock_guard lock(m_lock);
    // m_kept counts as well: a callback stays there after its connection is dropped, until its
    // delay ends, ReleaseCallback runs or the channel is finally released.
    return !m_connections.empty() || !m_kept.empty();
}

std::uint64_t CParentHartChannel::Add(const ConnectionPtr& connection)
{
    std::lock_guard lock(m_lock);
    // This id is also the schedule key of the connection's answers, by which Drop addresses them.
    // It must therefore be set before an answer is scheduled.
    connection->id = m_nextId++;
    m_connections.push_back(connection);
    return connection->id;
}

// Null for an unknown reference. The shared pointer keeps the entry usable even when it is dropped
// meanwhile, but its callback is null from then on.
CParentHartChannel::ConnectionPtr CParentHartChannel::Find(const std::u16string& reference) const
{
    std::lock_guard lock(m_lock);
    const auto found =
        std::find_if(m_connections.begin(), m_connections.end(),
                     [&reference](const ConnectionPtr& connection) { return connection->reference == reference; });
    return found == m_connections.end() ? nullptr : *found;
}

CParentHartChannel::ConnectionPtr CParentHartChannel::Newest() const
{
    std::lock_guard lock(m_lock);
    // New connections are appended, so the last one is the most recent that is still open.
    return m_connections.empty() ? nullptr : m_connections.back();
}

std::u16string CParentHartChannel::NewReference()
{
    UUID id;
    RPC_WSTR text = nullptr;
    std::u16string reference;
    // Any status other than RPC_S_OK leaves the reference empty and leads to the counter below.
    if (UuidCreate(&id) == RPC_S_OK && UuidToStringW(&id, &text) == RPC_S_OK)
        reference = reinterpret_cast<const char16_t*>(text);
    RpcStringFreeW(&text);
    if (reference.empty())
    {
        std::lock_guard lock(m_lock);
        // Taken from the same counter as the connection ids: at 7 the text is connection-7 and the
        // next id is 8, so no number is used twice.
        reference = u"connection-" + ChannelAnswers::Decimal(static_cast<unsigned>(m_nextId++));
    }
    return reference;
}

// Removes the connection, its scheduled answers and its callback. When keepCallbackFor is set, the
// callback moves to m_kept first and so outlives the connection.
void CParentHartChannel::Drop(const ConnectionPtr& connection)
{
    std::uint64_t keptId = 0;
    {
        std::lock_guard lock(m_lock);
        const auto found = std::find(m_connections.begin(), m_connections.end(), connection);
        // A second Drop of the same connection ends here, so callers need not check whether it is
        // still listed.
        if (found == m_connections.end())
            return;
        m_connections.erase(found);
        if (connection->keepCallbackFor)
        {
            keptId = m_nextId++;
            // Copied before the connection's own pointer is cleared at the end; this entry then
            // holds the channel's reference.
            m_kept[keptId] = connection->callback;
        }
    }
    m_schedule.Drop(connection->id);
    // Key 0 ties the release to no connection, so dropping another one does not cancel it.
    // INFINITE gets no task at all, and the callback stays until ReleaseCallback or FinalRelease.
    if (keptId != 0 && *connection->keepCallbackFor != INFINITE)
        m_schedule.Add(0, *connection->keepCallbackFor, [this, keptId] {
            // Declared outside the locked block, so the callback is released after the lock is
            // gone.
            IFdtCommunicationEventsPtr released;
            {
                std::lock_guard lock(m_lock);
                const auto found = m_kept.find(keptId);
                // ReleaseCallback may have emptied m_kept before the delay ended.
                if (found == m_kept.end())
                    return;
                released = std::move(found->second);
                m_kept.erase(found);
            }
        });
    connection->callback = nullptr;
}

HRESULT CParentHartChannel::Send(const CPendingAnswer& answer)
{
    const ParentEvent event = ResolveEvent(answer.callback, answer.event);
    // Logged before delivery, so requests the DTM makes inside the event come after it in the log.
    // The event's result is filled in once the call returns.
    const size_t record = m_log.Add(
        CChannelEventRecord{EventName(event), answer.reference, answer.invokeId,
                            event == ParentEvent::ConnectResponse2 ? answer.parentVersion : u"", answer.text});
    const HRESULT hr = DeliverEvent(answer.callback, event, answer.invokeId, answer.parentVersion, answer.text);
    m_log.SetResult(record, hr);
    return hr;
}

HRESULT CParentHartChannel::AbortConnection(const ConnectionPtr& connection)
{
    // Dropped first, so that a DTM reacting inside OnAbort finds the connection gone.
    const IFdtCommunicationEventsPtr callback = connection->callback;
    // Drop clears connection->callback, which is why the pointer was copied first.
    Drop(connection);
    const size_t record = m_log.Add(CChannelEventRecord{"IFdtCommunicationEvents::OnAbort", connection->reference, u"",
                                                        u"", connection->reference});
    // The callback is null when the connection was dropped earlier. With insideCall and two
    // answers, the second abort calls nothing and is logged with E_FAIL.
    const HRESULT hr = callback ? callback->OnAbort(_bstr_t(connection->reference).GetBSTR()) : E_FAIL;
    m_log.SetResult(record, hr);
    return hr;
}

// Applies the fault's overrides to a finished answer, then sends it as often as the fault says.
// The text set here replaces whatever the request method built.
void CParentHartChannel::Respond(CPendingAnswer answer, const CChannelFault& fault)
{
    if (fault.invokeId)
        answer.invokeId = *fault.invokeId;
    if (fault.event != ParentEvent::OwnEvent)
        answer.event = fault.event;
    if (fault.content == AnswerContent::CommunicationError)
        answer.text = ChannelAnswers::CommunicationError(fault.word, answer.tag);
    else if (fault.content == AnswerContent::NotXml)
        answer.text = ChannelAnswers::NotXml();
    ConnectionPtr aborted;
    // Only answers with a connection's key can become an abort. A disconnect sets no key, so it
    // gets its normal response even under this fault.
    if (fault.content == AnswerContent::Abort && answer.key != 0)
    {
        std::lock_guard lock(m_lock);
        for (const ConnectionPtr& connection : m_connections)
            if (connection->id == answer.key)
                aborted = connection;
    }
    // With answers at 0 the loop does not run and the DTM waits in vain; with 2 it gets the same
    // answer twice.
    for (int copy = 0; copy < fault.answers; ++copy)
    {
        CAnswerSchedule::Task task;
        if (aborted)
            task = [this, aborted] { (void)AbortConnection(aborted); };
        else
            task = [this, answer] { (void)Send(answer); };
        // Inside the call the DTM sees the event before its own request returns. Otherwise the
        // task waits under the connection's key, and Drop can discard it.
        if (fault.insideCall)
            task();
        else
            m_schedule.Add(answer.key, fault.delay, std::move(task));
    }
}

void CParentHartChannel::LogRequest(CChannelRequestRecord record, const CAnswer& result)
{
    record.accepted = result.flag;
    record.hr = result.hr;
    m_log.Add(std::move(record));
}

// Accepts a connect request that has a callback, a HART protocol id and a readable document, then
// answers with a new reference or a communication error. The method's own return value tells just
// whether the request was taken.
HRESULT CParentHartChannel::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                           BSTR document, VARIANT_BOOL* accepted)
{
    const CCall call =
        m_calls.Record("IFdtCommunication::ConnectRequest",
                       {Arg::Object(callback), Arg::Text(invokeId), Arg::Text(protocolId), Arg::Text(document)});
    std::optional<ChannelRequests::CConnectFields> fields;
    if (callback && ChannelRequests::IsHartProtocol(BstrView(protocolId)))
        fields = ChannelRequests::ParseConnect(document);
    const CAnswer result = m_calls.Answer(call, {.flag = fields ? VARIANT_TRUE : VARIANT_FALSE});
    CChannelRequestRecord record{.method = call.Name(), .invokeId = TextOf(invokeId), .parsed = fields.has_value()};
    if (fields)
    {
        record.tag = fields->tag;
        record.shortAddress = fields->shortAddress;
    }
    // Logged before the null check on accepted, so a call that ends with E_POINTER is on record
    // too.
    LogRequest(std::move(record), result);
    if (!accepted)
        return E_POINTER;
    *accepted = result.flag;
    // The answer comes from m_calls, so VARIANT_TRUE does not prove that the document was parsed;
    // without fields there is nothing to connect.
    if (!Accepted(result) || !fields)
        return result.hr;

    // Taken only once the request is accepted, so a refused one leaves the fault for the next.
    // Without a matching fault the default CChannelFault applies.
    const CChannelFault fault = m_faults.Take(ParentRequest::Connect, std::nullopt).value_or(CChannelFault{});
    CPendingAnswer answer{.callback = callback, .tag = fields->tag, .invokeId = TextOf(invokeId)};
    {
        std::lock_guard lock(m_lock);
        answer.event = m_fdt121 ? ParentEvent::ConnectResponse2 : ParentEvent::ConnectResponse;
    }
    answer.parentVersion = ParentVersion();
    if (fault.content == AnswerContent::VersionMissingAttribute)
        answer.parentVersion = ChannelAnswers::ParentVersion(fault.versionAttribute);
    else if (fault.content == AnswerContent::VersionNotANumber)
        answer.parentVersion = ChannelAnswers::ParentVersion({}, fault.versionAttribute);

    const std::shared_ptr<CSimHartDevice> device = m_bus.Find(fields->shortAddress);
    // No device at this short address: the request stays accepted and the error arrives as the
    // response. No connection is added, and the answer has no key.
    if (!device)
    {
        answer.text = ChannelAnswers::CommunicationError(kNoConnection, fields->tag);
        Respond(std::move(answer), fault);
        return result.hr;
    }
    const std::u16string reference = NewReference();
    // Holds what the document tells the DTM, which may differ from the real reference. Under
    // ZeroReference and MissingReference no connection is stored either.
    std::optional<std::u16string_view> answered = reference;
    if (fault.content == AnswerContent::ZeroReference)
        answered = ChannelAnswers::kZeroReference;
    else if (fault.content == AnswerContent::MissingReference)
        answered = std::nullopt;
    answer.text = ChannelAnswers::ConnectResponse(fields->tag, answered, fields->shortAddress);
    if (!FailsConnect(fault.content))
    {
        auto connection = std::make_shared<CConnection>();
        connection->reference = reference;
        connection->tag = fields->tag;
        connection->shortAddress = fields->shortAddress;
        connection->device = device;
        connection->callback = callback;
        // Has no effect until Drop, which then keeps the callback for that long after the
        // connection ends.
        connection->keepCallbackFor = fault.keepCallbackFor;
        // Added before Respond, so that a DTM sending a transaction from inside the connect
        // response finds its connection, and so does an Abort fault.
        answer.key = Add(connection);
        answer.reference = reference;
    }
    Respond(std::move(answer), fault);
    return result.hr;
}

HRESULT CParentHartChannel::DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted)
{
    const CCall call =
        m_calls.Record("IFdtCommunication::DisconnectRequest", {Arg::Text(invokeId), Arg::Text(document)});
    const std::optional<std::u16string> reference = ChannelRequests::ParseDisconnect(document);
    const ConnectionPtr connection = reference ? Find(*reference) : nullptr;
    // An unknown reference is answered through the newest connection's callback.
    const ConnectionPtr answering = connection ? connection : Newest();
    // An unknown reference is still accepted while some connection is open, because an error can
    // then be delivered. With none open there is no callback to answer through, and the request is
    // refused.
    const CAnswer result = m_calls.Answer(call, {.flag = reference && answering ? VARIANT_TRUE : VARIANT_FALSE});
    LogRequest({.method = call.Name(),
                .invokeId = TextOf(invokeId),
                .parsed = reference.has_value(),
                .reference = reference.value_or(u"")},
               result);
    if (!accepted)
        return E_POINTER;
    *accepted = result.flag;
    if (!Accepted(result) || !reference || !answering)
        return result.hr;

    const CChannelFault fault = m_faults.Take(ParentRequest::Disconnect, std::nullopt).value_or(CChannelFault{});
    // Copies the callback before Drop clears it. The key stays unset, so dropping the connection
    // does not take this answer with it.
    CPendingAnswer answer{.callback = answering->callback,
                          .reference = *reference,
                          .tag = answering->tag,
                          .event = ParentEvent::DisconnectResponse,
                          .invokeId = TextOf(invokeId)};
    if (connection)
    {
        answer.text = ChannelAnswers::DisconnectResponse(*reference);
        // Dropped before the response goes out, so a DTM that reacts inside it finds the
        // connection gone; its pending transaction answers go too.
        Drop(connection);
    }
    else
        answer.text = ChannelAnswers::CommunicationError(kInvalidReference, u"");
    Respond(std::move(answer), fault);
    return result.hr;
}

// Runs one command on the device, or skips it when the fault says so, and builds the response
// document. The device log keeps what the device really replied, because the faults change the
// reply only after it is written.
std::u16string CParentHartChannel::Exchange(const CConnection& connection,
                                            const ChannelRequests::CTransactionFields& request,
                                            const CChannelFault& fault)
{
    ChannelAnswers::CExchangeAnswer answer{request.command, connection.reference};
    CHartReply reply;
    // Just the device status is read; the command is neither run nor logged, and the reply has no
    // data from the device.
    if (SkipsDevice(fault))
        reply.status = connection.device->Status();
    else
    {
        reply = connection.device->Execute(request.command, request.data);
        m_log.Add(CDeviceCommandRecord{connection.reference, connection.shortAddress, request.command,
                                       HexText::FromBytes(request.data), reply.code, reply.status,
                                       HexText::FromBytes(reply.data)});
    }
    if (fault.content == AnswerContent::ForcedCode)
        reply.code = fault.value;
    // In a HART status byte bit 7 marks a communication error, so it is forced on: a value of 0x08
    // becomes 0x88, written as 136.
    const std::u16string communicationStatus = ChannelAnswers::Decimal(fault.value | 0x80u);
    switch (fault.content)
    {
    case AnswerContent::CommunicationStatus:
        answer.statusChildren = {{u"CommunicationStatus", communicationStatus}};
        // Returns before the device status and byteArray are filled in, as the device gave no
        // answer to report.
        return ChannelAnswers::DataExchangeResponse(answer);
    case AnswerContent::NoStatus: answer.hasStatus = false; break;
    // 300 does not fit a byte, whose largest value is 255.
    case AnswerContent::ValueOutOfRange: answer.statusChildren = {{u"CommandResponse", u"300"}}; break;
    case AnswerContent::BothStatusChildren:
        answer.statusChildren = {{u"CommandResponse", ChannelAnswers::Decimal(reply.code)},
                                 {u"CommunicationStatus", communicationStatus}};
        break;
    default: answer.statusChildren = {{u"CommandResponse", ChannelAnswers::Decimal(reply.code)}}; break;
    }
    answer.deviceStatus = reply.status;
    // Data faults act here, after the full bytes were logged.
    answer.byteArray = ByteArray(std::move(reply.data), fault);
    return ChannelAnswers::DataExchangeResponse(answer);
}

// Runs the command at once and fixes the answer's text; a fault's delay moves just the delivery,
// not the moment the device acts.
HRESULT CParentHartChannel::TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted)
{
    const auto start = std::chrono::steady_clock::now();
    const CCall call =
        m_calls.Record("IFdtCommunication::TransactionRequest", {Arg::Text(invokeId), Arg::Text(document)});
    const std::optional<ChannelRequests::CTransactionFields> fields = ChannelRequests::ParseTransaction(document);
    const ConnectionPtr connection = fields ? Find(fields->reference) : nullptr;
    const ConnectionPtr answering = connection ? connection : Newest();
    const CAnswer result = m_calls.Answer(call, {.flag = fields && answering ? VARIANT_TRUE : VARIANT_FALSE});
    CChannelRequestRecord record{.method = call.Name(), .invokeId = TextOf(invokeId), .parsed = fields.has_value()};
    if (fields)
    {
        record.reference = fields->reference;
        record.command = fields->command;
        record.byteArray = fields->byteArray;
    }
    LogRequest(std::move(record), result);
    if (!accepted)
        return E_POINTER;
    *accepted = result.flag;
    if (!Accepted(result) || !fields || !answering)
        return result.hr;

    // The command number takes part in choosing the fault, so one can be set for a single command.
    // Connect and disconnect pass none.
    const CChannelFault fault = m_faults.Take(ParentRequest::Transaction, fields->command).value_or(CChannelFault{});
    CPendingAnswer answer{.callback = answering->callback,
                          .reference = fields->reference,
                          .tag = answering->tag,
                          .event = ParentEvent::TransactionResponse,
                          .invokeId = TextOf(invokeId)};
    if (connection)
    {
        // Ties the answer to the connection: if that is dropped before the delay ends, the answer
        // is discarded with it.
        answer.key = connection->id;
        answer.text = Exchange(*connection, *fields, fault);
        // Measured from the start of the request to the finished text, so neither the fault's
        // delay nor the DTM's handling of the response counts.
        m_log.AddExchangeTime(std::chrono::steady_clock::now() - start);
    }
    else
        answer.text = ChannelAnswers::CommunicationError(kInvalidReference, u"");
    Respond(std::move(answer), fault);
    return result.hr;
}

HRESULT CParentHartChannel::Abort(BSTR document)
{
    const CCall call = m_calls.Record("IFdtCommunication::Abort", {Arg::Text(document)});
    const std::optional<std::u16string> reference = ChannelRequests::ParseAbort(document);
    // Only an unreadable document is refused by default. A reference that matches no connection
    // gets S_OK and drops nothing.
    const CAnswer result = m_calls.Answer(call, {.hr = reference ? S_OK : E_INVALIDARG});
    LogRequest({.method = call.Name(), .parsed = reference.has_value(), .reference = reference.value_or(u"")}, result);
    if (SUCCEEDED(result.hr) && reference)
        if (const ConnectionPtr connection = Find(*reference))
            Drop(connection);
    return result.hr;
}

HRESULT CParentHartChannel::SendAbort(const std::u16string& communicationReference)
{
    // Stays E_FAIL when no connection has this reference. The lambda writes to this local, so
    // OnHome must finish before the method returns.
    HRESULT hr = E_FAIL;
    OnHome([&] {
        if (const ConnectionPtr connection = Find(communicationReference))
            hr = AbortConnection(connection);
    });
    return hr;
}

// Sends an event nobody asked for through the newest connection, at once and without faults or
// schedule. The invoke id and text go out as given, so a test can send ones that match no request.
HRESULT CParentHartChannel::SendResponse(ParentEvent event, const std::u16string& invokeId, const std::u16string& text)
{
    HRESULT hr = E_FAIL;
    OnHome([&] {
        if (const ConnectionPtr connection = Newest())
            hr = Send({.callback = connection->callback,
                       .reference = connection->reference,
                       .event = event,
                       .invokeId = invokeId,
                       .parentVersion = ParentVersion(),
                       .text = text});
    });
    return hr;
}

void CParentHartChannel::ReleaseCallback()
{
    OnHome([this] {
        // Each Drop shortens the list by one, so the loop ends when no connection is left.
        while (const ConnectionPtr connection = Newest())
        {
            // Reset first, or Drop would move the callback to m_kept instead of letting it go.
            connection->keepCallbackFor.reset();
            Drop(connection);
        }
        std::map<std::uint64_t, IFdtCommunicationEventsPtr> kept;
        {
            std::lock_guard lock(m_lock);
            // Swapped out under the lock and released when the lambda ends. Release tasks still
            // scheduled then find their entry missing and do nothing.
            kept.swap(m_kept);
        }
    });
}
