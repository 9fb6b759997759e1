// The FDT entry points of IDtm and IPersistStreamInit through a business
// object built on the DTM base (TestDtm) with the kit's frame as container: the
// roads of a new and of a stored instance, every entry point refused in every
// state its condition does not admit, and the special answers of each.
#include "framework/dtmbase/DTMBase.h"

#include "tests/framework/documents/DeviceTypeTestSupport.h"
#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"
#include "tests/framework/dtmbase/FakeChannel.h"
#include "tests/framework/dtmbase/TestDtm.h"
#include "tests/framework/dtmbase/TraceCapture.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/dtmbase/DTMStateMachine.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLLoader.h"

#include "host/KitEvent.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"
#include "host/StandInParentChannel.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Stream.h"
#include "platform/com/Variant.h"
#include "platform/com/Uuid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using xmltest::U8;

// Expected frame calls spell this tag out as text, for example LockDataSet(SYS-2), and the channel
// paths of the channel list test begin with it, so a new value here has to be carried into those
// strings too.
const _bstr_t kSystemTag(u"SYS-2");
// The level matters: SetParameters turns a document away for an observer or when no level is
// given, as its test shows, so the default has to be a level that may change parameters.
const _bstr_t kUserInformation(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>");

_bstr_t DeviceTypeText()
{
    return devtest::DeviceType(u"deviceTypeId='TMX330' fdt:name='TMX330'", u"");
}

/// The states in their numeric order.
std::vector<DTMState> AllStates()
{
    // The range is built from the numbers 0 to Zombie. The enumerators must therefore be
    // contiguous and Zombie must stay the last one; a state placed after it would silently drop
    // out of the refusal test.
    std::vector<DTMState> states;
    for (int32_t state = 0; state <= static_cast<int32_t>(DTMState::Zombie); ++state)
        states.push_back(static_cast<DTMState>(state));
    return states;
}

/// A new memory stream.
_com_ptr_t<IStream> NewStream()
{
    // The TRUE frees the stream's memory with its last release, so the smart pointer is the single
    // owner.
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // The false makes the smart pointer take over the reference the creation already counted. With
    // true it would add a second one that nobody gives back.
    return _com_ptr_t<IStream>(stream, false);
}

/// The position of `stream`, moved to `origin` first when given.
ULONGLONG Seek(IStream* stream, DWORD origin)
{
    // The displacement is zero, so the origin alone decides: STREAM_SEEK_CUR just reads the
    // position, STREAM_SEEK_END gives the size of the stream, and STREAM_SEEK_SET rewinds it and
    // gives 0.
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, origin, &position), S_OK);
    return position.QuadPart;
}

/// The HRESULT of an entry point with an out text; `flag` is VARIANT_TRUE when the
/// text is not empty (an empty one must still be a text, not null).
HRESULT TextAnswer(VARIANT_BOOL& flag, const std::function<HRESULT(BSTR*)>& call)
{
    // Starting from null shows up a call that leaves the out pointer unwritten.
    BSTR text = nullptr;
    const HRESULT hr = call(&text);
    EXPECT_TRUE(text) << "never a null text";
    // The length is tested as well as the pointer, because a refused call hands out an allocated
    // text of length 0, which must count as FALSE. SysFreeString below accepts null.
    flag = text && SysStringLen(text) ? VARIANT_TRUE : VARIANT_FALSE;
    SysFreeString(text);
    return hr;
}

// Fixture with a frame thread and a container that lives on it. Calls into an instance go through
// OnFrame or Flag, which run them on that thread and hand their results back to the test thread.
// Make keeps one reference per instance, and TearDown gives these back while the container can
// still take the calls an ending instance makes.
class DTMBaseEntryPointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSatelliteRegistry(true);
        m_container = CStandInFrame::Create(m_frame);
    }
    // The order matters. Instances end first because they still talk to the container, then the
    // container goes and the frame thread is emptied. The registry directory, the schema cache and
    // the language support outlive the fixture, so they are reset last to keep one test from
    // changing the next.
    void TearDown() override
    {
        for (CComObject<TestDtm>* dtm : m_made)
            End(dtm);
        m_container = {};
        m_frame.Drain();
        SetClassRegistryDirectory(u"");
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }

    /// A new instance held by the test until the end of the test.
    TestDtm& Make(TestDtmSetup setup = {})
    {
        // The setup is handed over through a static call that concerns the next instance created,
        // so both steps run in one Invoke with no other creation between them. Invoke returns
        // after the lambda has run, which is why the local pointer can be read right afterwards.
        CComObject<TestDtm>* dtm = nullptr;
        m_frame.Invoke([&] {
            TestDtm::SetNextSetup(std::move(setup));
            EXPECT_EQ(CComObject<TestDtm>::CreateInstance(&dtm), S_OK);
            if (dtm)
                dtm->AddRef();
        });
        // The method returns a reference, so a fatal gtest assertion, which needs a void function,
        // cannot be used. The exception ends the test instead.
        if (!dtm)
            throw std::runtime_error("no instance");
        // The stored pointer stands for the reference taken above; End releases it. A test must
        // not release an instance made here itself.
        m_made.push_back(dtm);
        return *dtm;
    }
    /// Runs `call` on the frame thread.
    void OnFrame(const std::function<void()>& call) { EXPECT_TRUE(m_frame.Invoke(call)); }
    /// An IDtm call's flag (S_OK required).
    VARIANT_BOOL Flag(const std::function<HRESULT(VARIANT_BOOL*)>& call)
    {
        // Starts as TRUE, so an expected VARIANT_FALSE has to be written by the call.
        VARIANT_BOOL result = VARIANT_TRUE;
        OnFrame([&] { EXPECT_EQ(call(&result), S_OK); });
        return result;
    }
    DTMState State(TestDtm& dtm)
    {
        // The state is read on the frame thread, after whatever an earlier OnFrame or Flag did
        // there.
        DTMState state = DTMState::Up;
        OnFrame([&] { state = dtm.GetState(); });
        return state;
    }
    /// A new instance brought to Configured on the new road.
    TestDtm& Configured(const _bstr_t& userInformation = kUserInformation)
    {
        // There are two InitNew overloads. The one without arguments belongs to IPersistStreamInit
        // and leads from Up to NewCreated; the one with a document and a flag belongs to IDtm and
        // leads from NewEnabled to Running. Environment comes between them and Config after them,
        // and no step can be left out or swapped.
        TestDtm& dtm = Make();
        OnFrame([&] { EXPECT_EQ(dtm.InitNew(), S_OK); });
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.InitNew(DeviceTypeText(), r); }), VARIANT_TRUE);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Config(userInformation, r); }), VARIANT_TRUE);
        EXPECT_EQ(State(dtm), DTMState::Configured);
        return dtm;
    }
    // A borrowed pointer: m_container holds the reference, so it is valid until TearDown.
    IFdtContainer* Container() { return m_container.Get(); }
    // Counts over the whole test and over every instance in it, since they share one container. A
    // test that has already caused such calls takes a count first and compares the difference.
    size_t FrameCalls(const char* name) const { return m_container->Log().Calls(name).size(); }

    // Declared before the container so that it is destroyed after it; the container's reference
    // belongs to an object of this thread.
    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;

private:
    /// Posts the release, drops the test's reference and waits for the end.
    void End(CComObject<TestDtm>* dtm)
    {
        // The counter is static and covers all instances, so the wait below is for one more than
        // before this release. Read after the release it could already include the end being
        // waited for.
        const int destroyed = TestDtm::Destructions().Count();
        // Posting and releasing share one Invoke, so the posted message is dispatched only after
        // the test's reference is gone. The answer of the post is ignored, since some instances
        // arrive here after a PrepareToRelease of their own.
        m_frame.Invoke([&] {
            static_cast<void>(dtm->PostReleaseMessage());
            dtm->Release();
        });
        m_frame.Drain();
        EXPECT_TRUE(TestDtm::Destructions().WaitFor(destroyed + 1)) << "an instance did not end";
        // Work that the end of the instance itself posted to the frame thread is run before the
        // next instance is ended.
        m_frame.Drain();
    }

    // Each entry owns one reference, taken in Make and given back in End.
    std::vector<CComObject<TestDtm>*> m_made;
};

// ---------------------------------------------------------------------------
// Roads

