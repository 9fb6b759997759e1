// The framework implementation on a frame thread with the kit's frame, the
// satellite's channel dictionary and a registered control: the library-wide
// count of instances and what the last Terminate resets, a failed Initialize
// that undoes itself, the FDT version, the frame's container and parent
// channel for any thread, library notifications, channels, the status setters
// with their notices (also from two threads at once), state changes and the
// condition checks.
#include "framework/dtmbase/DTMBaseImpl.h"

#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"
#include "tests/framework/dtmbase/FakeChannel.h"
#include "tests/framework/documents/DeviceTypeTestSupport.h"
#include "tests/framework/dtmbase/TraceCapture.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/ThreadTestSupport.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/DefaultLogger.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLLoader.h"

#include "host/StandInParentChannel.h"

#include "platform/com/Stream.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using xmltest::U8;

// The directory comes from a macro that the build has to define. It is the folder from which the
// life cycle test loads its schema file.
constexpr const char* kFixtures = DTM_DTMBASE_FIXTURE_DIR;

/// Initialises `impl` on `frame`; the failure it raised, if any.
std::optional<CBaseException> InitializeOn(CFrameThread& frame, CDTMBaseImpl& impl, IDTMBaseCallback& owner)
{
    // The lambda fills this local by reference, so it has to outlive the call on the frame thread.
    // The exception is caught inside that lambda and travels back as a value instead of crossing
    // threads. An empty result means Initialize succeeded.
    std::optional<CBaseException> error;
    frame.Invoke([&] { error = xmltest::Raised([&] { impl.Initialize(&owner, RigModule(), nullptr); }); });
    return error;
}

// ---------------------------------------------------------------------------
// Life cycle

class DTMBaseImplLifeCycleTest : public ::testing::Test
{
protected:
    // The count belongs to the library and not to one object, so an instance left over from an
    // earlier test would shift the absolute numbers checked here, such as 2 after two Initialize
    // calls.
    void SetUp() override { ASSERT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u) << "an instance was left over"; }
    // The registry directory, the schema cache and the language texts are shared by the whole
    // process. They are put back here so that a later test does not find what this one loaded.
    void TearDown() override
    {
        SetClassRegistryDirectory(u"");
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }

    /// Terminates and destroys `impl` on the frame thread.
    void End(std::unique_ptr<CDTMBaseImpl>& impl)
    {
        // Terminate and the destructor both run on the thread that ran Initialize. Use this only
        // for an instance that is still initialised, because a further Terminate is reported as an
        // imbalance.
        m_frame.Invoke([&] {
            impl->Terminate();
            impl.reset();
        });
    }

    CFrameThread m_frame;
    FakeDTMBaseCallback m_owner;
};

// Follows the count 2, 1, 0 and then one Terminate too many. Schemas and language texts are shared
// by the instances, so they must survive the step from 2 to 1 and go with the step from 1 to 0.
TEST_F(DTMBaseImplLifeCycleTest, TheLastTerminateOfTheLibraryResetsSchemasAndLanguage)
{
    UseSatelliteRegistry(true);
    auto first = std::make_unique<CDTMBaseImpl>();
    auto second = std::make_unique<CDTMBaseImpl>();
    ASSERT_FALSE(InitializeOn(m_frame, *first, m_owner));
    ASSERT_FALSE(InitializeOn(m_frame, *second, m_owner));
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 2u);
    // The cache has to be filled first. Otherwise the later check that it is gone would pass
    // without Terminate having done anything.
    ASSERT_TRUE(GetXMLLoader()->AddSchemas(_bstr_t(kFixtures), {u"FDTDataTypesSchema.xml"}));
    GetLanguageSupport()->AddText(u"IDS_KEPT", u"kept");

    End(first);
    EXPECT_TRUE(GetXMLLoader()->GetSchemaCache()) << "another instance still lives";
    EXPECT_TRUE(GetLanguageSupport()->HasText(u"IDS_KEPT"));

    CDTMBaseImpl third; // never initialised: terminated once too often
    {
        LogCapture log;
        // Terminates without destroying, unlike End, so that the log and the shared state can be
        // looked at right after the count falls from 1 to 0. This regular last call must not log
        // an imbalance.
        m_frame.Invoke([&] { second->Terminate(); });
        EXPECT_FALSE(GetXMLLoader()->GetSchemaCache());
        EXPECT_FALSE(GetLanguageSupport()->HasText(u"IDS_KEPT"));
        EXPECT_EQ(log.CountContaining(u"Imbalance between Initialize and Terminate detected!"), 0u);

        // The last regular Terminate has just removed this text. It is added again so that the
        // surplus Terminate has something it could wrongly clear.
        GetLanguageSupport()->AddText(u"IDS_KEPT", u"kept");
        // The count is already 0 here. The surplus call logs one message, leaves the count at 0
        // instead of taking it lower, and does not repeat the reset.
        m_frame.Invoke([&] { third.Terminate(); });
        EXPECT_EQ(log.CountContaining(u"Imbalance between Initialize and Terminate detected!"), 1u);
        EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u);
        EXPECT_TRUE(GetLanguageSupport()->HasText(u"IDS_KEPT")) << "nothing else changes";
    }
    // Already terminated above, so only the destruction is left for the frame thread. End would
    // call Terminate a second time.
    m_frame.Invoke([&] { second.reset(); });
}

