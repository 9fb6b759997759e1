// A TMX330 business object whose control polls the live-value groups faster
// than a silent device lets them end: every request the object takes is
// answered exactly once, as not completed when its exchange times out on the
// test clock, those past the request queue's bound get no answer, and once the
// device answers again the same object answers a poll round as usual.
#include "models/TMX330/TMX330Identity.h"

#include "tests/models/BoundDeviceRig.h"

#include "host/ChannelFaults.h"
#include "host/SimTransmitter.h"

#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The program's module is declared in TransmitterPollingTest.cpp.

namespace {

const Library kLibraries[] = {{kTMX330Identity, TMX330_PATH}};

/// How long the DTM waits for the answer of one data exchange.
constexpr DWORD kTransactionTimeout = 20000;
/// The requests the object's queue holds besides the one running.
constexpr size_t kQueueBound = 32;

/// A poll round of the live-value pages: group, the first command it sends, and
/// the reason of its answer.
struct PolledGroup
{
    int group;
    int firstCommand;
    LONG reason;
};
constexpr std::array<PolledGroup, 5> kPollRound = {{
    {11, 48, 1200}, // diagnosis
    {12, 2, 1300},  // observe: commands 2 and 3
    {14, 1, 1400},  // temperature
    {15, 3, 1500},  // calibration temperature
    {16, 2, 1600},  // current
}};
constexpr size_t kRounds = 8; // 40 requests: more than the queue takes

class TransmitterPollingUnderLoadTest : public BoundDeviceTest<CSimTransmitter>
{
protected:
    TransmitterPollingUnderLoadTest() : BoundDeviceTest(kLibraries, u"PrjLQT50PHDTM.UserCntrl") {}

    /// The control sends read requests of `groups` on the frame thread, one call
    /// after the other, without waiting for an answer.
    void Poll(const std::vector<int>& groups)
    {
        const std::u16string document(RequestDocument(Attributes({})).view());
        OnFrame([&] {
            for (int group : groups)
            {
                std::u16string immediate;
                EXPECT_EQ(m_control->ReadRequest(Utf8ToUtf16(std::to_string(group)), document, &immediate), S_OK);
                EXPECT_EQ(immediate, u"");
            }
        });
    }
    std::vector<Answer> Answers() const
    {
        std::vector<Answer> answers;
        for (const CCall& call : m_control->Log().Calls("IUpdateUI::UpdateUI"))
            answers.push_back({static_cast<LONG>(call.Number(0)), std::u16string(call.Text(1))});
        return answers;
    }
};

TEST_F(TransmitterPollingUnderLoadTest, EveryTakenRequestIsAnsweredOnceAndTheObjectRecoversWithTheDevice)
{
    ASSERT_TRUE(Start(kTMX330Identity, std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330), 0));
    const size_t before = Answers().size();
    Channel().Faults().SetAlways(CFaultTarget::Kind(ParentRequest::Transaction), CChannelFault{.answers = 0});

    std::vector<int> groups;
    std::vector<SentCommand> firstCommands;
    for (size_t round = 0; round < kRounds; ++round)
    {
        for (const PolledGroup& polled : kPollRound)
        {
            groups.push_back(polled.group);
            firstCommands.push_back({polled.firstCommand, ""});
        }
    }
    // The first request runs and waits for the device; only then come the others,
    // so the queue's bound falls on a known request.
    Poll({groups.front()});
    const DWORD runner = WaitUntilSomeThreadWaitsForTesting(kTransactionTimeout, kKitHangGuard);
    ASSERT_NE(runner, 0u) << "the first exchange does not wait";
    Poll(std::vector<int>(groups.begin() + 1, groups.end()));

    const size_t taken = 1 + kQueueBound;
    ASSERT_GT(groups.size(), taken);
    for (size_t i = 0; i < taken; ++i)
    {
        SCOPED_TRACE("request " + std::to_string(i + 1) + ", group " + std::to_string(groups[i]));
        ASSERT_EQ(WaitUntilSomeThreadWaitsForTesting(kTransactionTimeout, kKitHangGuard), runner)
            << "the request thread does not wait for the device";
        ASSERT_EQ(SentCommands().size(), i + 1) << "one exchange per request: the first one fails the group";
        AdvanceTickCountForTesting(kTransactionTimeout);
        ASSERT_TRUE(m_control->Log().WaitForCalls("IUpdateUI::UpdateUI", before + i + 1)) << "no answer";
        const Answer answer = Answers().at(before + i);
        EXPECT_EQ(answer.reason, 0);
        EXPECT_EQ(answer.text, u"");
    }
    // The requests past the bound were dropped when they came: they send nothing.
    EXPECT_EQ(SentCommands(), std::vector<SentCommand>(firstCommands.begin(), firstCommands.begin() + taken));

    // The device answers again: a poll round on the same object answers as usual,
    // and no answer of an earlier request comes between.
    Channel().Faults().Clear(CFaultTarget::Kind(ParentRequest::Transaction));
    ClearLog();
    for (const PolledGroup& polled : kPollRound)
    {
        SCOPED_TRACE("group " + std::to_string(polled.group) + " after the silence");
        EXPECT_EQ(Read(polled.group).reason, polled.reason);
    }
    EXPECT_EQ(SentCommands(), (std::vector<SentCommand>{{48, ""}, {2, ""}, {3, ""}, {1, ""}, {3, ""}, {2, ""}}));
    EXPECT_EQ(Answers().size(), before + taken + kPollRound.size()) << "a request answered twice, or a dropped one";
}

} // namespace