TEST_F(DTMBaseEntryPointsTest, TheNewRoadPassesEveryStateAndEndsWithTheReleaseAfterTheDispatch)
{
    auto parent = CStandInParentChannel::Create(&m_frame);
    // Created by hand and not with Make, because this test drops the last reference itself. An
    // entry in m_made would make TearDown release the instance a second time.
    CComObject<TestDtm>* dtm = nullptr;
    OnFrame([&] {
        ASSERT_EQ(CComObject<TestDtm>::CreateInstance(&dtm), S_OK);
        dtm->AddRef();
    });
    // Taken before the road begins, so that the wait at the end is for exactly one more
    // destruction.
    const int destroyed = TestDtm::Destructions().Count();
    // Each step checks two things apart: the flag the frame gets and the state the instance is in
    // afterwards.
    const auto step = [&](const char* name, const std::function<HRESULT(VARIANT_BOOL*)>& call, DTMState expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Flag(call), VARIANT_TRUE);
        EXPECT_EQ(State(*dtm), expected);
    };
    OnFrame([&] { EXPECT_EQ(dtm->InitNew(), S_OK); });
    EXPECT_EQ(State(*dtm), DTMState::NewCreated);
    step(
        "Environment", [&](VARIANT_BOOL* r) { return dtm->Environment(kSystemTag, Container(), r); },
        DTMState::NewEnabled);
    step(
        "InitNew", [&](VARIANT_BOOL* r) { return dtm->InitNew(DeviceTypeText(), r); }, DTMState::Running);
    step(
        "Config", [&](VARIANT_BOOL* r) { return dtm->Config(kUserInformation, r); }, DTMState::Configured);
    IFdtCommunicationPtr channel = parent.Query<IFdtCommunication>();
    step(
        "SetCommunication", [&](VARIANT_BOOL* r) { return dtm->SetCommunication(channel, r); },
        DTMState::CommunicationSet);
    // The preparation alone does not change the state. The channel stays set until
    // ReleaseCommunication leads back to Configured.
    step(
        "PrepareToReleaseCommunication", [&](VARIANT_BOOL* r) { return dtm->PrepareToReleaseCommunication(r); },
        DTMState::CommunicationSet);
    step(
        "ReleaseCommunication", [&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }, DTMState::Configured);
    // Destroyed is not the end of the road: PrepareToRelease is still accepted from it below.
    step(
        "PrepareToDelete", [&](VARIANT_BOOL* r) { return dtm->PrepareToDelete(r); }, DTMState::Destroyed);
    // These checks share one Invoke, during which the frame thread cannot dispatch the posted
    // release. Zombie is reached at once, while OnPreparedToRelease still counts 0. The test's
    // reference goes here too, so the object lives on just until that message has been dealt with.
    OnFrame([&] {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->PrepareToRelease(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(dtm->GetState(), DTMState::Zombie);
        EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToRelease"), 0u) << "not before the dispatch";
        dtm->Release();
    });
    // Draining dispatches the posted release. Only then has the frame been told, once, and the
    // instance been destroyed.
    m_frame.Drain();
    ASSERT_TRUE(TestDtm::Destructions().WaitFor(destroyed + 1));
    EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToRelease"), 1u);
    channel = nullptr;
}

TEST_F(DTMBaseEntryPointsTest, AStoredInstanceLoadsWhatWasSavedAndTakesTheStoredRoad)
{
    // Save is refused in Running, so the source has to be brought to Configured first.
    TestDtm& first = Configured();
    _com_ptr_t<IStream> stream = NewStream();
    ULARGE_INTEGER size{};
    OnFrame([&] {
        first.TagObject().SetValue(u"TT-101");
        // The data set state is stored as well: the value 1 set here is not the one a fresh
        // instance has, so finding it again in the second instance proves that it came from the
        // stream.
        first.SetDataSetState(1);
        // Asked before the save. IPersistStreamInit lets GetSizeMax give an upper bound, but this
        // test demands the exact number of bytes that Save then writes.
        ASSERT_EQ(first.GetSizeMax(&size), S_OK);
        ASSERT_EQ(first.Save(stream, TRUE), S_OK);
    });
    EXPECT_EQ(size.u.HighPart, 0u);
    EXPECT_EQ(size.QuadPart, Seek(stream, STREAM_SEEK_CUR)) << "the size of what Save wrote";
    // Save leaves the position behind its last byte, so without rewinding Load would find nothing
    // to read.
    Seek(stream, STREAM_SEEK_SET);

    TestDtm& second = Make();
    OnFrame([&] { EXPECT_EQ(second.Load(stream), S_OK); });
    // A loaded instance takes a shorter road: from ExistingCreated, Environment leads straight to
    // Running. No InitNew with a device type is needed, because the device type came with the
    // stream.
    EXPECT_EQ(State(second), DTMState::ExistingCreated);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return second.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    EXPECT_EQ(State(second), DTMState::Running);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return second.Config(kUserInformation, r); }), VARIANT_TRUE);
    OnFrame([&] {
        EXPECT_EQ(U8(second.GetDeviceType()->WriteToXML()), U8(first.GetDeviceType()->WriteToXML()));
        EXPECT_EQ(second.GetDataSetState(), 1);
        EXPECT_EQ(U8(second.TagObject().GetString()), "TT-101");
        // S_FALSE means unchanged. The values Load put into the instance must not count as edits.
        EXPECT_EQ(second.IsDirty(), S_FALSE) << "just loaded";
    });
}

TEST_F(DTMBaseEntryPointsTest, PersistenceRefusalsAndFailures)
{
    // Stopped on purpose at Running, one step short of Configured.
    TestDtm& running = Make();
    OnFrame([&] { EXPECT_EQ(running.InitNew(), S_OK); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return running.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return running.InitNew(DeviceTypeText(), r); }), VARIANT_TRUE);
    _com_ptr_t<IStream> stream = NewStream();
    LogCapture log;
    OnFrame([&] {
        // The refusal has to come before the first byte is written; the size 0 read through
        // STREAM_SEEK_END proves it.
        EXPECT_EQ(running.Save(stream, TRUE), E_FAIL) << "Save in Running";
        EXPECT_EQ(Seek(stream, STREAM_SEEK_END), 0u) << "the stream untouched";
        // A null out pointer gets E_POINTER from both calls, while a valid one gets the class id
        // in the very state that refused the save.
        EXPECT_EQ(running.GetClassID(nullptr), E_POINTER);
        EXPECT_EQ(running.GetSizeMax(nullptr), E_POINTER);
        CLSID classId{};
        EXPECT_EQ(running.GetClassID(&classId), S_OK);
        EXPECT_EQ(classId, kTestDtmClassId);
    });
    EXPECT_EQ(log.CountContaining(u"IPersistXXX::Save [State:Running]"), 1u);

    TestDtm& created = Make();
    OnFrame([&] {
        EXPECT_EQ(created.InitNew(), S_OK);
        // The first call has already led from Up to NewCreated, and InitNew is admitted there no
        // longer.
        EXPECT_EQ(created.InitNew(), E_FAIL);
    });
    EXPECT_EQ(log.CountContaining(u"IPersistXXX::InitNew [State:NewCreated]"), 1u);

    // A stored device type the device part refuses.
    TestDtm& source = Configured();
    // Made by an instance that supports the device type, so the stream itself is good and the
    // later failure comes from the refusal alone.
    _com_ptr_t<IStream> saved = NewStream();
    OnFrame([&] { ASSERT_EQ(source.Save(saved, FALSE), S_OK); });
    Seek(saved, STREAM_SEEK_SET);
    TestDtm& refusing = Make();
    OnFrame([&] {
        // Set before Load, which asks the device part. The failed load leaves the instance in Up
        // and not halfway in ExistingCreated.
        refusing.SetDeviceTypeSupported(false);
        EXPECT_EQ(refusing.Load(saved), E_FAIL);
        EXPECT_EQ(refusing.GetState(), DTMState::Up);
    });

    // A failure while asking counts as dirty.
    OnFrame([&] {
        // Terminate takes away what IsDirty needs to find its answer. S_OK is the answer for
        // changed, so a frame that asks would save rather than lose data.
        source.Terminate();
        EXPECT_EQ(source.IsDirty(), S_OK);
    });
}

TEST_F(DTMBaseEntryPointsTest, AfterTheReleaseACallStillHeldByTheFrameIsAnsweredAsAFailure)
{
    TestDtm& dtm = Make();
    // Terminations are counted apart from destructions: here the instance ends its work but still
    // exists, because the test holds a reference.
    const int terminated = TestDtm::Terminations().Count();
    OnFrame([&] { EXPECT_EQ(dtm.InitNew(), S_OK); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.PrepareToRelease(r); }), VARIANT_TRUE);
    // The release runs when the frame thread dispatches it. After the wait, the second drain also
    // runs what the termination posted.
    m_frame.Drain();
    ASSERT_TRUE(TestDtm::Terminations().WaitFor(terminated + 1));
    m_frame.Drain();

    _com_ptr_t<IStream> stream = NewStream();
    LogCapture log;
    OnFrame([&] { EXPECT_EQ(dtm.Load(stream), E_FAIL) << "a reload in Zombie"; });
    // The IDtm calls report the failure in their flag, and the HRESULT stays S_OK, which Flag
    // checks. Load has no flag and answers E_FAIL.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Environment(kSystemTag, Container(), r); }), VARIANT_FALSE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.LockDataSet(r); }), VARIANT_FALSE);
    OnFrame([&] {
        // CloseRequest answers S_OK even now, so the failure can be seen in the log alone.
        EXPECT_EQ(dtm.CloseRequest(_bstr_t(u"ui-1")), S_OK);
        BSTR info = nullptr;
        // GetDTMInfo fails and still hands out a text, an element without attributes, which the
        // caller has to free.
        EXPECT_EQ(dtm.GetDTMInfo(&info), static_cast<HRESULT>(0x80040210));
        EXPECT_EQ(std::u16string(info), u"<DTMInfo/>");
        SysFreeString(info);
        BSTR text = nullptr;
        EXPECT_EQ(dtm.GetText(_bstr_t(u"IDS_NONE"), &text), S_OK) << "needs no framework";
        SysFreeString(text);
    });
    // Five entries for six calls: Load, Environment, LockDataSet, CloseRequest and GetDTMInfo need
    // the framework that is gone, and GetText does not.
    EXPECT_EQ(log.CountContaining(u"Class is not initialized"), 5u);
}