TEST_F(DTMBaseImplLifeCycleTest, WithoutTheSatelliteInitializeFailsAndUndoesItself)
{
    UseSatelliteRegistry(false);
    // Taken before the instance exists, so a thread started by the constructor or by Initialize
    // and still running at the end shows up as a difference.
    const DWORD threads = GetRunningThreadCount();
    auto impl = std::make_unique<CDTMBaseImpl>();
    const std::optional<CBaseException> error = InitializeOn(m_frame, *impl, m_owner);
    ASSERT_TRUE(error);
    // The channel dictionary cannot be created without the satellite, and the error details carry
    // the name of the class that failed.
    EXPECT_EQ(error->GetErrorCode(), ERR_COM_OBJECT_CREATION_FAILED);
    EXPECT_EQ(U8(error->GetDetails()), "CChannelDictionary");
    // The expected text stops before the line number, so edits that move code within the
    // implementation do not break the check.
    EXPECT_NE(U8(error->GetLocation()).find("CDTMBaseImpl::Initialize (DTMBaseImpl.cpp:"), std::string::npos);
    // The test has not called Terminate, so a count of 0 shows that the failing Initialize took
    // back its own increment.
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u) << "the count was undone";
    EXPECT_FALSE(impl->GetChannelDictionary());

    // No Terminate before the destruction: after a failed Initialize there is nothing left to
    // balance, and the destructor alone has to end what the constructor started.
    m_frame.Invoke([&] { impl.reset(); });
    EXPECT_EQ(GetRunningThreadCount(), threads) << "no thread is left behind";
}

// Pins down which getters answer with a default or null and which raise before Initialize.
// GetVersionInfo raises a framework exception, while FindChannelByName fails with a COM error.
TEST(DTMBaseImplWithoutInitializeTest, AnswersWithoutAnOwnerOrAnExtender)
{
    CDTMBaseImpl impl;
    EXPECT_EQ(U8(impl.GetTag()), "_tag_not_available");
    EXPECT_EQ(xmltest::RaisedCode([&] { impl.GetVersionInfo(); }), ERR_CLASS_NOT_INITIALIZED);
    EXPECT_EQ(impl.GetFdtVersion(), 0);
    EXPECT_TRUE(impl.VerifyCondition(OutgoingCondition::IFdtDialog)) << "no extender: FDT 1.2, every call allowed";
    // With no dictionary this is E_POINTER as a COM error. An initialised instance raises
    // ERR_CHANNEL_NOT_FOUND for an unknown name instead, so callers meet two different exception
    // types.
    EXPECT_EQ(xmltest::RaisedComError([&] { impl.FindChannelByName(u"ch"); }), E_POINTER);
    EXPECT_FALSE(impl.GetFdtContainer());
    EXPECT_FALSE(impl.GetDtmEvents());
    EXPECT_FALSE(impl.GetFdtCommunication());
}

// ---------------------------------------------------------------------------
// Configuration and the frame's interfaces

class DTMBaseImplTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture for each test, so each one gets its own rig. State,
    // version, registrations and channels set in one test do not reach the next.
    CDTMBaseImplRig m_rig;
    CDTMBaseImpl& Impl() { return *m_rig.impl; }
};

