// The DTM base through a business object built on it (TestDtm) on a frame
// thread: creation and its failures, the starting language, the tag and
// version hooks, the asynchronous release and calls after it, the decoupled
// close request, the entry pattern and forwarding to the framework.
#include "framework/dtmbase/DTMBase.h"

#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"
#include "tests/framework/dtmbase/TestDtm.h"
#include "tests/framework/dtmbase/TraceCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/communication/Channel.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLLoader.h"

#include "host/StandInFrame.h"

#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using xmltest::U8;

// A language document with the single language 1031, so the test of the starting language can load
// something other than the 1033 an instance otherwise starts in.
constexpr const char16_t* kGerman = uR"(<?xml version="1.0" encoding="utf-8"?>
<localization>
  <metadata><languages><language lcid="1031" code="de">Deutsch</language></languages></metadata>
  <descriptions><string key="IDS_DEVICE"><locale code="de">Gerät</locale></string></descriptions>
</localization>)";

/// Entries of `log` that hold `part`.
std::vector<std::u16string> EntriesWith(const LogCapture& log, std::u16string_view part)
{
    // Matches by substring, keeps the log's order and takes an entry once however often `part`
    // occurs in it, so the size of the result is a count of entries. Level, tag and function can
    // be matched together because one entry holds all three, with a line break after the tag.
    std::vector<std::u16string> found;
    for (const std::u16string& entry : log.Entries())
        if (entry.find(part) != std::u16string::npos)
            found.push_back(entry);
    return found;
}

// Keeps a frame thread for the objects under test. The test body runs on another thread and
// reaches an object through m_frame.Invoke, while posted work waits until that thread dispatches.
// An ASSERT inside such a lambda leaves only the lambda, so the test itself goes on after it.
class DTMBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSatelliteRegistry(true);
        // The count covers the whole process. An instance surviving an earlier test would falsify
        // the comparisons with 0 and 1 below, so the test stops here instead.
        ASSERT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u) << "an instance was left over";
    }
    void TearDown() override
    {
        // Drained first, so that work still queued on the frame thread runs before the registry
        // directory, the schema cache and the language are reset under it.
        m_frame.Drain();
        SetClassRegistryDirectory(u"");
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }

    /// A TestDtm made on the frame thread, held by one reference of the test (the
    /// frame's); null when the creation failed with `hr`.
    CComObject<TestDtm>* Create(HRESULT& hr, TestDtmSetup setup = {})
    {
        CComObject<TestDtm>* dtm = nullptr;
        m_frame.Invoke([&] {
            // CreateInstance takes no arguments, so the setup is left for the next object
            // beforehand. Doing both in one call on the frame thread keeps them together.
            TestDtm::SetNextSetup(std::move(setup));
            hr = CComObject<TestDtm>::CreateInstance(&dtm);
            // CreateInstance hands the object out without a reference. This AddRef makes the count
            // 1, which the tests of the counts below build on.
            if (dtm)
                dtm->AddRef();
        });
        return dtm;
    }
    CComObject<TestDtm>* Create(TestDtmSetup setup = {})
    {
        // For tests that expect the creation to work. A failure is reported here but does not stop
        // the test and still returns null, which is why callers assert the pointer before using
        // it.
        HRESULT hr = S_OK;
        CComObject<TestDtm>* dtm = Create(hr, std::move(setup));
        EXPECT_EQ(hr, S_OK);
        return dtm;
    }
    /// Sets the kit's frame as the container (system tag "SYS-1").
    void Connect(CComObject<TestDtm>* dtm)
    {
        // Replaces the fixture's container, so FrameCalls then reads the log of this new frame.
        // The tag is set before the container, the same order as in CDTMBaseImplRig.
        m_container = CStandInFrame::Create(m_frame);
        m_frame.Invoke([&] {
            dtm->Framework(u"test").SetSystemTag(u"SYS-1");
            dtm->Framework(u"test").SetContainer(m_container.Query<IFdtContainer>());
        });
    }
    /// The release message posted as IDtm::PrepareToRelease does, the test's reference dropped
    /// in the same call; the object ends when the frame thread dispatches, which this
    /// waits for.
    void Release(CComObject<TestDtm>*& dtm)
    {
        // Read before the message is posted. Read later, the count could already include this
        // object, and the wait for one more would be in vain.
        const int destroyed = TestDtm::Destructions().Count();
        m_frame.Invoke([&] {
            // The post has to come before the drop. It makes the instance hold a reference to
            // itself; without it, the test's Release would be the last one and end the object at
            // once, without the release sequence.
            EXPECT_TRUE(dtm->PostReleaseMessage());
            dtm->Release();
        });
        // Clears the caller's pointer as well, since the object may be gone as soon as the frame
        // thread dispatches.
        dtm = nullptr;
        m_frame.Drain();
        // The release pumps messages on its way, which can end the drain early.
        EXPECT_TRUE(TestDtm::Destructions().WaitFor(destroyed + 1)) << "the instance did not end";
        m_frame.Drain();
    }
    // Usable only after Connect, as there is no frame and so no log before it.
    size_t FrameCalls(const char* name) const { return m_container->Log().Calls(name).size(); }

    // Declared before m_container and therefore destroyed after it, so the frame object's
    // reference is dropped while its thread still exists.
    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
};

