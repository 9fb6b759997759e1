// Two transmitter business objects of one library polling in a loop, each
// through a bound control, from two simulated devices behind one parent channel
// whose answers come late: the library's one device lock lets only one of them
// talk at a time, so the channel never has two data exchanges outstanding.
#include "models/TMX330/TMX330Identity.h"

#include "tests/models/DeviceLibrariesRig.h"

#include "host/FrameRelease.h"
#include "host/ParentHartChannel.h"
#include "host/SimTransmitter.h"
#include "host/StandInControl.h"

#include "framework/documents/ViewDataRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Runs two TMX330 business objects against one parent channel and reads from the channel's log
// whether their data exchanges ever overlapped. Connect builds a Station and returns once its
// object has reported an online state change. The test then slows every transaction answer, sends
// one read request per control in a single frame-thread task each round, and waits for both
// answers before the next round. MostOutstanding replays the channel's log to find the peak number
// of open exchanges. Both stations are disconnected before the channel reference is dropped.
DTM_DECLARE_MODULE(CComModule)

namespace {

const Library kLibraries[] = {{kTMX330Identity, TMX330_PATH}};

constexpr int kRounds = 8;
constexpr int kObserveGroup = 12; // two transactions: commands 2 and 3
constexpr long kObserveReason = 1300;
constexpr DWORD kLateMs = 3; // every answer comes this late, so a second request would overlap

class TransmitterPollingTest : public DeviceLibrariesTest
{
protected:
    TransmitterPollingTest() : DeviceLibrariesTest(kLibraries) {}

    /// A connected TMX330 at `address` with a bound control.
    struct Station
    {
        IDtmPtr dtm;
        CFrameObjectRef<CStandInControl> control;
        IFdtCommunicationPtr communication;
    };
    // Returns a value, so it can only use non-fatal EXPECT checks; a station with an empty dtm
    // means failure, and the caller has to test for that.
    Station Connect(CFrameObjectRef<CParentHartChannel>& channel, BYTE address, const char16_t* instance)
    {
        Station station;
        station.dtm = Running(kTMX330Identity);
        EXPECT_TRUE(station.dtm);
        if (!station.dtm)
            return station;
        const std::u16string text = Utf8ToUtf16(std::to_string(address));
        // The address goes in by replacing the attribute text that holds 0. For address 2 the
        // document then reads slaveAddress="2", which has to equal the pollingAddress of a device
        // attached to the bus.
        EXPECT_EQ(SetParameters(station.dtm, Replaced(Parameters(station.dtm), u"slaveAddress=\"0\"",
                                                      u"slaveAddress=\"" + text + u"\"")),
                  VARIANT_TRUE);
        station.control = CStandInControl::Create(m_frame);
        station.control->EnableBinding(u"PrjLQT50PHDTM.UserCntrl");
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) {
                      return station.control->Init(_bstr_t(instance), _bstr_t(u"<FDT/>"), IUnknownPtr(station.dtm), r);
                  }),
                  VARIANT_TRUE);
        // Counted before SetCommunication, because the log already holds the notices of a station
        // connected earlier. Waiting for online + 1 accepts only a new notice.
        const size_t online = FrameCalls("IDtmEvents::OnOnlineStateChanged");
        station.communication = channel.Query<IFdtCommunication>();
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return station.dtm->SetCommunication(station.communication, r); }),
                  VARIANT_TRUE);
        EXPECT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", online + 1));
        return station;
    }
    void Disconnect(Station& station)
    {
        // Taken before the release is prepared, so that a notice left by the other station cannot
        // satisfy the wait below.
        const size_t prepared = FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication");
        EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, station.dtm), VARIANT_TRUE);
        EXPECT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", prepared + 1));
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return station.dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return station.control->PrepareToRelease(r); }), VARIANT_TRUE);
        // The station's own channel and control references go before End shuts the business object
        // down.
        station.communication = nullptr;
        station.control = {};
        End(station.dtm);
    }
};

