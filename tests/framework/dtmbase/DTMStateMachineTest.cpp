// CDTMStateMachine: the tables pinned through the life cycle and their edge
// rows, the texts, refused and accepted changes with the observers they
// reach, values outside the families, and changes seen from other threads.
#include "framework/dtmbase/DTMStateMachine.h"

#include "framework/dtmbase/StateTracker.h"
#include "framework/foundation/ErrorCode.h"

#include "tests/framework/dtmbase/FakeDTMStatus.h"
#include "tests/framework/dtmbase/TestObservers.h"
#include "tests/framework/foundation/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Pins CDTMStateMachine and the outgoing condition lookup against literal expectations. Table
// tests bring a machine into a state, mostly by a forced SetState, and ask which conditions and
// changes it admits. Change tests then call SetState with a target, a force flag and an error
// text, and read the result from GetState, the thrown CBaseException and the passes recorded by
// observers registered at the state tracker. Thread tests make the same calls from several
// threads. A new machine starts in Up, which is why Up is the previous state of many first passes.
static_assert(!std::is_abstract_v<FakeDTMStatus>, "the fake implements every slot of IDTMStatus");

const _bstr_t kNoError;

// Casts each number from 0 to kDTMStateCount - 1, so the states must be numbered without gaps. A
// state added to the enumeration joins the loops by itself, but the literal 12, used below as a
// value outside the states, would then have to move.
std::vector<DTMState> AllStates()
{
    std::vector<DTMState> states;
    for (int32_t value = 0; value < kDTMStateCount; ++value)
        states.push_back(static_cast<DTMState>(value));
    return states;
}

// The std::string copies the characters within the same expression, so the pointer is not used
// after a temporary _bstr_t has ended.
std::string Name(DTMState state)
{
    return static_cast<const char*>(CDTMStateMachine::GetStateText(state));
}

/// Puts the machine into `state` whatever the table says.
void Force(CDTMStateMachine& machine, DTMState state)
{
    // A forced change to the current state does nothing, so this also works when the machine is
    // already there. A failing ASSERT leaves only this helper; the calling test runs on.
    machine.SetState(state, true, kNoError);
    ASSERT_EQ(machine.GetState(), state);
}

/// Whether `condition` passes in `state`: through the machine for incoming
/// conditions, through the FDT 1.2.1 lookup for outgoing ones.
bool Admits(bool incoming, int32_t condition, DTMState state)
{
    // The condition comes as a plain number so that one helper serves both families and also takes
    // values outside them, such as -1.
    if (!incoming)
        return IsOutgoingAllowed_1_2_1(static_cast<OutgoingCondition>(condition), state);
    CDTMStateMachine machine;
    // Each question gets a machine of its own, so no earlier state influences the answer.
    machine.SetState(state, true, kNoError);
    return machine.IsConditionAllowed(static_cast<IncomingCondition>(condition));
}

// ---- Tables ----------------------------------------------------------------

struct LifeCycleChange
{
    // Rows may share a condition, as InitNew does from Up and from Zombie; condition and from
    // together identify a row.
    IncomingCondition condition;
    DTMState from;
    DTMState to;
};

/// The changes the entry points make, each guarded by its condition.
const LifeCycleChange kLifeCycle[] = {
    {IncomingCondition::IPersistXXX_InitNew, DTMState::Up, DTMState::NewCreated},
    {IncomingCondition::IPersistXXX_InitNew, DTMState::Zombie, DTMState::NewCreated},
    {IncomingCondition::IPersistXXX_Load, DTMState::Up, DTMState::ExistingCreated},
    {IncomingCondition::IPersistXXX_Load, DTMState::Zombie, DTMState::ExistingCreated},
    {IncomingCondition::IDtm_Environment, DTMState::NewCreated, DTMState::NewEnabled},
    {IncomingCondition::IDtm_Environment, DTMState::ExistingCreated, DTMState::Running},
    {IncomingCondition::IDtm_InitNew, DTMState::NewEnabled, DTMState::Running},
    {IncomingCondition::IDtm_Config, DTMState::Running, DTMState::Configured},
    {IncomingCondition::IDtm_SetCommunication, DTMState::Configured, DTMState::CommunicationSet},
    {IncomingCondition::IDtm_ReleaseCommunication, DTMState::CommunicationSet, DTMState::Configured},
    {IncomingCondition::IDtm_PrepareToDelete, DTMState::Configured, DTMState::Destroyed},
    {IncomingCondition::IDtm_PrepareToRelease, DTMState::NewEnabled, DTMState::Zombie},
    {IncomingCondition::IDtm_PrepareToRelease, DTMState::Configured, DTMState::Zombie},
    {IncomingCondition::IDtm_PrepareToRelease, DTMState::Destroyed, DTMState::Zombie},
};

