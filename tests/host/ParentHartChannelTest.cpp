// The stand-in parent HART channel driven through IFdtCommunication, with a
// recording callback on an events thread of its own: the answer documents,
// malformed and unknown requests, abort, ordering, every fault switch, the
// kept callback, the frame's apartment, the channel log, and the answers read
// by the queries the DTM uses.
#include "host/ChannelAnswers.h"
#include "host/FrameThread.h"
#include "host/ParentHartChannel.h"
#include "host/SimConverter.h"
#include "host/SimTransmitter.h"
#include "host/StandInCommunicationEvents.h"

#include "KitTestSupport.h"
#include "SimDeviceTestSupport.h"

#include "framework/foundation/CommunicationError.h"
#include "framework/foundation/FdtEnums.h"

#include "platform/com/Utf.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"
#include "platform/xml/MsXml.h"
#include "platform/xml/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Drives a simulated parent channel as a DTM would: requests go in through IFdtCommunication and
// answers come back as calls on a callback that lives on another thread. The fixture puts a
// transmitter at polling address 0 and a converter at 5 on the channel's bus. A typical case opens
// a connection, queues a fault if it needs one, sends an exchange and waits for the event in the
// callback's log. A fault must be queued before the request it shapes. Each fixture case ends by
// releasing both objects and expecting no live kit object.
constexpr const char* kOnConnect = "IFdtCommunicationEvents::OnConnectResponse";
constexpr const char* kOnConnect2 = "IFdtCommunicationEvents2::OnConnectResponse2";
constexpr const char* kOnDisconnect = "IFdtCommunicationEvents::OnDisconnectResponse";
constexpr const char* kOnTransaction = "IFdtCommunicationEvents::OnTransactionResponse";
constexpr const char* kOnAbort = "IFdtCommunicationEvents::OnAbort";

// The protocol a connect must name. Letter case does not count: one case connects with the
// lower-case spelling, while a change in the last digit is refused.
const _bstr_t kProtocol(u"036D1498-387B-11D4-86E1-00E0987270B9");
// The channel's answers are expected to start with this same text, so a case can compare a whole
// answer as one string. The fdt prefix has to be declared here because the bodies use names such
// as fdt:tag.
const std::u16string kRoot = u"<?xml version='1.0'?><FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
                             u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>";

/// The documents as the DTM's builder writes them.
std::u16string ConnectDocument(const std::u16string& tag, const std::u16string& address)
{
    // Only the tag is escaped, since cases put quotes and ampersands in it. The address goes in as
    // given, which lets a case send x, 256 or nothing at all.
    return kRoot + u"\t\t<ConnectRequest fdt:tag='" + EscapeXmlAttribute(tag) + u"' >\t\t<ShortAddress shortAddress='" +
           address + u"' />\t\t</ConnectRequest>\t\t</FDT>";
}

std::u16string DisconnectDocument(const std::u16string& reference)
{
    return kRoot + u"\t\t<DisconnectRequest communicationReference='" + reference + u"' />\t\t</FDT>";
}

std::u16string ExchangeDocument(const std::u16string& command, const std::u16string& reference,
                                const std::u16string& data)
{
    // The command is text and not a number, so that a case can also send 256 or -1.
    std::u16string document = kRoot + u"\t\t<DataExchangeRequest commandNumber='" + command +
                              u"' communicationReference='" + reference + u"' >";
    // Empty data leaves the whole element out instead of writing an empty byteArray.
    if (!data.empty())
        document += u"<fdt:CommunicationData byteArray='" + data + u"'/>";
    return document + u"\t\t</DataExchangeRequest>\t\t</FDT>";
}

/// The text of the first node `query` selects in `xml`; nullopt when none (or not XML).
std::optional<std::u16string> Select(const std::u16string& xml, const char16_t* query)
{
    IXMLDOMDocument2Ptr document;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // loadXML reports malformed text through its flag as well as its result, so both are checked.
    // Bad XML ends in nullopt just as a missing node does, and a case that expects a value fails
    // on either.
    if (FAILED(document.CreateInstance(CLSID_DOMDocument30)) ||
        FAILED(document->loadXML(_bstr_t(xml).GetBSTR(), &loaded)) || loaded != VARIANT_TRUE)
        return std::nullopt;
    IXMLDOMNodePtr node;
    // No match is reported as S_FALSE, which is a success code, so the result is compared with
    // S_OK and not tested with FAILED.
    if (document->selectSingleNode(_bstr_t(query).GetBSTR(), &node) != S_OK || !node)
        return std::nullopt;
    _bstr_t text;
    EXPECT_EQ(node->get_text(text.GetAddress()), S_OK);
    return std::u16string(text.view());
}

/// Releases the channel and waits until it is gone: an answer being sent holds it
/// until that answer is out.
void ResetAndWait(CFrameObjectRef<CParentHartChannel>& channel)
{
    CKitEvent destroyed;
    // The handler is set before Reset, because the channel may be gone as soon as its reference is
    // dropped. It captures a local event, so the wait has to end before this function returns.
    channel->OnDestroyed([&destroyed] { destroyed.Set(); });
    channel.Reset();
    EXPECT_TRUE(destroyed.Wait());
}

class ParentHartChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_channel && m_events);
        // Both devices share one bus, and the address in the connect document decides which one a
        // connection leads to.
        m_channel->Bus().Attach(m_transmitter);
        m_channel->Bus().Attach(m_converter);
        m_callback = m_events.Query<IFdtCommunicationEvents>();
        m_communication = m_channel.Query<IFdtCommunication>();
        ASSERT_NE(m_callback, nullptr);
        ASSERT_NE(m_communication, nullptr);
    }
    void TearDown() override
    {
        // The interface pointers go first: m_communication holds a reference to the channel, and
        // ResetAndWait would otherwise wait for an object that this fixture itself keeps alive.
        m_callback = nullptr;
        m_communication = nullptr;
        ResetAndWait(m_channel);
        // Released after the channel, which may hold the callback until its last answer is out.
        // Only then can the count of live objects reach zero.
        m_events.Reset();
        EXPECT_EQ(CKitObject::LiveObjects(), 0);
    }

    VARIANT_BOOL Connect(const std::u16string& document, const char16_t* invokeId = u"c1",
                         const _bstr_t& protocol = kProtocol, IFdtCommunicationEvents* callback = nullptr)
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        // A null callback argument selects the fixture's own callback, so a case that has to pass
        // a real null must call ConnectRequest itself.
        EXPECT_EQ(m_communication->ConnectRequest(callback ? callback : m_callback.GetInterfacePtr(),
                                                  _bstr_t(invokeId).GetBSTR(), protocol.GetBSTR(),
                                                  _bstr_t(document).GetBSTR(), &accepted),
                  S_OK);
        return accepted;
    }
    // Hands the HRESULT to the caller, for the case in which the call itself is scripted to fail.
    // The shorter overload expects S_OK and returns just the flag.
    HRESULT Exchange(const std::u16string& document, const char16_t* invokeId, VARIANT_BOOL* accepted)
    {
        return m_communication->TransactionRequest(_bstr_t(invokeId).GetBSTR(), _bstr_t(document).GetBSTR(), accepted);
    }
    VARIANT_BOOL Exchange(const std::u16string& document, const char16_t* invokeId = u"t1")
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(Exchange(document, invokeId, &accepted), S_OK);
        return accepted;
    }
    VARIANT_BOOL Disconnect(const std::u16string& document, const char16_t* invokeId = u"d1")
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(
            m_communication->DisconnectRequest(_bstr_t(invokeId).GetBSTR(), _bstr_t(document).GetBSTR(), &accepted),
            S_OK);
        return accepted;
    }
    /// The `count`-th call of `event` at the callback (waiting for it).
    CCall Event(const char* event, size_t count = 1)
    {
        EXPECT_TRUE(m_events->Log().WaitForCalls(event, count)) << event;
        const std::vector<CCall> calls = m_events->Log().Calls(event);
        // The count starts at 1, so 2 reads index 1. When the wait has failed, an empty call is
        // returned instead, which keeps the index in range and lets the case go on to report its
        // other expectations.
        return calls.size() >= count ? calls[count - 1] : CCall("", {}, 0, 0);
    }
    /// Connects to `address` and answers the new connection's reference.
    std::u16string Open(const std::u16string& address = u"0", const std::u16string& tag = u"TT-101")
    {
        // Earlier connect answers are counted first, so that the wait below is for the new one
        // even when the case has opened connections before.
        const size_t before = m_events->Log().Calls(kOnConnect).size();
        EXPECT_EQ(Connect(ConnectDocument(tag, address)), VARIANT_TRUE);
        Event(kOnConnect, before + 1);
        const std::vector<CChannelConnection> connections = m_channel->Connections();
        // The newest connection is read from the end of the list. An empty reference tells the
        // caller that no connection was made.
        return connections.empty() ? u"" : connections.back().reference;
    }
    /// Every call the callback received, after what the channel had queued without delay.
    std::vector<CCall> Answers()
    {
        // The channel's thread is drained first because the answers leave from there; the events
        // thread then finishes the calls it has received. In the other order an answer could
        // arrive after the events thread was drained. Answers whose delay is still running are not
        // waited for.
        m_channelThread.Drain();
        m_eventsThread.Drain();
        return m_events->Log().Calls();
    }

    // Members are built in this order and destroyed in reverse, so the threads exist before the
    // objects created on them and outlast those objects.
    CFrameThread m_eventsThread;
    CFrameThread m_channelThread;
    CFrameObjectRef<CParentHartChannel> m_channel = CParentHartChannel::Create(&m_channelThread);
    CFrameObjectRef<CStandInCommunicationEvents> m_events = CStandInCommunicationEvents::Create(m_eventsThread);
    // No polling address is named here, and the cases reach this device at 0. The converter gets
    // address 5 and another device ID, which keeps the two apart on the bus.
    std::shared_ptr<CSimTransmitter> m_transmitter =
        std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330, CSimDeviceOptions{.deviceId = 0x000101});
    std::shared_ptr<CSimConverter> m_converter = std::make_shared<CSimConverter>(
        CSimConverter::Model::CNV40P, CSimDeviceOptions{.deviceId = 0x000202, .pollingAddress = 5});
    IFdtCommunicationEventsPtr m_callback;
    IFdtCommunicationPtr m_communication;
};

TEST_F(ParentHartChannel, ConnectExchangeAndDisconnectAnswerTheirDocuments)
{
    // Requested on the channel's own thread, so that an answer cannot come before the call returned.
    std::uint64_t returned = 0;
    m_channelThread.Invoke([&] {
        const IFdtCommunicationPtr communication = m_channel.Query<IFdtCommunication>();
        VARIANT_BOOL accepted = VARIANT_FALSE;
        // The protocol is spelt in lower case here, unlike kProtocol, and must still be accepted.
        EXPECT_EQ(communication->ConnectRequest(m_events.Query<IFdtCommunicationEvents>(), _bstr_t(u"c1").GetBSTR(),
                                                _bstr_t(u"036d1498-387b-11d4-86e1-00e0987270b9").GetBSTR(),
                                                _bstr_t(ConnectDocument(u"TT-101", u"0")).GetBSTR(), &accepted),
                  S_OK);
        EXPECT_EQ(accepted, VARIANT_TRUE);
        // The number comes from the same counter that orders the logged calls. An answer sent
        // inside the request would have taken a smaller number than this one, so the comparison
        // below shows that it came afterwards.
        returned = CCallLog::NextOrder();
    });
    const CCall connected = Event(kOnConnect);
    ASSERT_EQ(m_channel->Connections().size(), 1u);
    const std::u16string reference = m_channel->Connections().at(0).reference;
    EXPECT_GE(connected.Order(), returned);
    EXPECT_EQ(connected.ThreadId(), m_eventsThread.ThreadId());
    EXPECT_EQ(connected.Text(0), u"c1");
    // The whole text is compared, so the order of attributes and the quotes are checked too. The
    // reference is taken from the channel because the channel chooses it.
    EXPECT_EQ(connected.Text(1), kRoot + u"<ConnectResponse fdt:tag='TT-101' communicationReference='" + reference +
                                     u"'><ShortAddress shortAddress='0'/></ConnectResponse></FDT>");

    // The answer carries the device's data, never the request's.
    const CHartReply expected = CSimTransmitter(CSimTransmitter::Model::TMX330).Execute(134, Bytes(u"02"));
    EXPECT_EQ(Exchange(ExchangeDocument(u"134", reference, u"02")), VARIANT_TRUE);
    EXPECT_EQ(Event(kOnTransaction).Text(1),
              kRoot + u"<DataExchangeResponse commandNumber='134' communicationReference='" + reference +
                  u"'><fdt:CommunicationData byteArray='" + Hex(expected.data) +
                  u"'/><Status deviceStatus='0'><CommandResponse value='0'/></Status></DataExchangeResponse></FDT>");

    // No data, no CommunicationData; an error code with its status.
    EXPECT_EQ(Exchange(ExchangeDocument(u"44", reference, u"00"), u"t2"), VARIANT_TRUE);
    // The device answers this command with code 2. The channel still accepts the request, because
    // an error code from the device is an answer and not a refusal.
    EXPECT_EQ(Event(kOnTransaction, 2).Text(1),
              kRoot + u"<DataExchangeResponse commandNumber='44' communicationReference='" + reference +
                  u"'><Status deviceStatus='0'><CommandResponse value='2'/></Status></DataExchangeResponse></FDT>");

    EXPECT_EQ(Disconnect(DisconnectDocument(reference)), VARIANT_TRUE);
    const CCall disconnected = Event(kOnDisconnect);
    EXPECT_EQ(disconnected.Text(0), u"d1");
    EXPECT_EQ(disconnected.Text(1), kRoot + u"<DisconnectResponse communicationReference='" + reference + u"'/></FDT>");
    EXPECT_TRUE(m_channel->Connections().empty());
    // Nothing asked the channel to keep the callback, so it must be let go together with the last
    // connection.
    EXPECT_FALSE(m_channel->HasCallback());
}