// ---------------------------------------------------------------------------
// Every entry point in every state its condition refuses

TEST_F(DTMBaseEntryPointsTest, EveryEntryPointIsRefusedInTheStatesItsConditionDoesNotAdmit)
{
    auto parent = CStandInParentChannel::Create(&m_frame);
    IFdtCommunicationPtr channel = parent.Query<IFdtCommunication>();
    _com_ptr_t<IStream> stream = NewStream();
    // One row per entry point. The condition serves twice: it picks the states in which the call
    // must be refused, and it gives the text expected in the log.
    struct Wrapper
    {
        const char* name;
        IncomingCondition condition;
        /// The call's HRESULT; `flag` is its result (TRUE when it has none).
        std::function<HRESULT(TestDtm&, VARIANT_BOOL& flag)> call;
        // IDtm calls are refused with S_OK and a FALSE flag, IPersistStreamInit calls with E_FAIL.
        // The latter have no flag, so their lambdas set it to FALSE themselves and one check fits
        // all rows.
        HRESULT refused;
    };
    // Its content does not matter, since the calls in this test are made in states that refuse
    // them.
    const _bstr_t call(u"<FDT/>");
    const Wrapper wrappers[] = {
        {"Environment", IncomingCondition::IDtm_Environment,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.Environment(kSystemTag, Container(), &f); }, S_OK},
        {"InitNew", IncomingCondition::IDtm_InitNew,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.InitNew(DeviceTypeText(), &f); }, S_OK},
        {"Config", IncomingCondition::IDtm_Config,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.Config(kUserInformation, &f); }, S_OK},
        {"SetCommunication", IncomingCondition::IDtm_SetCommunication,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.SetCommunication(channel, &f); }, S_OK},
        {"PrepareToRelease", IncomingCondition::IDtm_PrepareToRelease,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.PrepareToRelease(&f); }, S_OK},
        {"PrepareToReleaseCommunication", IncomingCondition::IDtm_PrepareToReleaseCommunication,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.PrepareToReleaseCommunication(&f); }, S_OK},
        {"ReleaseCommunication", IncomingCondition::IDtm_ReleaseCommunication,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.ReleaseCommunication(&f); }, S_OK},
        {"PrepareToDelete", IncomingCondition::IDtm_PrepareToDelete,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.PrepareToDelete(&f); }, S_OK},
        {"SetLanguage", IncomingCondition::IDtm_SetLanguage,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.SetLanguage(1031, &f); }, S_OK},
        {"GetFunctions", IncomingCondition::IDtm_GetFunctions,
         [&](TestDtm& d, VARIANT_BOOL& f) {
             // GetFunctions differs from the other text calls: when refused it leaves the text
             // null. TextAnswer would report that as an error, so this row tells a null from a
             // text by itself.
             BSTR functions = nullptr;
             const HRESULT hr = d.GetFunctions(nullptr, &functions);
             f = functions ? VARIANT_TRUE : VARIANT_FALSE;
             SysFreeString(functions);
             return hr;
         },
         S_OK},
        {"InvokeFunctionRequest", IncomingCondition::IDtm_InvokeFunctionRequest,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.InvokeFunctionRequest(_bstr_t(u"7"), call, &f); }, S_OK},
        {"PrivateDialogEnabled", IncomingCondition::IDtm_PrivateDialogEnabled,
         [&](TestDtm& d, VARIANT_BOOL& f) { return d.PrivateDialogEnabled(VARIANT_TRUE, &f); }, S_OK},
        {"GetActiveXGuid", IncomingCondition::IDtmActiveXInformation,
         [&](TestDtm& d, VARIANT_BOOL& f) { return TextAnswer(f, [&](BSTR* t) { return d.GetActiveXGuid(call, t); }); },
         S_OK},
        {"GetActiveXProgId", IncomingCondition::IDtmActiveXInformation,
         [&](TestDtm& d, VARIANT_BOOL& f) {
             // GetActiveXProgId and GetActiveXGuid share one condition and so one log text.
             return TextAnswer(f, [&](BSTR* t) { return d.GetActiveXProgId(call, t); });
         },
         S_OK},
        {"GetParameters", IncomingCondition::IDtmParameter,
         [&](TestDtm& d, VARIANT_BOOL& f) {
             return TextAnswer(f, [&](BSTR* t) { return d.GetParameters(nullptr, t); });
         },
         S_OK},
        {"GetInformation", IncomingCondition::IDtmInformation,
         [&](TestDtm& d, VARIANT_BOOL& f) { return TextAnswer(f, [&](BSTR* t) { return d.GetInformation(t); }); },
         S_OK},
        {"IPersistStreamInit::InitNew", IncomingCondition::IPersistXXX_InitNew,
         [&](TestDtm& d, VARIANT_BOOL& f) { return f = VARIANT_FALSE, d.InitNew(); }, E_FAIL},
        {"IPersistStreamInit::Load", IncomingCondition::IPersistXXX_Load,
         [&](TestDtm& d, VARIANT_BOOL& f) { return f = VARIANT_FALSE, d.Load(stream); }, E_FAIL},
        {"IPersistStreamInit::Save", IncomingCondition::IPersistXXX_Save,
         [&](TestDtm& d, VARIANT_BOOL& f) { return f = VARIANT_FALSE, d.Save(stream, FALSE); }, E_FAIL},
    };
    TestDtm& dtm = Make();
    // A state machine of the test's own, not tied to the instance, is asked which states a
    // condition admits. The test thus proves that each entry point obeys the table, not that the
    // table itself is right.
    CDTMStateMachine table;
    for (const Wrapper& wrapper : wrappers)
        for (const DTMState state : AllStates())
        {
            table.SetState(state, true, u"");
            // An admitted call would really run and move the instance on, so just the refused
            // pairs are tried.
            if (table.IsConditionAllowed(wrapper.condition))
                continue;
            SCOPED_TRACE(std::string(wrapper.name) + " in " + U8(CDTMStateMachine::GetStateText(state)));
            // A new capture for each pair, so that the count of one below belongs to this call
            // alone.
            LogCapture log;
            OnFrame([&] {
                // The instance is put straight into the state without walking a road, which lets
                // one instance serve every pair.
                dtm.Framework(u"test").SetState(state, true, u"");
                VARIANT_BOOL flag = VARIANT_TRUE;
                EXPECT_EQ(wrapper.call(dtm, flag), wrapper.refused);
                EXPECT_EQ(flag, VARIANT_FALSE);
                // A refusal must not move the state, whatever it was.
                EXPECT_EQ(dtm.GetState(), state);
            });
            // Builds the text the refusal logs from the condition and the state. For Save in
            // Running this gives IPersistXXX::Save [State:Running], the same text the persistence
            // test looks for.
            const std::u16string details =
                std::u16string(CDTMStateMachine::GetConditionText(wrapper.condition).view()) + u" [State:" +
                std::u16string(CDTMStateMachine::GetStateText(state).view()) + u"]";
            EXPECT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.CountContaining(details), 1u) << Utf16ToUtf8(details);
        }
    channel = nullptr;
}

// ---------------------------------------------------------------------------
// Special answers

TEST_F(DTMBaseEntryPointsTest, ARefusedDeviceTypeIsReportedToTheFrameNotKept)
{
    TestDtm& dtm = Make();
    OnFrame([&] { EXPECT_EQ(dtm.InitNew(), S_OK); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    LogCapture log;
    // The capture begins after the road to NewEnabled, so its single entry comes from the refused
    // InitNew.
    OnFrame([&] { dtm.SetDeviceTypeSupported(false); });
    const _bstr_t document = devtest::DeviceType(u"deviceTypeId='CNV40-P'", u"");
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.InitNew(document, r); }), VARIANT_FALSE);
    // The instance stays where it was before the call and does not reach Running.
    EXPECT_EQ(State(dtm), DTMState::NewEnabled);
    const std::vector<CCall> errors = m_container->Log().Calls("IDtmEvents::OnErrorMessage");
    ASSERT_EQ(errors.size(), 1u);
    // The frame and the log get different texts: the frame a short message under the system tag,
    // the log its own sentence with the whole document behind it.
    EXPECT_EQ(DescribeCall(errors[0]), "IDtmEvents::OnErrorMessage(SYS-2,Device type not supported)");
    const std::vector<std::u16string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(u"Device type was not accepted!"), std::u16string::npos);
    EXPECT_NE(entries[0].find(document.view()), std::u16string::npos) << "the document as details";
    // With no device type kept there is nothing to write, so WriteToXML has to raise.
    OnFrame([&] { EXPECT_TRUE(xmltest::Raised([&] { dtm.GetDeviceType()->WriteToXML(); })) << "no device type kept"; });
}