// Checks the condition table and the transition table against each other in both directions. First
// each listed change must pass its condition and succeed without force. Then each state a listed
// condition admits must have a row of its own: PrepareToRelease admits NewEnabled, Configured and
// Destroyed, and each has a row to Zombie. Admitting one more state without adding its row fails
// the second half.
TEST(DTMStateMachineTablesTest, EveryStateALifeCycleConditionAdmitsAllowsItsChange)
{
    for (const LifeCycleChange& change : kLifeCycle)
    {
        SCOPED_TRACE(Name(change.from) + " -> " + Name(change.to));
        CDTMStateMachine machine;
        Force(machine, change.from);
        EXPECT_TRUE(machine.IsConditionAllowed(change.condition));
        EXPECT_TRUE(machine.IsTransitionAllowed(change.to));
        EXPECT_NO_THROW(machine.SetState(change.to, false, kNoError));
        EXPECT_EQ(machine.GetState(), change.to);
    }
    // A state the condition admits but no change starts from would leave the entry point stuck.
    for (const LifeCycleChange& change : kLifeCycle)
    {
        for (DTMState state : AllStates())
        {
            if (!Admits(true, static_cast<int32_t>(change.condition), state))
                continue;
            // Both fields must match: a row with the same condition but another start state does
            // not explain why this state is admitted.
            bool listed = false;
            for (const LifeCycleChange& other : kLifeCycle)
                listed = listed || (other.condition == change.condition && other.from == state);
            EXPECT_TRUE(listed) << "condition " << static_cast<int>(change.condition) << " in " << Name(state);
        }
    }
}

TEST(DTMStateMachineTablesTest, WholeLifeCycleWalksWithoutForce)
{
    // Targets in order, starting from Up. Going offline leads back through CommunicationSet and
    // Configured, so both occur twice. After Zombie the second life takes the load path, where
    // ExistingCreated goes straight to Running without NewEnabled.
    const DTMState walk[] = {
        DTMState::NewCreated,       DTMState::NewEnabled,  DTMState::Running,   DTMState::Configured,
        DTMState::CommunicationSet, DTMState::GoingOnline, DTMState::Online,    DTMState::GoingOffline,
        DTMState::CommunicationSet, DTMState::Configured,  DTMState::Destroyed, DTMState::Zombie,
        DTMState::ExistingCreated,  DTMState::Running,
    };
    CDTMStateMachine machine;
    EXPECT_EQ(machine.GetState(), DTMState::Up);
    for (DTMState next : walk)
    {
        SCOPED_TRACE(Name(machine.GetState()) + " -> " + Name(next));
        // An ASSERT, because each step starts where the previous one ended; after a refused step
        // the remaining ones would only report follow-up failures.
        ASSERT_NO_THROW(machine.SetState(next, false, kNoError));
        EXPECT_EQ(machine.GetState(), next);
    }
}

struct ConditionRow
{
    const char* name;
    bool incoming;
    // The number counts within the family chosen by incoming, so the same number means different
    // conditions in the two families.
    int32_t condition;
    // The complete set: a state that is not listed must be refused.
    std::set<DTMState> allowedIn;
};

// Each row is tried in all states, so a missing and a surplus admission both fail. Incoming
// condition 8, for example, must answer true in Configured and false everywhere else.
TEST(DTMStateMachineTablesTest, EdgeRowsAdmitExactlyTheirStates)
{
    const ConditionRow rows[] = {
        {"IDtm::PrepareToDelete", true, 8, {DTMState::Configured}},
        {"IDtm::PrepareToRelease", true, 9, {DTMState::NewEnabled, DTMState::Configured, DTMState::Destroyed}},
        {"IDtm::SetLanguage, not in GoingOnline",
         true,
         10,
         {DTMState::NewEnabled, DTMState::Running, DTMState::Configured, DTMState::CommunicationSet}},
        {"OnPreparedToRelease", false, 13, {DTMState::Zombie}},
        {"OnDownloadFinished", false, 5, {DTMState::Online}},
        {"OnScanResponse", false, 17, {DTMState::Online}},
        {"OnUploadFinished", false, 18, {DTMState::Online}},
        {"IFdtBulkData: NewEnabled, not ExistingCreated",
         false,
         22,
         {DTMState::NewEnabled, DTMState::Running, DTMState::Configured, DTMState::GoingOffline, DTMState::Online,
          DTMState::GoingOnline, DTMState::CommunicationSet}},
        {"GetXMLSchemaPath: NewEnabled and ExistingCreated",
         false,
         0,
         {DTMState::NewEnabled, DTMState::ExistingCreated, DTMState::Running, DTMState::Configured,
          DTMState::GoingOffline, DTMState::Online, DTMState::GoingOnline, DTMState::CommunicationSet}},
    };
    for (const ConditionRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        for (DTMState state : AllStates())
        {
            SCOPED_TRACE(Name(state));
            EXPECT_EQ(Admits(row.incoming, row.condition, state), row.allowedIn.count(state) == 1);
        }
    }
}

