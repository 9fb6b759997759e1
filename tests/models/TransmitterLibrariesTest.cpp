// The three transmitter libraries as a frame meets them: registered by dtmreg
// in a private class registry beside the satellite library, created by class
// id and ProgIDs on a frame thread, asked for their interfaces, given new and
// stored data sets, languages and functions through their FDT interfaces, and
// unloadable once their last object is gone.
#include "devices/common/ModelIdentity.h"
#include "models/TMX310/TMX310Identity.h"
#include "models/TMX330/TMX330Identity.h"
#include "models/TMX370/TMX370Identity.h"

#include "tests/devices/transmitter/TransmitterCatalogue.h"
#include "tests/framework/documents/DeviceTypeTestSupport.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include "host/FrameThread.h"
#include "host/ParentHartChannel.h"
#include "host/SimTransmitter.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"

#include "framework/documents/ViewDataRequest.h"

#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComModule.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Stream.h"
#include "platform/com/Utf.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/fdt/FdtInterfaceIds.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

DTM_DECLARE_MODULE(CComModule)

namespace {

struct Library
{
    const ModelIdentity& identity;
    const char* built; // the built library file
};

const Library kLibraries[] = {
    {kTMX310Identity, TMX310_PATH},
    {kTMX330Identity, TMX330_PATH},
    {kTMX370Identity, TMX370_PATH},
};

constexpr DWORD kInprocServer = 0x17;
const _bstr_t kUserInformation(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>");

std::string Narrow(std::u16string_view text)
{
    return Utf16ToUtf8(std::u16string(text));
}

/// A device-type document naming `name` (no name at all when null).
_bstr_t DeviceTypeNamed(const char16_t* name)
{
    std::u16string children;
    if (name)
    {
        children = u"<fdt:VersionInformation name='";
        children += name;
        children += u"' vendor='Korvalent Instrumentation' version='1.00' date='2016-03-14'/>";
    }
    return devtest::DeviceType(u"deviceTypeId='x'", children);
}

/// A control that only counts its references; on the stack, so never deleted.
class CountingControl final : public IDispatchImpl<IDtmActiveXControl>
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IDtmActiveXControl)
            return E_NOINTERFACE;
        *object = static_cast<IDtmActiveXControl*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    HRESULT Init(BSTR, BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }

    ULONG References() const { return m_refs.load(); }

private:
    std::atomic<ULONG> m_refs{1};
};

