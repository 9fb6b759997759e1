// The progress ticker with a recording notification: the report sequences of
// stepped and timed runs, refused requests, a run request during a run,
// Terminate during a run and a new life after it, a pending stop, a second
// Initialize, waiting on an apartment thread whose reports come back to it, and
// a timed run across the wrap of the tick count, moved on by the test clock.
// Intervals are short or moved on by the test clock; the tests assert
// sequences, never timing.
#include "framework/dtmbase/ProgressTicker.h"

#include "tests/framework/dtmbase/FakeDTMNotification.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "host/StandInFrame.h"

#include "platform/com/Apartment.h"
#include "platform/fdt/FdtFrameInterfaces.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgress = "IDTMNotification::SignalProgress";

std::vector<LONG> Percents(const std::vector<ProgressReport>& reports)
{
    std::vector<LONG> percents;
    for (const ProgressReport& report : reports)
        percents.push_back(report.percent);
    return percents;
}

// The completion sink: counts its calls and notes how many reports came before.
class RecordingCompletion final : public IProgressCompletion
{
public:
    explicit RecordingCompletion(const FakeDTMNotification& notification) : m_notification(notification) {}

    // The counters are written before the event is set, so a test that wakes from m_called finds
    // both values ready. The number of reports is taken at this moment and leaves out a report
    // made later, which is how the tests can tell that the last report follows the completion.
    void OnProgressCompleted() override
    {
        m_reportsBefore = m_notification.ProgressReports().size();
        ++m_calls;
        m_called.Set();
    }

    std::atomic<int> m_calls{0};
    std::atomic<size_t> m_reportsBefore{0};
    CKitEvent m_called;

private:
    const FakeDTMNotification& m_notification;
};

class ProgressTickerTest : public ::testing::Test
{
protected:
    /// Waits until `count` reports have been made in all.
    bool WaitForReports(size_t count) { return m_notification.Log().WaitForCalls(kProgress, count); }

    /// Expects a finished run: `title` throughout, every report showing but the last,
    /// which is (100, hidden).
    void ExpectFinishedRun(const std::vector<ProgressReport>& reports, const std::u16string& title)
    {
        // A fatal assertion leaves only this helper, not the calling test, so callers that index
        // into the reports need their own size check. It also makes back() below valid.
        ASSERT_GE(reports.size(), 2u);
        for (size_t i = 0; i + 1 < reports.size(); ++i)
        {
            EXPECT_EQ(reports[i].title, title) << i;
            EXPECT_TRUE(reports[i].show) << i;
        }
        EXPECT_EQ(reports.back(), (ProgressReport{title, 100, false}));
    }

    FakeDTMNotification m_notification; // outlives the ticker's worker
    std::unique_ptr<CProgressTicker> m_ticker = CProgressTicker::Create();
};

TEST_F(ProgressTickerTest, SteppedRunsReportTheirStepsUntilStoppedThenAHiddenHundred)
{
    struct Row
    {
        SHORT step;
        std::vector<LONG> first; // the first reports of the run
    };
    // With a step of 30 the run counts 0, 30, 60, 90; the next sum, 120, is reported as 100, and
    // the following round begins at 30, not at 0. A step of 0 stays at 0, and a step of 100 shows
    // 0 once and then 100 again and again.
    const Row rows[] = {
        {30, {0, 30, 60, 90, 100, 30, 60}},
        {0, {0, 0, 0, 0}},
        {100, {0, 100, 100, 100}},
    };
    std::atomic<bool> outsideAnApartment{false};
    std::atomic<DWORD> reportingThread{0};
    m_notification.SetOnCall([&](const CCall& call) {
        if (CApartmentRef::Current().IsNull())
            outsideAnApartment = true;
        reportingThread = call.ThreadId();
    });
    ASSERT_NE(m_ticker, nullptr);
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Terminated);
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.step);
        m_notification.Log().Clear();
        ASSERT_TRUE(m_ticker->RunProgress(DWORD{10}, row.step, u"Stepping"));
        EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::SteppedRun);
        ASSERT_TRUE(WaitForReports(row.first.size()));
        // A stepped run has no end of its own; this call stops it and returns when the worker is
        // idle, so the hidden last report is already in the log that is read next.
        m_ticker->WaitForCompletion(false);
        EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle);

        const std::vector<ProgressReport> reports = m_notification.ProgressReports();
        ExpectFinishedRun(reports, u"Stepping");
        // The hidden last report comes on top of the expected first ones, so the first row's seven
        // mean eight or more. The check also keeps the range taken from percents below within
        // bounds.
        ASSERT_GT(reports.size(), row.first.size());
        const std::vector<LONG> percents = Percents(reports);
        EXPECT_EQ(std::vector<LONG>(percents.begin(), percents.begin() + row.first.size()), row.first);
    }
    EXPECT_FALSE(outsideAnApartment.load()) << "the worker is a single-threaded apartment";
    EXPECT_NE(reportingThread.load(), GetCurrentThreadId());
}

