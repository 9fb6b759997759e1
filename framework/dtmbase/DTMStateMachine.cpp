// CDTMStateMachine and the three constant state tables.
//
// Each table row is a StateSet, a 12-bit mask with bit i for the state of
// value i, built at compile time from a few named sets. A lookup checks the
// index, loads one row and tests one bit: no allocation, no lock.
#include "framework/dtmbase/DTMStateMachine.h"

#include "framework/dtmbase/StateTracker.h"
#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace {

/// Whether `state` is one of the twelve states, so a valid column of every table.
constexpr bool IsState(DTMState state)
{
    // The lower bound matters as much as the upper one: the value is signed, and a negative one
    // would make both a bad table index and an undefined shift.
    return static_cast<int32_t>(state) >= 0 && static_cast<int32_t>(state) < kDTMStateCount;
}

/// A set of states: bit i stands for the state of value i.
class StateSet
{
public:
    constexpr StateSet(std::initializer_list<DTMState> states)
    {
        // The states aren't range-checked here, so build sets from the named enumerators. For
        // example, {Up, NewEnabled} sets bits 0 and 2, which makes the mask 0x005.
        for (DTMState state : states)
            m_bits |= Bit(state);
    }

    constexpr StateSet operator|(StateSet other) const { return StateSet(m_bits | other.m_bits); }
    // The complement sets all the high bits as well, but the AND with m_bits clears them again.
    // Taking out a state that isn't in the set changes nothing.
    constexpr StateSet Without(DTMState state) const { return StateSet(m_bits & ~Bit(state)); }
    /// False for a value outside the states.
    constexpr bool Contains(DTMState state) const
    {
        // IsState has to come first: the && keeps an invalid value from reaching the shift, which
        // is undefined for negative or too large counts.
        return IsState(state) && ((m_bits >> static_cast<int32_t>(state)) & 1u) != 0;
    }

private:
    // Narrowing loses nothing, as the highest state is 11 and the mask fits into 12 bits. Being
    // private and explicit, it keeps a plain number from being taken for a set outside the class.
    constexpr explicit StateSet(unsigned bits) : m_bits(static_cast<uint16_t>(bits)) {}
    static constexpr unsigned Bit(DTMState state) { return 1u << static_cast<int32_t>(state); }

    uint16_t m_bits = 0;
};

/// The communication states.
constexpr StateSet kComm{DTMState::GoingOffline, DTMState::Online, DTMState::GoingOnline, DTMState::CommunicationSet};
/// Online, GoingOnline, CommunicationSet.
constexpr StateSet kOgc = kComm.Without(DTMState::GoingOffline);
/// Configured and later.
constexpr StateSet kCPlus = StateSet{DTMState::Configured} | kComm;
/// Running and later.
constexpr StateSet kRPlus = StateSet{DTMState::Running} | kCPlus;
/// NewEnabled, Running and later.
constexpr StateSet kNEPlus = StateSet{DTMState::NewEnabled} | kRPlus;

/// The targets each current state may change to, indexed by the current state.
constexpr StateSet kTransitions[] = {
    {DTMState::NewCreated, DTMState::ExistingCreated},                   // Up
    {DTMState::NewEnabled},                                              // NewCreated
    {DTMState::Running, DTMState::Zombie},                               // NewEnabled
    {DTMState::Running},                                                 // ExistingCreated
    {DTMState::Configured},                                              // Running
    {DTMState::Destroyed, DTMState::CommunicationSet, DTMState::Zombie}, // Configured
    {DTMState::Online, DTMState::CommunicationSet},                      // GoingOffline
    {DTMState::GoingOffline, DTMState::CommunicationSet},                // Online
    {DTMState::Online, DTMState::CommunicationSet},                      // GoingOnline
    {DTMState::Zombie},                                                  // Destroyed
    {DTMState::Configured, DTMState::GoingOnline},                       // CommunicationSet
    {DTMState::NewCreated, DTMState::ExistingCreated},                   // Zombie
};
// Catches a missing or surplus row, but not rows in the wrong order: a new state needs its row at
// the index that equals its value. No row contains its own state, which matters for SetState.
static_assert(std::size(kTransitions) == kDTMStateCount);

