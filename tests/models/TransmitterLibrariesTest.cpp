// The three transmitter libraries as a frame meets them: registered by dtmreg
// in a private class registry beside the satellite library, created by class
// id and ProgIDs on a frame thread, asked for their interfaces, given new and
// stored data sets, languages and functions through their FDT interfaces, and
// unloadable once their last object is gone.
#include "models/TMX310/TMX310Identity.h"
#include "models/TMX330/TMX330Identity.h"
#include "models/TMX370/TMX370Identity.h"

#include "tests/devices/transmitter/TransmitterCatalogue.h"
#include "tests/models/DeviceLibrariesRig.h"

#include "host/FrameRelease.h"
#include "host/ParentHartChannel.h"
#include "host/SimTransmitter.h"
#include "host/StandInControl.h"

#include "framework/documents/ViewDataRequest.h"

#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtControlInterfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

DTM_DECLARE_MODULE(CComModule)

namespace {

// The order matters: the tests pair this table with m_paths by index, so m_paths[0] is the TMX310
// library and m_paths[1] the TMX330 one. An entry moved here changes which library the
// unregistration test removes.
const Library kLibraries[] = {
    {kTMX310Identity, TMX310_PATH},
    {kTMX330Identity, TMX330_PATH},
    {kTMX370Identity, TMX370_PATH},
};

/// A control that only counts its references; on the stack, so never deleted.
class CountingControl final : public IDispatchImpl<IDtmActiveXControl>
{
public:
    // The out pointer is cleared before the interface id is looked at, so a refused query leaves
    // null and not the caller's old value, as COM demands.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        // These three ids share a single pointer, because IDtmActiveXControl derives from
        // IDispatch and that from IUnknown. An id missing here would make the framework's query
        // for it fail with E_NOINTERFACE.
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IDtmActiveXControl)
            return E_NOINTERFACE;
        *object = static_cast<IDtmActiveXControl*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    // Neither call is needed to register or unregister a control, which is the sole use of this
    // class here.
    HRESULT Init(BSTR, BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }

    ULONG References() const { return m_refs.load(); }

private:
    // Starts at 1 for the test's own hold on the object, so a balanced user brings the count back
    // to 1, not to 0. It is atomic because references are taken in code run through OnFrame while
    // the test body reads the count outside it.
    std::atomic<ULONG> m_refs{1};
};

class TransmitterLibrariesTest : public DeviceLibrariesTest
{
protected:
    TransmitterLibrariesTest() : DeviceLibrariesTest(kLibraries) {}
};

// Walks the libraries one at a time, and each object ends before the next is created, so the two
// unload answers in a round concern that round's library alone. The module must refuse to unload
// between Create and End, and agree once End has dropped the object.
TEST_F(TransmitterLibrariesTest, EachModelIsCreatedByItsClassIdAndBothProgIdsAndUnloadsAfterTheRelease)
{
    RegisterAll();
    for (size_t i = 0; i < std::size(kLibraries); ++i)
    {
        const ModelIdentity& identity = kLibraries[i].identity;
        SCOPED_TRACE(Narrow(identity.moduleName));
        EXPECT_EQ(ClassOf(identity.progId), identity.classId);
        EXPECT_EQ(ClassOf(identity.versionIndependentProgId), identity.classId);
        IDtmPtr dtm = Create(identity.classId);
        ASSERT_TRUE(dtm);
        EXPECT_EQ(CanUnloadNow(m_paths[i]), S_FALSE) << "an object lives";
        Enable(dtm);
        End(dtm);
        EXPECT_EQ(CanUnload(m_paths[i]), S_OK) << "the last object went with its release";
    }
}