TEST_F(ParentHartChannel, ConnectsToTheDeviceAtItsPollingAddress)
{
    const std::u16string reference = Open(u"5", u"CONV");
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference, u"")), VARIANT_TRUE);
    // Six hex digits are the first three bytes of the answer to command 0; the rest is not
    // compared.
    EXPECT_EQ(Select(Event(kOnTransaction).Text(1), u"//@byteArray").value_or(u"").substr(0, 6), u"FED2A1");

    // Nobody at address 9.
    EXPECT_EQ(Connect(ConnectDocument(u"NONE", u"9"), u"c9"), VARIANT_TRUE);
    const CCall none = Event(kOnConnect, 2);
    EXPECT_EQ(none.Text(0), u"c9");
    EXPECT_EQ(none.Text(1), kRoot + u"<fdt:CommunicationError communicationError='noConnection' tag='NONE'/></FDT>");
    EXPECT_EQ(m_channel->Connections().size(), 1u);

    // A connection keeps its device when command 6 moves it.
    EXPECT_EQ(Exchange(ExchangeDocument(u"6", reference, u"0701"), u"t2"), VARIANT_TRUE);
    // Command 6 was sent 07 01, so the device has left address 5. Reading 0701 back through the
    // old reference shows that the connection follows the device and not the address it was opened
    // with.
    EXPECT_EQ(Exchange(ExchangeDocument(u"7", reference, u""), u"t3"), VARIANT_TRUE);
    EXPECT_EQ(Select(Event(kOnTransaction, 3).Text(1), u"//@byteArray"), u"0701");
    // Address 5 is empty by now and address 7 answers. These are the third and fourth connect
    // events, after the one from Open and the one for address 9.
    EXPECT_EQ(Connect(ConnectDocument(u"OLD", u"5"), u"c5"), VARIANT_TRUE);
    EXPECT_EQ(Select(Event(kOnConnect, 3).Text(1), u"//@communicationError"), u"noConnection");
    EXPECT_EQ(Connect(ConnectDocument(u"NEW", u"7"), u"c7"), VARIANT_TRUE);
    EXPECT_TRUE(Select(Event(kOnConnect, 4).Text(1), u"//@communicationReference").has_value());
}

TEST_F(ParentHartChannel, Fdt121ModeAnswersConnectsWithTheParentVersion)
{
    m_channel->SetFdt121Mode(true);
    EXPECT_EQ(Connect(ConnectDocument(u"TT-101", u"0")), VARIANT_TRUE);
    const CCall connected = Event(kOnConnect2);
    // In this event argument 1 is the parent's version document. The connect response, which is
    // argument 1 of the older event, moves to argument 2, and the reference is read from there.
    EXPECT_EQ(connected.Text(1),
              u"<?xml version='1.0'?><FDT xmlns='x-schema:FDTConnectResponseSchema.xml' "
              u"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
              u"xmlns:appId='x-schema:FDTApplicationIdSchema.xml'><ParentVersion><dtmInfo:FDTVersion major='1' "
              u"minor='2' release='1' build='0'/></ParentVersion></FDT>");
    EXPECT_EQ(Select(connected.Text(2), u"//@communicationReference"), m_channel->Connections().at(0).reference);

    // A callback without the second interface gets the first event.
    m_events->Gate().SetOffered(IID_IFdtCommunicationEvents2, false);
    EXPECT_EQ(Connect(ConnectDocument(u"TT-102", u"0"), u"c2"), VARIANT_TRUE);
    EXPECT_EQ(Event(kOnConnect).Text(0), u"c2");
    // Drains both threads, so that the answer to c2 is in the channel's log before its last event
    // is read.
    Answers();
    EXPECT_EQ(m_channel->ChannelLog().Events().back().event, kOnConnect);
}

TEST_F(ParentHartChannel, MalformedRequestsAreRefused)
{
    // One good connection stays open through the whole table. The transaction rows that carry its
    // reference are then refused for the defect in the row and not for an unknown reference, and
    // the count at the end shows that no row opened or closed a connection.
    const std::u16string reference = Open();
    struct Row
    {
        const char* name;
        ParentRequest kind;
        std::u16string document;
        _bstr_t protocol = kProtocol;
        bool noCallback = false;
    };
    // Address 256 and command 256 are one past a byte. The data 070 has an odd number of digits,
    // while 07G1 has an even number but holds a character that is no hex digit, so the two rows
    // break different rules.
    const std::vector<Row> rows = {
        {"connect: another protocol", ParentRequest::Connect, ConnectDocument(u"T", u"0"),
         _bstr_t(u"036D1498-387B-11D4-86E1-00E0987270B8")},
        {"connect: no callback", ParentRequest::Connect, ConnectDocument(u"T", u"0"), kProtocol, true},
        {"connect: not XML", ParentRequest::Connect, u"<FDT>"},
        {"connect: address 256", ParentRequest::Connect, ConnectDocument(u"T", u"256")},
        {"connect: address not a number", ParentRequest::Connect, ConnectDocument(u"T", u"x")},
        {"connect: address empty", ParentRequest::Connect, ConnectDocument(u"T", u"")},
        {"connect: no tag", ParentRequest::Connect,
         kRoot + u"<ConnectRequest><ShortAddress shortAddress='0'/></ConnectRequest></FDT>"},
        {"connect: no address", ParentRequest::Connect, kRoot + u"<ConnectRequest fdt:tag='T'/></FDT>"},
        {"disconnect: no reference", ParentRequest::Disconnect, kRoot + u"<DisconnectRequest/></FDT>"},
        {"transaction: command 256", ParentRequest::Transaction, ExchangeDocument(u"256", reference, u"")},
        {"transaction: command -1", ParentRequest::Transaction, ExchangeDocument(u"-1", reference, u"")},
        {"transaction: no reference", ParentRequest::Transaction,
         kRoot + u"<DataExchangeRequest commandNumber='0'/></FDT>"},
        {"transaction: odd byteArray", ParentRequest::Transaction, ExchangeDocument(u"6", reference, u"070")},
        {"transaction: byteArray not hex", ParentRequest::Transaction, ExchangeDocument(u"6", reference, u"07G1")},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The channel's log is cleared so that exactly one request is left to look at. The
        // callback's log goes on growing, so its size is compared before and after the row.
        m_channel->ChannelLog().Clear();
        const size_t before = Answers().size();
        // Starts as true, so that on the connect path below the refusal has to be written by the
        // call itself.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        switch (row.kind)
        {
        case ParentRequest::Connect:
            // Calls the interface directly, because the fixture's Connect would put its own
            // callback in place of the null one.
            EXPECT_EQ(m_communication->ConnectRequest(row.noCallback ? nullptr : m_callback.GetInterfacePtr(),
                                                      _bstr_t(u"r").GetBSTR(), row.protocol.GetBSTR(),
                                                      _bstr_t(row.document).GetBSTR(), &accepted),
                      S_OK);
            break;
        case ParentRequest::Disconnect: accepted = Disconnect(row.document); break;
        case ParentRequest::Transaction: accepted = Exchange(row.document); break;
        }
        EXPECT_EQ(accepted, VARIANT_FALSE);
        EXPECT_EQ(Answers().size(), before) << "nothing is answered";
        const std::vector<CChannelRequestRecord> requests = m_channel->ChannelLog().Requests();
        // A refused request is still recorded, once, and marked as not parsed. The case stops here
        // on another count, since the next line reads the first entry.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(requests[0].parsed);
        EXPECT_TRUE(m_channel->ChannelLog().DeviceCommands().empty());
    }
    EXPECT_EQ(m_channel->Connections().size(), 1u);
}