// ---------------------------------------------------------------------------
// Creation

TEST_F(DTMBaseTest, AFailedCreationLeavesNothingBehindAndEndsTheObjectOnce)
{
    struct Case
    {
        // `errors` is the number of level-1 entries expected under the default tag: the throwing
        // hook is logged once, the missing window not at all.
        const char* name;
        TestDtmSetup setup;
        bool failWindow;
        size_t errors;
    };
    const Case cases[] = {
        {"the logger hook throws", {.configureLoggerThrows = true, .tag = {}}, false, 1},
        {"no decoupler window", {}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture's frame thread is already running and is part of this number, so an equal
        // count afterwards means that the failed creation left no thread of its own.
        const DWORD threads = GetRunningThreadCount();
        const int destroyed = TestDtm::Destructions().Count();
        LogCapture log;
        // Armed before Create on the same thread that makes the object and its window.
        if (c.failWindow)
            m_frame.Invoke([] { FailNextWindowCreation(ERROR_NOT_ENOUGH_MEMORY); });
        HRESULT hr = S_OK;
        EXPECT_EQ(Create(hr, c.setup), nullptr);
        // Both causes end in the same code: neither the hook's exception nor the window's own
        // error reaches the caller.
        EXPECT_EQ(hr, E_FAIL);
        m_frame.Drain();
        EXPECT_EQ(EntriesWith(log, u"Level: 1, _tag_not_available\n").size(), c.errors);
        EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u) << "no framework implementation";
        EXPECT_EQ(GetRunningThreadCount(), threads) << "no thread left";
        // Exactly one more: 0 would be a leaked half-made object, 2 a double destruction.
        EXPECT_EQ(TestDtm::Destructions().Count(), destroyed + 1);
    }
}