// Registers the first two libraries and then takes the first one out again. TMX310 must lose both
// ProgIDs and its class, while the entries of TMX330 stay usable.
TEST_F(TransmitterLibrariesTest, AnUnregisteredModelIsNotCreatedWhileItsNeighbourStillIs)
{
    Register(m_paths[0]);
    Register(m_paths[1]);
    // Unregistered after the neighbour was registered, so that an unregistration which removes too
    // much would have the neighbour's entries to damage. The checks on TMX330 below would then
    // fail.
    Register(m_paths[0], "unregister");
    EXPECT_EQ(ClassOf(kTMX310Identity.progId), GUID_NULL);
    EXPECT_EQ(ClassOf(kTMX310Identity.versionIndependentProgId), GUID_NULL);
    EXPECT_FALSE(Create(kTMX310Identity.classId, REGDB_E_CLASSNOTREG));
    EXPECT_EQ(ClassOf(kTMX330Identity.progId), kTMX330Identity.classId);
    EXPECT_EQ(ClassOf(kTMX330Identity.versionIndependentProgId), kTMX330Identity.classId);
    IDtmPtr dtm = Create(kTMX330Identity.classId);
    ASSERT_TRUE(dtm);
    Enable(dtm);
    End(dtm);
}

TEST_F(TransmitterLibrariesTest, TheInterfaceTableAnswersOneIdentityAndIDispatchAsIDtm)
{
    RegisterAll();
    for (const Library& library : kLibraries)
    {
        SCOPED_TRACE(Narrow(library.identity.moduleName));
        IDtmPtr dtm = Create(library.identity.classId);
        ASSERT_TRUE(dtm);
        // The core interface id comes from the model's identity and the other ids are common to
        // the three libraries, so the list is built anew in each round. IFdtContainer stands in a
        // list of its own, as it is an interface that a frame implements and not a DTM.
        ExpectInterfaces(dtm,
                         {library.identity.coreInterfaceId, uuidof<IDtm>(), uuidof<IDtmActiveXInformation>(),
                          uuidof<IDTMBaseServices>(), uuidof<IDtmInformation>(), uuidof<IDtmParameter>(),
                          uuidof<IDtmOnlineParameter>(), uuidof<IFdtEvents>(), uuidof<IPersistStreamInit>(),
                          uuidof<IUIServices>()},
                         {uuidof<IFdtContainer>()});
        Enable(dtm);
        End(dtm);
    }
}

TEST_F(TransmitterLibrariesTest, OnlyTheModelsOwnDeviceTypeIsAccepted)
{
    RegisterAll();
    struct Case
    {
        const char* name;
        const char16_t* deviceType;
        bool accepted;
    };
    // The comparison is exact: a change of case or one trailing blank is enough for a refusal, and
    // so is the valid name of a sibling model. The empty and the null name are separate cases
    // because they reach InitNew as different input.
    const Case cases[] = {
        {"own name", u"TMX330", true},     {"lower case", u"tmx330", false}, {"trailing blank", u"TMX330 ", false},
        {"other model", u"TMX370", false}, {"empty name", u"", false},       {"no name", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new object, so a refused or accepted InitNew cannot colour the next
        // case.
        IDtmPtr dtm = Create(kTMX330Identity.classId);
        ASSERT_TRUE(dtm);
        Enable(dtm);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->InitNew(DeviceTypeNamed(c.deviceType), r); }),
                  c.accepted ? VARIANT_TRUE : VARIANT_FALSE);
        // Config is asked only of an object that has a data set. The refused ones go straight to
        // End, which also shows that an object without a data set can be released.
        if (c.accepted)
        {
            EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Config(kUserInformation, r); }), VARIANT_TRUE);
        }
        End(dtm);
    }
    // The cases above use TMX330 alone. This loop brings up one object of each library, so a model
    // that refused its own name would show here.
    for (const Library& library : kLibraries)
    {
        SCOPED_TRACE(Narrow(library.identity.moduleName));
        IDtmPtr dtm = Running(library.identity);
        ASSERT_TRUE(dtm);
        End(dtm);
    }
}