// Position equals state value here too; the texts end up in the exception of a refused transition
// and, through GetStateText, in the "state" attribute of the DTM information.
const OLECHAR* const kStateTexts[] = {
    u"Up",           u"NewCreated", u"NewEnabled",  u"ExistingCreated", u"Running",          u"Configured",
    u"GoingOffline", u"Online",     u"GoingOnline", u"Destroyed",       u"CommunicationSet", u"Zombie",
};
static_assert(std::size(kStateTexts) == kDTMStateCount);

/// A call condition: its text and the states that admit it.
struct ConditionRow
{
    const OLECHAR* text;
    // An empty set would refuse the call in all states.
    StateSet allowed;
};

/// Indexed by IncomingCondition.
constexpr ConditionRow kIncoming[] = {
    {u"IPersistXXX::InitNew", StateSet{DTMState::Up, DTMState::Zombie}},
    {u"IPersistXXX::Load", StateSet{DTMState::Up, DTMState::Zombie}},
    {u"IPersistXXX::Save", kCPlus},
    {u"IDtm::Environment", StateSet{DTMState::NewCreated, DTMState::ExistingCreated}},
    {u"IDtm::InitNew", StateSet{DTMState::NewEnabled}},
    {u"IDtm::Config", StateSet{DTMState::Running}},
    {u"IDtm::SetCommunication", StateSet{DTMState::Configured}},
    {u"IDtm::ReleaseCommunication", StateSet{DTMState::CommunicationSet}},
    {u"IDtm::PreparedToDelete", StateSet{DTMState::Configured}},
    {u"IDtm::PrepareToRelease", StateSet{DTMState::NewEnabled, DTMState::Configured, DTMState::Destroyed}},
    {u"IDtm::SetLanguage",
     StateSet{DTMState::NewEnabled, DTMState::Running, DTMState::Configured, DTMState::CommunicationSet}},
    {u"IDtm::InvokeFunctionRequest", kCPlus},
    {u"IDtm::PrepareToReleaseCommunication", kComm},
    {u"IDtm::PrivateDialogEnabled", kCPlus},
    {u"IDtm::GetFunctions", kRPlus},
    {u"IDtmActiveXInformation", kRPlus},
    {u"IDtmApplication", kCPlus},
    {u"IDtmChannel", kRPlus},
    {u"IDtmDocumentation", kCPlus},
    {u"IDtmDiagnosis", kCPlus},
    {u"IDtmInformation", kNEPlus},
    {u"IDtmImportExport", StateSet{DTMState::Configured}},
    {u"IDtmOnlineDiagnosis", kOgc},
    {u"IDtmOnlineParameter", kOgc},
    {u"IDtmParameter", kCPlus},
    {u"IFdtCommunicationEvents", kComm},
    {u"IFdtEvents", kRPlus},
    {u"IFdtChannel", kRPlus},
    {u"IFdtChannelActiveXInformation", kRPlus},
    {u"IFdtChannelSubTopology::OnAddChild", kRPlus},
    {u"IFdtChannelSubTopology::OnRemoveChild", kRPlus},
    {u"IFdtChannelSubTopology::ScanRequest", kOgc},
    {u"IFdtChannelSubTopology::ValidateAddChild", kRPlus},
    {u"IFdtChannelSubTopology::ValidateRemoveChild", kRPlus},
    {u"IFdtCommunication::Abort", kComm},
    {u"IFdtCommunication::ConnectRequest", kComm},
    {u"IFdtCommunication::DisconnectRequest", kComm},
    {u"IFdtCommunication::TransactionRequest", kComm},
    {u"IFdtCommunication::GetSupportedProtocols", kCPlus},
    {u"IFdtCommunication::SequenceBegin", kComm},
    {u"IFdtCommunication::SequenceStart", kComm},
    {u"IFdtCommunication::SequenceEnd", kComm},
    {u"IFdtFunctionBlockData", kCPlus},
    {u"IDtm2::Environment2", StateSet{DTMState::NewCreated, DTMState::ExistingCreated}},
    {u"IDtm2::SetSystemGuiLabel", kNEPlus},
    {u"IDtmInformation2", kNEPlus},
    {u"IDtmHardwareIdentification", kComm},
    {u"IFdtCommunicationEvents2", kComm},
    {u"IFdtChannelSubTopology2::SetChildrenAddresses", kRPlus},
    {u"IFdtChannelScan::ScanRequest", kOgc},
    {u"IFdtChannelScan::CancelAction", kOgc},
    {u"IDtmSingleInstanceDataAccess::GetItemList", kCPlus},
    {u"IDtmSingleInstanceDataAccess::Read", kCPlus},
    {u"IDtmSingleInstanceDataAccess::Write", kCPlus},
    {u"IDtmSingleDeviceDataAccess::CancelRequest", kComm},
    {u"IDtmSingleDeviceDataAccess::ItemListRequest", kCPlus},
    {u"IDtmSingleDeviceDataAccess::ReadRequest", kOgc},
    {u"IDtmSingleDeviceDataAccess::WriteRequest", kOgc},
};
// Checks the number of rows only. A row put in the wrong place still compiles and shifts the rules
// of the conditions after it, so keep the order of the enumeration.
static_assert(std::size(kIncoming) == kIncomingConditionCount);