TEST_F(DTMBaseImplTest, TheFdtVersionChangesOnlyForANewNumber)
{
    EXPECT_EQ(Impl().GetFdtVersion(), 0);
    TraceCapture log;
    Impl().SetFdtVersion(1);
    // The address is kept to tell a reused extender from a new one that merely reports the same
    // version.
    CFdtVersionExtenderBase* const extender = Impl().GetFdtVersionExtender();
    Impl().SetFdtVersion(1);
    EXPECT_EQ(Impl().GetFdtVersionExtender(), extender) << "made once";
    EXPECT_EQ(Impl().GetFdtVersion(), 1);
    EXPECT_EQ(log.CountContaining(u"Running in Fdt 1.2.1"), 1u);

    // An unknown number falls back to 0 and does not raise. The fallback leaves a trace at level 2
    // and then announces the version really in use.
    Impl().SetFdtVersion(7);
    EXPECT_EQ(Impl().GetFdtVersion(), 0);
    EXPECT_EQ(log.CountContaining(u"Level: 2, _tag_not_available\nCDTMBaseImpl::SetFdtVersion (DTMBaseImpl.cpp:"), 1u);
    EXPECT_EQ(log.CountContaining(u"Unknown Fdt Version, fall back to 1.2"), 1u);
    // The line break at the end matters: without it the text would also match the earlier "Running
    // in Fdt 1.2.1" line and the count would be 2.
    EXPECT_EQ(log.CountContaining(u"Running in Fdt 1.2\n"), 1u);
}

// Goes through the container's life in order: set, read from another thread, single interfaces
// refused, removed, and set again with a failing schema path. Later steps rely on what earlier
// ones left behind.
TEST_F(DTMBaseImplTest, TheContainerAndItsInterfacesReachEveryThread)
{
    EXPECT_EQ(U8(Impl().GetSchemaPath()), "/opt/fdt/schemas");
    EXPECT_TRUE(Impl().GetFdtContainer());
    EXPECT_TRUE(Impl().GetDtmEvents());
    EXPECT_TRUE(Impl().GetDtmEvents2());
    EXPECT_TRUE(Impl().GetOptionalFrameInterface());
    EXPECT_TRUE(Impl().GetDtmAuditTrailEvents());

    // From a thread of its own the container is a proxy whose calls run on the frame thread.
    m_rig.container->Log().Clear();
    // The worker fetches the interface itself instead of using a pointer obtained on the test
    // thread. The container's log then shows which thread carried out the call.
    TestThread worker([&] {
        const IDtmEventsPtr events = Impl().GetDtmEvents();
        ASSERT_TRUE(events);
        EXPECT_EQ(events->OnFunctionChanged(_bstr_t(u"from a worker")), S_OK);
    });
    ASSERT_TRUE(worker.Join());
    const std::vector<CCall> calls = m_rig.container->Log().Calls("IDtmEvents::OnFunctionChanged");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ThreadId(), m_rig.frame.ThreadId());

    // Two ways for a query to go wrong, with different results. An interface that is not offered
    // gives a null pointer, whereas another failure code such as E_UNEXPECTED is raised as a COM
    // error.
    m_rig.container->Gate().SetOffered(IID_IDtmEvents, false);
    m_rig.container->Gate().FailQuery(IID_IDtmEvents2, E_UNEXPECTED);
    EXPECT_FALSE(Impl().GetDtmEvents()) << "not offered: none";
    EXPECT_EQ(xmltest::RaisedComError([&] { Impl().GetDtmEvents2(); }), E_UNEXPECTED);

    // The failing query for IDtmEvents2 is still scripted at this point. That its getter now
    // returns null instead of raising shows that without a container no query is made.
    EXPECT_TRUE(m_rig.frame.Invoke([&] { Impl().SetContainer(nullptr); }));
    EXPECT_FALSE(Impl().GetFdtContainer());
    EXPECT_FALSE(Impl().GetDtmEvents2()) << "no container: no query";
    EXPECT_FALSE(Impl().GetOptionalFrameInterface());
    EXPECT_FALSE(Impl().GetDtmAuditTrailEvents());
    EXPECT_EQ(U8(Impl().GetSchemaPath()), "/opt/fdt/schemas") << "kept from the last container";

    // A container that refuses the schema path leaves none.
    m_rig.container->Script().Queue("IFdtContainer::GetXMLSchemaPath", {.hr = E_FAIL, .text = u"/partial"});
    EXPECT_TRUE(m_rig.frame.Invoke([&] { Impl().SetContainer(m_rig.container.Query<IFdtContainer>()); }));
    EXPECT_EQ(U8(Impl().GetSchemaPath()), "");
}