TEST_F(TransmitterLibrariesTest, TheFunctionsOfferOfflineParameterizationInEveryInstanceAndEveryLanguage)
{
    RegisterAll();
    IDtmPtr first = Running(kTMX330Identity);
    ASSERT_TRUE(first);
    IDtmPtr second = Running(kTMX330Identity);
    ASSERT_TRUE(second);
    // std::addressof is needed because _com_ptr_t overloads the & operator, which would release
    // the interface it holds. Both instances are alive while their functions are read, so the
    // second one's list cannot depend on the first having gone.
    for (const IDtmPtr* dtm : {std::addressof(first), std::addressof(second)})
    {
        const std::u16string functions = Functions(*dtm);
        EXPECT_NE(functions.find(u"OfflineParameterize"), std::u16string::npos) << "[" << Narrow(functions) << "]";
        EXPECT_NE(functions.find(u"functionId=\"2\""), std::u16string::npos) << Narrow(functions);
    }

    // The events are counted from here, since bringing up the two instances may already have
    // raised some. If before is 1, the count is 3 after the first 1031 and must still be 3 after
    // the repeated 1031 and the refused 1036.
    const size_t before = FrameCalls("IDtmEvents::OnFunctionChanged");
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1031, r); }), VARIANT_TRUE);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), before + 2) << "the hook's and the entry point's";
    EXPECT_NE(Functions(first).find(u"OfflineParameterize"), std::u16string::npos);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1031, r); }), VARIANT_TRUE);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), before + 2) << "a second 1031 changes nothing";
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1036, r); }), VARIANT_FALSE);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), before + 2);
    // A refused language must not block a later change: 1033 is accepted right after 1036 was
    // turned down.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1033, r); }), VARIANT_TRUE);

    const size_t dialogs = FrameCalls("IFdtDialog::UserDialog");
    // The neighbours of the listed id 2 on either side. A check that tested a range, or merely
    // that an id was present, would let one of them through.
    for (const char16_t* id : {u"1", u"3"})
    {
        std::u16string call(u"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
                            u"xmlns:func='x-schema:DTMFunctionsSchema.xml'><FDTFunctionCall func:functionId='");
        call += id;
        call += u"'/></FDT>";
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->InvokeFunctionRequest(_bstr_t(u"i1"), _bstr_t(call), r); }),
                  VARIANT_FALSE);
    }
    EXPECT_EQ(FrameCalls("IFdtDialog::UserDialog"), dialogs) << "not listed: refused before any hook";
    End(first);
    End(second);
}

TEST_F(TransmitterLibrariesTest, ASavedDataSetLoadsIntoANewInstanceOfItsModel)
{
    RegisterAll();
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    IStream* raw = nullptr;
    // With a null handle and TRUE the stream allocates its own memory and frees it with its last
    // release, so the test has no buffer to clean up.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
    // The false attaches the pointer without an AddRef: it takes over the one reference that the
    // creation returned. With true the stream would keep one reference too many and leak.
    _com_ptr_t<IStream> stream(raw, false);
    // The interface is queried, used and dropped inside the lambda, so its reference is gone
    // before End releases the object.
    OnFrame([&] {
        _com_ptr_t<IPersistStreamInit> persist(dtm);
        EXPECT_EQ(persist->Save(stream, TRUE), S_OK);
        CLSID clsid{};
        EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
        // A frame stores this id with the data and creates the object from it when loading, so it
        // has to be the class registered for the model.
        EXPECT_EQ(clsid, kTMX330Identity.classId);
    });
    End(dtm);

    // Created after the first object has ended, so what it holds can have come from the stream
    // alone.
    IDtmPtr loaded = Create(kTMX330Identity.classId);
    ASSERT_TRUE(loaded);
    OnFrame([&] {
        // Save leaves the position behind the written data, and a Load from there would find
        // nothing. A failed assertion returns from the lambda only: it skips the Load, but the
        // test body goes on.
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
        _com_ptr_t<IPersistStreamInit> persist(loaded);
        EXPECT_EQ(persist->Load(stream), S_OK);
    });
    // Load takes the place of InitNew here; Environment and Config follow on the object without
    // any device type being named.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return loaded->Environment(_bstr_t(u"SYS-2"), Container(), r); }),
              VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return loaded->Config(kUserInformation, r); }), VARIANT_TRUE)
        << "the stored device type is the model's";
    End(loaded);
}