TEST_F(ProgressTickerTest, StepsOutsideZeroToHundredAreRefused)
{
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
    struct Row
    {
        SHORT step;
        const OLECHAR* details;
    };
    // The stepped runs above accept 0 and 100, so 101 is the first value past the upper end;
    // -32768 is the smallest a SHORT can hold and must reach the message with its sign and all its
    // digits.
    for (const Row row :
         {Row{101, u"dwPercentStep=101"}, Row{-10, u"dwPercentStep=-10"}, Row{-32768, u"dwPercentStep=-32768"}})
    {
        SCOPED_TRACE(row.step);
        try
        {
            m_ticker->RunProgress(DWORD{10}, row.step, u"Refused");
            ADD_FAILURE() << "the step was taken";
        }
        catch (const CBaseException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), ERR_INVALID_ARGUMENT);
            EXPECT_EQ(e.GetDetails(), _bstr_t(row.details));
        }
        EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle) << "no run started";
    }
    EXPECT_TRUE(m_notification.ProgressReports().empty());
}

TEST_F(ProgressTickerTest, RunRequestsOfATerminatedTickerThrow528)
{
    // The braces fix the type of the second number, and the type picks the overload: SHORT asks
    // for a stepped run, DWORD for a timed one.
    const std::function<void()> requests[] = {
        [&] { m_ticker->RunProgress(DWORD{10}, SHORT{10}, u"Stepped"); },
        [&] { m_ticker->RunProgress(DWORD{10}, DWORD{100}, u"Timed"); },
    };
    for (const bool initialisedBefore : {false, true})
    {
        SCOPED_TRACE(initialisedBefore ? "after Terminate" : "before Initialize");
        if (initialisedBefore)
        {
            ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
            m_ticker->Terminate();
        }
        for (const auto& request : requests)
        {
            try
            {
                request();
                ADD_FAILURE() << "the run was taken";
            }
            catch (const CBaseException& e)
            {
                EXPECT_EQ(e.GetErrorCode(), ERR_CLASS_NOT_INITIALIZED);
            }
            EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Terminated);
        }
    }
}

TEST_F(ProgressTickerTest, ATimedRunEndsByItselfAtItsTotalTime)
{
    RecordingCompletion completion(m_notification);
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, &completion, true));
    EXPECT_FALSE(m_ticker->RunProgress(DWORD{10}, INFINITE, u"Endless"));
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle);

    ASSERT_TRUE(m_ticker->RunProgress(DWORD{30}, DWORD{100}, u"Timed"));
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::TimedRun);
    ASSERT_TRUE(completion.m_called.Wait());
    // The sink is called before the last report, so the event alone does not mean the log is
    // complete. If the sink saw 4 reports, the fifth may still be on its way and is waited for
    // here.
    ASSERT_TRUE(WaitForReports(completion.m_reportsBefore.load() + 1));
    m_ticker->WaitForCompletion(false); // the run is over: returns once the worker is idle
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle);

    const std::vector<ProgressReport> reports = m_notification.ProgressReports();
    ExpectFinishedRun(reports, u"Timed");
    EXPECT_EQ(reports.front().percent, 0);
    EXPECT_EQ(completion.m_calls.load(), 1);
    EXPECT_EQ(completion.m_reportsBefore.load(), reports.size() - 1) << "completed before the last report";
    for (size_t i = 1; i + 1 < reports.size(); ++i)
    {
        EXPECT_GE(reports[i].percent, reports[i - 1].percent) << i;
        EXPECT_LE(reports[i].percent, 100) << i; // rounded: 99.5 % is shown as 100
    }
}

TEST_F(ProgressTickerTest, ARunRequestDuringARunIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
    ASSERT_TRUE(m_ticker->RunProgress(DWORD{10}, SHORT{30}, u"Active"));
    ASSERT_TRUE(WaitForReports(2));
    EXPECT_FALSE(m_ticker->RunProgress(DWORD{1}, SHORT{50}, u"Other"));
    EXPECT_FALSE(m_ticker->RunProgress(DWORD{1}, DWORD{1000}, u"Other"));
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::SteppedRun);
    // Six reports cover a whole round and the start of the next, so a step of 50 or a title taken
    // from a refused request would show in the sequence. They also keep the range of six compared
    // below within bounds.
    ASSERT_TRUE(WaitForReports(6));
    m_ticker->WaitForCompletion(false);

    const std::vector<ProgressReport> reports = m_notification.ProgressReports();
    ExpectFinishedRun(reports, u"Active");
    const std::vector<LONG> percents = Percents(reports);
    EXPECT_EQ(std::vector<LONG>(percents.begin(), percents.begin() + 6), (std::vector<LONG>{0, 30, 60, 90, 100, 30}));
}

