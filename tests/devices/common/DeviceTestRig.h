// The HART side of a DTM of either device kind without its business object,
// for the tests of the read groups and write requests: the DTM's status over
// the real state machine, a communication provider on a stand-in parent HART
// channel with one simulated device, the connection object the command worker
// connects with, and the reader and writer the requests run on. Also: the
// commands the channel received, the answers as tag-value lists, and a run that
// the test clock ends while the channel stays silent.
//
// A device kind supplies a traits type: its simulated device, its access class,
// and how the request dispatcher calls the access class's operation of a read
// group or write request by its id.
//
//   using CTransmitterRig = CDeviceRig<TransmitterKind>;
//   CTransmitterRig rig(CSimTransmitter::Model::TMX330);
//   ASSERT_TRUE(rig.GoOnline());
//   const Answer answer = rig.Read(6);
//   EXPECT_EQ(rig.SentCommands(), (std::vector<SentCommand>{{15, ""}, {14, ""}, {1, ""}, {136, ""}}));
//   EXPECT_EQ(ValuesOf(answer), (TaggedValues{{"UpperSensorLimit", "850"}, ...}));
//   EXPECT_EQ(ValuesOf(rig.Write(8, Attributes({u"FF"}))), ResponseCode("0"));
//
// Tests of both kinds run a request's operation by its id through the same
// helper, and their sequences of writes and reads through the same steps.
#pragma once

#include "tests/framework/communication/HART/HartTestSupport.h"
#include "tests/framework/communication/ProviderTestRig.h"
#include "tests/framework/documents/DocumentTreeSupport.h"
#include "tests/ui/common/TextTrace.h"

#include "devices/transmitter/RequestDispatch.h"

#include "host/ParentHartChannel.h"
#include "host/SimHartDevice.h"

#include "framework/communication/CommunicationProvider.h"
#include "framework/communication/HART/HartAccessSynchron.h"

#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The waits the device part gives its access objects.
inline constexpr DWORD kConnectTimeout = 50000;
inline constexpr DWORD kTransactionTimeout = 20000;

/// One HART command as the channel received it: its number and request data.
struct SentCommand
{
    int command = 0;
    std::string request;

    friend bool operator==(const SentCommand&, const SentCommand&) = default;
};

inline void PrintTo(const SentCommand& sent, std::ostream* out)
{
    *out << sent.command << ":" << sent.request;
}

/// The data exchanges `log` holds, in order (-1 for a request without a command).
inline std::vector<SentCommand> SentCommandsIn(const CChannelLog& log)
{
    std::vector<SentCommand> sent;
    for (const CChannelRequestRecord& record : log.Requests())
        if (record.method == "IFdtCommunication::TransactionRequest")
            sent.push_back({record.command ? int{*record.command} : -1, Narrow(record.byteArray.value_or(u""))});
    return sent;
}

/// The connect requests `log` holds, in order.
inline std::vector<CChannelRequestRecord> ConnectsIn(const CChannelLog& log)
{
    std::vector<CChannelRequestRecord> connects;
    for (const CChannelRequestRecord& record : log.Requests())
        if (record.method == "IFdtCommunication::ConnectRequest")
            connects.push_back(record);
    return connects;
}

/// What an operation left: the reason and the answer text.
struct Answer
{
    LONG reason = 0;
    std::u16string text;
};

/// The values of an answer: tag and value of each element, in order.
using TaggedValues = std::vector<std::pair<std::string, std::string>>;

/// The values of an answer document (none for the empty text); a failure for an
/// element whose attributes are not exactly tag, value, enabled "1" and modified "0".
inline TaggedValues ValuesOf(const Answer& answer)
{
    TaggedValues values;
    if (answer.text.empty())
        return values;
    const IXMLDOMDocument2Ptr document = doctest::Reparse(_bstr_t(answer.text));
    if (!document)
        return values;
    const IXMLDOMElementPtr root = doctest::Root(document);
    EXPECT_EQ(doctest::Name(root), "ViewData");
    for (const IXMLDOMNodePtr& element : doctest::ChildElements(root))
    {
        const doctest::AttributeList attributes = doctest::Attributes(element);
        EXPECT_EQ(doctest::Name(element), "ControlData");
        if (attributes.size() != 4 || attributes[0].first != "tag" || attributes[1].first != "value" ||
            attributes[2] != std::pair<std::string, std::string>{"enabled", "1"} ||
            attributes[3] != std::pair<std::string, std::string>{"modified", "0"})
        {
            ADD_FAILURE() << "attributes of an answer element: " << xmltest::Xml(element);
            continue;
        }
        values.emplace_back(attributes[0].second, attributes[1].second);
    }
    return values;
}