TEST_F(TransmitterLibrariesTest, TagAndAddressGoThroughTheParametersAndTheSavedDataSet)
{
    RegisterAll();
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    // This first document is the template for each later edit. The two assertions below guard it:
    // if the tag or the address were not found exactly once, the replacements would not produce
    // the intended documents.
    const std::u16string fresh = Parameters(dtm);
    SCOPED_TRACE(Narrow(fresh));
    ASSERT_EQ(Count(fresh, u"fdt:tag=\"TMX330\""), 1u) << "a new data set's tag is the model's";
    ASSERT_EQ(Count(fresh, u"slaveAddress=\"0\""), 1u);
    // Edits the fresh document and not the current one, so the texts to replace are there whatever
    // was set before. For example, TT-101 and 5 turn fdt:tag="TMX330" into fdt:tag="TT-101" and
    // slaveAddress="0" into slaveAddress="5".
    const auto edited = [&](std::u16string_view tag, std::u16string_view address) {
        std::u16string text = Replaced(fresh, u"fdt:tag=\"TMX330\"", u"fdt:tag=\"" + std::u16string(tag) + u"\"");
        return Replaced(text, u"slaveAddress=\"0\"", u"slaveAddress=\"" + std::u16string(address) + u"\"");
    };
    const auto holds = [&](const IDtmPtr& object, std::u16string_view tag, std::u16string_view address) {
        const std::u16string now = Parameters(object);
        EXPECT_EQ(Count(now, u"fdt:tag=\"" + std::u16string(tag) + u"\""), 1u) << Narrow(now);
        EXPECT_EQ(Count(now, u"slaveAddress=\"" + std::u16string(address) + u"\""), 1u) << Narrow(now);
    };

    // Both values differ from those of a new data set, so a setter that did nothing, or a load
    // that fell back to the defaults, would be noticed.
    EXPECT_EQ(SetParameters(dtm, edited(u"TT-101", u"5")), VARIANT_TRUE);
    holds(dtm, u"TT-101", u"5");
    // One past the largest value of a byte, no digits at all, and a letter. Each refused document
    // also carries the new tag TT-999, and the check afterwards still expects TT-101: a bad
    // address must reject the document as a whole, without its tag slipping in.
    for (const char16_t* refused : {u"256", u"", u"x"})
    {
        SCOPED_TRACE(Narrow(refused));
        EXPECT_EQ(SetParameters(dtm, edited(u"TT-999", refused)), VARIANT_FALSE);
        holds(dtm, u"TT-101", u"5");
    }

    IStream* raw = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
    _com_ptr_t<IStream> stream(raw, false);
    OnFrame([&] { EXPECT_EQ(_com_ptr_t<IPersistStreamInit>(dtm)->Save(stream, TRUE), S_OK); });
    End(dtm);

    IDtmPtr loaded = Create(kTMX330Identity.classId);
    ASSERT_TRUE(loaded);
    OnFrame([&] {
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(_com_ptr_t<IPersistStreamInit>(loaded)->Load(stream), S_OK);
    });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return loaded->Environment(_bstr_t(u"SYS-2"), Container(), r); }),
              VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return loaded->Config(kUserInformation, r); }), VARIANT_TRUE);
    // Setting 5 and TT-101 on the first object and reading them from the second proves the round
    // trip through the stream, as the first has already ended.
    holds(loaded, u"TT-101", u"5");
    End(loaded);
}

TEST_F(TransmitterLibrariesTest, FirstOperationHasNothingToDo)
{
    RegisterAll();
    IDtmPtr dtm = Create(kTMX330Identity.classId);
    ASSERT_TRUE(dtm);
    OnFrame([&] {
        // Asked before Enable, on an object that has just been created, so the answer may not
        // depend on an environment or a data set.
        _com_ptr_t<IDtmOnlineParameter> online(dtm);
        ASSERT_TRUE(online);
        // Starts as the opposite of the expected answer. A method that returned S_OK without
        // writing the flag would fail the check below.
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(online->FirstOperation(_bstr_t(u""), &result), S_OK);
        EXPECT_EQ(result, VARIANT_FALSE);
        EXPECT_EQ(online->FirstOperation(_bstr_t(u""), nullptr), E_POINTER);
    });
    Enable(dtm);
    End(dtm);
}