TEST_F(ProgressTickerTest, TerminateEndsARunWithItsLastReportAndTheTickerCanStartAgain)
{
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
    ASSERT_TRUE(m_ticker->RunProgress(DWORD{10}, SHORT{10}, u"Ending"));
    ASSERT_TRUE(WaitForReports(3));
    // Terminate stops the run and returns only after the worker has made its last report, which is
    // why the log can be read right after it without another wait.
    m_ticker->Terminate();
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Terminated);
    const std::vector<ProgressReport> reports = m_notification.ProgressReports();
    ExpectFinishedRun(reports, u"Ending");

    m_ticker->WaitForCompletion(true); // returns at once, touching nothing
    m_ticker->WaitForCompletion(false);
    m_ticker->Terminate();
    EXPECT_EQ(m_notification.ProgressReports().size(), reports.size()) << "no worker any more";

    m_notification.Log().Clear();
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle);
    ASSERT_TRUE(m_ticker->RunProgress(DWORD{10}, SHORT{50}, u"Again"));
    ASSERT_TRUE(WaitForReports(3));
    m_ticker->WaitForCompletion(false);
    ExpectFinishedRun(m_notification.ProgressReports(), u"Again");
}

TEST_F(ProgressTickerTest, AStopWithoutARunEndsTheNextRunAtItsFirstWait)
{
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
    // With no run active the stop is kept, although the state stays Idle. The next run makes its
    // opening report at 0, finds the stop at its first wait and closes with the hidden 100, so 10
    // is never reported.
    m_ticker->WaitForCompletion(false);
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle);
    ASSERT_TRUE(m_ticker->RunProgress(DWORD{10}, SHORT{10}, u"Cut"));
    ASSERT_TRUE(WaitForReports(2));
    m_ticker->WaitForCompletion(false);
    EXPECT_EQ(m_notification.ProgressReports(), (std::vector<ProgressReport>{{u"Cut", 0, true}, {u"Cut", 100, false}}));
}

TEST_F(ProgressTickerTest, ASecondInitializeOnlyReplacesTargetSinkAndShow)
{
    FakeDTMNotification second;
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
    ASSERT_TRUE(m_ticker->Initialize(&second, nullptr, false));
    EXPECT_EQ(m_ticker->GetState(), ProgressTickerState::Idle);
    ASSERT_TRUE(m_ticker->RunProgress(DWORD{10}, SHORT{40}, u"Quiet"));
    ASSERT_TRUE(second.Log().WaitForCalls(kProgress, 3));
    m_ticker->Terminate(); // before `second` goes

    EXPECT_TRUE(m_notification.ProgressReports().empty());
    const std::vector<ProgressReport> reports = second.ProgressReports();
    ASSERT_GE(reports.size(), 3u);
    for (const ProgressReport& report : reports)
        EXPECT_FALSE(report.show);
    EXPECT_EQ(reports.back().percent, 100);
}