TEST_F(DTMBaseImplTest, TheParentChannelIsKeptUntilReleased)
{
    CFrameObjectRef<CStandInParentChannel> parent = CStandInParentChannel::Create(&m_rig.frame);
    EXPECT_FALSE(Impl().GetFdtCommunication());
    // The setter runs on the frame thread while the getter is called from the test thread, so the
    // stored channel has to be reachable across threads.
    EXPECT_TRUE(m_rig.frame.Invoke([&] { Impl().SetCommunication(parent.Query<IFdtCommunication>()); }));
    EXPECT_TRUE(Impl().GetFdtCommunication());
    EXPECT_TRUE(m_rig.frame.Invoke([&] { Impl().SetCommunication(nullptr); }));
    EXPECT_FALSE(Impl().GetFdtCommunication());
}

TEST_F(DTMBaseImplTest, LibraryNotificationsReachTheOwnerOnlyWhileEnabled)
{
    struct Row
    {
        const char* name;
        LONG event;
        std::optional<bool> enable; // none: not registered
        int registerError;
        bool enabled;
        std::vector<LONG> delivered;
    };
    // The rows run in order on one instance, and a registration lasts until a later row changes
    // it. Event 1, for example, stays enabled from the second row until "1 disabled again".
    const Row rows[] = {
        {"1 before registering", 1, std::nullopt, 0, false, {}},
        {"1 enabled", 1, true, 0, true, {1}},
        {"6 disabled", 6, false, 0, false, {}},
        {"6 enabled", 6, true, 0, true, {6}},
        {"1 disabled again", 1, false, 0, false, {}},
        {"7", 7, true, ERR_INVALID_ARGUMENT, false, {}},
        {"-1", -1, true, ERR_INVALID_ARGUMENT, false, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_rig.owner.Log().Clear();
        const auto event = static_cast<LibraryNotification>(row.event);
        if (row.enable)
        {
            const std::optional<CBaseException> error =
                xmltest::Raised([&] { Impl().RegisterLibraryNotification(event, *row.enable); });
            // An error code of 0 stands for a registration that did not raise. 1 and 6 are
            // accepted, while 7 and -1 are refused with the number in the details, as in
            // "event=7".
            EXPECT_EQ(error ? error->GetErrorCode() : 0, row.registerError);
            if (error)
            {
                EXPECT_EQ(U8(error->GetDetails()), std::string("event=").append(std::to_string(row.event)));
            }
        }
        EXPECT_EQ(Impl().IsLibraryNotificationEnabled(event), row.enabled);
        // The return value says whether the owner was told. Asking about or sending a refused
        // number such as 7 does not raise; it gives false and delivers nothing.
        EXPECT_EQ(Impl().NotifyLibrary(event), row.enabled);
        EXPECT_EQ(m_rig.owner.LibraryEvents(), row.delivered);
    }
}

TEST_F(DTMBaseImplTest, AChannelIsFoundByTheNameItWasAddedUnder)
{
    EXPECT_TRUE(m_rig.frame.Invoke([&] {
        const std::optional<CBaseException> missing = xmltest::Raised([&] { Impl().FindChannelByName(u"second"); });
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->GetErrorCode(), ERR_CHANNEL_NOT_FOUND);
        // rfind with start position 0 is a test for the beginning of the text. The location starts
        // with a blank, which is part of the expected prefix.
        EXPECT_EQ(U8(missing->GetLocation()).rfind(" CDTMBaseImpl::FindChannelByName (", 0), 0u);

        const IFdtChannelPtr channel = FakeChannel::Create();
        Impl().AddChannel(u"second", channel);
        // AddChannel does more than store the pointer: it also hands the name to the channel,
        // which then reports it as its own id.
        EXPECT_EQ(FakeChannel::From(channel)->ChannelId(), u"second");
        EXPECT_EQ(Impl().FindChannelByName(u"second").GetInterfacePtr(), channel.GetInterfacePtr());
        EXPECT_EQ(Impl().FindChannelByName(u"ch").GetInterfacePtr(), m_rig.channel.GetInterfacePtr());
        LONG count = 0;
        EXPECT_EQ(Impl().GetChannelDictionary()->Count(&count), S_OK);
        // Two entries: the rig's own channel "ch" and the one just added as "second".
        // RemoveAllChannels below has to drop both.
        EXPECT_EQ(count, 2);

        Impl().RemoveAllChannels();
        EXPECT_EQ(xmltest::RaisedCode([&] { Impl().FindChannelByName(u"second"); }), ERR_CHANNEL_NOT_FOUND);
        EXPECT_EQ(xmltest::RaisedCode([&] { Impl().FindChannelByName(u"ch"); }), ERR_CHANNEL_NOT_FOUND);
    }));
}