TEST_F(ParentHartChannel, UnknownReferencesAreAnsweredWithAnError)
{
    // With no connection at all there is no callback to answer through.
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", u"unknown", u"")), VARIANT_FALSE);
    EXPECT_EQ(Disconnect(DisconnectDocument(u"unknown")), VARIANT_FALSE);

    const std::u16string reference = Open();
    // The tag is empty in this error: an unknown reference leads to no connection that could
    // supply one.
    const std::u16string error =
        kRoot + u"<fdt:CommunicationError communicationError='invalidCommunicationReference' tag=''/></FDT>";
    // The added x leaves the true reference as the start of this one, so the channel must compare
    // the whole text. The document is well formed, which is why the request is accepted and
    // answered with an error instead of being refused.
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference + u"x", u"")), VARIANT_TRUE);
    EXPECT_EQ(Event(kOnTransaction).Text(1), error);
    EXPECT_EQ(Disconnect(DisconnectDocument(u"unknown")), VARIANT_TRUE);
    EXPECT_EQ(Event(kOnDisconnect).Text(1), error);
    EXPECT_TRUE(m_channel->ChannelLog().DeviceCommands().empty());
    EXPECT_EQ(m_channel->ChannelLog().TimedExchanges(), 0u) << "no exchange reached a device";
    EXPECT_EQ(m_channel->Connections().size(), 1u);
}

TEST_F(ParentHartChannel, AbortDropsTheConnectionAndItsUnsentAnswers)
{
    // This document has no namespace, while the next one takes the default namespace of kRoot. The
    // abort must be understood in both forms.
    const auto abortDocument = [](const std::u16string& reference) {
        return u"<?xml version='1.0' ?><FDT>\t<Abort communicationReference='" + reference + u"' /></FDT>";
    };
    const auto namespacedDocument = [](const std::u16string& reference) {
        return kRoot + u"<Abort communicationReference='" + reference + u"'/></FDT>";
    };
    // Each lambda has a type of its own, so both are wrapped in std::function to form one list.
    for (const auto& document : {std::function<std::u16string(const std::u16string&)>(abortDocument),
                                 std::function<std::u16string(const std::u16string&)>(namespacedDocument)})
    {
        m_events->Log().Clear();
        const std::u16string reference = Open();
        // The delay keeps the answer unsent while the abort is made; without it the answer could
        // already be out.
        m_channel->Faults().Queue(CFaultTarget::Command(0), {.delay = 50});
        EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference, u"")), VARIANT_TRUE);
        EXPECT_EQ(m_communication->Abort(_bstr_t(document(reference)).GetBSTR()), S_OK);
        EXPECT_TRUE(m_channel->Connections().empty());
        EXPECT_FALSE(m_channel->HasCallback());

        // An answer due later than the dropped one comes alone.
        const std::u16string sentinel = Open();
        // A delay of 100 that starts later ends after a delay of 50 that started earlier. When the
        // sentinel arrives, the dropped answer would have come before it, so its absence is shown
        // without an extra sleep.
        m_channel->Faults().Queue(CFaultTarget::Command(0), {.delay = 100});
        EXPECT_EQ(Exchange(ExchangeDocument(u"0", sentinel, u""), u"sentinel"), VARIANT_TRUE);
        EXPECT_EQ(Event(kOnTransaction).Text(0), u"sentinel");
        EXPECT_EQ(Answers().size(), 3u) << "two connects and the sentinel";
        // Leaves the channel empty for the next form of the document, whose round again expects no
        // connection after its own abort.
        EXPECT_EQ(m_communication->Abort(_bstr_t(document(sentinel)).GetBSTR()), S_OK);
    }
    // Abort has no accepted flag, so text that is not XML is refused through the HRESULT.
    EXPECT_EQ(m_communication->Abort(_bstr_t(u"<FDT").GetBSTR()), E_INVALIDARG);
}

TEST_F(ParentHartChannel, AnswersGoOutInTheOrderOfTheirDueTime)
{
    const std::u16string reference = Open();
    // Removes the connect answer, because Answers returns every logged call and the order below
    // lists the transactions alone.
    m_events->Log().Clear();
    m_channel->Faults().Queue(CFaultTarget::Command(1), {.delay = 20});
    m_channel->Faults().Queue(CFaultTarget::Command(2), {.delay = 30000});
    m_channelThread.Invoke([&] {
        // On the channel's thread, so that time passes between the requests without
        // the channel serving its queue.
        const IFdtCommunicationPtr communication = m_channel.Query<IFdtCommunication>();
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const auto exchange = [&](const char16_t* command, const char16_t* invokeId) {
            EXPECT_EQ(communication->TransactionRequest(_bstr_t(invokeId).GetBSTR(),
                                                        _bstr_t(ExchangeDocument(command, reference, u"")).GetBSTR(),
                                                        &accepted),
                      S_OK);
        };
        exchange(u"1", u"late");  // due in 20 ms
        exchange(u"2", u"never"); // due in 30 s
        // By now late has been overdue for about 20 ms, but this lambda still occupies the
        // channel's thread. Once the thread is free, late (due at 20) must go out before first
        // (due at 40), although first was queued without a delay.
        Sleep(40);
        exchange(u"0", u"first"); // due now, after "late"
        // These two have no delay either, so they follow in the order of the requests. Command 13
        // is sent before 12, which shows that the command number plays no part.
        exchange(u"13", u"second");
        exchange(u"12", u"third");
    });
    Event(kOnTransaction, 4);
    std::vector<std::u16string> order;
    for (const CCall& call : Answers())
        order.push_back(call.Text(0));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"late", u"first", u"second", u"third"}));
    // The channel ends with the long delay still pending: nothing is sent then.
}

TEST_F(ParentHartChannel, DelaysRunOnTheTestClock)
{
    const std::u16string reference = Open();
    m_events->Log().Clear();
    m_channel->Faults().Queue(CFaultTarget::Command(0), {.delay = 20000});
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference, u"")), VARIANT_TRUE);
    // The clock is moved only once the delay thread is waiting, so that the step reaches a wait
    // already under way.
    ASSERT_TRUE(WaitUntilThreadWaitsForTesting(m_channel->DelayThreadId(), kKitHangGuard));
    AdvanceTickCountForTesting(10000);
    EXPECT_TRUE(Answers().empty()) << "half the delay has passed";
    // Checked again because the thread has to look at the moved clock, find half of the delay left
    // and go back to waiting before the second step is made.
    ASSERT_TRUE(WaitUntilThreadWaitsForTesting(m_channel->DelayThreadId(), kKitHangGuard));
    // The two steps of 10000 add up to the 20000 of the fault, so the answer falls due without 20
    // s of real time.
    AdvanceTickCountForTesting(10000);
    EXPECT_EQ(Event(kOnTransaction).Text(0), u"t1");
}