TEST_F(TransmitterLibrariesTest, TheContainerIsBackAtItsCountAfterTheRelease)
{
    RegisterAll();
    // COM has no call that reads a reference count, so it is taken from the value Release returns
    // after a matching AddRef. With 3 references the AddRef makes 4 and the Release returns 3. The
    // pair runs on the frame, like the other direct interface calls.
    const auto references = [&] {
        ULONG count = 0;
        OnFrame([&] {
            Container()->AddRef();
            count = Container()->Release();
        });
        return count;
    };
    // Taken before the DTM exists. A reference that the object kept to the container after its End
    // would make the second reading at least before + 1.
    const ULONG before = references();
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    End(dtm);
    EXPECT_EQ(references(), before);
}

TEST_F(TransmitterLibrariesTest, EachModelDescribesItselfAndOffersItsOwnUserInterface)
{
    RegisterAll();
    // Function 2 is the one that the function list offers as OfflineParameterize, so the ProgId
    // returned for this call is that of the model's own user interface.
    const _bstr_t offline(u"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
                          u"xmlns:func='x-schema:DTMFunctionsSchema.xml'><FDTFunctionCall func:functionId='2'/></FDT>");
    for (const Library& library : kLibraries)
    {
        const ModelIdentity& identity = library.identity;
        SCOPED_TRACE(Narrow(identity.moduleName));
        IDtmPtr dtm = Running(identity);
        ASSERT_TRUE(dtm);
        std::u16string information;
        std::u16string progId;
        // Both interface pointers live in the lambda and are released with it, while the two texts
        // are copied out for the checks. No reference is left over when End is reached.
        OnFrame([&] {
            _com_ptr_t<IDtmInformation> info(dtm);
            ASSERT_TRUE(info);
            BSTR text = nullptr;
            EXPECT_EQ(info->GetInformation(&text), S_OK);
            information = TakeText(text);
            _com_ptr_t<IDtmActiveXInformation> activeX(dtm);
            ASSERT_TRUE(activeX);
            // The variable is used for a second out parameter. Without the reset, a call that
            // failed to write it would pass the first text on again.
            text = nullptr;
            EXPECT_EQ(activeX->GetActiveXProgId(offline, &text), S_OK);
            progId = TakeText(text);
        });
        SCOPED_TRACE(Narrow(information));
        const std::u16string dtmName = u"name=\"" + std::u16string(identity.dtmName) + u"\"";
        const std::u16string deviceName = u"name=\"" + std::u16string(identity.deviceTypeName) + u"\"";
        EXPECT_EQ(Count(information, dtmName), 1u);
        EXPECT_EQ(Count(information, deviceName), 1u);
        EXPECT_EQ(Count(information, u"<fdt:DtmDeviceType"), 1u);
        // The blank after the element name keeps longer names that begin the same way out of the
        // count.
        EXPECT_EQ(Count(information, u"<fdt:BusCategory "), 1u);
        EXPECT_EQ(Count(information, u"<fdt:LanguageId"), 1u);
        EXPECT_EQ(progId, identity.userInterfaceProgId);
        End(dtm);
    }
}