/// Indexed by OutgoingCondition; the FDT 1.2.1 frame's rules.
constexpr ConditionRow kOutgoing[] = {
    {u"IFdtContainer::GetXMLSchemaPath", kNEPlus | StateSet{DTMState::ExistingCreated}},
    {u"IFdtContainer::LockDataSet", kRPlus},
    {u"IFdtContainer::SaveRequest", kRPlus},
    {u"IFdtContainer::UnlockDataSet", kRPlus},
    {u"IDtmEvents::OnApplicationClosed", kRPlus},
    {u"IDtmEvents::OnDownloadFinished", StateSet{DTMState::Online}},
    {u"IDtmEvents::OnErrorMessage", kNEPlus | StateSet{DTMState::ExistingCreated}},
    {u"IDtmEvents::OnFunctionChanged", kRPlus},
    {u"IDtmEvents::OnChannelFunctionChanged", kRPlus},
    {u"IDtmEvents::OnInvokedFunctionFinished", kRPlus},
    {u"IDtmEvents::OnNavigation", kCPlus},
    {u"IDtmEvents::OnOnlineStateChanged", kComm},
    {u"IDtmEvents::OnParameterChanged", kRPlus},
    {u"IDtmEvents::OnPreparedToRelease", StateSet{DTMState::Zombie}},
    {u"IDtmEvents::OnPreparedToReleaseCommunication", kComm},
    {u"IDtmEvents::OnPrint", kRPlus},
    {u"IDtmEvents::OnProgress", kCPlus},
    {u"IDtmEvents::OnScanResponse", StateSet{DTMState::Online}},
    {u"IDtmEvents::OnUploadFinished", StateSet{DTMState::Online}},
    {u"IDtmAuditTrailEvents", kCPlus},
    {u"IFdtActiveX", kRPlus},
    {u"IFdtActiveX2", kRPlus},
    {u"IFdtBulkData", kNEPlus},
    {u"IFdtDialog", kRPlus},
    {u"IFdtTopology", kCPlus},
    {u"IDtmSingleDeviceDataAccessEvents::OnItemListResponse", kCPlus},
    {u"IDtmSingleDeviceDataAccessEvents::OnDeviceItemListChanged", kCPlus},
    {u"IDtmSingleDeviceDataAccessEvents::OnReadResponse", kOgc},
    {u"IDtmSingleDeviceDataAccessEvents::OnWriteResponse", kOgc},
    {u"IDtmSingleInstanceDataAccessEvents", kCPlus},
};
// The same limit applies here: the count is checked, the order isn't.
static_assert(std::size(kOutgoing) == kOutgoingConditionCount);

// These two stand in for values outside the tables, so that building a message about a bad value
// doesn't itself fail.
const OLECHAR* const kUnknownState = u"?Unknown State?";
const OLECHAR* const kUnknownCondition = u"? Unknown Condition ?";

/// The row of `value`, or null outside the table.
template <class Row, std::size_t Size>
constexpr const Row* RowAt(const Row (&table)[Size], int32_t value)
{
    // Size comes from the array, so the bound follows the table. For the twelve state texts, 11
    // gives the row "Zombie", while 12 and -1 give null.
    return value >= 0 && static_cast<std::size_t>(value) < Size ? &table[value] : nullptr;
}

bool IsAllowed(const ConditionRow* row, DTMState state)
{
    // An unknown condition has no row and is refused, and Contains refuses an unknown state: in
    // doubt the call isn't admitted.
    return row && row->allowed.Contains(state);
}

