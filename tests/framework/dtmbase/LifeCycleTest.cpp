// A DTM instance's whole life through the kit's frame and a bound control on
// one frame thread: creation, environment, device type and configuration, the
// control's lock and registration, communication with state changes made by a
// worker standing in for the device part, the release with the control still
// open, and the end of every object.
#include "framework/dtmbase/DTMBase.h"

#include "tests/framework/documents/DeviceTypeTestSupport.h"
#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"
#include "tests/framework/dtmbase/TestDtm.h"

#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLLoader.h"

#include "host/KitEvent.h"
#include "host/KitObject.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"
#include "host/StandInParentChannel.h"

#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char16_t* kControl = kTestDtmControl;
const _bstr_t
    kPhase(u"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'><OperationPhase operationPhase='engineering'/></FDT>");

/// The details texts of the control's UpdateUI calls so far, in order.
std::vector<std::u16string> Notices(CStandInControl& control)
{
    std::vector<std::u16string> texts;
    for (const CCall& call : control.Log().Calls("IUpdateUI::UpdateUI"))
        texts.push_back(call.Text(1));
    return texts;
}

/// The names of the frame's recorded calls among `names`, in order.
std::vector<std::string> CallsAmong(const CCallLog& log, const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (const CCall& call : log.Calls())
        if (std::find(names.begin(), names.end(), call.Name()) != names.end())
            found.push_back(call.Name());
    return found;
}

/// The whole life under FDT 1.2 (0) and FDT 1.2.1 (1).
class LifeCycleTest : public ::testing::TestWithParam<LONG>
{};

INSTANTIATE_TEST_SUITE_P(FdtVersions, LifeCycleTest, ::testing::Values(0, 1));