/// How often `part` occurs in `text`.
size_t Count(std::u16string_view text, std::u16string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// A text answer of the business object, freed here.
std::u16string TakeText(BSTR text)
{
    std::u16string answer = text ? std::u16string(BstrView(text)) : std::u16string();
    SysFreeString(text);
    return answer;
}

/// `text` with its first `from` replaced by `to`.
std::u16string Replaced(std::u16string text, std::u16string_view from, std::u16string_view to)
{
    const size_t at = text.find(from);
    if (at != std::u16string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class TransmitterLibrariesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registry = m_dir.MakeDirectory("classes");
        Register(m_dir.Copy(SATELLITE_PATH, "lib/libPelvaneSatellite_01.so"));
        for (const Library& library : kLibraries)
            m_paths.push_back(m_dir.Copy(library.built, "lib/lib" + Narrow(library.identity.moduleName) + ".so"));
        SetClassRegistryDirectory(Utf8ToUtf16(m_registry));
        m_container = CStandInFrame::Create(m_frame);
    }
    void TearDown() override
    {
        m_container = {};
        // A release that waits with a message pump makes Drain return early: the libraries
        // are unloadable once their last object is wholly destroyed.
        for (const std::string& path : m_paths)
            EXPECT_NE(CanUnload(path), S_FALSE) << path;
        m_frame.Invoke([] { CoFreeUnusedLibraries(); });
        SetClassRegistryDirectory(u"");
    }

    void Register(const std::string& library, const char* verb = "register")
    {
        const CommandResult result = RunDtmreg({verb, "--registry", m_registry, library});
        ASSERT_EQ(result.status, 0) << result.output;
    }
    void RegisterAll()
    {
        for (const std::string& path : m_paths)
            Register(path);
    }

    /// A new object by class id, answered as IDtm (null when it was refused).
    IDtmPtr Create(const CLSID& clsid, HRESULT expected = S_OK)
    {
        IDtmPtr dtm;
        m_frame.Invoke([&] {
            IDtm* raw = nullptr;
            EXPECT_EQ(CoCreateInstance(clsid, nullptr, kInprocServer, uuidof<IDtm>(), reinterpret_cast<void**>(&raw)),
                      expected);
            dtm = IDtmPtr(raw, false);
        });
        return dtm;
    }
    /// The class id the ProgID names, or GUID_NULL.
    static CLSID ClassOf(std::u16string_view progId)
    {
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(std::u16string(progId).c_str(), &clsid)))
            return GUID_NULL;
        return clsid;
    }

    /// Runs `call` on the frame thread.
    void OnFrame(const std::function<void()>& call) { EXPECT_TRUE(m_frame.Invoke(call)); }
    VARIANT_BOOL Flag(const std::function<HRESULT(VARIANT_BOOL*)>& call)
    {
        VARIANT_BOOL result = VARIANT_TRUE;
        OnFrame([&] { EXPECT_EQ(call(&result), S_OK); });
        return result;
    }
    /// IPersistStreamInit::InitNew and IDtm::Environment: ready for a device type.
    void Enable(const IDtmPtr& dtm)
    {
        OnFrame([&] {
            _com_ptr_t<IPersistStreamInit> persist(dtm);
            ASSERT_TRUE(persist);
            EXPECT_EQ(persist->InitNew(), S_OK);
        });
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Environment(_bstr_t(u"SYS-1"), Container(), r); }),
                  VARIANT_TRUE);
    }
    /// A new object of `identity` with a new data set of its own device type.
    IDtmPtr Running(const ModelIdentity& identity)
    {
        IDtmPtr dtm = Create(identity.classId);
        if (!dtm)
            return dtm;
        Enable(dtm);
        const std::u16string name(identity.deviceTypeName);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->InitNew(DeviceTypeNamed(name.c_str()), r); }), VARIANT_TRUE);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Config(kUserInformation, r); }), VARIANT_TRUE);
        return dtm;
    }
    /// PrepareToRelease, the test's release and the dispatch of the release.
    void End(IDtmPtr& dtm)
    {
        OnFrame([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(dtm->PrepareToRelease(&result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            dtm = nullptr;
        });
        m_frame.Drain();
    }
    /// DllCanUnloadNow of the loaded library, once the frame thread is idle.
    long CanUnload(const std::string& path)
    {
        long result = -1;
        for (int i = 0; i < 200; ++i)
        {
            m_frame.Drain();
            result = CanUnloadNow(path);
            if (result != S_FALSE)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return result;
    }
    std::u16string Functions(const IDtmPtr& dtm)
    {
        std::u16string text;
        OnFrame([&] {
            BSTR functions = nullptr;
            EXPECT_EQ(dtm->GetFunctions(_bstr_t(u"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'>"
                                                u"<OperationPhase operationPhase='engineering'/></FDT>"),
                                        &functions),
                      S_OK);
            text = BstrView(functions);
            SysFreeString(functions);
        });
        return text;
    }
    /// IDtmParameter::GetParameters.
    std::u16string Parameters(const IDtmPtr& dtm)
    {
        std::u16string text;
        OnFrame([&] {
            _com_ptr_t<IDtmParameter> parameters(dtm);
            ASSERT_TRUE(parameters);
            BSTR document = nullptr;
            EXPECT_EQ(parameters->GetParameters(nullptr, &document), S_OK);
            text = TakeText(document);
        });
        return text;
    }
    /// IDtmParameter::SetParameters.
    VARIANT_BOOL SetParameters(const IDtmPtr& dtm, const std::u16string& document)
    {
        return Flag([&](VARIANT_BOOL* r) {
            _com_ptr_t<IDtmParameter> parameters(dtm);
            return parameters ? parameters->SetParameters(nullptr, _bstr_t(document), r) : E_NOINTERFACE;
        });
    }
    size_t FrameCalls(const char* name) const { return m_container->Log().Calls(name).size(); }
    IFdtContainer* Container() { return m_container.Get(); }

    PrivateDirectory m_dir;
    std::string m_registry;
    std::vector<std::string> m_paths;
    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
};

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
        EXPECT_EQ(CanUnload(m_paths[i]), S_FALSE) << "an object lives";
        Enable(dtm);
        End(dtm);
        EXPECT_EQ(CanUnload(m_paths[i]), S_OK) << "the last object went with its release";
    }
}