TEST_F(DTMBaseTest, ACreatedInstanceHasItsWindowOnTheCreatingThreadAndHoldsItselfWhileItsReleaseIsPending)
{
    const int destroyed = TestDtm::Destructions().Count();
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    HWND window = nullptr;
    m_frame.Invoke([&] { window = dtm->GetDecouplerWindow(); });
    ASSERT_TRUE(IsWindow(window));
    // The window belongs to the thread that created it, and messages posted to it are dispatched
    // there. This is what brings the release onto the frame thread.
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), m_frame.ThreadId());
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 1u);

    m_frame.Invoke([&] {
        // The count can only be read from Release, so a reference is added first: 1 becomes 2, and
        // Release answers 1.
        dtm->AddRef();
        EXPECT_EQ(dtm->Release(), 1u) << "the test's reference only";
        // From the posted release on, the frame's last Release alone does not end it.
        ASSERT_TRUE(dtm->PostReleaseMessage());
        // Posted twice on purpose. The instance must take its own reference just once: 1 of the
        // test and 1 of its own make 2, AddRef makes 3, and the next Release answers 2. One
        // reference per post would give 3 there.
        ASSERT_TRUE(dtm->PostReleaseMessage());
        dtm->AddRef();
        EXPECT_EQ(dtm->Release(), 2u) << "the test's reference and the instance's own, once";
        // Drops the test's reference. The remaining one is the instance's own, which it gives up
        // once the posted release has run.
        EXPECT_EQ(dtm->Release(), 1u);
    });
    dtm = nullptr;
    m_frame.Drain();
    EXPECT_TRUE(TestDtm::Destructions().WaitFor(destroyed + 1)) << "the instance did not end";
    m_frame.Drain();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u);
}

TEST_F(DTMBaseTest, AnInstanceTheFrameLetsGoOfWithoutItsReleaseEndsWithTheLastReference)
{
    // A crashed frame, or one that went on after a refused PrepareToRelease.
    const int destroyed = TestDtm::Destructions().Count();
    const int terminated = TestDtm::Terminations().Count();
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    Connect(dtm);
    HWND window = nullptr;
    m_frame.Invoke([&] {
        window = dtm->GetDecouplerWindow();
        // The pointer is cleared before Release is called on the old value, because this is the
        // last reference and the object ends inside the call.
        std::exchange(dtm, nullptr)->Release();
    });
    m_frame.Drain();
    // Compared without waiting, unlike after a posted release: the end came within Release itself.
    EXPECT_EQ(TestDtm::Destructions().Count(), destroyed + 1);
    EXPECT_EQ(TestDtm::Terminations().Count(), terminated + 1) << "the framework ended first";
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToRelease"), 0u) << "the frame did not ask for the release";
}

TEST_F(DTMBaseTest, AnInstanceStartsInTheLibrarysLanguageOr1033)
{
    CComObject<TestDtm>* first = Create();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Languages(), std::vector<std::u16string>{u"1033"});
    m_frame.Invoke([&] { EXPECT_EQ(U8(first->GetLanguage()), "1033"); });

    // Loaded while the first instance is alive. Only instances created from here on are expected
    // to start in 1031.
    GetLanguageSupport()->SetLanguageFromString(kGerman, u"1031", false);
    CComObject<TestDtm>* second = Create();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Languages(), std::vector<std::u16string>{u"1031"});
    m_frame.Invoke([&] { EXPECT_EQ(U8(second->GetLanguage()), "1031"); });

    // Both must go before the third is made, since the language is cleared with the last instance,
    // not with the first one that ends.
    Release(first);
    Release(second);
    CComObject<TestDtm>* third = Create();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Languages(), std::vector<std::u16string>{u"1033"}) << "the last instance cleared the language";
    Release(third);
}

TEST_F(DTMBaseTest, WithoutHooksEveryEntryHasTheDefaultTagAndTheVersionIsEmpty)
{
    // Captures from before the creation, so that the entry of Initialize is among those checked.
    TraceCapture log;
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    m_frame.Invoke([&] {
        EXPECT_EQ(U8(dtm->GetVersionInfo()), "");
        // The same question through the status interface, which must give the same answer as the
        // class's own method.
        EXPECT_EQ(U8(static_cast<IDTMStatus*>(dtm)->GetVersionInfo()), "");
        dtm->Terminate();
        // Counted after the first Terminate, which does the real work and may log any number of
        // entries. The second must add exactly one.
        const size_t before = log.Entries().size();
        dtm->Terminate();
        const std::vector<std::u16string> entries = log.Entries();
        ASSERT_EQ(entries.size(), before + 1) << "a second Terminate only traces";
        EXPECT_NE(entries.back().find(u"Level: 5, _tag_not_available\nCDTMBase::Terminate (DTMBase.cpp:"),
                  std::u16string::npos)
            << Utf16ToUtf8(entries.back());
    });
    const std::vector<std::u16string> entries = log.Entries();
    // Without this an empty log would pass the loop below unchecked.
    ASSERT_FALSE(entries.empty());
    for (const std::u16string& entry : entries)
        EXPECT_NE(entry.find(u", _tag_not_available\n"), std::u16string::npos) << Utf16ToUtf8(entry);
    EXPECT_EQ(EntriesWith(log, u"CDTMBase::Initialize (DTMBase.cpp:").size(), 1u);
    Release(dtm);
}