TEST_F(ProgressTickerTest, WaitingOnAnApartmentThreadServesTheReportsThatComeBackToIt)
{
    CFrameThread frameThread;
    CFrameObjectRef<CStandInFrame> frame = CStandInFrame::Create(frameThread);
    ASSERT_TRUE(frame);
    IDtmEventsPtr events = frame.Query<IDtmEvents>(); // a proxy: its calls run on the frame thread
    ASSERT_TRUE(events);
    const _bstr_t tag(u"TT-101");
    // Each report is passed on through the proxy, and the call returns only when the frame thread
    // has run it. A wait on that thread that served no incoming calls would block the worker and
    // itself. The event has the tag in front, so title, percent and show move from 0, 1 and 2 in
    // the double's log to 1, 2 and 3 in the frame's.
    m_notification.SetOnCall([&](const CCall& call) {
        const _bstr_t title(std::u16string_view(call.Text(0)));
        events->OnProgress(tag.GetBSTR(), title.GetBSTR(), static_cast<SHORT>(call.Number(1)),
                           call.Number(2) ? VARIANT_TRUE : VARIANT_FALSE);
    });

    CKitEvent done;
    frameThread.Post([&] {
        // The checks in this block are EXPECT, not ASSERT: a fatal assertion would leave the
        // lambda before done is set, and the test thread would report a hang on top of the real
        // failure.
        EXPECT_TRUE(m_ticker->Initialize(&m_notification, nullptr, true));
        // A run stopped by WaitForCompletion, then one ended by Terminate: both wait while
        // the worker's reports need this thread.
        EXPECT_TRUE(m_ticker->RunProgress(DWORD{10}, SHORT{25}, u"Waited"));
        EXPECT_TRUE(frame->Log().WaitForCalls("IDtmEvents::OnProgress", 3));
        // The stop makes the worker send its hidden last report, which this very thread has to run
        // before the worker can become idle; hence true, where the stops of runs in the other
        // tests pass false.
        m_ticker->WaitForCompletion(true);
        EXPECT_TRUE(m_ticker->RunProgress(DWORD{10}, SHORT{25}, u"Terminated"));
        EXPECT_TRUE(m_notification.Log().WaitForCalls(kProgress, m_notification.ProgressReports().size() + 2));
        m_ticker->Terminate();
        done.Set();
    });
    ASSERT_TRUE(done.Wait()) << "a wait on the frame thread did not serve the reports";
    // The callback refers to locals of this test, so it is taken out before they go.
    m_notification.SetOnCall({});

    const std::vector<CCall> calls = frame->Log().Calls("IDtmEvents::OnProgress");
    ASSERT_EQ(calls.size(), m_notification.ProgressReports().size());
    std::vector<const CCall*> lastOfRuns;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].ThreadId(), frameThread.ThreadId());
        EXPECT_EQ(calls[i].Text(0), u"TT-101");
        // Show is false only in the last report of a run, so the calls collected here mark the
        // ends of the two runs. The pointers stay valid because calls is not changed any more.
        if (calls[i].Number(3) == VARIANT_FALSE)
            lastOfRuns.push_back(&calls[i]);
    }
    ASSERT_EQ(lastOfRuns.size(), 2u);
    EXPECT_EQ(lastOfRuns[0]->Text(1), u"Waited");
    EXPECT_EQ(lastOfRuns[1]->Text(1), u"Terminated");
    EXPECT_EQ(lastOfRuns[1], &calls.back());
    for (const CCall* last : lastOfRuns)
        EXPECT_EQ(last->Number(2), 100);
    events = nullptr;
}

TEST_F(ProgressTickerTest, ATimedRunAcrossTheWrapOfTheTickCountRisesStepByStepAndCompletes)
{
    // A guard object, since a failed ASSERT returns from the test early and the changed tick count
    // would otherwise stay in force for the tests that follow.
    struct ResetTicks
    {
        ~ResetTicks() { ResetTickCountForTesting(); }
    } resetTicks;
    // Intervals of a tenth of the total time that never pass by themselves: the test
    // clock ends each one, and the tick count wraps during the third.
    constexpr DWORD kInterval = 100000;
    constexpr DWORD kTotal = 10 * kInterval;
    RecordingCompletion completion(m_notification);
    ASSERT_TRUE(m_ticker->Initialize(&m_notification, &completion, true));
    // Evaluated from left to right, this is 500000 / 2 = 250000 ticks before the wrap; 5 / 2 first
    // would give 2 and move the wrap to the end of the second interval. After the third advance,
    // 300000 ticks in all, the count has passed the wrap by 50000. It is set before the run starts
    // so that the run begins ahead of the wrap.
    SetTickCountBeforeWrapForTesting(kInterval * 5 / 2);
    ASSERT_TRUE(m_ticker->RunProgress(kInterval, kTotal, u"Wrapping"));
    ASSERT_TRUE(WaitForReports(1));
    const DWORD worker = m_notification.Log().Calls(kProgress).at(0).ThreadId();
    for (size_t interval = 1; interval <= 10; ++interval)
    {
        SCOPED_TRACE(interval);
        // A logged report does not mean the worker is waiting again. Moving the clock before it
        // waits could put the advance outside the interval it is meant to end.
        ASSERT_TRUE(WaitUntilThreadWaitsForTesting(worker, kKitHangGuard));
        AdvanceTickCountForTesting(kInterval);
        ASSERT_TRUE(WaitForReports(interval + 1));
    }
    ASSERT_TRUE(completion.m_called.Wait());
    m_ticker->WaitForCompletion(false);

    std::vector<ProgressReport> expected;
    // Ten showing reports, 0 to 90, and then the hidden 100. The sink is called after the tenth,
    // so it must have counted 10 of the 11.
    for (LONG percent = 0; percent < 100; percent += 10)
        expected.push_back({u"Wrapping", percent, true});
    expected.push_back({u"Wrapping", 100, false});
    EXPECT_EQ(m_notification.ProgressReports(), expected);
    EXPECT_EQ(completion.m_calls.load(), 1);
    EXPECT_EQ(completion.m_reportsBefore.load(), 10u);
}

} // namespace