TEST_F(TransmitterLibrariesTest, AnUnregisteredModelIsNotCreatedWhileItsNeighbourStillIs)
{
    Register(m_paths[0]);
    Register(m_paths[1]);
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
        OnFrame([&] {
            IUnknown* identity = nullptr;
            ASSERT_EQ(dtm->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
            const IID answered[] = {library.identity.coreInterfaceId, uuidof<IDtm>(),
                                    uuidof<IDtmActiveXInformation>(), uuidof<IDTMBaseServices>(),
                                    uuidof<IDtmInformation>(),        uuidof<IDtmParameter>(),
                                    uuidof<IDtmOnlineParameter>(),    uuidof<IFdtEvents>(),
                                    uuidof<IPersistStreamInit>(),     uuidof<IUIServices>()};
            for (const IID& iid : answered)
            {
                IUnknown* item = nullptr;
                ASSERT_EQ(dtm->QueryInterface(iid, reinterpret_cast<void**>(&item)), S_OK);
                IUnknown* back = nullptr;
                ASSERT_EQ(item->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
                EXPECT_EQ(back, identity) << "one identity from every interface";
                back->Release();
                item->Release();
            }
            IDispatch* dispatch = nullptr;
            ASSERT_EQ(dtm->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
            EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(dtm.GetInterfacePtr()));
            dispatch->Release();
            IUnknown* none = identity;
            EXPECT_EQ(dtm->QueryInterface(uuidof<IFdtContainer>(), reinterpret_cast<void**>(&none)), E_NOINTERFACE);
            EXPECT_EQ(none, nullptr);
            identity->Release();
        });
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
    const Case cases[] = {
        {"own name", u"TMX330", true},     {"lower case", u"tmx330", false}, {"trailing blank", u"TMX330 ", false},
        {"other model", u"TMX370", false}, {"empty name", u"", false},       {"no name", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IDtmPtr dtm = Create(kTMX330Identity.classId);
        ASSERT_TRUE(dtm);
        Enable(dtm);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->InitNew(DeviceTypeNamed(c.deviceType), r); }),
                  c.accepted ? VARIANT_TRUE : VARIANT_FALSE);
        if (c.accepted)
        {
            EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Config(kUserInformation, r); }), VARIANT_TRUE);
        }
        End(dtm);
    }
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
    for (const IDtmPtr* dtm : {std::addressof(first), std::addressof(second)})
    {
        const std::u16string functions = Functions(*dtm);
        EXPECT_NE(functions.find(u"OfflineParameterize"), std::u16string::npos) << "[" << Narrow(functions) << "]";
        EXPECT_NE(functions.find(u"functionId=\"2\""), std::u16string::npos) << Narrow(functions);
    }

    const size_t before = FrameCalls("IDtmEvents::OnFunctionChanged");
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1031, r); }), VARIANT_TRUE);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), before + 2) << "the hook's and the entry point's";
    EXPECT_NE(Functions(first).find(u"OfflineParameterize"), std::u16string::npos);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1031, r); }), VARIANT_TRUE);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), before + 2) << "a second 1031 changes nothing";
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1036, r); }), VARIANT_FALSE);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnFunctionChanged"), before + 2);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return first->SetLanguage(1033, r); }), VARIANT_TRUE);

    const size_t dialogs = FrameCalls("IFdtDialog::UserDialog");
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
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
    _com_ptr_t<IStream> stream(raw, false);
    OnFrame([&] {
        _com_ptr_t<IPersistStreamInit> persist(dtm);
        EXPECT_EQ(persist->Save(stream, TRUE), S_OK);
        CLSID clsid{};
        EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
        EXPECT_EQ(clsid, kTMX330Identity.classId);
    });
    End(dtm);

    IDtmPtr loaded = Create(kTMX330Identity.classId);
    ASSERT_TRUE(loaded);
    OnFrame([&] {
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
        _com_ptr_t<IPersistStreamInit> persist(loaded);
        EXPECT_EQ(persist->Load(stream), S_OK);
    });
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
    const std::u16string fresh = Parameters(dtm);
    SCOPED_TRACE(Narrow(fresh));
    ASSERT_EQ(Count(fresh, u"fdt:tag=\"TMX330\""), 1u) << "a new data set's tag is the model's";
    ASSERT_EQ(Count(fresh, u"slaveAddress=\"0\""), 1u);
    const auto edited = [&](std::u16string_view tag, std::u16string_view address) {
        std::u16string text = Replaced(fresh, u"fdt:tag=\"TMX330\"", u"fdt:tag=\"" + std::u16string(tag) + u"\"");
        return Replaced(text, u"slaveAddress=\"0\"", u"slaveAddress=\"" + std::u16string(address) + u"\"");
    };
    const auto holds = [&](const IDtmPtr& object, std::u16string_view tag, std::u16string_view address) {
        const std::u16string now = Parameters(object);
        EXPECT_EQ(Count(now, u"fdt:tag=\"" + std::u16string(tag) + u"\""), 1u) << Narrow(now);
        EXPECT_EQ(Count(now, u"slaveAddress=\"" + std::u16string(address) + u"\""), 1u) << Narrow(now);
    };

    EXPECT_EQ(SetParameters(dtm, edited(u"TT-101", u"5")), VARIANT_TRUE);
    holds(dtm, u"TT-101", u"5");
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
    holds(loaded, u"TT-101", u"5");
    End(loaded);
}