TEST_F(ParentHartChannel, FaultsShapeTheAnswers)
{
    struct Row
    {
        const char* name;
        CChannelFault fault;
        const char* event;        // the answer's event; none for no answer
        int answers;              // how many
        const char16_t* invokeId; // answered under
        std::u16string text;      // a part the answer's text holds ("" any)
        std::u16string absent;    // a part it must not hold ("" none)
        bool executed = true;     // the device saw the command
    };
    const std::u16string reference = Open(u"0", u"TT-101");
    // Runs the command on the device directly and not through the channel. The rows can then name
    // the expected data without writing it out, and nothing of this call appears in the channel's
    // log.
    const CHartReply reply13 = m_transmitter->Execute(13, {});
    const std::u16string data13 = Hex(reply13.data);
    // A CommunicationStatus is sent with 128 added: 0x08 is 8 and gives 136, 0x10 is 16 and gives
    // 144. Cutting the data to 3 bytes leaves 6 hex digits. The abort row has to stay last,
    // because it drops the connection that the other rows use.
    const std::vector<Row> rows = {
        {"natural", {}, kOnTransaction, 1, u"x", u"byteArray='" + data13 + u"'", u""},
        {"never", {.answers = 0}, nullptr, 0, u"x", u"", u""},
        {"twice", {.answers = 2}, kOnTransaction, 2, u"x", u"value='0'", u""},
        {"later", {.delay = 10}, kOnTransaction, 1, u"x", u"value='0'", u""},
        {"inside the call", {.insideCall = true}, kOnTransaction, 1, u"x", u"value='0'", u""},
        {"another invoke id", {.invokeId = u"other"}, kOnTransaction, 1, u"other", u"value='0'", u""},
        {"the wrong event", {.event = ParentEvent::ConnectResponse}, kOnConnect, 1, u"x", u"DataExchangeResponse", u""},
        {"not XML", {.content = AnswerContent::NotXml}, kOnTransaction, 1, u"x", ChannelAnswers::NotXml(), u""},
        {"no Status", {.content = AnswerContent::NoStatus}, kOnTransaction, 1, u"x", u"byteArray", u"<Status"},
        {"value 300",
         {.content = AnswerContent::ValueOutOfRange},
         kOnTransaction,
         1,
         u"x",
         u"<CommandResponse value='300'/>",
         u""},
        {"both Status children",
         {.content = AnswerContent::BothStatusChildren, .value = 0x08},
         kOnTransaction,
         1,
         u"x",
         u"<CommandResponse value='0'/><CommunicationStatus value='136'/>",
         u""},
        {"communication failure",
         {.content = AnswerContent::CommunicationStatus, .value = 0x10},
         kOnTransaction,
         1,
         u"x",
         u"<Status deviceStatus='0'><CommunicationStatus value='144'/></Status>",
         u"byteArray",
         false},
        {"data cut",
         {.content = AnswerContent::DataCut, .bytes = 3},
         kOnTransaction,
         1,
         u"x",
         u"byteArray='" + data13.substr(0, 6) + u"'",
         u""},
        {"odd byteArray",
         {.content = AnswerContent::OddByteArray},
         kOnTransaction,
         1,
         u"x",
         u"byteArray='" + data13.substr(0, data13.size() - 1) + u"'",
         u""},
        {"byteArray not hex",
         {.content = AnswerContent::NonHexByteArray},
         kOnTransaction,
         1,
         u"x",
         u"byteArray='" + data13 + u"ZZ'",
         u""},
        {"busy without data",
         {.content = AnswerContent::ForcedCode, .value = 32},
         kOnTransaction,
         1,
         u"x",
         u"<CommandResponse value='32'/>",
         u"byteArray",
         false},
        {"a warning with data",
         {.content = AnswerContent::ForcedCode, .value = 8, .withData = true},
         kOnTransaction,
         1,
         u"x",
         u"byteArray='" + data13 + u"'/><Status deviceStatus='0'><CommandResponse value='8'/>",
         u""},
        {"abort instead", {.content = AnswerContent::Abort}, kOnAbort, 1, reference.c_str(), u"", u"", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::u16string& connection = reference;
        m_events->Log().Clear();
        m_channel->ChannelLog().Clear();
        // Queued without a count, the fault shapes the one exchange that follows, and the next row
        // starts without it.
        m_channel->Faults().Queue(CFaultTarget::Command(13), row.fault);
        // This number and the one taken after the call bracket it, so an answer sent inside the
        // call must lie strictly between them.
        const std::uint64_t before = CCallLog::NextOrder();
        EXPECT_EQ(Exchange(ExchangeDocument(u"13", connection, u""), u"x"), VARIANT_TRUE);
        const std::uint64_t returned = CCallLog::NextOrder();
        // The row without an answer has no event to wait for. It relies on Answers, which drains
        // both threads before the calls are counted.
        if (row.event)
            Event(row.event, static_cast<size_t>(row.answers));
        const std::vector<CCall> answers = Answers();
        ASSERT_EQ(answers.size(), static_cast<size_t>(row.answers));
        for (const CCall& answer : answers)
        {
            EXPECT_EQ(answer.Name(), row.event);
            EXPECT_EQ(answer.Text(0), row.invokeId);
            // Checked only where the fault asks for it. In the other rows the answer may arrive
            // before or after the request has returned to this thread, so nothing can be said
            // about its order.
            if (row.fault.insideCall)
            {
                EXPECT_TRUE(answer.Order() > before && answer.Order() < returned);
            }
            // An abort carries just the reference and no document, so there is no second argument
            // to search.
            if (answer.Arguments().size() > 1)
            {
                const std::u16string& text = answer.Text(1);
                EXPECT_NE(text.find(row.text), std::u16string::npos) << "the answer holds its part";
                if (!row.absent.empty())
                {
                    EXPECT_EQ(text.find(row.absent), std::u16string::npos);
                }
            }
        }
        // The command is counted and not the answer: it runs once when the answer is sent twice,
        // and once when no answer is sent at all.
        EXPECT_EQ(m_channel->ChannelLog().DeviceCommands().size(), row.executed ? 1u : 0u);
    }
    EXPECT_TRUE(m_channel->Connections().empty()) << "the abort dropped the connection";
}

TEST_F(ParentHartChannel, CommunicationErrorsCarryEveryFdtWord)
{
    // The ampersand and the apostrophe must be escaped in an attribute. The expected text below
    // holds them as entities.
    const std::u16string reference = Open(u"0", u"T&'1");
    for (int error = 1; error <= 11; ++error)
    {
        // The word comes from the framework's own conversion, so the channel is tested with the
        // words that the framework uses and not with a second list kept here.
        const _bstr_t word = FdtEnums::CommunicationErrorToString(static_cast<FdtCommunicationError>(error));
        SCOPED_TRACE(Utf16ToUtf8(word.view()));
        m_events->Log().Clear();
        // Aimed at the kind of request and not at a command number, so the fault applies whatever
        // command the exchange carries.
        m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Transaction),
                                  {.content = AnswerContent::CommunicationError, .word = std::u16string(word.view())});
        EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference, u"")), VARIANT_TRUE);
        const std::u16string text = Event(kOnTransaction).Text(1);
        EXPECT_EQ(text, kRoot + u"<fdt:CommunicationError communicationError='" + std::u16string(word.view()) +
                            u"' tag='T&amp;&apos;1'/></FDT>");
        // The framework's own check must recognise the answer as an error, beyond the match of the
        // text.
        EXPECT_TRUE(ContainsCommunicationError(_bstr_t(text)));
        EXPECT_EQ(Select(text, u"//@communicationError"), std::u16string(word.view()));
    }
    EXPECT_TRUE(m_channel->ChannelLog().DeviceCommands().empty()) << "the device was never asked";
}