TEST_F(DTMBaseEntryPointsTest, ACommunicationTheDeviceRefusesIsUndone)
{
    auto parent = CStandInParentChannel::Create(&m_frame);
    IFdtCommunicationPtr channel = parent.Query<IFdtCommunication>();
    TestDtm& dtm = Configured();
    // The device part is asked after the channel has been offered. Its refusal must leave neither
    // the new state nor a reference to the channel behind.
    OnFrame([&] { dtm.SetCommunicationAccepted(false); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.SetCommunication(channel, r); }), VARIANT_FALSE);
    EXPECT_EQ(State(dtm), DTMState::Configured);
    OnFrame([&] { EXPECT_FALSE(dtm.GetFdtCommunication()); });
    channel = nullptr;
}

TEST_F(DTMBaseEntryPointsTest, PrepareToReleaseOffersASaveOnlyWhenConfiguredAndRefusesWhileBusy)
{
    TestDtm& configured = Configured();
    DTMState stateAtSave = DTMState::Up;
    // The action runs inside PrepareToRelease, at the moment the frame is asked, and notes the
    // state at that point. A save would be refused in Zombie, so the request has to come before
    // the change of state.
    m_container->Script().SetAction("IFdtContainer::SaveRequest",
                                    [&](const CCall&) { stateAtSave = configured.GetState(); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return configured.PrepareToRelease(r); }), VARIANT_TRUE);
    // The number of requests is left open, at least one, so the next part compares with the count
    // found here and not with a fixed one.
    const size_t saves = FrameCalls("IFdtContainer::SaveRequest");
    EXPECT_GE(saves, 1u);
    EXPECT_EQ(stateAtSave, DTMState::Configured) << "the save request comes before Zombie";
    // The action writes to a local of this test. TearDown releases instances while the container
    // still answers, so the action must not outlive the test body.
    m_container->Script().ClearAction("IFdtContainer::SaveRequest");

    TestDtm& enabled = Make();
    OnFrame([&] { EXPECT_EQ(enabled.InitNew(), S_OK); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return enabled.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    // An instance in NewEnabled is released all the same, just without a save request.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return enabled.PrepareToRelease(r); }), VARIANT_TRUE);
    EXPECT_EQ(FrameCalls("IFdtContainer::SaveRequest"), saves) << "none from NewEnabled";

    TestDtm& busy = Configured();
    auto control = CStandInControl::Create(m_frame);
    LogCapture log;
    OnFrame([&] {
        // The open control shows how far a refused release gets: had it begun to close the user
        // interfaces, ui-1 would be gone.
        busy.GetUIManager()->RegisterControl(u"Prj.Control", u"ui-1", control.Query<IDtmActiveXControl>());
        busy.SetBusy(true);
    });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return busy.PrepareToRelease(r); }), VARIANT_FALSE);
    EXPECT_EQ(log.CountContaining(u"DTM is busy"), 1u);
    OnFrame([&] {
        EXPECT_TRUE(busy.GetUIManager()->HasOpenControls()) << "the user interfaces stay";
        EXPECT_EQ(busy.GetState(), DTMState::Configured);
        // Undone so that TearDown can end the instance, and the control is taken out before its
        // reference is dropped.
        busy.SetBusy(false);
        busy.GetUIManager()->UnregisterControl(u"ui-1");
    });
    control = {};
}

TEST_F(DTMBaseEntryPointsTest, PrepareToReleaseReturnsWhileANoticeToAControlOnTheFrameThreadIsUnderWay)
{
    // The worker's delivery to a control of the frame thread needs that thread, which
    // is in PrepareToRelease: the stop dispatches it (the manager's own tests hold the
    // delivery in flight).
    TestDtm& dtm = Configured();
    auto control = CStandInControl::Create(m_frame);
    OnFrame([&] { dtm.GetUIManager()->RegisterControl(u"Prj.Control", u"ui-1", control.Query<IDtmActiveXControl>()); });
    // Plays the frame's part: it answers the request to close by unregistering the control whose
    // id is the call's first argument, here ui-1. The release can then find no control left open.
    m_container->Script().SetAction("IFdtActiveX::CloseActiveXControlRequest", [&](const CCall& call) {
        dtm.GetUIManager()->UnregisterControl(_bstr_t(call.Text(0)));
    });
    CKitEvent done;
    VARIANT_BOOL released = VARIANT_FALSE;
    // Posted and not invoked, so the test thread stays free to wait with a time limit. A release
    // that blocked the frame thread would show up as a failed wait and not as a hanging test.
    m_frame.Post([&] {
        // The change of this flag is what gives the worker a notice to deliver to ui-1, just
        // before the same thread goes into PrepareToRelease.
        dtm.SetIsCommunicating(true);
        EXPECT_EQ(dtm.PrepareToRelease(&released), S_OK);
        done.Set();
    });
    ASSERT_TRUE(done.Wait(kKitHangGuard)) << "PrepareToRelease did not return";
    EXPECT_EQ(released, VARIANT_TRUE);
    EXPECT_EQ(FrameCalls("IFdtActiveX::CloseActiveXControlRequest"), 1u) << "the control was closed";
    m_frame.Drain();
    // The action refers to this test's instance, so it is removed before TearDown starts to end
    // instances.
    m_container->Script().ClearAction("IFdtActiveX::CloseActiveXControlRequest");
    control = {};
}

TEST_F(DTMBaseEntryPointsTest, PrepareToDeleteRefusesWhileAControlIsOpen)
{
    TestDtm& dtm = Configured();
    auto control = CStandInControl::Create(m_frame);
    OnFrame([&] { dtm.GetUIManager()->RegisterControl(u"Prj.Control", u"ui-1", control.Query<IDtmActiveXControl>()); });
    LogCapture log;
    // Unlike PrepareToRelease, which has open controls closed, PrepareToDelete refuses because of
    // them and leaves the state and the control alone.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.PrepareToDelete(r); }), VARIANT_FALSE);
    EXPECT_EQ(log.CountContaining(u"DTM has open view(s)"), 1u);
    EXPECT_EQ(State(dtm), DTMState::Configured);
    // The control has to be unregistered before the test drops it and ends the instance.
    OnFrame([&] { dtm.GetUIManager()->UnregisterControl(u"ui-1"); });
    control = {};
}

TEST_F(DTMBaseEntryPointsTest, ReleasingTheCommunicationIsSignalledAtOnceUnlessTheDeviceSignalsLater)
{
    auto parent = CStandInParentChannel::Create(&m_frame);
    IFdtCommunicationPtr channel = parent.Query<IFdtCommunication>();
    for (const bool later : {false, true})
    {
        SCOPED_TRACE(later ? "signals later" : "default hook");
        TestDtm& dtm = Configured();
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.SetCommunication(channel, r); }), VARIANT_TRUE);
        // The log runs on over both rounds of the loop, so each round counts from its own start.
        const size_t before = FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication");
        OnFrame([&] {
            // With the default hook the count must be one higher when the call returns; with a
            // later signal it must not have changed. The check shares the Invoke with the call, so
            // a signal sent from a posted message could not pass for an immediate one.
            dtm.SetSignalsLater(later);
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(dtm.PrepareToReleaseCommunication(&result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication"), before + (later ? 0 : 1))
                << "before the call returns";
        });
        // Accepted in both rounds, so in the second one the communication is released although no
        // signal was sent.
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.ReleaseCommunication(r); }), VARIANT_TRUE);
    }
    channel = nullptr;
}

TEST_F(DTMBaseEntryPointsTest, LanguagePrivateDialogsAndFunctions)
{
    TestDtm& dtm = Configured();
    // Counts of the language hook's calls and of the change notices so far, since the road to
    // Configured may already have caused some.
    const size_t hooks = dtm.Languages().size();
    const size_t changes = FrameCalls("IDtmEvents::OnFunctionChanged");
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.SetLanguage(1033, r); }), VARIANT_TRUE);
    // Setting the language that is already in use answers TRUE but calls neither the hook nor the
    // frame.
    EXPECT_EQ(dtm.Languages().size(), hooks) << "already current";
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), changes);

    // The refused language must not be remembered. 1031 is set right afterwards and has to go
    // through as an ordinary change.
    OnFrame([&] { dtm.RefuseLanguage(u"1036"); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.SetLanguage(1036, r); }), VARIANT_FALSE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.SetLanguage(1031, r); }), VARIANT_TRUE);
    OnFrame([&] { EXPECT_EQ(U8(dtm.GetLanguage()), "1031") << "the refused one left no trace"; });
    // One more notice for three calls: 1033 changed nothing, 1036 was refused and just 1031 took
    // effect.
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), changes + 1);

    // VARIANT_TRUE is -1, so a frame that passes 1 has its call accepted, but the dialogs stay
    // disabled.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.PrivateDialogEnabled(1, r); }), VARIANT_TRUE);
    OnFrame([&] { EXPECT_FALSE(dtm.IsPrivateDialogEnabled()) << "only VARIANT_TRUE enables"; });

    // The frame asks for the functions (which updates their status), then invokes one.
    OnFrame([&] {
        // Function 2 opens a control. It is listed like any other function, but the frame may not
        // invoke it, as the end of this test shows.
        static_cast<void>(dtm.GetFunctionManager()->AddResizableFunction(2, u"UI", u"Prj.Control",
                                                                         FunctionAvailability::Always, false));
    });
    const _bstr_t phase(
        u"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'><OperationPhase operationPhase='engineering'/></FDT>");
    BSTR functions = nullptr;
    OnFrame([&] { EXPECT_EQ(dtm.GetFunctions(phase, &functions), S_OK); });
    ASSERT_TRUE(functions);
    EXPECT_NE(std::u16string_view(functions).find(u"functionId="), std::u16string_view::npos);
    SysFreeString(functions);

    LogCapture log;
    OnFrame([&] {
        const _bstr_t call =
            dtm.GetFunctionManager()->CreateFunctionCall(2, false, FdtOperationPhase::Engineering, kNoStandardFunction);
        VARIANT_BOOL result = VARIANT_TRUE;
        // The request is well-formed and answered with S_OK. The flag is FALSE because function 2
        // is a user interface, and the log names the function by its id.
        EXPECT_EQ(dtm.InvokeFunctionRequest(_bstr_t(u"inv-1"), call, &result), S_OK);
        EXPECT_EQ(result, VARIANT_FALSE);
    });
    EXPECT_EQ(log.CountContaining(u"2 (is user interface!)"), 1u);
}