TEST_F(TransmitterLibrariesTest, FirstOperationHasNothingToDo)
{
    RegisterAll();
    IDtmPtr dtm = Create(kTMX330Identity.classId);
    ASSERT_TRUE(dtm);
    OnFrame([&] {
        _com_ptr_t<IDtmOnlineParameter> online(dtm);
        ASSERT_TRUE(online);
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
    const auto references = [&] {
        ULONG count = 0;
        OnFrame([&] {
            Container()->AddRef();
            count = Container()->Release();
        });
        return count;
    };
    const ULONG before = references();
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    End(dtm);
    EXPECT_EQ(references(), before);
}

TEST_F(TransmitterLibrariesTest, EachModelDescribesItselfAndOffersItsOwnUserInterface)
{
    RegisterAll();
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
        OnFrame([&] {
            _com_ptr_t<IDtmInformation> info(dtm);
            ASSERT_TRUE(info);
            BSTR text = nullptr;
            EXPECT_EQ(info->GetInformation(&text), S_OK);
            information = TakeText(text);
            _com_ptr_t<IDtmActiveXInformation> activeX(dtm);
            ASSERT_TRUE(activeX);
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
    CountingControl control;
    OnFrame([&] {
        _com_ptr_t<IDTMBaseServices> services(dtm);
        ASSERT_TRUE(services);
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(services->RegisterActiveXControl(_bstr_t(kTMX330Identity.userInterfaceProgId), _bstr_t(u"i7"),
                                                   &control, VARIANT_FALSE, &result),
                  S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_GT(control.References(), 1u) << "the framework keeps the control";
        EXPECT_EQ(services->UnregisterActiveXControl(_bstr_t(u"i7"), VARIANT_FALSE, &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
    });
    m_frame.Drain();
    EXPECT_EQ(control.References(), 1u);
    End(dtm);
    EXPECT_EQ(control.References(), 1u);
}

/// The connect requests the channel received.
std::vector<CChannelRequestRecord> Connects(CParentHartChannel& channel)
{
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
    channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->SetCommunication(communication, r); }), VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", 1)) << "connected";
    const std::vector<CChannelRequestRecord> connects = Connects(*channel.operator->());
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].tag, u"TMX330");
    EXPECT_EQ(connects[0].shortAddress, BYTE{0});

    // Online: a download succeeds, an upload too once the frame grants the lock.
    _com_ptr_t<IDtmOnlineParameter> online(dtm);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->DownloadRequest(_bstr_t(u"d1"), _bstr_t(u""), r); }),
              VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnDownloadFinished", 1));
    const CCall finished = m_container->Log().Calls("IDtmEvents::OnDownloadFinished").at(0);
    EXPECT_EQ(finished.Text(0), u"d1");
    EXPECT_EQ(finished.Arguments().at(1).NumberValue(), VARIANT_TRUE);

    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->PrepareToReleaseCommunication(r); }), VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", 1));
    size_t disconnects = 0;
    for (const CChannelRequestRecord& request : channel->ChannelLog().Requests())
        disconnects += request.method.find("DisconnectRequest") != std::string::npos;
    EXPECT_EQ(disconnects, 1u);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->UploadRequest(_bstr_t(u"u1"), _bstr_t(u""), r); }),
              VARIANT_FALSE)
        << "the stopped worker would never run it";
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
    m_frame.Drain();
    EXPECT_EQ(FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication"), 1u);
    EXPECT_EQ(FrameCalls("IDtmEvents::OnUploadFinished"), 0u);
    online = nullptr;
    communication = nullptr;
    End(dtm);
}

