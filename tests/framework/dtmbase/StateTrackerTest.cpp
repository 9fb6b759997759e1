// CStateTracker: which registrations a pass reaches and in what order, the
// previous state it hands on, observers that throw or change the registry
// during a pass.
#include "framework/dtmbase/StateTracker.h"

#include "framework/dtmbase/DTMStateMachine.h"

#include "tests/framework/dtmbase/TestObservers.h"
#include "tests/framework/foundation/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const _bstr_t kNoError;

TEST(StateTrackerTest, RegistrationsComeAndGo)
{
    CStateTracker tracker(DTMState::Up);
    RecordingObserver kept;
    RecordingObserver dropped;
    const DWORD keptId = tracker.Register(DTMState::Online, &kept);
    const DWORD droppedId = tracker.Register(DTMState::Online, &dropped);
    tracker.Register(DTMState::Online, nullptr); // never called
    EXPECT_NE(keptId, droppedId);

    tracker.Unregister(droppedId);
    tracker.Unregister(droppedId); // no longer registered
    tracker.Unregister(0);         // never handed out
    // The tracker starts with Up as the previous state, and a pass replaces it even when it
    // reaches nobody. The three passes are Up to Online, Online to Running and Running to Online;
    // without the middle one the second Online pass would hand on Online as its previous state.
    tracker.NotifyObservers(DTMState::Online, kNoError);
    tracker.NotifyObservers(DTMState::Running, kNoError); // nobody registered, previous still moves on
    tracker.NotifyObservers(DTMState::Online, kNoError);
    EXPECT_EQ(kept.Passes(),
              (std::vector<Pass>{{DTMState::Up, DTMState::Online, u""}, {DTMState::Running, DTMState::Online, u""}}));
    EXPECT_TRUE(dropped.Passes().empty());

    tracker.UnregisterAll();
    tracker.NotifyObservers(DTMState::Online, kNoError);
    EXPECT_EQ(kept.Passes().size(), 2u);
}

TEST(StateTrackerTest, ThrowingObserverIsLoggedAndThePassGoesOn)
{
    LogCapture log;
    CDTMStateMachine machine;
    std::vector<int> order;
    RecordingObserver first([&] { order.push_back(1); });
    ThrowingObserver thrower;
    RecordingObserver second([&] { order.push_back(2); });
    RecordingObserver third([&] { order.push_back(3); });
    CStateTracker* tracker = machine.GetStateTracker();
    tracker->Register(DTMState::Online, &first);
    tracker->Register(DTMState::Online, &thrower);
    tracker->Register(DTMState::Online, &second);
    tracker->Register(DTMState::Online, &third);

    // The true forces the change past the transition table, so the machine needs no steps in
    // between. The observer's exception must stay inside the pass: the state is taken, and the
    // observers after the thrower are still reached in the order of registration.
    EXPECT_NO_THROW(machine.SetState(DTMState::Online, true, kNoError));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(machine.GetState(), DTMState::Online);
    const std::vector<std::u16string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // The two searches leave out the line number between the colon and the bracket, so the test
    // does not depend on where in the source the entry is written.
    EXPECT_NE(entries[0].find(u"] Level: 1\nCStateTracker::NotifyObservers (StateTracker.cpp:"), std::u16string::npos);
    EXPECT_NE(entries[0].find(u")\nC++ Exception\nobserver failed\n"), std::u16string::npos);
}

TEST(StateTrackerTest, ObserverMayEmptyTheRegistryDuringAPass)
{
    CStateTracker tracker(DTMState::Up);
    RecordingObserver emptier([&] { tracker.UnregisterAll(); });
    RecordingObserver later;
    // Registered first, so the registry is already empty when the turn of later comes.
    tracker.Register(DTMState::Online, &emptier);
    tracker.Register(DTMState::Online, &later);

    // The third argument takes the place of the tracked previous state: the observers get
    // GoingOnline although the tracker was created with Up.
    tracker.NotifyObservers(DTMState::Online, kNoError, DTMState::GoingOnline);
    // The pass reaches whoever was registered when it began; the next one nobody.
    EXPECT_EQ(later.Passes(), (std::vector<Pass>{{DTMState::GoingOnline, DTMState::Online, u""}}));
    tracker.NotifyObservers(DTMState::Online, kNoError, DTMState::GoingOnline);
    EXPECT_EQ(emptier.Passes().size(), 1u);
    EXPECT_EQ(later.Passes().size(), 1u);
}

} // namespace