TEST_F(DTMBaseEntryPointsTest, AFunctionsDocumentThatDoesNotValidateIsFilteredForTheFdtVersion)
{
    // The number of errors is what tells the cases apart. The document is handed out filtered in
    // both, and an entry of level 1 appears only when even the filtered one fails its schema.
    struct Case
    {
        const char* name;
        const char* schemas;
        size_t errors;
    };
    const Case cases[] = {
        {"valid once filtered", "functions", 0},
        {"invalid even filtered", "functions-strict", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDtm& dtm = Configured();
        OnFrame([&] {
            // A standard function is what makes the document invalid at first, as its element is
            // unknown to the schema used. Filtering has to turn it into a plain function.
            static_cast<void>(dtm.GetFunctionManager()->AddStandardFunction(
                4, FdtStandardFunction::Identify, u"Prj.Identify", FunctionAvailability::Always, false));
        });
        const std::string directory = std::string(DTM_DTMBASE_FIXTURE_DIR) + "/" + c.schemas;
        // Schemas are added after the road to Configured, so the documents of that road are not
        // what is tested against them.
        ASSERT_TRUE(GetXMLLoader()->AddSchemas(_bstr_t(directory.c_str()),
                                               {u"FDTDataTypesSchema.xml", u"DTMFunctionsSchema.xml"}));
        const _bstr_t phase(
            u"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'><OperationPhase operationPhase='engineering'/></FDT>");
        LogCapture log;
        BSTR functions = nullptr;
        OnFrame([&] { EXPECT_EQ(dtm.GetFunctions(phase, &functions), S_OK); });
        ASSERT_TRUE(functions) << "handed out in both cases";
        const std::u16string text(functions);
        SysFreeString(functions);
        EXPECT_EQ(text.find(u"StandardFunction"), std::u16string::npos) << "filtered: " << Utf16ToUtf8(text);
        // The blank after the name makes sure that an element called exactly Function is found,
        // and not one whose name merely begins that way.
        EXPECT_NE(text.find(u"<Function "), std::u16string::npos) << Utf16ToUtf8(text);
        EXPECT_EQ(log.CountContaining(u"Level: 1,"), c.errors);
        // The cache is shared by the whole process. Without the reset, the second case would still
        // find the schemas of the first.
        GetXMLLoader()->ResetSchemaCache();
    }
}

// ---------------------------------------------------------------------------
// ActiveX information, information document and frame events

TEST_F(DTMBaseEntryPointsTest, TheControlOfAFunctionAndItsClassId)
{
    TestDtm& dtm = Configured();
    _bstr_t call;
    OnFrame([&] {
        // Two functions that differ in one respect: the control of function 2 has no class
        // registration, and that of function 3 gets one below.
        static_cast<void>(dtm.GetFunctionManager()->AddResizableFunction(2, u"UI", u"Prj.Unregistered",
                                                                         FunctionAvailability::Always, false));
        static_cast<void>(dtm.GetFunctionManager()->AddResizableFunction(3, u"UI", u"Prj.Registered",
                                                                         FunctionAvailability::Always, false));
        call =
            dtm.GetFunctionManager()->CreateFunctionCall(2, false, FdtOperationPhase::Engineering, kNoStandardFunction);
    });
    RegistrationData data;
    data.moduleName = u"PrjTest";
    data.modulePath = u"/opt/dtm/lib/libPrjTest.so";
    ClassRegistration registration;
    registration.clsid = MakeGuid("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3");
    registration.name = u"UserCntrl Class";
    registration.progId = u"Prj.Registered.1";
    // The function names its control by this version-independent ProgID, so this is the entry the
    // lookup has to match, not the one that ends in .1.
    registration.versionIndependentProgId = u"Prj.Registered";
    registration.threadingModel = u"Apartment";
    data.classes.push_back(registration);
    ASSERT_EQ(WriteClassRegistration(data), S_OK);

    // Asks for the class id or the ProgID of the control a function call names. The text is copied
    // before it is freed, so the checks work on memory of their own.
    const auto ask = [&](const _bstr_t& document, bool guid) {
        BSTR text = nullptr;
        OnFrame([&] {
            EXPECT_EQ(guid ? dtm.GetActiveXGuid(document, &text) : dtm.GetActiveXProgId(document, &text), S_OK);
        });
        EXPECT_TRUE(text) << "never a null text";
        const std::u16string answer = text ? std::u16string(text) : std::u16string();
        SysFreeString(text);
        return answer;
    };
    LogCapture log;
    // A control without registration is no failure of the call: the answer is S_OK with an empty
    // text, and the log names the ProgID that was looked for.
    EXPECT_EQ(ask(call, true), u"") << "an unregistered control";
    EXPECT_EQ(log.CountContaining(u"Prj.Unregistered"), 1u) << "535 with the ProgID";
    // The ProgID comes from the function itself and needs no registration.
    EXPECT_EQ(ask(call, false), u"Prj.Unregistered");
    OnFrame([&] {
        call =
            dtm.GetFunctionManager()->CreateFunctionCall(3, false, FdtOperationPhase::Engineering, kNoStandardFunction);
    });
    // The class id is handed out in upper case and without braces, although it was registered from
    // lower case letters.
    EXPECT_EQ(ask(call, true), u"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3");
    OnFrame([&] {
        BSTR* none = nullptr;
        EXPECT_EQ(dtm.GetActiveXGuid(call, none), E_POINTER);
        EXPECT_EQ(dtm.GetActiveXProgId(call, none), E_POINTER);
    });
}

TEST_F(DTMBaseEntryPointsTest, TheInformationDocumentIsHandedOutOnlyWhereItsConditionAllows)
{
    TestDtm& dtm = Make();
    // Checks the HRESULT and the pointer in one place, so that a refusal can be told by the empty
    // text alone.
    const auto information = [&] {
        BSTR text = nullptr;
        OnFrame([&] { EXPECT_EQ(dtm.GetInformation(&text), S_OK); });
        EXPECT_TRUE(text) << "never a null text";
        const std::u16string answer = text ? std::u16string(text) : std::u16string();
        SysFreeString(text);
        return answer;
    };
    TraceCapture log;
    OnFrame([&] { EXPECT_EQ(dtm.InitNew(), S_OK); });
    EXPECT_EQ(information(), u"") << "refused in NewCreated";
    EXPECT_EQ(log.CountContaining(u"IDtmInformation [State:NewCreated]"), 1u);
    // The answer is traced even when the call was refused and the text is empty.
    EXPECT_EQ(log.CountContaining(u"Returned information XML"), 1u);
    // One step further, in NewEnabled, the condition is met and the same call gives the document.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    const std::u16string document = information();
    EXPECT_NE(document.find(u"<DtmInfo name=\"TestDtm\"/>"), std::u16string::npos) << Utf16ToUtf8(document);
    OnFrame([&] { EXPECT_EQ(dtm.GetInformation(nullptr), E_POINTER); });
}

TEST_F(DTMBaseEntryPointsTest, TheParameterDocumentShowsTheDtmsTagStatesAndDeviceType)
{
    // Made by hand and not with Configured, which uses a default setup and could not give the
    // instance its tag.
    TestDtm& dtm = Make({.configureLoggerThrows = false, .tag = u"TT-1"});
    OnFrame([&] { EXPECT_EQ(dtm.InitNew(), S_OK); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.InitNew(DeviceTypeText(), r); }), VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Config(kUserInformation, r); }), VARIANT_TRUE);
    // Version 0 stands for FDT 1.2 and version 1 for FDT 1.2.1. The same instance serves both, so
    // the version has to act on the document when it is built.
    for (const LONG version : {0, 1})
    {
        SCOPED_TRACE(version ? "FDT 1.2.1" : "FDT 1.2");
        std::u16string text;
        OnFrame([&] {
            dtm.SetFdtVersion(version);
            dtm.SetDataSetState(1);
            BSTR document = nullptr;
            EXPECT_EQ(dtm.GetParameters(nullptr, &document), S_OK);
            text = document ? std::u16string(document) : std::u16string();
            SysFreeString(document);
        });
        // No Save has taken place in this test, so the storage state is still transient.
        EXPECT_NE(text.find(u"fdt:storageState=\"transient\""), std::u16string::npos) << "not saved yet";
        // The data set state 1 set above appears in the document as validModified.
        EXPECT_NE(text.find(u"fdt:dataSetState=\"validModified\""), std::u16string::npos) << Utf16ToUtf8(text);
        EXPECT_NE(text.find(u"<DtmDevice fdt:tag=\"TT-1\"><BusInformation><Address value=\"7\"/></BusInformation>"
                            u"</DtmDevice>"),
                  std::u16string::npos)
            << "the tag and the device's bus information only: " << Utf16ToUtf8(text);
        const size_t deviceType = text.find(u"<fdt:DtmDeviceType");
        EXPECT_NE(deviceType, std::u16string::npos);
        // The order of the two elements is checked by their positions in the text: the device type
        // has to begin before the DtmDevice element.
        EXPECT_LT(deviceType, text.find(u"<DtmDevice ")) << "the device type first";
        // An equality of two truths: the flag has to be there for version 1 and must be missing
        // for version 0.
        EXPECT_EQ(text.find(u"fdt:modifiedInDevice") != std::u16string::npos, version == 1);
    }
}