TEST_F(ParentHartChannel, ConnectFaultsShapeTheConnectAnswer)
{
    struct Row
    {
        const char* name;
        CChannelFault fault;
        std::optional<std::u16string> reference; // what "//@communicationReference" finds; nullopt: none
        bool connected;
        const char16_t* versionPart; // a part of the parent version ("" any)
    };
    m_channel->SetFdt121Mode(true);
    // Each request is accepted, yet the first four rows must leave no connection in the channel,
    // even where the response still carries a reference. The last row has to stay last, because
    // the code after the loop works with its connection.
    const std::vector<Row> rows = {
        {"zero reference",
         {.content = AnswerContent::ZeroReference},
         std::u16string(ChannelAnswers::kZeroReference),
         false,
         u"build='0'"},
        {"missing reference", {.content = AnswerContent::MissingReference}, std::nullopt, false, u"build='0'"},
        {"version without build", {.content = AnswerContent::VersionMissingAttribute}, u"", false, u"release='1'/>"},
        {"version with x",
         {.content = AnswerContent::VersionNotANumber, .versionAttribute = u"minor"},
         u"",
         false,
         u"minor='x'"},
        {"kept callback", {.keepCallbackFor = INFINITE}, u"", true, u"build='0'"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_events->Log().Clear();
        m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect), row.fault);
        EXPECT_EQ(Connect(ConnectDocument(u"T", u"0")), VARIANT_TRUE);
        const CCall answer = Event(kOnConnect2);
        const std::optional<std::u16string> found = Select(answer.Text(2), u"//@communicationReference");
        // An empty expected text means that a reference must be found, whatever its value. The
        // other branch covers both an exact value and nullopt, which stands for no reference at
        // all.
        if (row.reference && row.reference->empty())
        {
            EXPECT_TRUE(found.has_value());
        }
        else
        {
            EXPECT_EQ(found, row.reference);
        }
        // The part release='1'/> matches only if the element ends right after release, and that is
        // how the missing build attribute shows.
        EXPECT_NE(answer.Text(1).find(row.versionPart), std::u16string::npos);
        EXPECT_EQ(m_channel->Connections().size(), row.connected ? 1u : 0u);
    }
    // The kept callback stays past its connection until released.
    const std::u16string reference = m_channel->Connections().at(0).reference;
    EXPECT_EQ(Disconnect(DisconnectDocument(reference)), VARIANT_TRUE);
    Event(kOnDisconnect);
    EXPECT_TRUE(m_channel->Connections().empty());
    // In the first case of this fixture the same disconnect lets the callback go. Here the fault
    // keeps it without a time limit, so it takes ReleaseCallback to end it.
    EXPECT_TRUE(m_channel->HasCallback());
    m_channel->ReleaseCallback();
    EXPECT_FALSE(m_channel->HasCallback());
}

TEST_F(ParentHartChannel, SwitchesHoldForTheNextOneTheNextNOrAlways)
{
    const std::u16string reference = Open();
    const auto busy = [](BYTE code) { return CChannelFault{.content = AnswerContent::ForcedCode, .value = code}; };
    // The two codes tell the switches apart in the answers: 32 comes from the one that holds for
    // two transactions, 64 from the one that stays on command 13.
    m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Transaction), busy(32), 2);
    m_channel->Faults().SetAlways(CFaultTarget::Command(13), busy(64));
    // Refused and failed requests leave the switches alone.
    m_channel->Script().Queue("IFdtCommunication::TransactionRequest", {.flag = VARIANT_FALSE});
    m_channel->Script().Queue("IFdtCommunication::TransactionRequest", {.hr = E_FAIL, .flag = VARIANT_FALSE});
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference, u""), u"refused", &accepted), S_OK);
    EXPECT_EQ(accepted, VARIANT_FALSE);
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference, u""), u"failed", &accepted), E_FAIL);

    struct Row
    {
        const char16_t* command;
        const char16_t* code;
    };
    // Command 13 gets 64 each time and uses up nothing of the general switch. The first two
    // commands 0 therefore get 32, and the third gets the device's own 0, because the count of 2
    // is spent.
    const Row rows[] = {{u"13", u"64"}, {u"0", u"32"}, {u"13", u"64"}, {u"0", u"32"}, {u"0", u"0"}, {u"13", u"64"}};
    size_t answered = 0;
    for (const Row& row : rows)
    {
        EXPECT_EQ(Exchange(ExchangeDocument(row.command, reference, u"")), VARIANT_TRUE);
        EXPECT_EQ(Select(Event(kOnTransaction, ++answered).Text(1), u"//Status/*/@value"), row.code)
            << "command " << Utf16ToUtf8(row.command) << ", answer " << answered;
    }
    // The general switch is already spent, so once this one is cleared nothing shapes the next
    // answer and the device's code 0 comes through.
    m_channel->Faults().Clear(CFaultTarget::Command(13));
    EXPECT_EQ(Exchange(ExchangeDocument(u"13", reference, u"")), VARIANT_TRUE);
    EXPECT_EQ(Select(Event(kOnTransaction, ++answered).Text(1), u"//Status/*/@value"), u"0");
    // Six rows and the exchange after the clear make 7 answers; the one added is the connect
    // answer from Open, so 8 calls are expected.
    EXPECT_EQ(Answers().size(), answered + 1) << "nothing for the refused and failed requests";
}

