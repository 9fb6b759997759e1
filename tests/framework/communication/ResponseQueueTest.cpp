// The response queue: short scripts of pushes, waits, disabling and discards
// against the results and what stays queued; the answer that meets the
// time-out; the waiting thread's apartment; and time-outs ended by the test
// clock.
#include "framework/communication/ResponseQueue.h"

#include "CommunicationTestSupport.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "tests/framework/foundation/ThreadTestSupport.h"

#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = TransactionKind;

/// The response texts of the queued answers, oldest first, taken out of the queue.
std::vector<std::u16string> Drain(CResponseQueue& queue)
{
    std::vector<std::u16string> texts;
    for (;;)
    {
        // A waiter with neither id nor kind matches whatever is oldest, and the time-out of 0
        // keeps the loop from blocking once the queue is empty. Any result but Response ends the
        // loop.
        CCommunicationTransaction any = MakeWaiter(u"");
        if (queue.Wait(any, 0) != WaitResult::Response)
            return texts;
        texts.emplace_back(any.GetResponse().view());
    }
}

/// One step of a script.
struct Step
{
    // A script has room for one background waiter: StartWaiter begins it and JoinWaiter collects
    // its result. Steps in between run on the test thread while that waiter is blocked.
    enum Op
    {
        Push,
        PushCancelled,
        PushNull,
        Enable,
        Wait,        // on the test thread, at most the guard
        StartWaiter, // on a thread of the multi-threaded apartment; the step ends once it waits
        JoinWaiter,
        Discard,
        Clear,
    } op;
    const char16_t* id = u"";
    Kind kind = Kind::None;
    const char16_t* text = nullptr; // Push: the answer; Wait, JoinWaiter: the answer expected
    bool flag = true;               // Push: accepted; Enable: the value; Wait, JoinWaiter: failed expected
    WaitResult result = WaitResult::Response;
};

Step PushStep(const char16_t* id, const char16_t* text, Kind kind = Kind::Transaction, bool accepted = true)
{
    return {Step::Push, id, kind, text, accepted};
}
Step WaitStep(const char16_t* id, WaitResult result, const char16_t* text = nullptr, Kind kind = Kind::None)
{
    // The flag is set to false explicitly because its default, true, would mean that a failed
    // answer is expected.
    return {Step::Wait, id, kind, text, false, result};
}
Step JoinStep(WaitResult result, const char16_t* text = nullptr, bool failed = false)
{
    return {Step::JoinWaiter, u"", Kind::None, text, failed, result};
}

/// Runs the steps and answers what is left queued.
std::vector<std::u16string> RunScript(const std::vector<Step>& steps)
{
    CResponseQueue queue;
    // Lives outside the loop because the background thread fills it across several steps. The test
    // thread may read it only after that thread has been joined.
    CCommunicationTransaction backgroundWaiter;
    // Atomic because the background thread writes it and the test thread reads it. It starts as
    // Timeout, a result no script expects, so a wait that never stored its result cannot pass by
    // chance.
    std::atomic<WaitResult> backgroundResult{WaitResult::Timeout};
    std::unique_ptr<TestThread> background;
    // A null text and an empty one differ here. Null means that no answer was handed out and the
    // waiter has to be unchanged; u"" means that an answer with empty text arrived, as for a
    // cancelled one, and its failed flag is checked too.
    const auto expectAnswer = [](const CCommunicationTransaction& waiter, const Step& step) {
        if (step.text)
        {
            EXPECT_EQ(std::u16string(waiter.GetResponse().view()), step.text);
            EXPECT_EQ(waiter.IsFailed(), step.flag);
        }
        else
        {
            EXPECT_EQ(waiter.GetResponse().length(), 0u) << "the waiter was left as it was";
        }
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        switch (step.op)
        {
        case Step::Push: EXPECT_EQ(queue.Push(MakeAnswer(step.kind, step.id, step.text)), step.flag); break;
        case Step::PushCancelled: EXPECT_TRUE(queue.Push(MakeAnswer(step.kind, step.id, u"", true))); break;
        case Step::PushNull: EXPECT_FALSE(queue.Push(nullptr)); break;
        case Step::Enable: queue.Enable(step.flag); break;
        case Step::Wait:
        {
            CCommunicationTransaction waiter = MakeWaiter(step.id, step.kind);
            EXPECT_EQ(queue.Wait(waiter, kKitHangGuard), step.result);
            expectAnswer(waiter, step);
            break;
        }
        case Step::StartWaiter:
            backgroundWaiter = MakeWaiter(step.id, step.kind);
            background =
                std::make_unique<TestThread>([&] { backgroundResult = queue.Wait(backgroundWaiter, kKitHangGuard); });
            // Without this the next step could overtake the new thread. In the Busy script, the
            // test thread's wait for B might then enter the queue first and block until the guard
            // runs out.
            EXPECT_TRUE(WaitUntilThreadWaitsForTesting(background->Id(), kKitHangGuard));
            break;
        case Step::JoinWaiter:
            // The join has to come before the two reads below, since it ensures that the other
            // thread has finished writing the waiter.
            EXPECT_TRUE(background && background->Join());
            EXPECT_EQ(backgroundResult.load(), step.result);
            expectAnswer(backgroundWaiter, step);
            break;
        case Step::Discard: queue.Discard(_bstr_t(step.id)); break;
        case Step::Clear: queue.Clear(); break;
        }
    }
    if (background)
    {
        queue.Enable(false); // a waiter the script left waiting ends now
        background->Join();
    }
    // A script may leave the queue disabled. Enabling it again lets Drain look at every queue in
    // the same state; answers queued earlier survive the disabling.
    queue.Enable(true);
    return Drain(queue);
}