TEST_F(DTMBaseEntryPointsTest, AReceivedParameterDocumentIsHandedToTheDevicePartUnderTheLock)
{
    // Takes the expected text from the exception class itself, so the rows name error codes and do
    // not break when a message is reworded.
    const auto errorText = [](WORD code) {
        return "IDtmEvents::OnErrorMessage(SYS-2," + U8(CBaseException(u"", code, u"").GetErrorText()) + ")";
    };
    const std::string notAccepted = errorText(ERR_PARAMETER_DOCUMENT_NOT_ACCEPTED);
    const _bstr_t good(u"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                       u"<DtmDevice fdt:tag='T'/></FDT>");
    const _bstr_t observer(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='observer'/>");
    const _bstr_t noLevel(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml'/>");
    // What the frame has told the instance before the document arrives. The last value sends both
    // notices in turn, which has to leave the instance as free as with none.
    enum class Before
    {
        Nothing,
        FrameLock,
        FrameLockAndUnlock,
    };
    struct Row
    {
        const char* name;
        _bstr_t userInformation;
        Before before;
        // How the device part will answer. In rows where the document is stopped earlier this has
        // no effect, and hookCalled is then false.
        TestDtmParameters hook;
        _bstr_t document;
        VARIANT_BOOL result;
        /// The frame's lock, unlock, save request and error message calls, in order.
        std::vector<std::string> frame;
        bool hookCalled;
    };
    const std::string lock = "IFdtContainer::LockDataSet(SYS-2)";
    const std::string unlock = "IFdtContainer::UnlockDataSet(SYS-2)";
    // An accepted document expects this call twice, and both requests have to arrive between the
    // lock and the unlock.
    const std::string save = "IFdtContainer::SaveRequest(SYS-2)";
    // The rows show the order of the checks. User level and well-formedness come before the lock,
    // so those failures bring messages alone. The namespace is checked under the lock, so its
    // messages stand between lock and unlock. After the frame's own lock notice nothing is sent at
    // all. A device part that refuses stays silent, while one that throws has its text reported
    // before the general message.
    const Row rows[] = {
        {"observer",
         observer,
         Before::Nothing,
         TestDtmParameters::Accept,
         good,
         VARIANT_FALSE,
         {errorText(ERR_USER_LEVEL_PERMISSION), notAccepted},
         false},
        {"no user level",
         noLevel,
         Before::Nothing,
         TestDtmParameters::Accept,
         good,
         VARIANT_FALSE,
         {errorText(ERR_USER_LEVEL_PERMISSION), notAccepted},
         false},
        {"not well-formed",
         kUserInformation,
         Before::Nothing,
         TestDtmParameters::Accept,
         _bstr_t(u"<FDT"),
         VARIANT_FALSE,
         {errorText(ERR_INVALID_XML_FORMAT), notAccepted},
         false},
        {"wrong namespace",
         kUserInformation,
         Before::Nothing,
         TestDtmParameters::Accept,
         _bstr_t(u"<FDT xmlns='x-schema:Other.xml'/>"),
         VARIANT_FALSE,
         {lock, errorText(ERR_INVALID_XML_FORMAT), notAccepted, unlock},
         false},
        {"after the frame's lock notice",
         kUserInformation,
         Before::FrameLock,
         TestDtmParameters::Accept,
         good,
         VARIANT_FALSE,
         {},
         false},
        {"after the frame's unlock notice",
         kUserInformation,
         Before::FrameLockAndUnlock,
         TestDtmParameters::Accept,
         good,
         VARIANT_TRUE,
         {lock, save, save, unlock},
         true},
        {"the device part refuses",
         kUserInformation,
         Before::Nothing,
         TestDtmParameters::Refuse,
         good,
         VARIANT_FALSE,
         {lock, unlock},
         true},
        {"the device part throws",
         kUserInformation,
         Before::Nothing,
         TestDtmParameters::Throw,
         good,
         VARIANT_FALSE,
         {lock, "IDtmEvents::OnErrorMessage(SYS-2,device refused the data)", notAccepted, unlock},
         true},
        {"the device part accepts",
         kUserInformation,
         Before::Nothing,
         TestDtmParameters::Accept,
         good,
         VARIANT_TRUE,
         {lock, save, save, unlock},
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new instance for each row, because the user level is given with Config and the number
        // of hook calls must begin at 0.
        TestDtm& dtm = Configured(row.userInformation);
        // Saved: only a change made here makes the unlock ask for a save.
        OnFrame([&] { EXPECT_EQ(dtm.Save(NewStream(), TRUE), S_OK); });
        // Everything logged up to here belongs to earlier rows or to the road of this instance, so
        // the comparison begins at this index.
        const size_t before = m_container->Log().Calls().size();
        VARIANT_BOOL result = VARIANT_TRUE;
        // A value that no row expects, so a lambda that did not get as far as reading the state
        // would be noticed.
        LONG dataSetState = -1;
        OnFrame([&] {
            dtm.SetParametersAnswer(row.hook);
            if (row.before != Before::Nothing)
            {
                EXPECT_EQ(dtm.OnLockDataSet(kSystemTag, nullptr), S_OK);
            }
            VARIANT_BOOL ignored = VARIANT_FALSE;
            if (row.before == Before::FrameLockAndUnlock)
            {
                // This call has an out flag of its own that must not be null. Its value plays no
                // part here.
                EXPECT_EQ(dtm.OnUnlockDataSet(kSystemTag, nullptr, &ignored), S_OK);
            }
            EXPECT_EQ(dtm.SetParameters(nullptr, row.document, &result), S_OK);
            // Read in the same Invoke as the call, before anything posted can change it.
            dataSetState = dtm.GetDataSetState();
        });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(dtm.ParametersCalls(), row.hookCalled ? 1 : 0);
        EXPECT_EQ(dataSetState, row.result == VARIANT_TRUE ? 1 : 0) << "validModified only when accepted";
        std::vector<std::string> frame;
        const std::vector<CCall> calls = m_container->Log().Calls();
        // Only the four kinds of calls a row lists are kept, so other events the instance sends do
        // not disturb the comparison. Their order is kept, since the order is what the rows prove.
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i].Name() == "IFdtContainer::LockDataSet" || calls[i].Name() == "IFdtContainer::UnlockDataSet" ||
                calls[i].Name() == "IFdtContainer::SaveRequest" || calls[i].Name() == "IDtmEvents::OnErrorMessage")
                frame.push_back(DescribeCall(calls[i]));
        EXPECT_EQ(frame, row.frame);
    }

    TestDtm& dtm = Configured();
    TraceCapture trace;
    OnFrame([&] { EXPECT_EQ(dtm.SetParameters(nullptr, good, nullptr), E_POINTER); });
    // The document is traced before the out pointer is checked, so a call that fails with
    // E_POINTER still leaves its document in the trace. The device part is not reached.
    ASSERT_EQ(trace.Entries().size(), 1u);
    EXPECT_NE(trace.Entries()[0].find(u"<DtmDevice fdt:tag='T'/>"), std::u16string::npos) << "the document traced";
    EXPECT_EQ(dtm.ParametersCalls(), 0);
}

TEST_F(DTMBaseEntryPointsTest, TheParameterDocumentListsTheDtmsChannelsWithTheirInformation)
{
    TestDtm& dtm = Configured();
    struct Channel
    {
        std::u16string path;
        // With a failure here the fake refuses its path. The channel is listed all the same, with
        // an empty id.
        HRESULT pathResult;
        LONG modes;
        std::u16string protocols; // empty: none
    };
    const std::u16string oneCategory = u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories>"
                                       u"<fdt:BusCategory busCategory='B-1'/></fdt:BusCategories></FDT>";
    const std::u16string noCategory = u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>";
    // The element as serialised on its own carries the prefix's declaration.
    const std::string kReferences = "<fdt:ChannelReferences xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";
    struct Row
    {
        const char* name;
        std::u16string device; // the DtmDevice element of the document before; empty: as left
        std::vector<Channel> channels;
        std::string references; // the fdt:ChannelReferences element after; empty: none
    };
    // The rows share one instance and depend on their order: the second has to remove the element
    // the first one left. An id is what follows the system tag in the path, so SYS-2/1 gives 1.
    // The flags 5, which is 4 + 1, have two bits set and give two modes. A channel without
    // protocols gets no information element, while one whose protocols name no category gets an
    // element with empty modes.
    const Row rows[] = {
        {"two channels in dictionary order",
         u"",
         {{u"SYS-2/1", S_OK, 0, u""}, {u"SYS-2/2", S_OK, 0, u""}},
         kReferences + "<fdt:ChannelReference idref=\"1\"/><fdt:ChannelReference idref=\"2\"/>"
                       "</fdt:ChannelReferences>"},
        {"no channel: the old element goes, none is made", u"", {}, ""},
        {"flags 5 and one category",
         u"",
         {{u"SYS-2/1", S_OK, 5, oneCategory}},
         kReferences + "<fdt:ChannelReference idref=\"1\"><fdt:ChannelInformation><fdt:BusCategories>"
                       "<fdt:BusCategory busCategory=\"B-1\"/></fdt:BusCategories><fdt:ChannelModes>"
                       "<fdt:ChannelMode channelMode=\"communication\"/><fdt:ChannelMode channelMode=\"processValue\"/>"
                       "</fdt:ChannelModes></fdt:ChannelInformation></fdt:ChannelReference></fdt:ChannelReferences>"},
        {"flags 0, no category",
         u"",
         {{u"SYS-2/1", S_OK, 0, noCategory}},
         kReferences + "<fdt:ChannelReference idref=\"1\"><fdt:ChannelInformation><fdt:ChannelModes/>"
                       "</fdt:ChannelInformation></fdt:ChannelReference></fdt:ChannelReferences>"},
        {"a refused path gives an empty id",
         u"",
         {{u"SYS-2/7", E_FAIL, 0, u""}},
         kReferences + "<fdt:ChannelReference idref=\"\"/></fdt:ChannelReferences>"},
        {"a channel of the internal topology is skipped",
         u"<DtmDevice fdt:tag=''><InternalTopology><fdt:ChannelReference idref='1'/></InternalTopology></DtmDevice>",
         {{u"SYS-2/1", S_OK, 0, u""}, {u"SYS-2/2", S_OK, 0, u""}},
         kReferences + "<fdt:ChannelReference idref=\"2\"/></fdt:ChannelReferences>"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::u16string text;
        OnFrame([&] {
            if (!row.device.empty())
                dtm.Framework(u"test").GetParameterDocument()->LoadTemplate(
                    _bstr_t(u"<FDT xmlns='x-schema:DTMParameterSchema.xml' "
                            u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>" +
                            row.device + u"</FDT>"));
            // The channels of the row before are taken out first; the document, however, stays as
            // that row left it unless the row brings its own.
            dtm.RemoveAllChannels();
            int number = 0;
            for (const Channel& spec : row.channels)
            {
                IFdtChannelPtr channel = FakeChannel::Create();
                FakeChannel::From(channel)->SetChannelPath(spec.path, spec.pathResult);
                FakeChannel::From(channel)->SetChannelModes(spec.modes);
                if (!spec.protocols.empty())
                    FakeChannel::From(channel)->SetSupportedProtocols(spec.protocols);
                // The keys count up by one character, ch1, then ch2, which holds for up to nine
                // channels in a row.
                dtm.AddChannel(_bstr_t(u"ch" + std::u16string(1, static_cast<char16_t>(u'1' + number++))), channel);
            }
            BSTR document = nullptr;
            EXPECT_EQ(dtm.GetParameters(nullptr, &document), S_OK);
            text = document ? std::u16string(document) : std::u16string();
            SysFreeString(document);
        });
        // Parsed so that the one element can be compared as a whole, free of the text around it.
        const IXMLDOMDocument2Ptr parsed = xmltest::Parse(text);
        ASSERT_TRUE(parsed) << Utf16ToUtf8(text);
        // Only a direct child of DtmDevice is selected. The reference inside the internal
        // topology, one level deeper, must not be taken for it.
        const IXMLDOMNodePtr references = xmltest::Select(parsed, u"//DtmDevice/fdt:ChannelReferences");
        EXPECT_EQ(references ? xmltest::Xml(references) : std::string(), row.references) << Utf16ToUtf8(text);
    }
    // The fake channels are let go before the instance ends in TearDown.
    OnFrame([&] { dtm.RemoveAllChannels(); });
}

TEST_F(DTMBaseEntryPointsTest, AParameterDocumentThatDoesNotValidateIsFilteredForTheFdtVersion)
{
    struct Case
    {
        const char* name;
        const char* schemas; // null: no schema directory
        bool flagKept;
    };
    // The flag is taken out just when a schema exists that does not know it. Without schemas
    // nothing can fail to validate, so no filtering takes place and the document goes out
    // unchanged.
    const Case cases[] = {
        {"a schema without the FDT 1.2.1 flag", "parameters", false},
        {"no schemas: handed out as built", nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDtm& dtm = Configured();
        if (c.schemas)
        {
            const std::string directory = std::string(DTM_DTMBASE_FIXTURE_DIR) + "/" + c.schemas;
            ASSERT_TRUE(GetXMLLoader()->AddSchemas(_bstr_t(directory.c_str()),
                                                   {u"FDTDataTypesSchema.xml", u"DTMParameterSchema.xml"}));
        }
        LogCapture log;
        std::u16string text;
        OnFrame([&] {
            // The instance is set to the older version, which by itself would not write the flag.
            // The next step puts it there by hand to make the document invalid under that
            // version's schema.
            dtm.SetFdtVersion(0);
            // The flag of the newer version, as a document built for it carries it.
            dtm.Framework(u"test").GetParameterDocument()->SetModifiedInDevice(true);
            BSTR document = nullptr;
            EXPECT_EQ(dtm.GetParameters(nullptr, &document), S_OK);
            text = document ? std::u16string(document) : std::u16string();
            SysFreeString(document);
        });
        EXPECT_EQ(text.find(u"fdt:modifiedInDevice") != std::u16string::npos, c.flagKept) << Utf16ToUtf8(text);
        EXPECT_NE(text.find(u"<DtmDevice "), std::u16string::npos) << Utf16ToUtf8(text);
        // No error in either case: once filtered the document fits its schema, and without a
        // schema there is nothing it could fail.
        EXPECT_EQ(log.CountContaining(u"Level: 1,"), 0u)
            << (log.Entries().empty() ? "" : Utf16ToUtf8(log.Entries()[0]));
        GetXMLLoader()->ResetSchemaCache();
    }
}

TEST_F(DTMBaseEntryPointsTest, FrameEventsAreAnsweredInEveryStateAndBlockTheDataSetLock)
{
    TestDtm& dtm = Configured();
    // Another tag than the one given to Environment. The notice blocks the lock nevertheless, so
    // it is not compared with the instance's own tag.
    const _bstr_t tag(u"SYS-9");
    OnFrame([&] {
        EXPECT_EQ(dtm.OnLockDataSet(tag, nullptr), S_OK);
        CPersistenceManager& persistence = *dtm.GetPersistenceManager();
        EXPECT_FALSE(persistence.LockDataSet()) << "blocked";
        // With a null out pointer the notice counts as not received: the block stays until a
        // complete call arrives.
        EXPECT_EQ(dtm.OnUnlockDataSet(tag, nullptr, nullptr), E_POINTER);
        EXPECT_FALSE(persistence.LockDataSet()) << "still blocked";
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(dtm.OnUnlockDataSet(tag, nullptr, &result), S_OK);
        // The flag is FALSE although the notice was taken, as the successful lock after it shows.
        // It must not be read as a failure.
        EXPECT_EQ(result, VARIANT_FALSE) << "always";
        EXPECT_TRUE(persistence.LockDataSet()) << "unblocked";
        // Gives the lock back, so that the rest of the test and TearDown begin without one.
        EXPECT_TRUE(persistence.UnlockDataSet());
        // The first and the last state of the numeric order. The change notices ask for no
        // condition and are answered with S_OK in both.
        for (const DTMState state : {DTMState::Up, DTMState::Zombie})
        {
            dtm.Framework(u"test").SetState(state, true, u"");
            EXPECT_EQ(dtm.OnParameterChanged(tag, nullptr), S_OK);
            EXPECT_EQ(dtm.OnChildParameterChanged(tag), S_OK);
        }
    });
}

// ---------------------------------------------------------------------------
// The user-interface services

TEST_F(DTMBaseEntryPointsTest, AControlLocksRegistersAndUnregistersAsItsFlagsSay)
{
    TestDtm& dtm = Configured();
    auto control = CStandInControl::Create(m_frame);
    IDtmActiveXControlPtr held = control.Query<IDtmActiveXControl>();
    struct Row
    {
        const char* name;
        std::function<HRESULT(VARIANT_BOOL*)> call;
        VARIANT_BOOL result;
        const char* frameCall; // the one lock or unlock the frame saw; null: none
    };
    // The rows build on one another: the fourth takes out the control of the first, and the last
    // gives back the lock of the third. A lock is asked for by VARIANT_TRUE, which is -1, so a 1
    // does not lock. Ids are compared without regard to letter case. An unknown id is answered
    // with TRUE, and its unlock is still carried out.
    const Row rows[] = {
        {"register, lock 0",
         [&](VARIANT_BOOL* r) {
             return dtm.RegisterActiveXControl(_bstr_t(u"Prj.Control"), _bstr_t(u"ui-1"), held, 0, r);
         },
         VARIANT_TRUE, nullptr},
        {"register, lock 1 counts as 0",
         [&](VARIANT_BOOL* r) {
             return dtm.RegisterActiveXControl(_bstr_t(u"Prj.Control"), _bstr_t(u"ui-2"), held, 1, r);
         },
         VARIANT_TRUE, nullptr},
        {"register, lock VARIANT_TRUE",
         [&](VARIANT_BOOL* r) {
             return dtm.RegisterActiveXControl(_bstr_t(u"Prj.Control"), _bstr_t(u"ui-3"), held, VARIANT_TRUE, r);
         },
         VARIANT_TRUE, "IFdtContainer::LockDataSet"},
        {"unregister in another letter case",
         [&](VARIANT_BOOL* r) { return dtm.UnregisterActiveXControl(_bstr_t(u"UI-1"), 0, r); }, VARIANT_TRUE, nullptr},
        {"unregister an unknown id, unlock VARIANT_TRUE",
         [&](VARIANT_BOOL* r) { return dtm.UnregisterActiveXControl(_bstr_t(u"ui-9"), VARIANT_TRUE, r); }, VARIANT_TRUE,
         "IFdtContainer::UnlockDataSet"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Locks and unlocks are added up, so that a row which expects one of them also fails if
        // the other was called.
        const size_t locks = FrameCalls("IFdtContainer::LockDataSet") + FrameCalls("IFdtContainer::UnlockDataSet");
        const size_t row0 = row.frameCall ? FrameCalls(row.frameCall) : 0;
        EXPECT_EQ(Flag(row.call), row.result);
        const size_t after = FrameCalls("IFdtContainer::LockDataSet") + FrameCalls("IFdtContainer::UnlockDataSet");
        EXPECT_EQ(after - locks, row.frameCall ? 1u : 0u);
        if (row.frameCall)
        {
            EXPECT_EQ(FrameCalls(row.frameCall), row0 + 1);
        }
    }
    const std::vector<CCall> calls = m_container->Log().Calls();
    std::vector<std::string> closes;
    for (const CCall& call : calls)
        if (call.Name() == "IDtmEvents::OnApplicationClosed")
            closes.push_back(DescribeCall(call));
    // One notice in all: ui-2 and ui-3 are still open, and ui-9 was never registered. The id is
    // given as it was registered, not in the letter case of the call that took it out.
    EXPECT_EQ(closes, std::vector<std::string>{"IDtmEvents::OnApplicationClosed(ui-1)"}) << "ui-1 went";

    // A lock the frame refuses.
    m_container->Script().Queue("IFdtContainer::LockDataSet", {.flag = VARIANT_FALSE});
    OnFrame([&] { dtm.GetPersistenceManager()->UnlockDataSet(); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.LockDataSet(r); }), VARIANT_FALSE);
    OnFrame([&] {
        // The two controls still registered are taken out before the test drops its references to
        // the control.
        dtm.GetUIManager()->UnregisterControl(u"ui-2");
        dtm.GetUIManager()->UnregisterControl(u"ui-3");
    });
    held = nullptr;
    control = {};
}

TEST_F(DTMBaseEntryPointsTest, TheDTMInfoTextsAndItemsOfTheServices)
{
    TestDtm& dtm = Make({.configureLoggerThrows = false, .tag = u"TT-1"});
    OnFrame([&] {
        EXPECT_EQ(dtm.InitNew(), S_OK);
        BSTR info = nullptr;
        EXPECT_EQ(dtm.GetDTMInfo(&info), static_cast<HRESULT>(0x80040210)) << "no device type yet";
        // Even a failed call gives a text that has to be freed.
        EXPECT_EQ(std::u16string(info), u"<DTMInfo/>");
        SysFreeString(info);
        IErrorInfo* error = nullptr;
        // COM keeps the error object per thread, so it has to be fetched in the Invoke that made
        // the failing call. Fetching it also clears it and hands over a reference.
        EXPECT_EQ(GetErrorInfo(0, &error), S_OK) << "the error object on the calling thread";
        if (error)
            error->Release();
    });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.Environment(kSystemTag, Container(), r); }), VARIANT_TRUE);
    // The name is set in the version information here, and that is the name the DTM info must show
    // below.
    const _bstr_t named = devtest::DeviceType(u"deviceTypeId='TMX330'", u"<fdt:VersionInformation name='TMX330'/>");
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm.InitNew(named, r); }), VARIANT_TRUE);
    OnFrame([&] {
        BSTR info = nullptr;
        EXPECT_EQ(dtm.GetDTMInfo(&info), S_OK);
        // Config has not been called yet: the state is Running, and the user level reads observer
        // although no user information was given.
        EXPECT_EQ(Utf16ToUtf8(info), "<DTMInfo state=\"Running\" dataSetState=\"default\" tag=\"TT-1\" name=\"TMX330\" "
                                     "userLevel=\"observer\" isPrivateDialogEnabled=\"0\" modifiedInDevice=\"0\"/>");
        SysFreeString(info);

        VARIANT value;
        VariantInit(&value);
        // The answer is S_OK with an empty variant, so a caller has to look at the type and not at
        // the HRESULT alone.
        EXPECT_EQ(dtm.GetItem(_bstr_t(u"Item"), &value), S_OK);
        EXPECT_EQ(value.vt, VT_EMPTY);
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(dtm.SetItem(_bstr_t(u"Item"), _variant_t(_bstr_t(u"x")), &accepted), S_OK);
        EXPECT_EQ(accepted, VARIANT_TRUE);

        BSTR text = nullptr;
        EXPECT_EQ(dtm.GetText(_bstr_t(u"IDS_NONE"), &text), S_OK);
        // A text id that cannot be resolved comes back as the id itself with two number signs in
        // front, so a missing text is visible on the screen.
        EXPECT_EQ(std::u16string(text), u"##IDS_NONE");
        SysFreeString(text);
        // A marker that is not null, so the null checked below must have been written by the call.
        // It is not a real text and must not be freed.
        BSTR version = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(dtm.GetVersionInfo(&version), S_OK);
        EXPECT_EQ(version, nullptr) << "empty: null";
    });
}