TEST_F(TransmitterLibrariesTest, ARegisteredControlIsBackAtItsCountAfterItsUnregistration)
{
    RegisterAll();
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    // Lives on the stack of the test, so each reference to it must be given back before the test
    // returns. That is why the count is checked here and not left to the object.
    CountingControl control;
    OnFrame([&] {
        _com_ptr_t<IDTMBaseServices> services(dtm);
        ASSERT_TRUE(services);
        VARIANT_BOOL result = VARIANT_FALSE;
        // The invoke id i7 ties the two calls together: the unregistration names no control, so
        // the framework has to find the pointer again by this id and release it.
        EXPECT_EQ(services->RegisterActiveXControl(_bstr_t(kTMX330Identity.userInterfaceProgId), _bstr_t(u"i7"),
                                                   &control, VARIANT_FALSE, &result),
                  S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_GT(control.References(), 1u) << "the framework keeps the control";
        EXPECT_EQ(services->UnregisterActiveXControl(_bstr_t(u"i7"), VARIANT_FALSE, &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
    });
    // The count is read after the drain, because a release may still be waiting on the frame when
    // the unregistration returns.
    m_frame.Drain();
    EXPECT_EQ(control.References(), 1u);
    End(dtm);
    // Checked a second time because the end of the DTM could release the control once more. The
    // count would then be 0, one less than the test's own hold.
    EXPECT_EQ(control.References(), 1u);
}

/// The connect requests the channel received.
std::vector<CChannelRequestRecord> Connects(CParentHartChannel& channel)
{
    // The search is case-sensitive, which keeps disconnects out: "DisconnectRequest" contains
    // "connectRequest" with a small c and so does not match.
    std::vector<CChannelRequestRecord> connects;
    for (const CChannelRequestRecord& request : channel.ChannelLog().Requests())
        if (request.method.find("ConnectRequest") != std::string::npos)
            connects.push_back(request);
    return connects;
}

TEST_F(TransmitterLibrariesTest, SetCommunicationConnectsTheDeviceAndTheReleaseEndsWithOneSignal)
{
    RegisterAll();
    auto channel = CParentHartChannel::Create(&m_frame);
    // The device is on the bus before the channel is handed over, since SetCommunication starts
    // the connect by itself.
    channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
    // VARIANT_TRUE means that the channel was taken, not that the device is connected. The
    // connection is reported later through OnOnlineStateChanged, so the test waits for that event
    // before it looks at the requests.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->SetCommunication(communication, r); }), VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", 1)) << "connected";
    const std::vector<CChannelRequestRecord> connects = Connects(*channel.operator->());
    ASSERT_EQ(connects.size(), 1u);
    // The tag and address 0 are those of a new data set. The connect request is thus filled from
    // the DTM's parameters, which nobody has edited here.
    EXPECT_EQ(connects[0].tag, u"TMX330");
    EXPECT_EQ(connects[0].shortAddress, BYTE{0});

    // Online: a download succeeds, an upload too once the frame grants the lock.
    _com_ptr_t<IDtmOnlineParameter> online(dtm);
    // The return value only says that the request was accepted. The outcome arrives in
    // OnDownloadFinished, whose first argument repeats the invoke id d1 and whose second is the
    // success flag.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->DownloadRequest(_bstr_t(u"d1"), _bstr_t(u""), r); }),
              VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnDownloadFinished", 1));
    const CCall finished = m_container->Log().Calls("IDtmEvents::OnDownloadFinished").at(0);
    EXPECT_EQ(finished.Text(0), u"d1");
    EXPECT_EQ(finished.Arguments().at(1).NumberValue(), VARIANT_TRUE);

    // The release takes three steps in a fixed order: the prepare call, the wait for its event,
    // then ReleaseCommunication. The disconnect is already in the channel's log when the event
    // arrives, which the count below relies on.
    EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, dtm), VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", 1));
    size_t disconnects = 0;
    for (const CChannelRequestRecord& request : channel->ChannelLog().Requests())
        disconnects += request.method.find("DisconnectRequest") != std::string::npos;
    EXPECT_EQ(disconnects, 1u);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->UploadRequest(_bstr_t(u"u1"), _bstr_t(u""), r); }),
              VARIANT_FALSE)
        << "the stopped worker would never run it";
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
    // Drained before counting, so that a second signal or a late upload event would have had its
    // chance to arrive.
    m_frame.Drain();
    EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication"), 1u);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnUploadFinished"), 0u);
    // online is one more reference to the DTM, so it is cleared before End, which expects to let
    // go of the object. The reference to the channel goes with it.
    online = nullptr;
    communication = nullptr;
    End(dtm);
}