/// The most data exchanges the channel had outstanding at once: accepted
/// transaction requests not yet answered, in the order the channel saw them.
size_t MostOutstanding(const CChannelLog& log)
{
    // Requests and answers are kept in two separate logs; this common form lets them be merged and
    // replayed in one order.
    struct Step
    {
        size_t sequence;
        std::u16string invokeId;
        bool request;
    };
    std::vector<Step> steps;
    // A refused request never opens an exchange and will get no answer, so counting it would raise
    // the result for good.
    for (const CChannelRequestRecord& request : log.Requests())
        if (request.method == "IFdtCommunication::TransactionRequest" && request.accepted == VARIANT_TRUE)
            steps.push_back({request.sequence, request.invokeId, true});
    for (const CChannelEventRecord& event : log.Events())
        if (event.event == "IFdtCommunicationEvents::OnTransactionResponse")
            steps.push_back({event.sequence, event.invokeId, false});
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.sequence < b.sequence; });
    // A multiset, because two open requests with the same id must count as two. Erasing through
    // the iterator removes one of them, where erasing by value would remove both.
    std::multiset<std::u16string> open;
    size_t most = 0;
    for (const Step& step : steps)
    {
        // Request a, answer a, request b, answer b gives a peak of 1; request a, request b, answer
        // a gives 2. An answer whose id is not open changes nothing.
        if (step.request)
            open.insert(step.invokeId);
        else if (auto at = open.find(step.invokeId); at != open.end())
            open.erase(at);
        most = std::max(most, open.size());
    }
    return most;
}

TEST_F(TransmitterPollingTest, TwoObjectsOfOneLibraryPollingInALoopNeverHaveTwoExchangesOutstanding)
{
    RegisterAll();
    auto channel = CParentHartChannel::Create(&m_frame);
    channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330,
                                                            CSimDeviceOptions{.deviceId = 0x101, .pollingAddress = 1}));
    channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330,
                                                            CSimDeviceOptions{.deviceId = 0x102, .pollingAddress = 2}));
    // A braced list is evaluated from left to right, so the first station is online before the
    // second starts to connect.
    std::array<Station, 2> stations = {Connect(channel, 1, u"ui-1"), Connect(channel, 2, u"ui-2")};
    ASSERT_TRUE(stations[0].dtm && stations[1].dtm);
    // The delay and the cleared log come after both connects, so the traffic of going online is
    // neither slowed nor counted by the exact checks at the end.
    channel->Faults().SetAlways(CFaultTarget::Kind(ParentRequest::Transaction), {.delay = kLateMs});
    channel->ChannelLog().Clear();

    std::array<_bstr_t, CViewDataRequest::AttributeCount> none;
    none.fill(_bstr_t(u"None"));
    const std::u16string readDocument(CViewDataRequest::Build(none).view());
    std::array<size_t, 2> answered{};
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::array<size_t, 2> marks{};
        // Both requests go out before either is answered.
        OnFrame([&] {
            for (size_t i = 0; i < stations.size(); ++i)
            {
                // The mark is read before the request is sent, so even an immediate update lies
                // past it.
                marks[i] = stations[i].control->Log().Calls("IUpdateUI::UpdateUI").size();
                std::u16string immediate;
                EXPECT_EQ(stations[i].control->ReadRequest(Utf8ToUtf16(std::to_string(kObserveGroup)), readDocument,
                                                           &immediate),
                          S_OK);
            }
        });
        for (size_t i = 0; i < stations.size(); ++i)
        {
            SCOPED_TRACE("object " + std::to_string(i + 1));
            // The answer is the first update with a view reason; state notices come between.
            bool found = false;
            // Looks at one update after the other. With a mark of 5, update 6 with a reason below
            // 100 is skipped and update 7 with reason 1300 ends the loop; a wait that fails ends
            // it with found still false.
            for (size_t count = marks[i] + 1;
                 !found && stations[i].control->Log().WaitForCalls("IUpdateUI::UpdateUI", count); ++count)
            {
                // Counts start at 1 and the list at 0, hence count - 1.
                const CCall call = stations[i].control->Log().Calls("IUpdateUI::UpdateUI").at(count - 1);
                if (call.Number(0) < 100)
                    continue;
                found = true;
                EXPECT_EQ(call.Number(0), kObserveReason);
                EXPECT_NE(call.Text(1).find(u"LoopCurrent"), std::u16string::npos);
            }
            EXPECT_TRUE(found) << "no answer";
            answered[i] += found;
        }
    }
    EXPECT_EQ(answered, (std::array<size_t, 2>{kRounds, kRounds}));

    const CChannelLog& log = channel->ChannelLog();
    std::set<BYTE> addresses;
    for (const CDeviceCommandRecord& command : log.DeviceCommands())
        addresses.insert(command.address);
    EXPECT_EQ(addresses, (std::set<BYTE>{1, 2})) << "both devices were polled";
    // Two objects, two commands per request and 8 rounds make 32 commands, so a repeated or
    // missing exchange also fails here.
    EXPECT_EQ(log.DeviceCommands().size(), size_t{2 * 2 * kRounds});
    // Exactly 1: a peak of 0 would mean that no accepted request was logged, and 2 that the
    // exchanges overlapped.
    EXPECT_EQ(MostOutstanding(log), 1u);

    for (Station& station : stations)
        Disconnect(station);
    channel = {};
}

} // namespace
