// The counted data-set lock of CPersistenceManager: which calls reach the frame
// for a sequence of locks and unlocks, the save requests around them, a second
// thread that meets a frame request in flight, a re-entering call, and the
// frame thread and a worker apartment locking at once through a stand-in frame.
#include "framework/dtmbase/PersistenceManager.h"

#include "tests/framework/dtmbase/FakeContainerServices.h"
#include "tests/framework/dtmbase/FakeDTMBaseCallback.h"
#include "tests/framework/dtmbase/FakeDTMNotification.h"
#include "tests/framework/dtmbase/FakeDTMStatus.h"
#include "tests/framework/foundation/StreamTestSupport.h"

#include "framework/documents/DeviceType.h"
#include "framework/foundation/Threading.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "host/StandInFrame.h"

#include "platform/fdt/FdtFrameInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace {

// The fixture joins a persistence manager to recording doubles for the frame's container and the
// notifications. Tests that go through several rows build a manager of their own for each, so that
// no lock count is carried over, but they share these doubles and must clear the logs and take
// back the callbacks they set. FrameSequence turns the two logs into one list.
class PersistenceManagerLockTest : public ::testing::Test
{
protected:
    PersistenceManagerLockTest() { m_manager.Init(&m_status, &m_notification, &m_container, &m_owner, &m_deviceType); }

    /// The frame requests and save requests in the order they were made: "Lock",
    /// "Unlock" and "SaveRequest".
    std::vector<std::string> FrameSequence() const
    {
        static const std::map<std::string, std::string> shortNames = {
            {"IContainerServices::LockDataSet", "Lock"},
            {"IContainerServices::UnlockDataSet", "Unlock"},
            {"IDTMNotification::SignalSaveRequest", "SaveRequest"},
        };
        // Container and notification calls are logged apart. Order() is comparable across both
        // logs, so sorting by it shows whether a save request came before or after an unlock.
        std::vector<CCall> calls = m_container.Log().Calls();
        const std::vector<CCall> notices = m_notification.Log().Calls();
        calls.insert(calls.end(), notices.begin(), notices.end());
        std::sort(calls.begin(), calls.end(), [](const CCall& a, const CCall& b) { return a.Order() < b.Order(); });
        std::vector<std::string> sequence;
        // Names outside the map are dropped, so other calls to the doubles do not disturb the
        // comparison.
        for (const CCall& call : calls)
            if (const auto found = shortNames.find(call.Name()); found != shortNames.end())
                sequence.push_back(found->second);
        return sequence;
    }

    // The doubles are declared before the manager and so destroyed after it, which keeps the
    // pointers given to Init valid through the manager's destructor.
    FakeDTMStatus m_status;
    FakeDTMNotification m_notification;
    FakeContainerServices m_container;
    FakeDTMBaseCallback m_owner;
    CDeviceType m_deviceType;
    CPersistenceManager m_manager; // dirty from its construction on
};