// ---------------------------------------------------------------------------
// Release

TEST_F(DTMBaseTest, TheReleaseRunsOnlyWhenTheFrameThreadDispatchesAndTheObjectEndsWithTheLastReference)
{
    const int destroyed = TestDtm::Destructions().Count();
    const int terminated = TestDtm::Terminations().Count();
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    Connect(dtm);
    m_frame.Invoke([&] {
        // The lambda occupies the frame thread, so the posted message cannot be dispatched before
        // it returns. The count of 0 is therefore certain and not a matter of timing.
        ASSERT_TRUE(dtm->PostReleaseMessage());
        EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToRelease"), 0u) << "not before the thread dispatches";
    });
    m_frame.Drain();
    // Waits for the termination itself, because the release pumps messages and the drain before it
    // can return early.
    ASSERT_TRUE(TestDtm::Terminations().WaitFor(terminated + 1));
    m_frame.Drain();
    EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToRelease"), 1u);
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u) << "terminated";
    EXPECT_EQ(TestDtm::Destructions().Count(), destroyed) << "the frame still holds it";

    // Calls after the release: a forwarder throws 528, a notice does nothing, an
    // entry point answers S_OK with FALSE and logs 528.
    LogCapture log;
    m_frame.Invoke([&] {
        const std::optional<CBaseException> error = xmltest::Raised([&] { dtm->GetState(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetErrorCode(), ERR_CLASS_NOT_INITIALIZED);
        EXPECT_NE(U8(error->GetLocation()).find("CDTMBase::GetState (DTMBase.cpp:"), std::string::npos);
        dtm->SignalFunctionChanged();
        EXPECT_FALSE(dtm->SignalSaveRequest());
        // Starts as VARIANT_TRUE so that the FALSE found later proves that the entry wrote the
        // result.
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(dtm->RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_Test"), &result, IncomingCondition::IDtm_Config,
                                [] { return true; }),
                  S_OK);
        EXPECT_EQ(result, VARIANT_FALSE);
    });
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), 0u);
    EXPECT_EQ(EntriesWith(log, u"Level: 1, _tag_not_available\nCDTMBase::VerifyCondition").size(), 1u);

    // The instance has given up its own reference by now, so this is the last one and the object
    // ends within the call; no wait is needed.
    m_frame.Invoke([&] { dtm->Release(); });
    EXPECT_EQ(TestDtm::Destructions().Count(), destroyed + 1);
}

TEST_F(DTMBaseTest, ATagHookThrowingDuringTheReleaseIsLoggedAndTheReleaseCompletes)
{
    const int destroyed = TestDtm::Destructions().Count();
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    Connect(dtm);
    LogCapture log;
    // Switched on only after creation and Connect, so that these run normally and the hook first
    // fails during the release.
    m_frame.Invoke([&] { dtm->SetTagThrows(true); });
    Release(dtm);
    EXPECT_EQ(TestDtm::Destructions().Count(), destroyed + 1);
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToRelease"), 1u);
    EXPECT_FALSE(EntriesWith(log, u"tag hook failed").empty()) << "the hook's failure is logged";
}