struct StateColumn
{
    DTMState state;
    bool incoming;
    std::set<int32_t> allowed;
};

// Turns the previous check round: the state is fixed and the whole condition family is scanned.
// Incoming 0 and 1 are the InitNew and Load conditions, the ones that lead out of Up and Zombie in
// kLifeCycle. An empty set means that nothing of that family may pass in the state.
TEST(DTMStateMachineTablesTest, EdgeColumnsAdmitExactlyTheirConditions)
{
    const StateColumn columns[] = {
        {DTMState::Up, true, {0, 1}}, {DTMState::Zombie, true, {0, 1}},  {DTMState::Destroyed, true, {9}},
        {DTMState::Up, false, {}},    {DTMState::NewCreated, false, {}}, {DTMState::Destroyed, false, {}},
    };
    for (const StateColumn& column : columns)
    {
        SCOPED_TRACE(Name(column.state) + (column.incoming ? " incoming" : " outgoing"));
        // Each family has its own count. One taken too small would leave the last conditions
        // unchecked without any failure.
        const int32_t count = column.incoming ? kIncomingConditionCount : kOutgoingConditionCount;
        for (int32_t condition = 0; condition < count; ++condition)
        {
            SCOPED_TRACE(condition);
            EXPECT_EQ(Admits(column.incoming, condition, column.state), column.allowed.count(condition) == 1);
        }
    }
}

TEST(DTMStateMachineTablesTest, CommunicationStatesAreTheFourConnectionStates)
{
    const std::set<DTMState> communication = {DTMState::GoingOffline, DTMState::Online, DTMState::GoingOnline,
                                              DTMState::CommunicationSet};
    for (DTMState state : AllStates())
    {
        SCOPED_TRACE(Name(state));
        EXPECT_EQ(CDTMStateMachine::IsCommunicationState(state), communication.count(state) == 1);
    }
    // A value outside the states must be answered with false, not only the known states that are
    // no connection states.
    EXPECT_FALSE(CDTMStateMachine::IsCommunicationState(static_cast<DTMState>(12)));
}

// ---- Texts and values outside the families -----------------------------------

TEST(DTMStateMachineTextsTest, StatesAndConditionsHaveTheirTexts)
{
    const struct
    {
        // Held as a _bstr_t, so the text stays valid until the loop below compares it. The
        // expected literal is wrapped there too, which compares texts and not pointers.
        _bstr_t actual;
        const OLECHAR* expected;
    } texts[] = {
        {CDTMStateMachine::GetStateText(DTMState::Up), u"Up"},
        {CDTMStateMachine::GetStateText(DTMState::ExistingCreated), u"ExistingCreated"},
        {CDTMStateMachine::GetStateText(DTMState::CommunicationSet), u"CommunicationSet"},
        {CDTMStateMachine::GetStateText(DTMState::Zombie), u"Zombie"},
        {CDTMStateMachine::GetStateText(static_cast<DTMState>(12)), u"?Unknown State?"},
        {CDTMStateMachine::GetStateText(static_cast<DTMState>(-1)), u"?Unknown State?"},
        {CDTMStateMachine::GetConditionText(IncomingCondition::IPersistXXX_InitNew), u"IPersistXXX::InitNew"},
        {CDTMStateMachine::GetConditionText(IncomingCondition::IDtm_PrepareToDelete), u"IDtm::PreparedToDelete"},
        {CDTMStateMachine::GetConditionText(IncomingCondition::IDtmSingleDeviceDataAccess_WriteRequest),
         u"IDtmSingleDeviceDataAccess::WriteRequest"},
        {CDTMStateMachine::GetConditionText(static_cast<IncomingCondition>(-1)), u"? Unknown Condition ?"},
        {CDTMStateMachine::GetConditionText(static_cast<IncomingCondition>(58)), u"? Unknown Condition ?"},
        {GetOutgoingConditionText(OutgoingCondition::IFdtContainer_GetXMLSchemaPath),
         u"IFdtContainer::GetXMLSchemaPath"},
        {GetOutgoingConditionText(OutgoingCondition::IDtmEvents_OnPreparedToRelease),
         u"IDtmEvents::OnPreparedToRelease"},
        {GetOutgoingConditionText(OutgoingCondition::IDtmSingleInstanceDataAccessEvents),
         u"IDtmSingleInstanceDataAccessEvents"},
        {GetOutgoingConditionText(static_cast<OutgoingCondition>(30)), u"? Unknown Condition ?"},
        {GetOutgoingConditionText(static_cast<OutgoingCondition>(-1)), u"? Unknown Condition ?"},
    };
    for (const auto& text : texts)
        EXPECT_EQ(text.actual, _bstr_t(text.expected));
}