/// The part of `values` whose tags `wanted` names, in the order of `values`.
inline TaggedValues Pick(const TaggedValues& values, const TaggedValues& wanted)
{
    TaggedValues picked;
    for (const auto& value : values)
        for (const auto& want : wanted)
            if (want.first == value.first)
                picked.push_back(value);
    return picked;
}

/// The answer of a write: one "Response Code" element.
inline TaggedValues ResponseCode(const std::string& code)
{
    return {{"Response Code", code}};
}

/// The attribute texts of a write request, Attribute1 first; "None" where unset.
using WriteAttributes = std::array<std::u16string, 11>;

inline WriteAttributes Attributes(std::initializer_list<std::u16string> given)
{
    WriteAttributes attributes;
    attributes.fill(u"None");
    size_t index = 0;
    for (const std::u16string& text : given)
        attributes.at(index++) = text;
    return attributes;
}

/// Runs the row of request `id` in the dispatcher's `table` on `access`, with
/// `attributes` (Attribute1 first), as the request dispatcher does; a failure
/// for an id the table does not have or too few attributes.
template <class Access>
void RunByTable(std::span<const RequestOperation<Access>> table, Access& access, int id, BYTE address, LONG& reason,
                _bstr_t& answer, const std::vector<_bstr_t>& attributes)
{
    const RequestOperation<Access>* row = RequestDispatch::Find(table, id);
    if (!row)
    {
        ADD_FAILURE() << "no request " << id << " in the table";
        return;
    }
    ASSERT_LE(row->attributeCount, attributes.size());
    EXPECT_EQ(row->invoke(access, RequestCall{_bstr_t(kRigTag), address, reason, answer}, attributes), 0);
}

/// A device's HART side on a channel of its own; the device has the address of
/// `options`, which the connects use. `Kind` gives `Device` (a simulated device
/// made from a model and options), `Access` (the reader's and writer's class),
/// and the static functions RunReadGroup(reader, group, reason, answer) and
/// RunWriteRequest(writer, id, address, reason, answer, attributes).
template <class Kind>
class CDeviceRig
{
public:
    using Access = typename Kind::Access;

    explicit CDeviceRig(typename Kind::Device::Model model, const CSimDeviceOptions& options = {})
        : m_device(std::make_shared<typename Kind::Device>(model, options)), m_address(options.pollingAddress)
    {
        m_channel->Bus().Attach(m_device);
        m_status.SetTag(kRigTag);
        m_status.PlaceIn(DTMState::CommunicationSet);
        m_status.SetCommunication(m_channel.Query<IFdtCommunication>());
        m_provider.Initialize(&m_status, nullptr);
        for (CHartAccessSynchron* access : {&m_connection, static_cast<CHartAccessSynchron*>(&m_reader),
                                            static_cast<CHartAccessSynchron*>(&m_writer)})
        {
            access->SetProvider(&m_provider);
            access->SetTimeouts(kConnectTimeout, kTransactionTimeout, kTransactionTimeout);
        }
    }
    ~CDeviceRig()
    {
        m_provider.Terminate();
        m_channel->ReleaseCallback();
        m_status.SetCommunication(nullptr);
    }
    CDeviceRig(const CDeviceRig&) = delete;
    CDeviceRig& operator=(const CDeviceRig&) = delete;

    typename Kind::Device& Device() { return *m_device; }
    Access& Reader() { return m_reader; }
    Access& Writer() { return m_writer; }
    CParentHartChannel& Channel() { return *m_channel.Get(); }
    BYTE Address() const { return m_address; }