TEST_F(DTMBaseTest, OnlyTheDecoupledMessageClosesAUserInterfaceWhenTheThreadDispatches)
{
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    Connect(dtm);
    m_frame.Invoke([&] {
        const _bstr_t invokeId(u"ui-4");
        // The payload is valid and only the message number differs, so the number alone must be
        // the reason for ignoring it.
        dtm->OnDecoupledMessage(WM_DECOUPLED_MESSAGE + 1, reinterpret_cast<WPARAM>(&invokeId), 0);
        EXPECT_EQ(FrameCalls("IFdtActiveX::CloseActiveXControlRequest"), 0u) << "another message is ignored";
        EXPECT_TRUE(dtm->CloseActiveXRequest(u"ui-4", true));
        EXPECT_EQ(FrameCalls("IFdtActiveX::CloseActiveXControlRequest"), 0u) << "only posted";
    });
    m_frame.Drain();
    const std::vector<CCall> closes = m_container->Log().Calls("IFdtActiveX::CloseActiveXControlRequest");
    ASSERT_EQ(closes.size(), 1u);
    // The frame receives the id after CloseActiveXRequest has returned, so the text must have
    // outlived that call.
    EXPECT_EQ(DescribeCall(closes[0]), "IFdtActiveX::CloseActiveXControlRequest(ui-4)");
    Release(dtm);
}

// ---------------------------------------------------------------------------
// The entry pattern and forwarding

TEST_F(DTMBaseTest, TheEntryPatternTracesChecksWorksAndChangesTheState)
{
    // One call of RunEntry: the state it starts in, what the work does, and the HRESULT, result,
    // log entry and state expected afterwards.
    struct Case
    {
        const char* name;
        bool nullResult;
        DTMState start;
        std::function<bool()> work;
        HRESULT hr;
        VARIANT_BOOL result;
        const char16_t* error; // the one level-1 entry holds it; null: no error entry
        DTMState end;
    };
    // Only the last case may change the state, from Running to Configured. The first has work that
    // would succeed, yet it stays in Running because the null pointer is refused beforehand. A
    // refused state, a throw and a false from the work all answer S_OK with VARIANT_FALSE; the
    // first two also log an error, the third does not.
    const Case cases[] = {
        {"null out pointer", true, DTMState::Running, [] { return true; }, E_POINTER, VARIANT_FALSE, nullptr,
         DTMState::Running},
        {"refused in Configured", false, DTMState::Configured, [] { return true; }, S_OK, VARIANT_FALSE,
         u"IDtm::Config [State:Configured]", DTMState::Configured},
        {"work throws", false, DTMState::Running, []() -> bool { throw std::runtime_error("broken"); }, S_OK,
         VARIANT_FALSE, u"C++ Exception", DTMState::Running},
        {"work refuses", false, DTMState::Running, [] { return false; }, S_OK, VARIANT_FALSE, nullptr,
         DTMState::Running},
        {"success", false, DTMState::Running, [] { return true; }, S_OK, VARIANT_TRUE, nullptr, DTMState::Configured},
    };
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_frame.Invoke([&] {
            // One instance serves all cases, so each sets its own starting state. This happens
            // before the capture begins, which keeps its entries out of the counts below.
            dtm->Framework(u"test").SetState(c.start, true, u"");
            TraceCapture log;
            VARIANT_BOOL result = VARIANT_TRUE;
            EXPECT_EQ(dtm->RunEntry(DTM_HANDLER_LOCATION(u"CDTMBase::_Config"), c.nullResult ? nullptr : &result,
                                    IncomingCondition::IDtm_Config, c.work, DTMState::Configured),
                      c.hr);
            if (!c.nullResult)
            {
                EXPECT_EQ(result, c.result);
            }
            EXPECT_EQ(dtm->GetState(), c.end);
            const std::vector<std::u16string> entries = log.Entries();
            // The trace names this test's source file although the function is called
            // CDTMBase::_Config, since the location is taken where the macro stands.
            const auto traces = EntriesWith(log, u"Level: 5, _tag_not_available\nCDTMBase::_Config (DTMBaseTest.cpp:");
            EXPECT_EQ(traces.size(), 1u);
            const auto errors = EntriesWith(log, u"Level: 1, ");
            // Fatal, because errors[0] is read next.
            ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
            if (c.error)
            {
                EXPECT_NE(errors[0].find(c.error), std::u16string::npos) << Utf16ToUtf8(errors[0]);
            }
            if (c.nullResult)
            {
                // The null pointer is refused right after the trace, before the state check or the
                // work could log anything.
                EXPECT_EQ(entries.size(), 1u) << "only the trace";
            }
        });
    }
    Release(dtm);
}