TEST_F(DTMBaseEntryPointsTest, EveryServiceAnswersANullOutPointerAfterItsTrace)
{
    TestDtm& dtm = Configured();
    auto control = CStandInControl::Create(m_frame);
    IDtmActiveXControlPtr held = control.Query<IDtmActiveXControl>();
    const _bstr_t text(u"x");
    struct Row
    {
        const char* name;
        std::function<HRESULT()> call;
        // The name expected in the single trace entry. It shows that the call got as far as its
        // trace before the null pointer ended it.
        const char16_t* trace; // null: no trace
    };
    // The casts give the null pointer a type, so that it is clear which overload is called where a
    // name has more than one.
    const Row rows[] = {
        {"GetText", [&] { return dtm.GetText(text, nullptr); }, nullptr},
        {"LockDataSet", [&] { return dtm.LockDataSet(static_cast<VARIANT_BOOL*>(nullptr)); },
         u"CDTMBase::_LockDataSet"},
        {"UnlockDataSet", [&] { return dtm.UnlockDataSet(static_cast<VARIANT_BOOL*>(nullptr)); },
         u"CDTMBase::_UnlockDataSet"},
        {"GetVersionInfo", [&] { return dtm.GetVersionInfo(static_cast<BSTR*>(nullptr)); },
         u"CDTMBase::_GetVersionInfo"},
        {"GetDTMInfo", [&] { return dtm.GetDTMInfo(nullptr); }, u"CDTMBase::_GetDTMInfo"},
        {"GetItem", [&] { return dtm.GetItem(text, static_cast<VARIANT*>(nullptr)); }, nullptr},
        {"SetItem", [&] { return dtm.SetItem(text, _variant_t(text), nullptr); }, nullptr},
        {"RegisterActiveXControl", [&] { return dtm.RegisterActiveXControl(text, text, held, 0, nullptr); },
         u"CDTMBase::_RegisterActiveXControl"},
        {"UnregisterActiveXControl", [&] { return dtm.UnregisterActiveXControl(text, 0, nullptr); },
         u"CDTMBase::_UnregisterActiveXControl"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new capture for each row, so that the count of one or none belongs to this call alone.
        TraceCapture log;
        OnFrame([&] { EXPECT_EQ(row.call(), E_POINTER); });
        const std::vector<std::u16string> entries = log.Entries();
        ASSERT_EQ(entries.size(), row.trace ? 1u : 0u);
        if (row.trace)
        {
            EXPECT_NE(entries[0].find(row.trace), std::u16string::npos);
        }
    }
    // The pointer is checked before the work is done: the call to register had a valid control and
    // an id, and still left no control behind.
    OnFrame([&] { EXPECT_FALSE(dtm.GetUIManager()->HasOpenControls()) << "nothing registered"; });
    held = nullptr;
    control = {};
}

} // namespace