TEST_F(TransmitterLibrariesTest, ADownloadAfterARefusedConnectFailsWithItsMessageAndDialog)
{
    RegisterAll();
    auto channel = CParentHartChannel::Create(&m_frame);
    channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
    // Queued before SetCommunication, whose connect is the first request of that kind, so the
    // fault hits that one.
    channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect),
                            CChannelFault{.content = AnswerContent::MissingReference});
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    _com_ptr_t<IDtmOnlineParameter> online(dtm);
    // A null result pointer is reported as E_POINTER even without communication, where a valid
    // pointer gets VARIANT_FALSE.
    OnFrame([&] { EXPECT_EQ(online->DownloadRequest(_bstr_t(u"d0"), _bstr_t(u""), nullptr), E_POINTER); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->DownloadRequest(_bstr_t(u"d0"), _bstr_t(u""), r); }),
              VARIANT_FALSE)
        << "no worker before communication is set";

    IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
    // Still VARIANT_TRUE although the connect is going to fail, because the answer comes after the
    // call has returned. The following download is accepted for the same reason and fails in its
    // event.
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->SetCommunication(communication, r); }), VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->DownloadRequest(_bstr_t(u"d1"), _bstr_t(u""), r); }),
              VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnDownloadFinished", 1));
    const CCall finished = m_container->Log().Calls("IDtmEvents::OnDownloadFinished").at(0);
    EXPECT_EQ(finished.Text(0), u"d1");
    EXPECT_EQ(finished.Arguments().at(1).NumberValue(), VARIANT_FALSE);
    const std::vector<CCall> errors = m_container->Log().Calls("IDtmEvents::OnErrorMessage");
    ASSERT_FALSE(errors.empty());
    // The last message is checked, not their number, as the refused connect may have reported one
    // of its own before the download did.
    EXPECT_EQ(errors.back().Text(1), u"Download failed!");
    const std::vector<CCall> dialogs = m_container->Log().Calls("IFdtDialog::UserDialog");
    // Exactly one dialog: neither the refused request d0 nor the failed connect may open one, only
    // the failed download.
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string dialog = Utf16ToUtf8(std::u16string(dialogs[0].Text(1)));
    EXPECT_NE(dialog.find("Tutorial DTM"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Download failed. Please ensure that the DTM is online"), std::string::npos) << dialog;
    EXPECT_EQ(FrameCalls("IDtmEvents::OnOnlineStateChanged"), 0u);

    // With no connection to end, the preparation must still succeed and still raise its event. A
    // frame waiting for that event would otherwise hang.
    EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, dtm), VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", 1));
    for (const CChannelRequestRecord& request : channel->ChannelLog().Requests())
        EXPECT_EQ(request.method.find("DisconnectRequest"), std::string::npos) << "offline: no disconnect";
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
    online = nullptr;
    communication = nullptr;
    End(dtm);
}