TEST_F(PersistenceManagerLockTest, OnlyTheFirstLockAndTheLastUnlockReachTheFrame)
{
    // One sequence of calls on a fresh manager. Each letter in calls has its answer at the same
    // place in answers.
    struct Row
    {
        const char* name;
        bool init;
        bool blocked;
        std::vector<bool> lockAnswers;   // the frame's first answers, then true
        std::vector<bool> unlockAnswers; // the same for the unlocks
        std::string calls;               // L lock, U unlock, S request a save
        std::string answers;             // 1 true, 0 false, - none
        std::vector<std::string> frame;
        bool lockedAfter;
    };
    // Three locks and three unlocks reach the frame when the count goes from 0 to 1 and from 1 to
    // 0. The save request comes before the unlock because the manager is still dirty. A refused
    // lock leaves nothing counted, so the following unlock fails without asking. A refused unlock
    // keeps the data set locked, so the next unlock goes through the save request and the frame
    // again.
    const Row rows[] = {
        {"three locks, three unlocks",
         true,
         false,
         {},
         {},
         "LLLUUU",
         "111111",
         {"Lock", "SaveRequest", "Unlock"},
         false},
        {"the frame refuses the lock", true, false, {false}, {}, "LU", "00", {"Lock"}, false},
        {"the frame refuses the unlock", true, false, {}, {false}, "LU", "10", {"Lock", "SaveRequest", "Unlock"}, true},
        {"an unlock after a refused one asks again",
         true,
         false,
         {},
         {false},
         "LUU",
         "101",
         {"Lock", "SaveRequest", "Unlock", "SaveRequest", "Unlock"},
         false},
        {"an unlock without a lock", true, false, {}, {}, "U", "0", {}, false},
        {"blocked", true, true, {}, {}, "LSU", "0-0", {}, false},
        {"before Init", false, false, {}, {}, "LSU", "0-0", {}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_container.Log().Clear();
        m_notification.Log().Clear();
        // The container is shared by the rows, so a queued answer that the row's calls do not use
        // up would be taken by a later row.
        for (const bool answer : row.lockAnswers)
            m_container.QueueAnswer("LockDataSet", answer);
        for (const bool answer : row.unlockAnswers)
            m_container.QueueAnswer("UnlockDataSet", answer);
        // Starts dirty and without Init, which the "before Init" row relies on. The row whose
        // unlock is refused destroys it while still locked.
        CPersistenceManager manager;
        if (row.init)
            manager.Init(&m_status, &m_notification, &m_container, &m_owner, &m_deviceType);
        manager.SetLockingBlocked(row.blocked);

        std::string answers;
        for (const char call : row.calls)
        {
            if (call == 'S')
            {
                manager.RequestSave();
                // RequestSave returns nothing; the placeholder keeps the answers in step with the
                // calls.
                answers += '-';
            }
            else
                answers += (call == 'L' ? manager.LockDataSet() : manager.UnlockDataSet()) ? '1' : '0';
        }
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(FrameSequence(), row.frame);
        EXPECT_EQ(manager.IsDataSetLocked(), row.lockedAfter);
    }
}

TEST_F(PersistenceManagerLockTest, ASaveRequestWithoutALockAsksBetweenALockAndAnUnlockOfItsOwn)
{
    // Whether the frame saves inside the request decides how often it is asked and whether the
    // data set is still dirty at the end.
    struct Row
    {
        const char* name;
        bool frameSaves; // inside the save request
        std::vector<std::string> frame;
        bool dirtyAfter;
    };
    // RequestSave takes its own lock, asks, and unlocks. If the frame saved in between, the data
    // set is clean and the unlock asks no more. If not, the last unlock finds it still dirty and
    // asks a second time, which gives the two requests in a row.
    const Row rows[] = {
        {"a frame that saves at once", true, {"Lock", "SaveRequest", "Unlock"}, false},
        {"a frame that does not save is asked twice", false, {"Lock", "SaveRequest", "SaveRequest", "Unlock"}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CPersistenceManager manager;
        manager.Init(&m_status, &m_notification, &m_container, &m_owner, &m_deviceType);
        // Gives m_deviceType an element, because the save made inside the callback writes the
        // device type into the stream.
        CDeviceType offered;
        offered.LoadFromXML(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>");
        offered.CopyTo(m_deviceType);
        m_container.Log().Clear();
        m_notification.Log().Clear();
        // Plays a frame that saves from within the request: it calls back into the manager while
        // RequestSave is still running and the lock is held. The true clears the dirty flag.
        m_notification.SetOnCall([&](const CCall& call) {
            if (row.frameSaves && call.Name() == "IDTMNotification::SignalSaveRequest")
                manager.Save(StreamOf({}), true);
        });
        ASSERT_TRUE(manager.IsDirty());

        manager.RequestSave();
        // The callback refers to this row and this manager, both gone at the end of the loop body,
        // so it is taken back here.
        m_notification.SetOnCall(nullptr);
        EXPECT_EQ(FrameSequence(), row.frame);
        EXPECT_EQ(manager.IsDirty(), row.dirtyAfter);
        EXPECT_FALSE(manager.IsDataSetLocked());
    }
}

TEST_F(PersistenceManagerLockTest, ALockOnAnotherThreadWaitsForTheFrameRequestInFlightAndDecidesAgain)
{
    // The state before the race, the call that is stopped inside the frame, and what the frame has
    // seen once both calls are through.
    struct Row
    {
        const char* name;
        int locksBefore;  // taken on the test thread first
        bool firstLocks;  // the first thread's call: lock, else unlock
        const char* held; // the frame request the first thread is held in
        std::vector<std::string> frame;
        bool lockedAfter;
    };
    // In the first row the second lock finds the frame's lock already granted and raises the count
    // to 2, so there is one "Lock". In the second row the held unlock brings the count to 0, so
    // the waiting lock must ask anew. Had it decided before waiting, it would count on a lock the
    // frame has just given up.
    const Row rows[] = {
        {"a first lock in flight: the second lock only counts", 0, true, "LockDataSet", {"Lock"}, true},
        {"a last unlock in flight: the second lock asks the frame again",
         1,
         false,
         "UnlockDataSet",
         {"Lock", "SaveRequest", "Unlock", "Lock"},
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_container.Log().Clear();
        m_notification.Log().Clear();
        CPersistenceManager manager;
        manager.Init(&m_status, &m_notification, &m_container, &m_owner, &m_deviceType);
        // Taken before the holding answer is installed, so the preparation itself cannot block.
        for (int i = 0; i < row.locksBefore; ++i)
            ASSERT_TRUE(manager.LockDataSet());

        CKitEvent entered, release, firstDone, secondDone, probed;
        // Stops the first thread in the middle of its frame request: entered tells the test that
        // the request has begun, and the answer is given after release.
        m_container.SetAnswerFunction(row.held, [&] {
            entered.Set();
            release.Wait();
            return true;
        });
        // Atomic because they are written on other threads. The last one starts as true, so a
        // probe that never ran counts as a failure.
        std::atomic<bool> firstAnswer{false}, secondAnswer{false}, secondReturnedBeforeProbe{true};
        {
            // The threads live in an inner block, so they are destroyed before the manager and the
            // events that their posted calls refer to.
            CFrameThread first;
            CFrameThread second;
            first.Post([&] {
                firstAnswer = row.firstLocks ? manager.LockDataSet() : manager.UnlockDataSet();
                firstDone.Set();
            });
            // The second thread must not start before the first is inside its frame request;
            // otherwise the two calls would simply run one after the other.
            ASSERT_TRUE(entered.Wait());
            second.Post([&] {
                secondAnswer = manager.LockDataSet();
                secondDone.Set();
            });
            // Runs only while the second thread dispatches inside its wait.
            second.Post([&] {
                secondReturnedBeforeProbe = secondDone.IsSet();
                probed.Set();
            });
            // An expectation and not an assertion: leaving here would skip the release, and the
            // first thread would stay held.
            EXPECT_TRUE(probed.Wait());
            release.Set();
            EXPECT_TRUE(firstDone.Wait());
            EXPECT_TRUE(secondDone.Wait());
        }
        // Taken back before the locks are given up below, as those unlocks ask the frame too and
        // the function refers to events of this row.
        m_container.SetAnswerFunction(row.held, nullptr);

        EXPECT_FALSE(secondReturnedBeforeProbe);
        EXPECT_TRUE(firstAnswer);
        EXPECT_TRUE(secondAnswer);
        EXPECT_EQ(FrameSequence(), row.frame);
        EXPECT_EQ(manager.IsDataSetLocked(), row.lockedAfter);
        // The first row ends with two locks counted and the second with one. They are given back
        // so that the manager is not destroyed while locked.
        while (manager.IsDataSetLocked())
            ASSERT_TRUE(manager.UnlockDataSet());
    }
}

TEST_F(PersistenceManagerLockTest, ACallReEnteringDuringItsOwnThreadsFrameRequestIsRefusedAtOnce)
{
    std::vector<std::string> inner;
    // Runs on the thread whose own frame request is in flight. Waiting for that request would
    // never end, so both inner calls have to be refused at once. It returns true so that the outer
    // call still succeeds.
    const auto reenter = [&] {
        inner.push_back(m_manager.LockDataSet() ? "locked" : "refused");
        inner.push_back(m_manager.UnlockDataSet() ? "unlocked" : "refused");
        return true;
    };
    m_container.SetAnswerFunction("LockDataSet", reenter);
    m_container.SetAnswerFunction("UnlockDataSet", reenter);

    EXPECT_TRUE(m_manager.LockDataSet());
    EXPECT_TRUE(m_manager.IsDataSetLocked());
    EXPECT_TRUE(m_manager.UnlockDataSet());
    EXPECT_FALSE(m_manager.IsDataSetLocked());
    // Two refused calls inside the lock request and two inside the unlock request. The count is
    // unharmed by them, and the frame sees the outer calls alone.
    EXPECT_EQ(inner, (std::vector<std::string>{"refused", "refused", "refused", "refused"}));
    EXPECT_EQ(FrameSequence(), (std::vector<std::string>{"Lock", "SaveRequest", "Unlock"}));
}

TEST_F(PersistenceManagerLockTest, TheFrameThreadAndAWorkerLockingAtOnceGiveTheFrameAlternatingRequests)
{
    CFrameThread frameThread;
    CFrameThread worker; // the command worker's apartment
    CFrameObjectRef<CStandInFrame> frame = CStandInFrame::Create(frameThread);
    ASSERT_TRUE(frame);

    // The framework's container services fetch the frame's container for each call: on
    // the worker a proxy whose calls run on the frame thread while the worker waits.
    const auto askFrame = [&](bool lock) {
        // A container that cannot be fetched counts as a refusal, which the test would see in its
        // refused counter.
        const IFdtContainerPtr container = frame.Query<IFdtContainer>();
        if (!container)
            return false;
        _bstr_t tag(u"DTM");
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr =
            lock ? container->LockDataSet(tag.GetBSTR(), &answer) : container->UnlockDataSet(tag.GetBSTR(), &answer);
        return SUCCEEDED(hr) && answer == VARIANT_TRUE;
    };
    m_container.SetAnswerFunction("LockDataSet", [&] { return askFrame(true); });
    m_container.SetAnswerFunction("UnlockDataSet", [&] { return askFrame(false); });
    // The save request goes to the frame as well, so an unlock from the worker crosses threads
    // twice. Nothing saves the manager here, so it stays dirty and keeps asking.
    m_notification.SetOnCall([&](const CCall& call) {
        if (call.Name() != "IDTMNotification::SignalSaveRequest")
            return;
        const IFdtContainerPtr container = frame.Query<IFdtContainer>();
        VARIANT_BOOL accepted = VARIANT_FALSE;
        _bstr_t tag(u"DTM");
        if (container)
            container->SaveRequest(tag.GetBSTR(), &accepted);
    });

    // 200 rounds of four calls on each of two threads make 1600 calls. Fewer reach the frame,
    // since nested locks and locks that overlap with the other thread's are just counted.
    constexpr int kRounds = 200;
    CKitEvent go, frameDone, workerDone;
    std::atomic<int> refused{0};
    // Between its own calls a frame thread serves what is queued for it, as its loop
    // would: the worker's marshalled requests among them.
    const auto rounds = [&](CKitEvent& done) {
        // Both threads wait for the same event, so that neither has finished its rounds before the
        // other begins.
        go.Wait();
        const auto call = [&](bool lock) {
            if (!(lock ? m_manager.LockDataSet() : m_manager.UnlockDataSet()))
                ++refused;
            Threading::PumpMessages();
        };
        for (int i = 0; i < kRounds; ++i)
        {
            // The second lock and the first unlock are nested and need no frame request from this
            // thread. The outer pair asks the frame unless the other thread holds a lock at that
            // moment.
            call(true);
            call(true);
            call(false);
            call(false);
        }
        done.Set();
    };
    frameThread.Post([&] { rounds(frameDone); });
    worker.Post([&] { rounds(workerDone); });
    go.Set();
    ASSERT_TRUE(frameDone.Wait()) << "the frame thread is stuck";
    ASSERT_TRUE(workerDone.Wait()) << "the worker is stuck";
    // Both threads have finished their rounds, so no call can still be using the callback, which
    // refers to the local frame.
    m_notification.SetOnCall(nullptr);

    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(m_manager.IsDataSetLocked());
    // One more unlock must fail: the count has come back to exactly 0, with no lock lost or
    // counted twice.
    EXPECT_FALSE(m_manager.UnlockDataSet());
    std::vector<std::string> requests;
    // Read from the frame's own log, which shows the order in which the requests arrived there and
    // not the order in which the threads made them.
    for (const CCall& call : frame->Log().Calls())
        if (call.Name() == "IFdtContainer::LockDataSet" || call.Name() == "IFdtContainer::UnlockDataSet")
            requests.push_back(call.Name());
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(requests.size() % 2, 0u);
    // Index 0 must be a lock, 1 an unlock, 2 a lock again. Two locks in a row would mean that both
    // threads took themselves for the first one.
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i], i % 2 == 0 ? "IFdtContainer::LockDataSet" : "IFdtContainer::UnlockDataSet");
    }
    m_container.SetAnswerFunction("LockDataSet", nullptr);
    m_container.SetAnswerFunction("UnlockDataSet", nullptr);
}

} // namespace
