// The fixture of the device-library tests: the libraries as a frame meets
// them, copied into a private directory beside the satellite library and
// registered there by dtmreg in a private class registry, created by class id
// on a frame thread, and driven through their FDT interfaces (a new data set,
// the parameters, release). Needs SATELLITE_PATH and DTMREG_PATH.
//
//   const Library kLibraries[] = {{kTMX330Identity, TMX330_PATH}};
//   class TMXTest : public DeviceLibrariesTest { protected: TMXTest() : DeviceLibrariesTest(kLibraries) {} };
//   TEST_F(TMXTest, X) { RegisterAll(); IDtmPtr dtm = Running(kTMX330Identity); ...; End(dtm); }
#pragma once

#include "devices/common/ModelIdentity.h"

#include "tests/framework/documents/DeviceTypeTestSupport.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/ui/common/TextTrace.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "host/StandInFrame.h"

#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComModule.h"
#include "platform/com/Stream.h"
#include "platform/com/Utf.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/fdt/FdtInterfaceIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <thread>
#include <vector>

/// A device library: its identity and the library file the build made.
struct Library
{
    const ModelIdentity& identity;
    const char* built;
};

inline constexpr DWORD kInprocServer = 0x17;
inline const _bstr_t kUserInformation(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>");

/// A device-type document naming `name` (no name at all when null).
inline _bstr_t DeviceTypeNamed(const char16_t* name)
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

/// How often `part` occurs in `text`.
inline size_t Count(std::u16string_view text, std::u16string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// A text answer of the business object, freed here.
inline std::u16string TakeText(BSTR text)
{
    std::u16string answer = text ? std::u16string(BstrView(text)) : std::u16string();
    SysFreeString(text);
    return answer;
}

/// `text` with its first `from` replaced by `to`.
inline std::u16string Replaced(std::u16string text, std::u16string_view from, std::u16string_view to)
{
    const size_t at = text.find(from);
    if (at != std::u16string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class DeviceLibrariesTest : public ::testing::Test
{
protected:
    /// `libraries` outlive the test (they are constant tables); m_paths follows their order.
    explicit DeviceLibrariesTest(std::span<const Library> libraries) : m_libraries(libraries) {}

    void SetUp() override
    {
        m_registry = m_dir.MakeDirectory("classes");
        Register(m_dir.Copy(SATELLITE_PATH, "lib/libPelvaneSatellite_01.so"));
        for (const Library& library : m_libraries)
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
    /// DllCanUnloadNow of the loaded library once the frame thread is idle and the library
    /// may be unloaded, or at the hang guard.
    long CanUnload(const std::string& path)
    {
        // The last destructor may run on another thread, later on a loaded machine.
        const CKitTimeLimit limit(kKitHangGuard);
        for (;;)
        {
            m_frame.Drain();
            const long result = CanUnloadNow(path);
            if (result != S_FALSE || limit.Left() == 0)
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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
    /// On the frame thread: each of `answered` gives the object's one IUnknown
    /// back, IDispatch is the IDtm pointer, and each of `refused` gives
    /// E_NOINTERFACE and null.
    void ExpectInterfaces(const IDtmPtr& dtm, std::initializer_list<IID> answered, std::initializer_list<IID> refused)
    {
        OnFrame([&] {
            IUnknown* identity = nullptr;
            ASSERT_EQ(dtm->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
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
            for (const IID& iid : refused)
            {
                IUnknown* none = identity;
                EXPECT_EQ(dtm->QueryInterface(iid, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
                EXPECT_EQ(none, nullptr);
            }
            identity->Release();
        });
    }
    /// The bytes of `stream` from its start.
    static std::vector<char> Contents(IStream* stream)
    {
        std::vector<char> bytes;
        EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
        char chunk[256];
        ULONG read = 0;
        while (stream->Read(chunk, sizeof chunk, &read) == S_OK && read > 0)
            bytes.insert(bytes.end(), chunk, chunk + read);
        return bytes;
    }
    /// A new stream holding `bytes`, at its start.
    static _com_ptr_t<IStream> StreamOf(const std::vector<char>& bytes)
    {
        IStream* raw = nullptr;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
        _com_ptr_t<IStream> stream(raw, false);
        EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
        EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
        return stream;
    }
    /// A data set of `identity` saved with the bus address text `address`: saved
    /// with "100" and the stored text replaced (same length, so the stored counts hold).
    std::vector<char> CraftedDataSet(const ModelIdentity& identity, std::u16string_view address)
    {
        IDtmPtr dtm = Running(identity);
        EXPECT_TRUE(dtm);
        std::u16string parameters = Parameters(dtm);
        parameters = Replaced(parameters, u"slaveAddress=\"0\"", u"slaveAddress=\"100\"");
        EXPECT_EQ(SetParameters(dtm, parameters), VARIANT_TRUE);
        IStream* raw = nullptr;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
        _com_ptr_t<IStream> stream(raw, false);
        OnFrame([&] { EXPECT_EQ(_com_ptr_t<IPersistStreamInit>(dtm)->Save(stream, TRUE), S_OK); });
        End(dtm);
        std::vector<char> bytes = Contents(stream);
        const std::u16string from = u"slaveAddress='100'";
        std::u16string to = u"slaveAddress='";
        to += address;
        to += u"'";
        EXPECT_EQ(from.size(), to.size());
        const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(from.data()),
                                    reinterpret_cast<const char*>(from.data() + from.size()));
        EXPECT_NE(at, bytes.end()) << "the stored bus information";
        if (at != bytes.end())
            std::memcpy(&*at, to.data(), to.size() * sizeof(char16_t));
        return bytes;
    }
    /// A new instance of `identity` that loaded `bytes`, its environment and user set.
    IDtmPtr Loaded(const ModelIdentity& identity, const std::vector<char>& bytes)
    {
        IDtmPtr dtm = Create(identity.classId);
        if (!dtm)
            return dtm;
        _com_ptr_t<IStream> stream = StreamOf(bytes);
        OnFrame([&] { EXPECT_EQ(_com_ptr_t<IPersistStreamInit>(dtm)->Load(stream), S_OK); });
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Environment(_bstr_t(u"SYS-2"), Container(), r); }),
                  VARIANT_TRUE);
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return dtm->Config(kUserInformation, r); }), VARIANT_TRUE);
        return dtm;
    }
    size_t FrameCalls(const char* name) const { return m_container->Log().Calls(name).size(); }
    IFdtContainer* Container() { return m_container.Get(); }

    std::span<const Library> m_libraries;
    PrivateDirectory m_dir;
    std::string m_registry;
    std::vector<std::string> m_paths;
    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
};