TEST_F(TransmitterLibrariesTest, EveryReadGroupAndAWriteAreAnsweredThroughABoundControlByEachModel)
{
    RegisterAll();
    // A table of its own instead of kLibraries, because each identity has to be paired with the
    // simulator model that answers for it.
    const std::array<std::pair<const ModelIdentity*, CSimTransmitter::Model>, 3> models = {{
        {&kTMX310Identity, CSimTransmitter::Model::TMX310},
        {&kTMX330Identity, CSimTransmitter::Model::TMX330},
        {&kTMX370Identity, CSimTransmitter::Model::TMX370},
    }};
    std::array<_bstr_t, CViewDataRequest::AttributeCount> none;
    none.fill(_bstr_t(u"None"));
    const std::u16string readDocument(CViewDataRequest::Build(none).view());
    // A copy of the read attributes in which the first alone is changed, so the write document
    // differs from the read document in one value and the rest stay "None".
    std::array<_bstr_t, CViewDataRequest::AttributeCount> unprotect = none;
    unprotect[0] = _bstr_t(u"00");
    const std::u16string writeDocument(CViewDataRequest::Build(unprotect).view());

    for (const auto& [identity, model] : models)
    {
        SCOPED_TRACE(Narrow(identity->deviceTypeName));
        auto channel = CParentHartChannel::Create(&m_frame);
        auto device = std::make_shared<CSimTransmitter>(model, catalogue::DistinctOptions());
        catalogue::GiveDistinctState(*device);
        channel->Bus().Attach(device);
        IDtmPtr dtm = Running(*identity);
        ASSERT_TRUE(dtm);
        // The simulator listens on its own polling address while a new data set says 0. The
        // address is therefore written into the parameters first, before SetCommunication sends
        // the connect request.
        const std::u16string address = Utf8ToUtf16(std::to_string(catalogue::DistinctOptions().pollingAddress));
        EXPECT_EQ(
            SetParameters(dtm, Replaced(Parameters(dtm), u"slaveAddress=\"0\"", u"slaveAddress=\"" + address + u"\"")),
            VARIANT_TRUE);
        auto control = CStandInControl::Create(m_frame);
        control->EnableBinding(u"PrjLQT50PHDTM.UserCntrl");
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) {
                      return control->Init(_bstr_t(u"ui-1"), _bstr_t(u"<FDT/>"), IUnknownPtr(dtm), r);
                  }),
                  VARIANT_TRUE);
        // The container and its log serve all three rounds, so the event of an earlier model is
        // still counted. Waiting for a fixed 1 would return at once in the second round, before
        // that model is online.
        const size_t online = FrameCalls("IDtmEvents::OnOnlineStateChanged");
        IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->SetCommunication(communication, r); }), VARIANT_TRUE);
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", online + 1));

        // The answer of the next request with a view or response-code reason; the
        // state notices in between are not the request's.
        const auto answerAfter = [&](size_t mark) {
            for (size_t count = mark + 1; control->Log().WaitForCalls("IUpdateUI::UpdateUI", count); ++count)
            {
                const CCall call = control->Log().Calls("IUpdateUI::UpdateUI").at(count - 1);
                if (call.Number(0) >= 100)
                    return Answer{call.Number(0), call.Text(1)};
            }
            ADD_FAILURE() << "no answer";
            return Answer{};
        };
        for (const catalogue::ExpectedRead& expected : catalogue::ReadCatalogue(model))
        {
            SCOPED_TRACE("group " + std::to_string(expected.group));
            // Taken before the request is sent. Taken later, it could already include the answer,
            // and the search would start behind it. Each answer is awaited before the next group
            // is asked, so two answers cannot be mixed up.
            const size_t mark = control->Log().Calls("IUpdateUI::UpdateUI").size();
            std::u16string immediate;
            OnFrame([&] {
                EXPECT_EQ(control->ReadRequest(Utf8ToUtf16(std::to_string(expected.group)), readDocument, &immediate),
                          S_OK);
            });
            const Answer answer = answerAfter(mark);
            EXPECT_EQ(answer.reason, expected.reason);
            EXPECT_EQ(ValuesOf(answer), expected.values);
        }
        const size_t mark = control->Log().Calls("IUpdateUI::UpdateUI").size();
        std::u16string immediate;
        // The write goes through the same path as the reads, but its answer carries the reason
        // 3000 and a response code in place of device values.
        OnFrame([&] { EXPECT_EQ(control->WriteRequest(u"8", writeDocument, &immediate), S_OK); });
        const Answer written = answerAfter(mark);
        EXPECT_EQ(written.reason, 3000);
        EXPECT_EQ(ValuesOf(written), ResponseCode("0"));

        const size_t prepared = FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication");
        EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, dtm), VARIANT_TRUE);
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", prepared + 1));
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
        // The control was given the DTM in Init, so it is told to release and its pointer is
        // cleared before End. The channel is dropped last, after the DTM that used it.
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return control->PrepareToRelease(r); }), VARIANT_TRUE);
        communication = nullptr;
        control = {};
        End(dtm);
        channel = {};
    }
}

// A plain test without the fixture: it creates no object and needs neither registration nor a
// frame, just the built library of each entry.
TEST(TransmitterLibraryExports, OnlyTheEntryPoints)
{
    for (const Library& library : kLibraries)
        ExpectComponentExports(library.built);
}

} // namespace
