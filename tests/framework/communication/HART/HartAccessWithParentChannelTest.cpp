// The synchronous HART access and the communication provider against the
// stand-in parent HART channel with a simulated transmitter behind it: connect,
// exchange and disconnect end to end; each fault of the channel against the
// outcome the DTM sees (time-outs under the test clock); a callback the
// channel keeps while the provider ends; and a channel on the frame's
// apartment answering a disconnect made there.
#include "framework/communication/HART/HartAccessSynchron.h"

#include "HartTestSupport.h"

#include "tests/framework/communication/CommunicationTestSupport.h"
#include "tests/framework/communication/ProviderTestRig.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "host/HexText.h"
#include "host/ParentHartChannel.h"
#include "host/SimTransmitter.h"

#include "framework/foundation/BaseException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

/// A DTM in CommunicationSet, tagged kRigTag, whose communication is a stand-in parent
/// HART channel (on `home`, or a thread of its own) with a TMX330 at address 0; its
/// provider and one access object on it.
struct ChannelRig
{
    explicit ChannelRig(CFrameThread* home = nullptr) : channel(CParentHartChannel::Create(home))
    {
        channel->Bus().Attach(transmitter);
        status.SetTag(kRigTag);
        status.PlaceIn(DTMState::CommunicationSet);
        status.SetCommunication(channel.Query<IFdtCommunication>());
        provider->Initialize(&status, nullptr);
        access.SetProvider(provider.get());
    }
    ~ChannelRig()
    {
        if (provider)
            provider->Terminate();
        channel->ReleaseCallback();
        status.SetCommunication(nullptr);
    }
    ChannelRig(const ChannelRig&) = delete;
    ChannelRig& operator=(const ChannelRig&) = delete;

    Outcome Connect(BYTE address = 0)
    {
        return OutcomeOf([&] { access.Connect(kRigTag, address, u""); });
    }
    Outcome Exchange(BYTE command, const char16_t* request = u"")
    {
        return OutcomeOf([&] { access.DataExchange(data, command, hartStatus, request); });
    }

    StateMachineDTMStatus status;
    CFrameObjectRef<CParentHartChannel> channel;
    std::shared_ptr<CSimTransmitter> transmitter = std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330);
    std::unique_ptr<CCommunicationProvider> provider = std::make_unique<CCommunicationProvider>();
    CHartAccessSynchron access;
    _bstr_t data;
    HartStatus hartStatus;
};

TEST(HartAccessWithParentChannel, ConnectExchangeAndDisconnect)
{
    ChannelRig rig;
    ASSERT_EQ(rig.Connect().code, 0);
    EXPECT_TRUE(rig.access.IsConnected());
    ASSERT_EQ(rig.channel->Connections().size(), 1u);
    EXPECT_EQ(rig.channel->Connections().at(0).tag, kRigTag);
    EXPECT_EQ(Text(rig.provider->GetCurrentReference()), rig.channel->Connections().at(0).reference);

    const CHartReply expected = CSimTransmitter(CSimTransmitter::Model::TMX330).Execute(13, {});
    EXPECT_EQ(rig.Exchange(13).code, 0);
    EXPECT_EQ(Text(rig.data), HexText::FromBytes(expected.data));
    EXPECT_EQ(rig.hartStatus, (HartStatus{0, HartStatusKind::CommandResponse, 0}));

    // A write and the read that returns it; a refused command with its code and no data.
    EXPECT_EQ(rig.Exchange(17, u"0420C4820820820820820820820820820820820820820820").code, 0);
    EXPECT_EQ(rig.Exchange(12).code, 0);
    EXPECT_EQ(Text(rig.data), u"0420C4820820820820820820820820820820820820820820");
    EXPECT_EQ(rig.hartStatus.deviceStatus, CSimHartDevice::kStatusConfigurationChanged);
    EXPECT_EQ(rig.Exchange(44, u"00").code, 0);
    EXPECT_EQ(Text(rig.data), u"");
    EXPECT_EQ(rig.hartStatus.value, CSimHartDevice::kInvalidSelection);

    EXPECT_EQ(OutcomeOf([&] { rig.access.Disconnect(); }).code, 0);
    EXPECT_FALSE(rig.access.IsConnected());
    EXPECT_TRUE(rig.channel->Connections().empty());
}