TEST_F(ParentHartChannel, SendAbortDropsTheConnection)
{
    // Without a connection there is no reference to abort and no callback to answer through, so
    // both calls must fail.
    EXPECT_EQ(m_channel->SendAbort(u"none"), E_FAIL);
    EXPECT_EQ(m_channel->SendResponse(ParentEvent::TransactionResponse, u"x", u"<x/>"), E_FAIL);
    const std::u16string first = Open(u"0");
    const std::u16string second = Open(u"5");
    EXPECT_EQ(m_channel->SendAbort(first), S_OK);
    const CCall abort = Event(kOnAbort);
    EXPECT_EQ(abort.Text(0), first);
    EXPECT_EQ(abort.ThreadId(), m_eventsThread.ThreadId());
    // The abort must take away the named connection alone. The case stops here on another count,
    // since the next line reads the first entry.
    ASSERT_EQ(m_channel->Connections().size(), 1u);
    EXPECT_EQ(m_channel->Connections().at(0).reference, second);

    // A late answer goes through the newest connection's callback.
    EXPECT_EQ(m_channel->SendResponse(ParentEvent::TransactionResponse, u"late", u"<late/>"), S_OK);
    EXPECT_EQ(Event(kOnTransaction).Text(0), u"late");
    // Here a connection is still open, and releasing the callback must end it as well.
    m_channel->ReleaseCallback();
    EXPECT_TRUE(m_channel->Connections().empty());
    EXPECT_FALSE(m_channel->HasCallback());
}

TEST_F(ParentHartChannel, AKeptCallbackOutlivesTheEventsThread)
{
    // A second DTM whose events thread ends while the channel still holds its callback.
    auto eventsThread = std::make_unique<CFrameThread>();
    auto events = CStandInCommunicationEvents::Create(*eventsThread);
    m_channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect), {.keepCallbackFor = 20000});
    EXPECT_EQ(Connect(ConnectDocument(u"GONE", u"0"), u"c1", kProtocol, events.Query<IFdtCommunicationEvents>()),
              VARIANT_TRUE);
    // The answer goes to the second callback, so its own log is read here; Event looks at the
    // fixture's log. The wait also makes sure that the connect was answered before the thread is
    // ended.
    ASSERT_TRUE(events->Log().WaitForCalls(kOnConnect, 1));
    const std::u16string gone = m_channel->Connections().at(0).reference;
    events.Reset();
    eventsThread.reset();

    // Answers to the ended thread fail at the callback; nothing else happens.
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", gone, u"")), VARIANT_TRUE);
    Answers();
    // An event whose call has no result yet counts as S_OK here, so the expectation fails in that
    // state instead of reading an empty value.
    EXPECT_TRUE(FAILED(m_channel->ChannelLog().Events().back().hr.value_or(S_OK)));
    EXPECT_EQ(m_communication->Abort(_bstr_t(u"<FDT><Abort communicationReference='" + gone + u"'/></FDT>").GetBSTR()),
              S_OK);
    EXPECT_TRUE(m_channel->Connections().empty());
    EXPECT_TRUE(m_channel->HasCallback()) << "kept for 20 s";

    // Released when its time is up, before an answer due later.
    const std::u16string reference = Open();
    m_channel->Faults().Queue(CFaultTarget::Command(0), {.delay = 30000});
    EXPECT_EQ(Exchange(ExchangeDocument(u"0", reference, u"")), VARIANT_TRUE);
    ASSERT_TRUE(WaitUntilThreadWaitsForTesting(m_channel->DelayThreadId(), kKitHangGuard));
    // A single step covers both times, the 20000 of the kept callback and the 30000 of the answer.
    AdvanceTickCountForTesting(30000);
    Event(kOnTransaction);
    EXPECT_EQ(Disconnect(DisconnectDocument(reference)), VARIANT_TRUE);
    Event(kOnDisconnect);
    // False only when both are gone: the callback that was kept for a time and the one whose
    // connection has just been closed.
    EXPECT_FALSE(m_channel->HasCallback());
}

TEST_F(ParentHartChannel, ChannelLogRecordsRequestsEventsAndDeviceCommands)
{
    const std::u16string reference = Open(u"0", u"TT-101");
    EXPECT_EQ(Exchange(ExchangeDocument(u"134", reference, u"02"), u"t1"), VARIANT_TRUE);
    Event(kOnTransaction);
    EXPECT_EQ(Disconnect(DisconnectDocument(reference)), VARIANT_TRUE);
    Event(kOnDisconnect);
    // The callback logs a call before that call has returned to the channel, so both threads are
    // drained before the channel's records are read.
    Answers();

    const std::vector<CChannelRequestRecord> requests = m_channel->ChannelLog().Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "IFdtCommunication::ConnectRequest");
    EXPECT_EQ(requests[0].tag, u"TT-101");
    EXPECT_EQ(requests[0].shortAddress, BYTE{0});
    EXPECT_EQ(requests[1].method, "IFdtCommunication::TransactionRequest");
    EXPECT_EQ(requests[1].invokeId, u"t1");
    EXPECT_EQ(requests[1].reference, reference);
    EXPECT_EQ(requests[1].command, BYTE{134});
    EXPECT_EQ(requests[1].byteArray, u"02");
    EXPECT_EQ(requests[1].accepted, VARIANT_TRUE);
    EXPECT_EQ(requests[2].reference, reference);

    const std::vector<CDeviceCommandRecord> commands = m_channel->ChannelLog().DeviceCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].reference, reference);
    EXPECT_EQ(commands[0].command, 134);
    EXPECT_EQ(commands[0].request, u"02");
    EXPECT_EQ(commands[0].code, 0);
    // The response starts with the 02 that was sent in the request, followed by two zero values.
    EXPECT_EQ(commands[0].response, u"02" + F(0) + F(0));
    // Three requests are in the log, but the connect and the disconnect do not count as exchanges.
    EXPECT_EQ(m_channel->ChannelLog().TimedExchanges(), 1u) << "the one exchange on a connection is timed";
    EXPECT_GT(m_channel->ChannelLog().ExchangeTime().count(), 0);

    const std::vector<CChannelEventRecord> events = m_channel->ChannelLog().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event, kOnConnect);
    EXPECT_EQ(events[1].event, kOnTransaction);
    EXPECT_EQ(events[1].invokeId, u"t1");
    EXPECT_EQ(events[2].event, kOnDisconnect);
    // This includes the connect event, whose request could not yet name a reference.
    for (const CChannelEventRecord& event : events)
        EXPECT_EQ(event.reference, reference);
    // The last one may still be running; the others returned before the next answer went out.
    EXPECT_EQ(events[0].hr, S_OK);
    EXPECT_EQ(events[1].hr, S_OK);
}