TEST(ResponseQueueTest, ScriptsGiveTheirResultsAndLeaveTheirQueue)
{
    using R = WaitResult;
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::u16string> queued;
    };
    // In the Busy script, A waits and B is turned away. The answer b does not match the waiter and
    // stays queued, then a matches and wakes it, leaving {b}. The scripts with a1, b, a2 show that
    // order counts within an id: waiting for A or discarding A removes a1 only and leaves {b, a2}.
    const Case cases[] = {
        {"an answer pushed before the wait is handed out at once",
         {PushStep(u"A", u"a"), WaitStep(u"A", R::Response, u"a")},
         {}},
        {"also after the queue was disabled; then a wait without a queued answer stops at once",
         {PushStep(u"A", u"a"),
          {Step::Enable, u"", Kind::None, nullptr, false},
          WaitStep(u"A", R::Response, u"a"),
          WaitStep(u"B", R::Stopped)},
         {}},
        {"a second waiter gets Busy and changes nothing",
         {{Step::StartWaiter, u"A"},
          WaitStep(u"B", R::Busy),
          PushStep(u"B", u"b"),
          PushStep(u"A", u"a"),
          JoinStep(R::Response, u"a")},
         {u"b"}},
        {"disabling wakes the waiter with Stopped and refuses pushes",
         {{Step::StartWaiter, u"A"},
          {Step::Enable, u"", Kind::None, nullptr, false},
          JoinStep(R::Stopped),
          WaitStep(u"A", R::Stopped),
          PushStep(u"A", u"a", Kind::Transaction, false),
          {Step::PushNull}},
         {}},
        {"a waiter with neither id nor kind takes the oldest answer of any kind",
         {PushStep(u"A", u"a", Kind::Connect), PushStep(u"B", u"b"), WaitStep(u"", R::Response, u"a")},
         {u"b"}},
        {"a kind-only waiter takes the oldest answer of its kind",
         {PushStep(u"A", u"a", Kind::Connect), PushStep(u"B", u"b"), PushStep(u"C", u"c"),
          WaitStep(u"", R::Response, u"b", Kind::Transaction)},
         {u"a", u"c"}},
        {"a waiter takes the oldest answer with its id",
         {PushStep(u"A", u"a1"), PushStep(u"B", u"b"), PushStep(u"A", u"a2"), WaitStep(u"A", R::Response, u"a1")},
         {u"b", u"a2"}},
        {"a cancelled answer keeps its id and wakes the right waiter",
         {{Step::StartWaiter, u"B"},
          PushStep(u"A", u"a"),
          {Step::PushCancelled, u"B", Kind::Transaction},
          JoinStep(R::Response, u"", true)},
         {u"a"}},
        {"discarding an id that is not queued changes nothing",
         {PushStep(u"A", u"a"), PushStep(u"B", u"b"), {Step::Discard, u"C"}},
         {u"a", u"b"}},
        {"discarding drops the oldest answer with the id",
         {PushStep(u"A", u"a1"), PushStep(u"B", u"b"), PushStep(u"A", u"a2"), {Step::Discard, u"A"}},
         {u"b", u"a2"}},
        {"clearing drops every answer", {PushStep(u"A", u"a"), PushStep(u"B", u"b"), {Step::Clear}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // RunScript creates its own queue, so no answer or disabled state passes from one script
        // to the next.
        EXPECT_EQ(RunScript(c.steps), c.queued);
    }
}

TEST(ResponseQueueTest, AnAnswerThatMeetsTheTimeOutIsHandedOut)
{
    CResponseQueue queue;
    // This second waiter asks with a time-out of 0 inside the hook, so it cannot block there.
    CCommunicationTransaction other = MakeWaiter(u"B");
    // Between the end of the wait and its clean-up: the answer fills the waiter, a
    // second waiter still finds the queue busy, and a further answer is queued.
    queue.SetWaitEndedHookForTesting([&] {
        EXPECT_TRUE(queue.Push(MakeAnswer(Kind::Transaction, u"A", u"a1")));
        EXPECT_EQ(queue.Wait(other, 0), WaitResult::Busy);
        // Carries the id the waiter asked for, but a1 has already filled that waiter, so this
        // answer has to be queued and may not overwrite the first.
        EXPECT_TRUE(queue.Push(MakeAnswer(Kind::Transaction, u"A", u"a2")));
    });
    CCommunicationTransaction waiter = MakeWaiter(u"A");
    // Nothing is queued beforehand, so the short time-out runs out and the hook is reached. The
    // result still has to be Response, because an answer came in before the wait was cleaned up.
    EXPECT_EQ(queue.Wait(waiter, 1), WaitResult::Response);
    EXPECT_EQ(waiter.GetResponse(), _bstr_t(u"a1"));
    // Removed before Drain, which waits on the same queue; a hook still in place could push
    // further answers while the queue is being emptied.
    queue.SetWaitEndedHookForTesting(nullptr);
    EXPECT_EQ(Drain(queue), std::vector<std::u16string>{u"a2"});
}

TEST(ResponseQueueTest, AWaiterOnAnApartmentThreadServesItsQueue)
{
    CResponseQueue queue;
    CKitEvent ran;
    CKitEvent waited;
    // Starts with a value the test does not expect, so a wait that never returned cannot look like
    // a success.
    std::atomic<WaitResult> result{WaitResult::Busy};
    CCommunicationTransaction waiter = MakeWaiter(u"A");
    CFrameThread frame;
    // Declared after the frame thread, so it runs before that thread is destroyed, also when an
    // assertion leaves the test early. A waiter still blocked is stopped first and does not hold
    // up the thread's end.
    const OnExit release([&] { queue.Enable(false); }); // a hung waiter ends with the test

    // This first post occupies the apartment thread with the wait. The second one can run before
    // the wait ends only if the wait itself dispatches messages.
    frame.Post([&] {
        result = queue.Wait(waiter, kKitHangGuard);
        waited.Set();
    });
    // Runs only while the waiter dispatches its thread's messages, and answers it.
    frame.Post([&] {
        // Set before the push, so a failure tells whether the posted call never ran or ran without
        // its answer reaching the waiter.
        ran.Set();
        queue.Push(MakeAnswer(Kind::Transaction, u"A", u"a"));
    });
    EXPECT_TRUE(ran.Wait()) << "the waiting apartment thread did not run what was posted to it";
    // An assertion, because result and waiter are written on the other thread and are settled only
    // once this event is set.
    ASSERT_TRUE(waited.Wait());
    EXPECT_EQ(result.load(), WaitResult::Response);
    EXPECT_EQ(waiter.GetResponse(), _bstr_t(u"a"));
}

TEST(ResponseQueueTest, TheTestClockEndsAWaitAtItsTimeOut)
{
    struct Case
    {
        const char* name;
        bool apartment; // the waiter runs on an apartment thread (a pumping wait)
        bool answered;  // an answer comes before the time-out
        WaitResult result;
    };
    const Case cases[] = {
        {"multi-threaded apartment, no answer", false, false, WaitResult::Timeout},
        {"multi-threaded apartment, answered", false, true, WaitResult::Response},
        {"apartment thread, no answer", true, false, WaitResult::Timeout},
        {"apartment thread, answered", true, true, WaitResult::Response},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CResponseQueue queue;
        CCommunicationTransaction waiter = MakeWaiter(u"A");
        std::atomic<WaitResult> result{WaitResult::Busy};
        CKitEvent waited;
        const auto wait = [&] {
            // The time-out is split by the test below into 15000 and 5000 on the test clock, so no
            // case has to sit through it.
            result = queue.Wait(waiter, 20000);
            waited.Set();
        };
        std::unique_ptr<CFrameThread> frame;
        std::unique_ptr<TestThread> thread;
        // Holds the id of whichever thread does the waiting, so the steps after the branch are the
        // same for both kinds.
        DWORD waiting = 0;
        if (c.apartment)
        {
            frame = std::make_unique<CFrameThread>();
            frame->Post(wait);
            waiting = frame->ThreadId();
        }
        else
        {
            thread = std::make_unique<TestThread>(wait);
            waiting = thread->Id();
        }
        // Declared after both thread owners and so run before they are destroyed, which frees a
        // waiter that is still blocked when an assertion ends the case.
        const OnExit release([&] { queue.Enable(false); }); // a hung waiter ends with the case
        // The clock may be moved only once the wait has begun; a wait starting after the advance
        // would count its 20000 from the later time and outlast both steps.
        ASSERT_TRUE(WaitUntilThreadWaitsForTesting(waiting, kKitHangGuard));

        // Leaves 5000 of the 20000, so the wait has to be still running. The check below uses a
        // time-out of 0 because it asks about the present state.
        AdvanceTickCountForTesting(15000);
        EXPECT_TRUE(WaitUntilThreadWaitsForTesting(waiting, 0)) << "the wait ended before its time-out";
        if (c.answered)
        {
            // The clock stays at 15000 in this branch, so only the answer can end the wait.
            EXPECT_TRUE(queue.Push(MakeAnswer(Kind::Transaction, u"A")));
        }
        else
        {
            // 15000 and 5000 make exactly 20000, so reaching the time-out is enough to end the
            // wait; it need not be exceeded.
            AdvanceTickCountForTesting(5000);
        }
        ASSERT_TRUE(waited.Wait());
        EXPECT_EQ(result.load(), c.result);
    }
}

} // namespace