TEST_F(DTMBaseImplTest, TheLinkedDtmListAsksTheFrameThroughTheInstance)
{
    CDTMBaseImpl fresh;
    EXPECT_EQ(xmltest::RaisedCode([&] { fresh.GetLinkedDTMList().Refresh(u"S", u"S/ch", u"p"); }),
              ERR_CLASS_NOT_INITIALIZED)
        << "no container services before Initialize";
    EXPECT_TRUE(m_rig.frame.Invoke([&] {
        // The list belongs to the instance and gets its answers from the instance's container. The
        // frame reports no children here, so the count stays 0 although the question was asked.
        Impl().GetLinkedDTMList().Refresh(kRigSystemTag, u"SYS-7/ch", u"036D1498-387B-11D4-86E1-00E0987270B9");
        EXPECT_EQ(Impl().GetLinkedDTMList().GetCount(), 0);
    }));
    const std::vector<CCall> asked = m_rig.container->Log().Calls("IFdtTopology::GetChildNodes");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text(1), u"SYS-7/ch");
}

// ---------------------------------------------------------------------------
// Status

class DTMBaseImplStatusTest : public DTMBaseImplTest
{
protected:
    void SetUp() override
    {
        CDeviceType deviceType;
        devtest::Load(deviceType, devtest::DeviceType(u"deviceTypeId='5'", u""));
        // Setting the device type makes the data set dirty. A test that wants to see what a single
        // setter does to the flag therefore has to save first.
        EXPECT_TRUE(m_rig.frame.Invoke([&] { Impl().SetDeviceType(deviceType); }));
        EXPECT_TRUE(m_rig.impl->GetPersistenceManager()->IsDirty());
    }

    /// Saves the data set, which clears every dirty flag.
    void SaveDataSet()
    {
        IStreamPtr stream;
        // The null handle asks for a new memory block, and TRUE ties that block to the stream, so
        // it is freed with the last release and needs no cleanup here.
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
        EXPECT_TRUE(m_rig.frame.Invoke([&] { Impl().GetPersistenceManager()->Save(stream, true); }));
        ASSERT_FALSE(Impl().GetPersistenceManager()->IsDirty());
    }
};