    /// Connects as the command worker does; true once the DTM is online.
    bool GoOnline()
    {
        const Outcome outcome = OutcomeOf([&] { m_connection.Connect(kRigTag, m_address, u""); });
        EXPECT_EQ(outcome.code, 0) << Narrow(outcome.details);
        return outcome.code == 0 && m_connection.IsConnected();
    }

    /// Reads group `group` on the reader, with the caller's presets.
    Answer Read(int group)
    {
        LONG reason = 0;
        _bstr_t answer(u"");
        Kind::RunReadGroup(m_reader, group, reason, answer);
        return {reason, Text(answer)};
    }

    /// Runs write request `id` on the writer, with the caller's presets.
    Answer Write(int id, const WriteAttributes& attributes)
    {
        LONG reason = 0;
        _bstr_t answer(u"");
        Kind::RunWriteRequest(m_writer, id, m_address, reason, answer, attributes);
        return {reason, Text(answer)};
    }

    /// The data exchanges the channel received since the last ClearLog, in order.
    std::vector<SentCommand> SentCommands() const { return SentCommandsIn(m_channel->ChannelLog()); }
    /// The connect requests the channel received since the last ClearLog.
    std::vector<CChannelRequestRecord> Connects() const { return ConnectsIn(m_channel->ChannelLog()); }
    void ClearLog() { m_channel->ChannelLog().Clear(); }

    /// Runs `call` on a thread of its own until the channel has received `requests`
    /// requests since the last ClearLog and the call waits for the last one's answer,
    /// which never comes; then moves the test clock by `milliseconds` and waits for the
    /// call to end.
    void RunPastSilence(const std::function<void()>& call, size_t requests, DWORD milliseconds)
    {
        TestThread thread(call);
        const DWORD start = GetRealTickCountForTesting();
        while (m_channel->ChannelLog().Requests().size() < requests &&
               GetRealTickCountForTesting() - start < kKitHangGuard)
            Sleep(1);
        ASSERT_EQ(m_channel->ChannelLog().Requests().size(), requests) << "the call did not send its requests";
        ASSERT_TRUE(WaitUntilThreadWaitsForTesting(thread.Id(), kKitHangGuard)) << "the call does not wait";
        AdvanceTickCountForTesting(milliseconds);
        EXPECT_TRUE(thread.Join());
    }

private:
    StateMachineDTMStatus m_status;
    CFrameObjectRef<CParentHartChannel> m_channel = CParentHartChannel::Create();
    std::shared_ptr<typename Kind::Device> m_device;
    BYTE m_address;
    CCommunicationProvider m_provider;
    CHartAccessSynchron m_connection; // the command worker's
    Access m_reader;
    Access m_writer;
};

/// One step of a test on a rig.
template <class Rig>
using RigStep = std::function<void(Rig&)>;

/// Write request `id` answers `code`.
template <class Rig>
RigStep<Rig> WriteAnswers(int id, const WriteAttributes& attributes, const std::string& code)
{
    return [id, attributes, code](Rig& rig) {
        SCOPED_TRACE("request " + std::to_string(id));
        const Answer answer = rig.Write(id, attributes);
        EXPECT_EQ(answer.reason, 3000);
        EXPECT_EQ(ValuesOf(answer), ResponseCode(code));
    };
}

/// The channel answers the next exchange of `command` with the response code `code`, without data.
template <class Rig>
RigStep<Rig> ForceCode(BYTE command, BYTE code)
{
    return [command, code](Rig& rig) {
        rig.Channel().Faults().Queue(CFaultTarget::Command(command),
                                     {.content = AnswerContent::ForcedCode, .value = code});
    };
}

/// Group `group` answers `values` among its values.
template <class Rig>
RigStep<Rig> ReadShows(int group, const TaggedValues& values)
{
    return [group, values](Rig& rig) {
        SCOPED_TRACE("group " + std::to_string(group));
        EXPECT_EQ(Pick(ValuesOf(rig.Read(group)), values), values);
    };
}