TEST_P(LifeCycleTest, AnInstanceLivesFromCreationToItsReleaseThroughTheFrameAndAControl)
{
    const LONG version = GetParam();
    UseSatelliteRegistry(true);
    CFrameThread frame;
    auto container = CStandInFrame::Create(frame);
    auto control = CStandInControl::Create(frame);
    auto parent = CStandInParentChannel::Create(&frame);
    control->EnableBinding(kControl);
    const int destroyed = TestDtm::Destructions().Count();

    CComObject<TestDtm>* dtm = nullptr;
    ASSERT_TRUE(frame.Invoke([&] {
        TestDtm::SetNextSetup({.configureLoggerThrows = false, .tag = u"TT-1", .withFunctions = true});
        ASSERT_EQ(CComObject<TestDtm>::CreateInstance(&dtm), S_OK);
        dtm->AddRef();
        dtm->SetFdtVersion(version);
    }));
    const auto functionEnabled = [&] {
        BSTR functions = nullptr;
        frame.Invoke([&] { EXPECT_EQ(dtm->GetFunctions(kPhase, &functions), S_OK); });
        const std::u16string text = functions ? std::u16string(functions) : std::u16string();
        SysFreeString(functions);
        if (text.find(u"enabled=\"1\"") != std::u16string::npos)
            return 1;
        return text.find(u"enabled=\"0\"") != std::u16string::npos ? 0 : -1;
    };
    const auto flag = [&](const std::function<HRESULT(VARIANT_BOOL*)>& call) {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_TRUE(frame.Invoke([&] { EXPECT_EQ(call(&result), S_OK); }));
        return result;
    };
    const auto state = [&] {
        DTMState current = DTMState::Up;
        frame.Invoke([&] { current = dtm->GetState(); });
        return current;
    };

    // 1. A new instance up to Configured.
    frame.Invoke([&] { EXPECT_EQ(dtm->InitNew(), S_OK); });
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) { return dtm->Environment(_bstr_t(u"SYS-1"), container.Get(), r); }),
              VARIANT_TRUE);
    const _bstr_t deviceType =
        devtest::DeviceType(u"deviceTypeId='TMX330'", u"<fdt:VersionInformation name='TMX330'/>");
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) { return dtm->InitNew(deviceType, r); }), VARIANT_TRUE);
    const _bstr_t user(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>");
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) { return dtm->Config(user, r); }), VARIANT_TRUE);
    EXPECT_EQ(state(), DTMState::Configured);
    EXPECT_EQ(functionEnabled(), 1) << "the user-interface function while no control is open";

    // 2. The frame opens the control, which locks the data set and registers.
    const size_t changes = container->Log().Calls("IDtmEvents::OnFunctionChanged").size();
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) {
                  return control->Init(_bstr_t(u"ui-1"), _bstr_t(u"<FDT/>"), dtm->GetUnknown(), r);
              }),
              VARIANT_TRUE);
    EXPECT_EQ(container->Log().Calls("IFdtContainer::LockDataSet").size(), 1u);
    EXPECT_EQ(container->Log().Calls("IDtmEvents::OnFunctionChanged").size(), changes + 1) << "the registration";
    frame.Invoke([&] { EXPECT_TRUE(dtm->GetUIManager()->HasOpenControls()); });
    EXPECT_EQ(functionEnabled(), 0) << "disabled while its control is open";

    // The frame hands in a parameter document the device part accepts: the data set
    // is changed, a save is asked for, and the instance is saved.
    IStream* rawStream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &rawStream), S_OK);
    const _com_ptr_t<IStream> stream(rawStream, false);
    const size_t saves = container->Log().Calls("IFdtContainer::SaveRequest").size();
    frame.Invoke([&] { dtm->TagObject().SetValue(u"TT-101"); });
    const _bstr_t parameters(u"<FDT xmlns='x-schema:DTMParameterSchema.xml' "
                             u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmDevice fdt:tag='TT-101'/></FDT>");
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) { return dtm->SetParameters(nullptr, parameters, r); }), VARIANT_TRUE);
    EXPECT_EQ(dtm->ParametersCalls(), 1);
    EXPECT_GT(container->Log().Calls("IFdtContainer::SaveRequest").size(), saves) << "the save request";
    frame.Invoke([&] { EXPECT_EQ(dtm->Save(stream, TRUE), S_OK); });
    EXPECT_TRUE(control->Log().WaitForCalls("IUpdateUI::UpdateUI", 1));
    EXPECT_EQ(control->Log().Calls("IUpdateUI::UpdateUI").front().Text(1), u"<DTMInfo dataSetState='validModified' />");

    // 3. Online through the parent channel; the device part's worker moves the state.
    IFdtCommunicationPtr channel = parent.Query<IFdtCommunication>();
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) { return dtm->SetCommunication(channel, r); }), VARIANT_TRUE);
    std::thread worker([&] {
        for (const DTMState next :
             {DTMState::GoingOnline, DTMState::Online, DTMState::GoingOffline, DTMState::CommunicationSet})
            dtm->SetState(next, false, u"");
    });
    worker.join();
    ASSERT_TRUE(control->Log().WaitForCalls("IUpdateUI::UpdateUI", 6)) << "the worker delivers the notices";
    const std::vector<std::u16string> notices = Notices(*control.Get());
    const std::vector<std::u16string> expected = {
        u"<DTMInfo state='CommunicationSet' />", u"<DTMInfo state='GoingOnline' />", u"<DTMInfo state='Online' />",
        u"<DTMInfo state='GoingOffline' />", u"<DTMInfo state='CommunicationSet' />"};
    std::vector<std::u16string> states;
    for (const std::u16string& notice : notices)
        if (notice.find(u"state=") != std::u16string::npos)
            states.push_back(notice);
    EXPECT_EQ(states, expected);
    for (const CCall& update : control->Log().Calls("IUpdateUI::UpdateUI"))
        EXPECT_EQ(update.ThreadId(), frame.ThreadId()) << "on the control's thread";
    // The frame hears of the online state in its version's form.
    const size_t online = container->Log().Calls("IDtmEvents::OnOnlineStateChanged").size();
    const size_t transitions = container->Log().Calls("IDtmEvents2::OnStateTransition").size();
    EXPECT_EQ(online > 0, version == 0);
    EXPECT_EQ(transitions > 0, version == 1);
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) { return dtm->PrepareToReleaseCommunication(r); }), VARIANT_TRUE);
    EXPECT_EQ(flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
    EXPECT_EQ(state(), DTMState::Configured);
    channel = nullptr;

    // 4. The release with the control still open: the frame closes the control inside
    //    the shutdown, the control unregisters and gives its lock back.
    container->Script().SetAction("IFdtActiveX::CloseActiveXControlRequest", [&](const CCall&) {
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(control->PrepareToRelease(&released), S_OK);
    });
    frame.Invoke([&] {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->PrepareToRelease(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(dtm->GetState(), DTMState::Zombie);
        EXPECT_FALSE(dtm->GetUIManager()->HasOpenControls());
        EXPECT_TRUE(container->Log().Calls("IDtmEvents::OnPreparedToRelease").empty()) << "not before the dispatch";
        dtm->Release();
    });
    const std::vector<std::string> ending =
        CallsAmong(container->Log(), {"IFdtActiveX::CloseActiveXControlRequest", "IDtmEvents::OnApplicationClosed"});
    EXPECT_EQ(ending,
              (std::vector<std::string>{"IFdtActiveX::CloseActiveXControlRequest", "IDtmEvents::OnApplicationClosed"}))
        << "the control closed inside the shutdown";
    EXPECT_FALSE(container->Log().Calls("IFdtContainer::UnlockDataSet").empty()) << "its lock given back";
    container->Script().ClearAction("IFdtActiveX::CloseActiveXControlRequest");

    // 5. The dispatch releases the instance; it ends once the control, the last
    //    holder of a reference besides the frame, is gone too.
    frame.Drain();
    control = {};
    ASSERT_TRUE(TestDtm::Destructions().WaitFor(destroyed + 1)) << "the instance did not end";
    frame.Drain();
    EXPECT_EQ(container->Log().Calls("IDtmEvents::OnPreparedToRelease").size(), 1u);
    EXPECT_EQ(CDTMBaseImpl::GetInitializedInstances(), 0u);

    // 6. A second instance loads the saved data set and takes the stored road.
    ULARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, &start), S_OK);
    CComObject<TestDtm>* second = nullptr;
    ASSERT_TRUE(frame.Invoke([&] {
        TestDtm::SetNextSetup({.configureLoggerThrows = false, .tag = u"TT-1", .withFunctions = true});
        ASSERT_EQ(CComObject<TestDtm>::CreateInstance(&second), S_OK);
        second->AddRef();
        EXPECT_EQ(second->Load(stream), S_OK);
        EXPECT_EQ(second->GetState(), DTMState::ExistingCreated);
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(second->Environment(_bstr_t(u"SYS-1"), container.Get(), &result), S_OK);
        EXPECT_EQ(second->GetState(), DTMState::Running);
        EXPECT_EQ(std::u16string(second->TagObject().GetString().view()), u"TT-101");
        EXPECT_EQ(second->GetDataSetState(), 1);
        EXPECT_TRUE(second->PostReleaseMessage());
        second->Release();
    }));
    frame.Drain();
    ASSERT_TRUE(TestDtm::Destructions().WaitFor(destroyed + 2)) << "the second instance did not end";

    parent = {};
    container = {};
    frame.Drain();
    EXPECT_EQ(CKitObject::LiveObjects(), 0) << "no kit object left";
    SetClassRegistryDirectory(u"");
    GetXMLLoader()->ResetSchemaCache();
    GetLanguageSupport()->Clear();
}