// Tries the values next to both ends of each range, -1 and the count itself, because an index
// check that is off by one would show there first. Force cannot set up a machine in an unknown
// state, so unknown states are tried only through the outgoing lookup.
TEST(DTMStateMachineTextsTest, ValuesOutsideTheFamiliesPassNowhere)
{
    for (DTMState state : AllStates())
    {
        SCOPED_TRACE(Name(state));
        EXPECT_FALSE(Admits(true, -1, state));
        EXPECT_FALSE(Admits(true, kIncomingConditionCount, state));
        EXPECT_FALSE(Admits(false, -1, state));
        EXPECT_FALSE(Admits(false, kOutgoingConditionCount, state));
        CDTMStateMachine machine;
        Force(machine, state);
        EXPECT_FALSE(machine.IsTransitionAllowed(static_cast<DTMState>(kDTMStateCount)));
        EXPECT_FALSE(machine.IsTransitionAllowed(static_cast<DTMState>(-1)));
    }
    // This condition is admitted in eight states, so the refusal here is due to the state and not
    // to the condition.
    EXPECT_FALSE(IsOutgoingAllowed_1_2_1(OutgoingCondition::IFdtContainer_GetXMLSchemaPath, static_cast<DTMState>(12)));
    EXPECT_FALSE(IsOutgoingAllowed_1_2_1(OutgoingCondition::IFdtContainer_GetXMLSchemaPath, static_cast<DTMState>(-1)));
}

// ---- Changes ---------------------------------------------------------------

/// A machine with one recorder registered for every state.
class DTMStateMachineChangeTest : public ::testing::Test
{
protected:
    DTMStateMachineChangeTest()
    {
        // With a registration for each state, no accepted change can escape the recorder, so an
        // unchanged number of passes proves that no observer ran.
        for (DTMState state : AllStates())
            m_machine.GetStateTracker()->Register(state, &m_recorder);
    }

    CDTMStateMachine m_machine;
    RecordingObserver m_recorder;
};

// Force overrides the transition table but not the range of states: Up to 12 is refused although
// it is forced. The current state as target is refused only without force; the next test shows the
// forced case. After each refusal the state and the recorded passes must be as before.
TEST_F(DTMStateMachineChangeTest, RefusedChangeThrows518AndChangesNothing)
{
    const struct
    {
        DTMState from;
        // A number, so that 12 and -1 can stand in the same column as real states.
        int32_t target;
        bool force;
        const OLECHAR* details;
    } refusals[] = {
        {DTMState::Up, static_cast<int32_t>(DTMState::Configured), false, u"Up -> Configured"},
        {DTMState::Running, static_cast<int32_t>(DTMState::Running), false, u"Running -> Running"},
        {DTMState::Destroyed, static_cast<int32_t>(DTMState::Configured), false, u"Destroyed -> Configured"},
        {DTMState::Up, 12, true, u"Up -> ?Unknown State?"},
        {DTMState::Online, -1, true, u"Online -> ?Unknown State?"},
    };
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE(static_cast<const char*>(_bstr_t(refusal.details)));
        Force(m_machine, refusal.from);
        // Counted after Force, which may itself add a pass: moving from Up to Running for the
        // second row does, while staying in Up for the first does not.
        const std::size_t passes = m_recorder.Passes().size();
        try
        {
            m_machine.SetState(static_cast<DTMState>(refusal.target), refusal.force, kNoError);
            ADD_FAILURE() << "the change was not refused";
        }
        catch (const CBaseException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), ERR_INVALID_STATE_TRANSITION);
            EXPECT_EQ(e.GetDetails(), _bstr_t(refusal.details));
            // Only the beginning is compared. What follows the colon is left open, so that moving
            // code within DTMStateMachine.cpp does not break the test.
            EXPECT_EQ(e.GetLocation().view().find(u"CDTMBase::SetState (DTMStateMachine.cpp:"), 0u);
        }
        EXPECT_EQ(m_machine.GetState(), refusal.from);
        EXPECT_EQ(m_recorder.Passes().size(), passes);
    }
}