TEST_F(TransmitterLibrariesTest, ADownloadAfterARefusedConnectFailsWithItsMessageAndDialog)
{
    RegisterAll();
    auto channel = CParentHartChannel::Create(&m_frame);
    channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
    channel->Faults().Queue(CFaultTarget::Kind(ParentRequest::Connect),
                            CChannelFault{.content = AnswerContent::MissingReference});
    IDtmPtr dtm = Running(kTMX330Identity);
    ASSERT_TRUE(dtm);
    _com_ptr_t<IDtmOnlineParameter> online(dtm);
    OnFrame([&] { EXPECT_EQ(online->DownloadRequest(_bstr_t(u"d0"), _bstr_t(u""), nullptr), E_POINTER); });
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->DownloadRequest(_bstr_t(u"d0"), _bstr_t(u""), r); }),
              VARIANT_FALSE)
        << "no worker before communication is set";

    IFdtCommunicationPtr communication = channel.Query<IFdtCommunication>();
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->SetCommunication(communication, r); }), VARIANT_TRUE);
    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return online->DownloadRequest(_bstr_t(u"d1"), _bstr_t(u""), r); }),
              VARIANT_TRUE);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnDownloadFinished", 1));
    const CCall finished = m_container->Log().Calls("IDtmEvents::OnDownloadFinished").at(0);
    EXPECT_EQ(finished.Text(0), u"d1");
    EXPECT_EQ(finished.Arguments().at(1).NumberValue(), VARIANT_FALSE);
    const std::vector<CCall> errors = m_container->Log().Calls("IDtmEvents::OnErrorMessage");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().Text(1), u"Download failed!");
    const std::vector<CCall> dialogs = m_container->Log().Calls("IFdtDialog::UserDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string dialog = Utf16ToUtf8(std::u16string(dialogs[0].Text(1)));
    EXPECT_NE(dialog.find("Tutorial DTM"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Download failed. Please ensure that the DTM is online"), std::string::npos) << dialog;
    EXPECT_EQ(FrameCalls("IDtmEvents::OnOnlineStateChanged"), 0u);

    EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->PrepareToReleaseCommunication(r); }), VARIANT_TRUE);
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
    const std::array<std::pair<const ModelIdentity*, CSimTransmitter::Model>, 3> models = {{
        {&kTMX310Identity, CSimTransmitter::Model::TMX310},
        {&kTMX330Identity, CSimTransmitter::Model::TMX330},
        {&kTMX370Identity, CSimTransmitter::Model::TMX370},
    }};
    std::array<_bstr_t, CViewDataRequest::AttributeCount> none;
    none.fill(_bstr_t(u"None"));
    const std::u16string readDocument(CViewDataRequest::Build(none).view());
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
        OnFrame([&] { EXPECT_EQ(control->WriteRequest(u"8", writeDocument, &immediate), S_OK); });
        const Answer written = answerAfter(mark);
        EXPECT_EQ(written.reason, 3000);
        EXPECT_EQ(ValuesOf(written), ResponseCode("0"));

        const size_t prepared = FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication");
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->PrepareToReleaseCommunication(r); }), VARIANT_TRUE);
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", prepared + 1));
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return control->PrepareToRelease(r); }), VARIANT_TRUE);
        communication = nullptr;
        control = {};
        End(dtm);
        channel = {};
    }
}

TEST(TransmitterLibraryExports, OnlyTheEntryPoints)
{
    for (const Library& library : kLibraries)
        ExpectComponentExports(library.built);
}

} // namespace