TEST_F(DTMBaseImplStatusTest, ASetterTellsTheControlsOfEveryRealChangeOnce)
{
    struct Row
    {
        const char* name;
        std::function<void(CDTMBaseImpl&)> set;
        std::vector<std::u16string> notices;
        bool dirty;
        bool functionChanged = false; // the frame hears that the functions changed
    };
    // The order matters, as each row starts from the values the rows before it left. Data-set
    // state and the device flag dirty the data set; communicating and the private dialog do not.
    // Only the private dialog also reaches the frame.
    const Row rows[] = {
        {"data-set state unchanged", [](CDTMBaseImpl& impl) { impl.SetDataSetState(0); }, {}, false},
        {"data-set state 1",
         [](CDTMBaseImpl& impl) { impl.SetDataSetState(1); },
         {u"<DTMInfo dataSetState='validModified' />"},
         true},
        {"data-set state 1 again", [](CDTMBaseImpl& impl) { impl.SetDataSetState(1); }, {}, false},
        {"data-set state 7",
         [](CDTMBaseImpl& impl) { impl.SetDataSetState(7); },
         {u"<DTMInfo dataSetState='default' />"},
         true},
        {"modified in device unchanged", [](CDTMBaseImpl& impl) { impl.SetIsModifiedInDevice(false); }, {}, false},
        {"modified in device",
         [](CDTMBaseImpl& impl) { impl.SetIsModifiedInDevice(true); },
         {u"<DTMInfo modifiedInDevice='1' />"},
         true},
        {"communicating unchanged", [](CDTMBaseImpl& impl) { impl.SetIsCommunicating(false); }, {}, false},
        {"communicating",
         [](CDTMBaseImpl& impl) { impl.SetIsCommunicating(true); },
         {u"<DTMInfo isCommunicating='1' />"},
         false},
        {"private dialog",
         [](CDTMBaseImpl& impl) { impl.CanOpenPrivateDialog(true); },
         {u"<DTMInfo isPrivateDialogEnabled='1' />"},
         false,
         true},
        {"private dialog again", [](CDTMBaseImpl& impl) { impl.CanOpenPrivateDialog(true); }, {}, false},
        {"private dialog off",
         [](CDTMBaseImpl& impl) { impl.CanOpenPrivateDialog(false); },
         {u"<DTMInfo isPrivateDialogEnabled='0' />"},
         false,
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Saving before the setter makes the dirty flag afterwards the result of this row alone.
        SaveDataSet();
        // The result is dropped on purpose: reading the notices empties the list, so that the
        // comparison below sees just those of this row.
        m_rig.Notices();
        m_rig.container->Log().Clear();
        row.set(Impl());
        EXPECT_EQ(m_rig.Notices(), row.notices);
        EXPECT_EQ(Impl().GetPersistenceManager()->IsDirty(), row.dirty);
        const std::vector<CCall> changed = m_rig.container->Log().Calls("IDtmEvents::OnFunctionChanged");
        // Stops the test on a wrong count, because the next check reads the first entry and must
        // not do so on an empty list.
        ASSERT_EQ(changed.size(), row.functionChanged ? 1u : 0u);
        if (row.functionChanged)
        {
            EXPECT_EQ(changed[0].Text(0), kRigSystemTag);
        }
    }
    // The notice for 7 said 'default', yet the getter returns the number that was set. The
    // fallback concerns the text only, not the stored value.
    EXPECT_EQ(Impl().GetDataSetState(), 7);
    EXPECT_TRUE(Impl().GetIsModifiedInDevice());
    EXPECT_FALSE(Impl().IsPrivateDialogEnabled());
}

// The setter has to compare and store in one step. If both threads could see the old value, both
// would send a notice and the list would be longer than the 20 entries expected.
TEST_F(DTMBaseImplStatusTest, TwoThreadsSettingTheSameValueGiveOneNotice)
{
    constexpr int kRounds = 20;
    std::vector<std::u16string> expected;
    for (int round = 0; round < kRounds; ++round)
    {
        // Even rounds set true and odd rounds false. The flag starts as false, so each round is a
        // real change that one of the two threads makes first.
        const bool value = round % 2 == 0;
        // Holds both threads back so that their calls come as close together as possible. It is
        // declared before the threads' block and so outlives both of them.
        Event start;
        {
            TestThread first([&] {
                start.Wait();
                Impl().SetIsCommunicating(value);
            });
            TestThread second([&] {
                start.Wait();
                Impl().SetIsCommunicating(value);
            });
            start.Set();
            ASSERT_TRUE(first.Join());
            ASSERT_TRUE(second.Join());
        }
        expected.push_back(value ? u"<DTMInfo isCommunicating='1' />" : u"<DTMInfo isCommunicating='0' />");
    }
    // Compares the order as well as the number: '1' and '0' have to alternate, one entry per round
    // although each round makes two calls.
    EXPECT_EQ(m_rig.Notices(), expected);
}

TEST_F(DTMBaseImplTest, StateChangesAndTheirChecks)
{
    Impl().RegisterLibraryNotification(LibraryNotification::StateChanged, true);

    // The rig leaves the instance in state Up, so this asks for the state it already has. That is
    // accepted without an error and without an event.
    Impl().SetState(DTMState::Up, false, u"");
    EXPECT_TRUE(m_rig.owner.LibraryEvents().empty()) << "the current state changes nothing";

    // Going straight from Up to Online is refused. The state stays Up and the owner hears nothing,
    // so a failed change leaves no trace beyond the exception.
    const std::optional<CBaseException> refused =
        xmltest::Raised([&] { Impl().SetState(DTMState::Online, false, u""); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetErrorCode(), ERR_INVALID_STATE_TRANSITION);
    EXPECT_NE(U8(refused->GetLocation()).find("CDTMBaseImpl::SetState"), std::string::npos);
    EXPECT_EQ(Impl().GetState(), DTMState::Up);
    EXPECT_TRUE(m_rig.owner.LibraryEvents().empty());

    const std::optional<CBaseException> environment =
        xmltest::Raised([&] { Impl().VerifyCondition(IncomingCondition::IDtm_Environment); });
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->GetErrorCode(), ERR_REJECTED_BY_STATE_MACHINE);
    // The details name the refused call and the state that refused it. The same condition passes
    // further down, once the state is NewCreated.
    EXPECT_EQ(U8(environment->GetDetails()), "IDtm::Environment [State:Up]");
    EXPECT_NE(U8(environment->GetLocation()).find("CDTMBaseImpl::VerifyCondition (DTMBaseImpl.cpp:"),
              std::string::npos);

    Impl().SetState(DTMState::NewCreated, false, u"");
    EXPECT_EQ(m_rig.owner.LibraryEvents(), std::vector<LONG>{1});
    EXPECT_TRUE(Impl().VerifyCondition(IncomingCondition::IDtm_Environment));

    // An observed state entered once gives one notice; entering it again nothing.
    Impl().SetState(DTMState::Configured, true, u"");
    Impl().SetState(DTMState::Configured, false, u"");
    EXPECT_EQ(m_rig.Notices(), std::vector<std::u16string>{u"<DTMInfo state='Configured' />"});
    EXPECT_EQ(m_rig.owner.LibraryEvents(), (std::vector<LONG>{1, 1}));
}

TEST_F(DTMBaseImplTest, AnOutgoingCallIsCheckedByTheFdtVersion)
{
    const DTMState states[] = {
        DTMState::Up,          DTMState::NewCreated, DTMState::NewEnabled,       DTMState::ExistingCreated,
        DTMState::Running,     DTMState::Configured, DTMState::GoingOffline,     DTMState::Online,
        DTMState::GoingOnline, DTMState::Destroyed,  DTMState::CommunicationSet, DTMState::Zombie};
    LogCapture log; // the observed states tell a frame that has no container
    EXPECT_TRUE(m_rig.frame.Invoke([&] { Impl().SetContainer(nullptr); }));
    for (const LONG version : {0, 1})
    {
        // Version 0 is FDT 1.2 and version 1 is FDT 1.2.1. Setting the version changes the rules
        // for outgoing calls, while the state stays what the previous pass left.
        Impl().SetFdtVersion(version);
        for (const DTMState state : states)
        {
            SCOPED_TRACE(testing::Message()
                         << "FDT version " << version << ", state " << U8(CDTMStateMachine::GetStateText(state)));
            // With true the states can be entered in plain list order, even Up straight after
            // Zombie when the second version starts. With false a change such as Up to Online is
            // refused.
            Impl().SetState(state, true, u"");
            const std::optional<CBaseException> error =
                xmltest::Raised([&] { Impl().VerifyCondition(OutgoingCondition::IDtmEvents_OnPreparedToRelease); });
            // Under 1.2 all twelve states allow the call; under 1.2.1 Zombie alone does. Of the 24
            // combinations 13 pass and 11 are refused.
            const bool allowed = version == 0 || state == DTMState::Zombie;
            ASSERT_EQ(!error, allowed);
            if (error)
            {
                EXPECT_EQ(error->GetErrorCode(), ERR_REJECTED_BY_STATE_MACHINE);
                EXPECT_EQ(U8(error->GetDetails()), std::string("IDtmEvents::OnPreparedToRelease [State:")
                                                       .append(U8(CDTMStateMachine::GetStateText(state)))
                                                       .append("]"));
                // The outgoing check marks its location with "(outgoing)", which tells it apart in
                // a log from the check of incoming calls with the same method name.
                EXPECT_NE(U8(error->GetLocation()).find("CDTMBaseImpl::VerifyCondition (outgoing)"), std::string::npos);
            }
        }
    }
}

} // namespace
