// The device class's request runner: submitting never waits for a running
// request, requests run one at a time in the order they came, at most 32 wait,
// Stop drops the waiting ones and waits for the running one, and two runners on
// one device lock never run their operations at the same time.
#include "tests/devices/transmitter/RecordingAccess.h"

#include "tests/framework/foundation/ThreadTestSupport.h"

#include "devices/transmitter/RequestDispatch.h"
#include "devices/transmitter/RequestRunner.h"

#include "framework/foundation/BaseException.h"

#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

/// A read request of group `number` whose first attribute is `first`.
std::unique_ptr<UIRequest> Request(std::int32_t number, std::u16string first = u"a")
{
    auto request = std::make_unique<UIRequest>();
    request->groupId = std::to_string(number);
    request->groupNumber = number;
    request->attributes = {_bstr_t(first)};
    return request;
}

/// A runner whose handler records each request (number, first attribute) and
/// can be held in the request of one number until released.
class RequestRunnerTest : public ::testing::Test
{
protected:
    struct Seen
    {
        std::int32_t number;
        std::u16string first;
        bool operator==(const Seen&) const = default;
    };

    void Handle(const UIRequest& request)
    {
        if (request.groupNumber == m_holdNumber)
        {
            m_held.Set();
            EXPECT_TRUE(m_release.Wait());
        }
        std::lock_guard guard(m_guard);
        m_seen.push_back({request.groupNumber, std::u16string(request.attributes.at(0).view())});
        if (m_seen.size() == m_expected)
            m_allSeen.Set();
    }
    std::vector<Seen> SeenSoFar()
    {
        std::lock_guard guard(m_guard);
        return m_seen;
    }
    /// Submits and answers the error code of a refusal, 0 when taken.
    WORD Submit(std::unique_ptr<UIRequest> request)
    {
        try
        {
            m_runner.Submit(std::move(request));
            return 0;
        }
        catch (const CBaseException& e)
        {
            return e.GetErrorCode();
        }
    }
    /// Waits (real time, as a hang guard only) until `condition` holds.
    template <class Condition>
    bool Eventually(Condition condition)
    {
        const DWORD start = GetRealTickCountForTesting();
        while (!condition())
        {
            if (GetRealTickCountForTesting() - start > kHangGuard)
                return false;
            Sleep(1);
        }
        return true;
    }

    std::int32_t m_holdNumber = -1;
    size_t m_expected = 0;
    Event m_held, m_release, m_allSeen;
    std::mutex m_guard;
    std::vector<Seen> m_seen; // guarded by m_guard
    CRequestRunner m_runner{[this](const UIRequest& request) { Handle(request); }};
    ReleaseOnExit m_releaseGuard{&m_release};
};

TEST_F(RequestRunnerTest, SubmittingReturnsWhileARequestRunsAndRequestsRunInOrderWithTheirOwnAttributes)
{
    m_holdNumber = 1;
    m_expected = 3;
    EXPECT_EQ(Submit(Request(1, u"first")), 0);
    ASSERT_TRUE(m_held.Wait());
    // The handler is blocked: both submits return at once.
    EXPECT_EQ(Submit(Request(2, u"second")), 0);
    EXPECT_EQ(Submit(Request(3, u"third")), 0);
    EXPECT_EQ(m_runner.Waiting(), 2u);
    EXPECT_TRUE(SeenSoFar().empty());
    m_release.Set();
    ASSERT_TRUE(m_allSeen.Wait());
    EXPECT_EQ(SeenSoFar(), (std::vector<Seen>{{1, u"first"}, {2, u"second"}, {3, u"third"}}));
    EXPECT_EQ(m_runner.Waiting(), 0u);
}