/// A running instance with a control registered, on a frame that closes what it is
/// asked to close.
class LifeCycleCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSatelliteRegistry(true);
        m_destroyed = TestDtm::Destructions().Count();
        ASSERT_TRUE(frame.Invoke([&] {
            ASSERT_EQ(CComObject<TestDtm>::CreateInstance(&dtm), S_OK);
            dtm->AddRef();
            EXPECT_EQ(dtm->InitNew(), S_OK);
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(dtm->Environment(_bstr_t(u"SYS-1"), container.Get(), &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            dtm->GetUIManager()->RegisterControl(kControl, u"ui-1", control.Query<IDtmActiveXControl>());
        }));
        container->Script().SetAction("IFdtActiveX::CloseActiveXControlRequest", [&](const CCall& call) {
            dtm->GetUIManager()->UnregisterControl(_bstr_t(call.Text(0)));
        });
    }

    void TearDown() override
    {
        container->Script().ClearAction("IFdtActiveX::CloseActiveXControlRequest");
        control->Script().ClearAction("IUpdateUI::UpdateUI");
        control = {};
        container = {};
        frame.Drain();
        SetClassRegistryDirectory(u"");
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }

    /// Waits for the end of the instance the frame has released; the frame was told
    /// of the control's closing once.
    void ExpectTheInstanceEndedClosingTheControlOnce()
    {
        frame.Drain();
        ASSERT_TRUE(TestDtm::Destructions().WaitFor(m_destroyed + 1)) << "the instance did not end";
        frame.Drain();
        EXPECT_EQ(container->Log().Calls("IDtmEvents::OnApplicationClosed").size(), 1u) << "closed once";
    }

    CFrameThread frame;
    CFrameObjectRef<CStandInFrame> container = CStandInFrame::Create(frame);
    CFrameObjectRef<CStandInControl> control = CStandInControl::Create(frame);
    CComObject<TestDtm>* dtm = nullptr;

private:
    int m_destroyed = 0;
};

TEST_F(LifeCycleCloseTest, ACloseRequestRightBeforeTheReleaseEndsWithTheInstance)
{
    frame.Invoke([&] {
        EXPECT_EQ(dtm->CloseRequest(_bstr_t(u"ui-1")), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->PrepareToRelease(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        dtm->Release();
    });
    ExpectTheInstanceEndedClosingTheControlOnce();
    EXPECT_LE(container->Log().Calls("IFdtActiveX::CloseActiveXControlRequest").size(), 2u)
        << "the control's own request and the shutdown's at most";
}

TEST_F(LifeCycleCloseTest, TheReleaseBegunInsideAControlsUpdateEndsWithoutADeadLock)
{
    // The frame releases the instance while the worker's notice is still inside the
    // control's UpdateUI (the worker waits there for the frame thread to answer).
    CKitEvent released;
    VARIANT_BOOL result = VARIANT_FALSE;
    control->Script().SetAction("IUpdateUI::UpdateUI", [&](const CCall&) {
        if (released.IsSet())
            return;
        EXPECT_EQ(dtm->PrepareToRelease(&result), S_OK);
        released.Set();
    });
    frame.Invoke([&] { dtm->SetDataSetState(1); });
    ASSERT_TRUE(released.Wait(kKitHangGuard)) << "PrepareToRelease did not return inside the update";
    EXPECT_EQ(result, VARIANT_TRUE);
    frame.Invoke([&] { dtm->Release(); });
    ExpectTheInstanceEndedClosingTheControlOnce();
}

} // namespace