_bstr_t TextOf(const ConditionRow* row)
{
    return row ? row->text : kUnknownCondition;
}

} // namespace

// State and tracker both start at Up. They have to agree, since the tracker hears of later changes
// through SetState alone.
CDTMStateMachine::CDTMStateMachine()
    : m_state(static_cast<int32_t>(DTMState::Up)), m_tracker(std::make_unique<CStateTracker>(DTMState::Up))
{
    InitializeCriticalSection(&m_cs);
}

CDTMStateMachine::~CDTMStateMachine()
{
    DeleteCriticalSection(&m_cs);
}

DTMState CDTMStateMachine::GetState()
{
    // Waits for a SetState that is between its check and its store. IsConditionAllowed reads the
    // same value without the lock.
    CAutoLock lock(&m_cs);
    return static_cast<DTMState>(m_state.load());
}

// Checks the target, stores it and tells the observers, in that order. `force` skips the
// transition table but not the range check, and `communicationError` is merely passed on to the
// observers.
void CDTMStateMachine::SetState(DTMState target, bool force, const _bstr_t& communicationError)
{
    // The lock spans check and store; otherwise two threads could both pass the check against the
    // same state, and the second would make a transition the table doesn't allow.
    CAutoLock lock(&m_cs);
    const DTMState current = static_cast<DTMState>(m_state.load());
    // The state must stay a valid table index, so force never admits a value outside the states.
    if (!IsState(target) || (!force && !IsTransitionAllowed(target)))
    {
        // The text names both ends, such as "Up -> Running"; an invalid target reads "Up ->
        // ?Unknown State?". The lock is released as the exception leaves the scope.
        throw CBaseException(DTM_LOCATION(u"CDTMBase::SetState"), ERR_INVALID_STATE_TRANSITION,
                             GetStateText(current) + u" -> " + GetStateText(target));
    }
    // Reached only with `force`: no table row contains its own state, so an unforced change to the
    // current state was already refused above. A forced one passes silently, without telling the
    // observers.
    if (target == current)
        return;
    m_state.store(static_cast<int32_t>(target));
    // Observers run without the lock, so one that waits for another thread can't block that thread
    // on this state machine. The price is that the state may have moved on by then, and that
    // notifications from two threads can overtake each other; hence both states are passed along.
    lock.Unlock();
    m_tracker->NotifyObservers(target, communicationError, current);
}

bool CDTMStateMachine::IsConditionAllowed(IncomingCondition condition) const
{
    // A snapshot taken without the lock: the state may change right after the answer, so a "yes"
    // doesn't hold the state for the length of the call.
    return IsAllowed(RowAt(kIncoming, static_cast<int32_t>(condition)), static_cast<DTMState>(m_state.load()));
}

bool CDTMStateMachine::IsTransitionAllowed(DTMState target) const
{
    // SetState stores only valid states, so the current state indexes the table.
    return kTransitions[m_state.load()].Contains(target);
}

bool CDTMStateMachine::IsCommunicationState(DTMState state)
{
    // True for GoingOffline, Online, GoingOnline and CommunicationSet; a value outside the states
    // gives false.
    return kComm.Contains(state);
}

_bstr_t CDTMStateMachine::GetStateText(DTMState state)
{
    const OLECHAR* const* text = RowAt(kStateTexts, static_cast<int32_t>(state));
    // RowAt returns the address of the table entry, so the text is one dereference further, and a
    // null entry address means an unknown state.
    return text ? *text : kUnknownState;
}

_bstr_t CDTMStateMachine::GetConditionText(IncomingCondition condition)
{
    return TextOf(RowAt(kIncoming, static_cast<int32_t>(condition)));
}

bool IsOutgoingAllowed_1_2_1(OutgoingCondition condition, DTMState state)
{
    // Unlike the incoming check, this one takes the state from its caller and not from a state
    // machine, so the answer is as current as the value passed in. An unknown condition is
    // refused.
    return IsAllowed(RowAt(kOutgoing, static_cast<int32_t>(condition)), state);
}

_bstr_t GetOutgoingConditionText(OutgoingCondition condition)
{
    return TextOf(RowAt(kOutgoing, static_cast<int32_t>(condition)));
}