TEST_F(RequestRunnerTest, ThirtyTwoRequestsWaitBesideTheRunningOneAndTheNextIsRefused)
{
    m_holdNumber = 100;
    m_expected = 1 + CRequestRunner::kMaxWaiting;
    EXPECT_EQ(Submit(Request(100)), 0);
    ASSERT_TRUE(m_held.Wait());
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(CRequestRunner::kMaxWaiting); ++n)
        EXPECT_EQ(Submit(Request(n)), 0) << n;
    EXPECT_EQ(Submit(Request(33)), ERR_THREAD_CREATION_FAILED);
    m_release.Set();
    ASSERT_TRUE(m_allSeen.Wait());
    std::vector<Seen> expected{{100, u"a"}};
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(CRequestRunner::kMaxWaiting); ++n)
        expected.push_back({n, u"a"});
    EXPECT_EQ(SeenSoFar(), expected);
    // The queue takes requests again once it has room.
    EXPECT_EQ(Submit(Request(34)), 0);
    ASSERT_TRUE(Eventually([&] { return SeenSoFar().size() == expected.size() + 1; }));
}

TEST_F(RequestRunnerTest, StopDropsTheWaitingRequestsWaitsForTheRunningOneAndRefusesNewOnes)
{
    m_holdNumber = 1;
    EXPECT_EQ(Submit(Request(1)), 0);
    ASSERT_TRUE(m_held.Wait());
    for (std::int32_t n = 2; n <= 4; ++n)
        EXPECT_EQ(Submit(Request(n)), 0);

    Event stopped;
    TestThread stopper([&] {
        m_runner.Stop(false);
        stopped.Set();
    });
    // Stop has dropped the waiting requests and now waits for the running one.
    ASSERT_TRUE(Eventually([&] { return m_runner.Waiting() == 0; }));
    EXPECT_FALSE(stopped.IsSet());
    m_release.Set();
    ASSERT_TRUE(stopped.Wait());
    EXPECT_EQ(SeenSoFar(), (std::vector<Seen>{{1, u"a"}}));
    EXPECT_EQ(Submit(Request(5)), ERR_THREAD_CREATION_FAILED);
}

TEST_F(RequestRunnerTest, AHandlerThatThrowsDoesNotEndTheRunner)
{
    CRequestRunner runner([&](const UIRequest& request) {
        if (request.groupNumber == 1)
            throw std::runtime_error("handler failed");
        Handle(request);
    });
    m_expected = 1;
    runner.Submit(Request(1));
    runner.Submit(Request(2));
    ASSERT_TRUE(m_allSeen.Wait());
    EXPECT_EQ(SeenSoFar(), (std::vector<Seen>{{2, u"a"}}));
    runner.Stop(false);
}

TEST(RequestRunnerLockTest, TwoRunnersOnOneDeviceLockNeverRunTheirOperationsAtOnce)
{
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    std::atomic<int> active{0};
    std::atomic<int> overlaps{0};
    constexpr int kEach = 20;
    Event done;
    std::atomic<int> answered{0};

    CRecordingAccess access[2] = {CRecordingAccess(&lock), CRecordingAccess(&lock)};
    CRecordingSite site[2] = {CRecordingSite(&lock), CRecordingSite(&lock)};
    for (int i = 0; i < 2; ++i)
    {
        access[i].SetBehaviour([&](const std::string& operation, LONG& reason, _bstr_t& answer) {
            if (++active > 1)
                ++overlaps;
            Sleep(0);
            reason = 600;
            answer = _bstr_t(operation.c_str());
            --active;
        });
        site[i].SetOnNotice([&] {
            if (++answered == 2 * kEach)
                done.Set();
        });
    }
    auto runnerFor = [&](int i) {
        return std::make_unique<CRequestRunner>([&, i](const UIRequest& request) {
            RequestDispatch::Run(lock, TransmitterReadOperations<CRecordingAccess>(), access[i], site[i], request);
        });
    };
    auto first = runnerFor(0);
    auto second = runnerFor(1);
    for (int n = 0; n < kEach; ++n)
    {
        first->Submit(Request(6));
        second->Submit(Request(6));
    }
    ASSERT_TRUE(done.Wait());
    first->Stop(false);
    second->Stop(false);
    EXPECT_EQ(overlaps.load(), 0);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(site[i].Notices(), std::vector<Notice>(kEach, Notice{600, u"ReadWorkingRange"}));
        EXPECT_TRUE(site[i].AlwaysUnderLock());
        for (const RecordedCall& call : access[i].Calls())
            EXPECT_TRUE(call.lockHeld);
    }
    DeleteCriticalSection(&lock);
}

} // namespace