TEST(HartAccessWithParentChannel, EachFaultEndsAsTheDtmExpects)
{
    enum class Step
    {
        Connect,
        Exchange,
    };
    struct Case
    {
        const char* name;
        Step step;
        std::function<void(ChannelRig&)> arm;
        bool timesOut; // the answer never arrives: the test clock ends the wait
        int code;
        const char16_t* details; // nullptr: not compared
        BYTE address = 0;        // of the connect
    };
    const auto fault = [](CFaultTarget target, CChannelFault channelFault) {
        return [target, channelFault](ChannelRig& rig) { rig.channel->Faults().Queue(target, channelFault); };
    };
    const CFaultTarget connect = CFaultTarget::Kind(ParentRequest::Connect);
    const CFaultTarget exchange = CFaultTarget::Command(3);
    const Case cases[] = {
        {"connect refused", Step::Connect,
         [](ChannelRig& rig) {
             rig.channel->Script().Queue("IFdtCommunication::ConnectRequest", {.flag = VARIANT_FALSE});
         },
         false, 567, u""},
        {"no device at the address", Step::Connect, [](ChannelRig&) {}, false, 563, nullptr, 9},
        {"zero reference", Step::Connect, fault(connect, {.content = AnswerContent::ZeroReference}), false, 578, u""},
        {"missing reference", Step::Connect, fault(connect, {.content = AnswerContent::MissingReference}), false, 578,
         u""},
        {"exchange refused", Step::Exchange,
         [](ChannelRig& rig) {
             rig.channel->Script().Queue("IFdtCommunication::TransactionRequest", {.flag = VARIANT_FALSE});
         },
         false, 567, u""},
        {"exchange failed", Step::Exchange,
         [](ChannelRig& rig) {
             rig.channel->Script().Queue("IFdtCommunication::TransactionRequest",
                                         {.hr = E_FAIL, .flag = VARIANT_FALSE});
         },
         false, 549, u"-2147467259"},
        {"never answered", Step::Exchange, fault(exchange, {.answers = 0}), true, 568, u"0"},
        {"another invoke id", Step::Exchange, fault(exchange, {.invokeId = u"other"}), true, 568, u"0"},
        {"the wrong event", Step::Exchange, fault(exchange, {.event = ParentEvent::ConnectResponse}), true, 568, u"0"},
        {"a communication error", Step::Exchange,
         fault(exchange, {.content = AnswerContent::CommunicationError, .word = u"busy"}), false, 563, nullptr},
        {"not XML", Step::Exchange, fault(exchange, {.content = AnswerContent::NotXml}), false, 526, nullptr},
        {"no Status", Step::Exchange, fault(exchange, {.content = AnswerContent::NoStatus}), false, 545,
         u"//Status/@deviceStatus"},
        {"value 300", Step::Exchange, fault(exchange, {.content = AnswerContent::ValueOutOfRange}), false, 549,
         nullptr},
        {"aborted instead", Step::Exchange, fault(exchange, {.content = AnswerContent::Abort}), false, 568, u"3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChannelRig rig;
        if (c.step == Step::Exchange)
        {
            ASSERT_EQ(rig.Connect().code, 0);
        }
        c.arm(rig);
        Outcome outcome{-1, u""};
        const auto run = [&] { outcome = c.step == Step::Connect ? rig.Connect(c.address) : rig.Exchange(3); };
        if (c.timesOut)
        {
            CBackgroundCall waiting(run);
            AdvanceTickCountForTesting(CHartAccessSynchron::kDefaultTransactionTimeout);
            ASSERT_TRUE(waiting.Join());
        }
        else
            run();
        EXPECT_EQ(outcome.code, c.code);
        if (c.details)
        {
            EXPECT_EQ(outcome.details, c.details);
        }
        EXPECT_EQ(Text(rig.data), u"");
    }
}

TEST(HartAccessWithParentChannel, AnAnswerAfterTheTimeOutIsDropped)
{
    ChannelRig rig;
    ASSERT_EQ(rig.Connect().code, 0);
    rig.channel->Faults().Queue(CFaultTarget::Command(3), {.delay = 25000});
    Outcome late{-1, u""};
    {
        CBackgroundCall waiting([&] { late = rig.Exchange(3); });
        AdvanceTickCountForTesting(CHartAccessSynchron::kDefaultTransactionTimeout);
        ASSERT_TRUE(waiting.Join());
    }
    EXPECT_EQ(late.code, 568);
    EXPECT_EQ(late.details, u"0");
    EXPECT_TRUE(rig.access.IsConnected()) << "no disconnect after a time-out";

    // The next exchange works at once, before the late answer is due.
    EXPECT_EQ(rig.Exchange(1).code, 0);
    EXPECT_EQ(Text(rig.data).substr(0, 2), u"20");

    // The late answer goes out and is dropped; the one after it is its own.
    ASSERT_TRUE(WaitUntilThreadWaitsForTesting(rig.channel->DelayThreadId(), kKitHangGuard));
    AdvanceTickCountForTesting(5000);
    EXPECT_EQ(rig.Exchange(7).code, 0);
    EXPECT_EQ(Text(rig.data), u"0001");
    const std::vector<CChannelEventRecord> events = rig.channel->ChannelLog().Events();
    EXPECT_EQ(events.size(), 4u) << "connect, 1, the late 3, 7";
}

TEST(HartAccessWithParentChannel, ACallbackKeptWhileTheProviderEndsIsSafe)
{
    ChannelRig rig;
    rig.channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect), {.keepCallbackFor = 100});
    ASSERT_EQ(rig.Connect().code, 0);
    rig.provider->Terminate(); // aborts the connection: the channel drops it but keeps the callback
    EXPECT_TRUE(rig.channel->Connections().empty());
    EXPECT_TRUE(rig.channel->HasCallback());
    // The provider's end waits for the parent's last release, which comes 100 ms later.
    rig.provider.reset();
    EXPECT_FALSE(rig.channel->HasCallback());
}

TEST(HartAccessWithParentChannel, AChannelOnTheFramesApartmentAnswersADisconnectMadeThere)
{
    CFrameThread frame;
    ChannelRig rig(&frame);
    ASSERT_EQ(rig.Connect().code, 0);
    Outcome outcome{-1, u""};
    ASSERT_TRUE(frame.Invoke([&] { outcome = OutcomeOf([&] { rig.access.Disconnect(); }); }));
    EXPECT_EQ(outcome.code, 0) << "the waiting frame thread serves the channel's answer";
    EXPECT_EQ(rig.provider->GetConnectionState(), ConnectionState::Disconnected);
}

} // namespace