TEST_F(DTMBaseTest, TheServicesOfTheFrameworkAreReachedThroughTheObject)
{
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    Connect(dtm);
    auto control = CStandInControl::Create(m_frame);
    m_frame.Invoke(
        [&] { dtm->GetUIManager()->RegisterControl(u"Prj.Control", u"ui-1", control.Query<IDtmActiveXControl>()); });
    // Taken as a baseline, since connecting and registering may already have sent such notices;
    // only the one added below counts.
    const size_t changes = FrameCalls("IDtmEvents::OnFunctionChanged");
    m_frame.Invoke([&] {
        dtm->SignalFunctionChanged();
        EXPECT_TRUE(dtm->LockDataSet());
        dtm->SetIsCommunicating(true);
        EXPECT_TRUE(dtm->GetFdtContainer());
        EXPECT_EQ(dtm->GetFdtVersion(), 0);
        dtm->SetFdtVersion(1);
        EXPECT_EQ(static_cast<IDTMStatus*>(dtm)->GetFdtVersion(), 1);
    });
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), changes + 1);
    const std::vector<CCall> locks = m_container->Log().Calls("IFdtContainer::LockDataSet");
    ASSERT_EQ(locks.size(), 1u);
    // The framework supplies the tag set in Connect; the caller of LockDataSet passes none.
    EXPECT_EQ(DescribeCall(locks[0]), "IFdtContainer::LockDataSet(SYS-1)");
    // Notices reach the control asynchronously, so this waits for one instead of reading the log
    // at once.
    EXPECT_TRUE(control->Log().WaitForCalls("IUpdateUI::UpdateUI", 1))
        << "the notice of the status reached the control";
    // The control is unregistered before the test drops its reference and releases the instance,
    // so the manager no longer lists it by then.
    m_frame.Invoke([&] { dtm->GetUIManager()->UnregisterControl(u"ui-1"); });
    control = {};
    Release(dtm);
}

TEST_F(DTMBaseTest, AChannelMadeByTheBaseKeepsItsPropertiesInTheInstancesDataSet)
{
    CComObject<TestDtm>* dtm = Create();
    ASSERT_TRUE(dtm);
    Connect(dtm);
    m_frame.Invoke([&] {
        IFdtChannelPtr channel = dtm->CreateChannel(ChannelMode::ModuleSlot, dtm, nullptr, nullptr, 3);
        ASSERT_TRUE(channel);
        // Asks the channel for its configuration interface; the pointer is null if the channel
        // does not offer it.
        const IChannelConfigurationPtr configuration(channel);
        ASSERT_TRUE(configuration);
        LONG modes = 0;
        EXPECT_EQ(configuration->GetChannelModes(&modes), S_OK);
        EXPECT_EQ(modes, ChannelMode::ModuleSlot);
        dtm->AddChannel(u"A1", channel);
        // The name given to AddChannel becomes part of the key: "A1" leads to
        // ChannelProperty::A1::tag in the instance's own repository.
        const _variant_t tag = dtm->GetPersistenceManager()->GetRepository().GetItem(u"ChannelProperty::A1::tag");
        EXPECT_EQ(xmltest::U8(_bstr_t(tag)), "CHANNEL_TAG");
        // Takes the channel out of the instance before the release; the local pointer then lets go
        // of it at the end of the lambda, still on the frame thread.
        dtm->RemoveAllChannels();
    });
    Release(dtm);
}

} // namespace