TEST_F(ParentHartChannel, AnswersAreReadByTheDtmsQueries)
{
    // The tag holds the five characters that XML has predefined entities for. Reading it back
    // unchanged through a query shows that the channel unescapes the request and escapes its
    // answer.
    const std::u16string reference = Open(u"0", u"A'B\"C<&>");
    const std::u16string connect = m_events->Log().Calls(kOnConnect).at(0).Text(1);
    EXPECT_EQ(Select(connect, u"//@communicationReference"), reference);
    EXPECT_EQ(Select(connect, u"//ConnectResponse/@fdt:tag"), u"A'B\"C<&>");
    EXPECT_EQ(m_channel->Connections().at(0).tag, u"A'B\"C<&>");
    EXPECT_FALSE(ContainsCommunicationError(_bstr_t(connect)));

    // A malfunction shows in the device status, which becomes 128, while the command itself still
    // answers with its data and code 0. The answer must therefore not be taken for a communication
    // error.
    m_transmitter->SetMalfunction(true);
    EXPECT_EQ(Exchange(ExchangeDocument(u"1", reference, u"")), VARIANT_TRUE);
    const std::u16string exchange = Event(kOnTransaction).Text(1);
    EXPECT_FALSE(ContainsCommunicationError(_bstr_t(exchange)));
    EXPECT_EQ(Select(exchange, u"//@byteArray"), u"20" + F(25));
    EXPECT_EQ(Select(exchange, u"//Status/@deviceStatus"), u"128");
    EXPECT_FALSE(Select(exchange, u"//Status/CommunicationStatus").has_value());
    EXPECT_TRUE(Select(exchange, u"//Status/CommandResponse").has_value());
    EXPECT_EQ(Select(exchange, u"//Status/*/@value"), u"0");

    const std::u16string version = ChannelAnswers::ParentVersion();
    // std::pair takes the literals as pointers, so the four pairs have one type although the words
    // differ in length.
    for (const auto& [attribute, value] :
         {std::pair{u"major", u"1"}, std::pair{u"minor", u"2"}, std::pair{u"release", u"1"}, std::pair{u"build", u"0"}})
        EXPECT_EQ(Select(version, (u"//dtmInfo:FDTVersion/@" + std::u16string(attribute)).c_str()), value);
    EXPECT_FALSE(Select(ChannelAnswers::NotXml(), u"//*").has_value());

    _bstr_t protocols;
    EXPECT_EQ(m_communication->GetSupportedProtocols(protocols.GetAddress()), S_OK);
    EXPECT_EQ(Select(std::u16string(protocols.view()), u"//fdt:BusCategory/@busCategoryName"), u"HART");
}

TEST(ParentHartChannelOnTheFrame, AnswersADisconnectMadeOnTheFramesApartment)
{
    // The threads are declared outside the inner block, so the channel and the callback are
    // released while their threads still run, and the live objects are counted after that.
    CFrameThread frame;
    CFrameThread eventsThread;
    {
        auto channel = CParentHartChannel::Create(&frame);
        auto events = CStandInCommunicationEvents::Create(eventsThread);
        channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX310));
        std::uint64_t returned = 0;
        frame.Invoke([&] {
            // The frame calls its own channel directly, not through a proxy.
            const IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
            VARIANT_BOOL accepted = VARIANT_FALSE;
            EXPECT_EQ(communication->ConnectRequest(events.Query<IFdtCommunicationEvents>(), _bstr_t(u"c").GetBSTR(),
                                                    kProtocol.GetBSTR(), _bstr_t(ConnectDocument(u"T", u"0")).GetBSTR(),
                                                    &accepted),
                      S_OK);
            EXPECT_EQ(accepted, VARIANT_TRUE);
        });
        // Waited for outside the lambda, which leaves the frame's thread free to send the answer.
        ASSERT_TRUE(events->Log().WaitForCalls(kOnConnect, 1));
        const std::u16string reference = channel->Connections().at(0).reference;
        frame.Invoke([&] {
            const IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
            VARIANT_BOOL accepted = VARIANT_FALSE;
            EXPECT_EQ(communication->DisconnectRequest(_bstr_t(u"d").GetBSTR(),
                                                       _bstr_t(DisconnectDocument(reference)).GetBSTR(), &accepted),
                      S_OK);
            EXPECT_EQ(accepted, VARIANT_TRUE);
            // Taken on the frame's thread right after the call, before the thread can turn to its
            // queue. An answer sent from that queue must have a number at least as high.
            returned = CCallLog::NextOrder();
        });
        ASSERT_TRUE(events->Log().WaitForCalls(kOnDisconnect, 1));
        const CCall answer = events->Log().Calls(kOnDisconnect).at(0);
        EXPECT_GE(answer.Order(), returned) << "answered after the call returned";
        EXPECT_EQ(answer.ThreadId(), eventsThread.ThreadId());
        // The callback has logged the answer, but the frame may not have finished sending it. The
        // drain lets it do so before the channel's log is read.
        frame.Drain();
        EXPECT_EQ(channel->ChannelLog().Events().back().event, kOnDisconnect);
        ResetAndWait(channel);
    }
    EXPECT_EQ(CKitObject::LiveObjects(), 0);
}

// While an answer's call into the DTM's apartment is out, the frame thread pumps;
// a request made there in that wait, whose caller waits on the frame thread for
// its answer, must be answered then, not after the first call has returned.
TEST(ParentHartChannelOnTheFrame, AnswersARequestMadeWhileAnAnswerIsBeingSent)
{
    CFrameThread frame;
    CFrameThread eventsThread;
    {
        auto channel = CParentHartChannel::Create(&frame);
        auto events = CStandInCommunicationEvents::Create(eventsThread);
        channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
        // Used twice, once through Invoke and once from the work posted below, and on the frame's
        // thread both times. The flag is local, so the nested connect does not touch that of the
        // first.
        const auto connect = [&](const char16_t* invokeId) {
            const IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
            VARIANT_BOOL accepted = VARIANT_FALSE;
            EXPECT_EQ(communication->ConnectRequest(events.Query<IFdtCommunicationEvents>(),
                                                    _bstr_t(invokeId).GetBSTR(), kProtocol.GetBSTR(),
                                                    _bstr_t(ConnectDocument(u"T", u"0")).GetBSTR(), &accepted),
                      S_OK);
            EXPECT_EQ(accepted, VARIANT_TRUE);
        };
        // The action and the posted work capture these by reference, so they must stay alive until
        // the frame has been drained and the action cleared.
        CKitEvent nestedStarted;
        bool secondAnswered = false;
        bool first = true;
        events->Script().SetAction(kOnConnect, [&](const CCall&) {
            // Reads the flag and clears it in one step, so only the first answer starts a nested
            // request. Otherwise the second answer would start a third connect, and so on.
            if (!std::exchange(first, false))
                return;
            // Inside the first answer: the frame thread waits for this call to return.
            frame.Post([&] {
                // This can run only if the frame's thread serves its queue while its call to the
                // callback is still out.
                nestedStarted.Set();
                connect(u"c2");
                // The limit makes an answer that is held back until the first call returns show up
                // as false and not as a hang.
                secondAnswered = events->Log().WaitForCalls(kOnConnect, 2, 5000);
            });
            // Holds the first answer open until the nested work has begun. Without this wait the
            // first call could return at once, and the case would no longer test the nesting.
            EXPECT_TRUE(nestedStarted.Wait());
        });
        frame.Invoke([&] { connect(u"c1"); });
        ASSERT_TRUE(events->Log().WaitForCalls(kOnConnect, 2));
        // The result is written on the frame's thread after the second answer was logged, so that
        // work has to finish before the value is read here.
        frame.Drain();
        EXPECT_TRUE(secondAnswered) << "the second answer came while the first call was still out";
        // The action refers to locals of this block and is removed while they still exist.
        events->Script().ClearAction(kOnConnect);
        ResetAndWait(channel);
    }
    EXPECT_EQ(CKitObject::LiveObjects(), 0);
}

} // namespace