TEST_F(DTMStateMachineChangeTest, ChangesReachTheObserversOfTheirTarget)
{
    const _bstr_t aborted(u"<FDT><CommunicationError errorCode=\"4\"/></FDT>");
    m_machine.SetState(DTMState::Online, true, kNoError);           // forced past the table
    m_machine.SetState(DTMState::CommunicationSet, false, aborted); // the error passed through
    m_machine.SetState(DTMState::CommunicationSet, true, aborted);  // no change, no pass
    m_machine.SetState(DTMState::GoingOnline, false, kNoError);     // chained from the last target
    EXPECT_EQ(m_machine.GetState(), DTMState::GoingOnline);
    // Four calls leave three passes. The previous state of each pass is the target of the one
    // before it, and the error text arrives unchanged with the pass of its own call only.
    EXPECT_EQ(m_recorder.Passes(), (std::vector<Pass>{
                                       {DTMState::Up, DTMState::Online, u""},
                                       {DTMState::Online, DTMState::CommunicationSet, std::u16string(aborted.view())},
                                       {DTMState::CommunicationSet, DTMState::GoingOnline, u""},
                                   }));
}

// Uses two recorders instead of the fixture's single one, which could not tell which registration
// had run.
TEST(DTMStateMachineObserverTest, OnlyTheTargetsRegistrationsRun)
{
    CDTMStateMachine machine;
    RecordingObserver online;
    RecordingObserver goingOnline;
    machine.GetStateTracker()->Register(DTMState::Online, &online);
    machine.GetStateTracker()->Register(DTMState::GoingOnline, &goingOnline);
    Force(machine, DTMState::GoingOnline);
    EXPECT_TRUE(online.Passes().empty());
    EXPECT_EQ(goingOnline.Passes(), (std::vector<Pass>{{DTMState::Up, DTMState::GoingOnline, u""}}));
}

// ---- Threads ---------------------------------------------------------------

TEST(DTMStateMachineThreadTest, ObserversRunAfterTheStateLockIsLeft)
{
    CDTMStateMachine machine;
    // Starts with a value other than the expected Online, so a reader that never got its answer is
    // noticed.
    DTMState seenElsewhere = DTMState::Up;
    bool answered = false;
    RecordingObserver observer([&] {
        // Declared before the thread that sets it, so it is destroyed after the thread object.
        Event read;
        // The read needs a second thread: a lock that its owner may enter again would let GetState
        // through on this one and hide that it is still held.
        TestThread reader([&] {
            seenElsewhere = machine.GetState(); // blocks while the state lock is held
            read.Set();
        });
        answered = read.Wait();
    });
    machine.GetStateTracker()->Register(DTMState::Online, &observer);
    Force(machine, DTMState::Online);
    EXPECT_TRUE(answered) << "GetState on another thread waited for the observer";
    // The new state must already be stored when the observers run, so the other thread sees Online
    // and not Up.
    EXPECT_EQ(seenElsewhere, DTMState::Online);
}

// Two threads switch between the same two states. When both ask for Online while the machine is in
// Running, one makes the change and the other must find nothing to do. If the previous state were
// not read and replaced in one step under the lock, the second could report Online to Online.
TEST(DTMStateMachineThreadTest, ConcurrentChangesNeverReportTheirTargetAsPrevious)
{
    CDTMStateMachine machine;
    RecordingObserver recorder;
    machine.GetStateTracker()->Register(DTMState::Online, &recorder);
    machine.GetStateTracker()->Register(DTMState::Running, &recorder);

    Event start;
    auto toggle = [&] {
        ASSERT_TRUE(start.Wait());
        for (int round = 0; round < 500; ++round)
        {
            // Forced, because the other thread may already have set this state; without force such
            // a repeated change throws.
            machine.SetState(DTMState::Online, true, kNoError);
            machine.SetState(DTMState::Running, true, kNoError);
        }
    };
    {
        TestThread first(toggle);
        TestThread second(toggle);
        // Declared after the threads and therefore destroyed before them, also when the block is
        // left early.
        ReleaseOnExit guard{&start};
        start.Set();
    }
    const std::vector<Pass> passes = recorder.Passes();
    // Without any pass the loop below would succeed without having checked anything.
    ASSERT_FALSE(passes.empty());
    for (const Pass& pass : passes)
        ASSERT_NE(pass.previous, pass.current) << pass;
    // Each thread ends with Running, so whichever call comes last of all is a change to Running,
    // however the two were interleaved.
    EXPECT_EQ(machine.GetState(), DTMState::Running);
}

} // namespace
