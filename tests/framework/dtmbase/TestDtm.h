// TestDtm: a business object built on the DTM base for the base's tests.
//
// It answers IDtm, IPersistStreamInit, IDtmActiveXInformation, IDtmInformation
// IFdtEvents and IDTMBaseServices like the kit's objects (IUIServices as a stub), each method
// going to the base's entry point as a device part's COM class does. In its
// final construction it queries its own IDtm and initialises the base with
// the test program's module, answering E_FAIL when that fails. The hooks that
// matter to the tests are scriptable: ConfigureLogger can throw (set before
// the creation with SetNextSetup), the tag can be set or made to throw,
// OnSetLanguage is recorded (and can refuse), SetParameters accepts, refuses or
// throws as told (its calls counted), the parameter document gets a bus
// information (address "7"), device types are accepted
// unless refused, and an accepted device type registers the persisted tag
// object (with functions: the functions document and the user-interface
// function 2 as a device part has them); the information document is one small template. Destructions and
// terminations are counted for the whole program,
// so a test can wait for the end of a release that pumps messages on its way.
//
//   TestDtm::SetNextSetup({.configureLoggerThrows = true});
//   CComObject<TestDtm>* dtm = nullptr;
//   EXPECT_EQ(CComObject<TestDtm>::CreateInstance(&dtm), E_FAIL);   // on the frame thread
#pragma once

#include "tests/framework/dtmbase/BusInformationDouble.h"

#include "framework/dtmbase/DTMBase.h"
#include "framework/dtmbase/FunctionActiveX.h"
#include "framework/dtmbase/StringObject.h"
#include "framework/documents/DTMInformationDocument.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include "host/FrameThread.h"

#include "platform/com/ComObject.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Stream.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/win32/Module.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/// A program-wide count that tests can wait on.
class TestDtmCounter
{
public:
    void Add()
    {
        std::lock_guard lock(m_lock);
        ++m_count;
        m_changed.notify_all();
    }
    int Count() const
    {
        std::lock_guard lock(m_lock);
        return m_count;
    }
    /// True once the count reached `count` (false after the hang guard).
    bool WaitFor(int count) const
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_count >= count; });
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    int m_count = 0; // guarded by m_lock
};

/// What the next TestDtm takes over at its construction.
struct TestDtmSetup
{
    bool configureLoggerThrows = false;
    /// The tag hook's answer; empty leaves the base's default.
    std::u16string tag;
    /// As a device part: a functions document with the user-interface function 2
    /// loaded by OnSetLanguage, its function object (control kTestDtmControl)
    /// registered by OnDeviceTypeAccepted.
    bool withFunctions = false;
};

/// What TestDtm's SetParameters hook does with a received document.
enum class TestDtmParameters
{
    Accept,
    Refuse,
    Throw,
};

/// The ProgID of the user-interface function 2 of a TestDtm with functions.
inline constexpr const char16_t* kTestDtmControl = u"Prj.Control";

/// The class id TestDtm answers.
inline constexpr CLSID kTestDtmClassId = {0x5e1f0a42, 0x7c3d, 0x4b11, {0x9a, 0x20, 0x61, 0x0d, 0x3e, 0x4f, 0x52, 0x17}};

class TestDtm : public CComObjectRootEx<CComSingleThreadModel>,
                public IDispatchImpl<IDtm>,
                public IPersistStreamInit,
                public IDispatchImpl<IDtmParameter>,
                public IDispatchImpl<IDtmActiveXInformation>,
                public IDispatchImpl<IDtmInformation>,
                public IDispatchImpl<IFdtEvents>,
                public IDispatchImpl<IDTMBaseServices>,
                public IDispatchImpl<IUIServices>,
                public CDTMBase
{
public:
    TestDtm() : m_setup(TakeNextSetup()) {}
    ~TestDtm() override { Destructions().Add(); }

    BEGIN_COM_MAP(TestDtm)
    COM_INTERFACE_ENTRY2(IDispatch, IDtm)
    COM_INTERFACE_ENTRY(IDtm)
    COM_INTERFACE_ENTRY(IPersistStreamInit)
    COM_INTERFACE_ENTRY(IDtmParameter)
    COM_INTERFACE_ENTRY(IDtmActiveXInformation)
    COM_INTERFACE_ENTRY(IDtmInformation)
    COM_INTERFACE_ENTRY(IFdtEvents)
    COM_INTERFACE_ENTRY(IDTMBaseServices)
    COM_INTERFACE_ENTRY(IUIServices)
    END_COM_MAP()

    /// The setup of the next object made (one object only).
    static void SetNextSetup(TestDtmSetup setup)
    {
        std::lock_guard lock(SetupLock());
        NextSetup() = std::move(setup);
    }
    /// TestDtm objects destroyed in this program so far.
    static TestDtmCounter& Destructions()
    {
        static TestDtmCounter count;
        return count;
    }
    /// Terminate calls that returned, in this program so far.
    static TestDtmCounter& Terminations()
    {
        static TestDtmCounter count;
        return count;
    }

    HRESULT FinalConstruct()
    {
        IDtm* self = nullptr;
        const HRESULT hr = _InternalQueryInterface(uuidof<IDtm>(), reinterpret_cast<void**>(&self));
        if (FAILED(hr))
            return hr;
        const bool initialized = Initialize(GetModuleHandleW(nullptr), self);
        self->Release();
        return initialized ? S_OK : E_FAIL;
    }
    /// The last reference went: an instance not released ends its framework first.
    void FinalRelease() { EndWithoutRelease(); }
    /// For CFrameObjectRef.
    void Bind(CFrameThread& /*home*/) {}

    /// Makes the tag hook throw (true) or answer again.
    void SetTagThrows(bool throws) { m_tagThrows = throws; }
    void SetDeviceTypeSupported(bool supported) { m_supported = supported; }
    /// OnPrepareToReleaseCommunication sets its signals-later flag.
    void SetSignalsLater(bool later) { m_signalsLater = later; }
    /// OnSetCommunication answers `accepted`.
    void SetCommunicationAccepted(bool accepted) { m_communicationAccepted = accepted; }
    /// The SetParameters hook accepts (the default), refuses or throws.
    void SetParametersAnswer(TestDtmParameters answer) { m_parametersAnswer = answer; }
    /// The calls of the SetParameters hook so far.
    int ParametersCalls() const { return m_parametersCalls; }
    /// OnSetLanguage throws for `languageId` (after recording it).
    void RefuseLanguage(std::u16string languageId)
    {
        std::lock_guard lock(m_languageLock);
        m_refusedLanguage = std::move(languageId);
    }
    /// The persisted tag object, registered once a device type was accepted.
    CStringObject& TagObject() { return m_tagObject; }
    /// The language ids OnSetLanguage received, in order.
    std::vector<std::u16string> Languages() const
    {
        std::lock_guard lock(m_languageLock);
        return m_languages;
    }

    // The base's protected members for the tests.
    using CDTMBase::Framework;
    using CDTMBase::GetDecouplerWindow;
    using CDTMBase::RunEntry;

    void Terminate() override
    {
        CDTMBase::Terminate();
        Terminations().Add();
    }

    // --- Hooks ----------------------------------------------------------------

    void ConfigureLogger() override
    {
        if (m_setup.configureLoggerThrows)
            throw CBaseException(DTM_LOCATION(u"TestDtm::ConfigureLogger"), ERR_NOT_SUPPORTED, u"no logger");
    }
    _bstr_t GetTag() override
    {
        if (m_tagThrows)
            throw std::runtime_error("tag hook failed");
        return m_setup.tag.empty() ? CDTMBase::GetTag() : _bstr_t(std::u16string_view(m_setup.tag));
    }
    void OnSetLanguage(const _bstr_t& languageId) override
    {
        std::lock_guard lock(m_languageLock);
        m_languages.emplace_back(languageId.view());
        if (!m_refusedLanguage.empty() && languageId.view() == m_refusedLanguage)
            throw CBaseException(DTM_LOCATION(u"TestDtm::OnSetLanguage"), ERR_NOT_SUPPORTED, u"language");
        if (m_setup.withFunctions)
            GetFunctionManager()->LoadTemplate(
                u"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                u"<Functions label='---' fdt:name='' help=''><Function fdt:name='UI' label='UI' functionId='2' "
                u"hasGUI='1'><Status enabled='0' visible='1'/></Function></Functions></FDT>");
    }
    bool IsDeviceTypeSupported(const CDeviceType& /*deviceType*/) override { return m_supported; }
    void OnDeviceTypeAccepted(const CDeviceType& /*deviceType*/) override
    {
        GetPersistenceManager()->AddPersistentObject(&m_tagObject);
        if (m_setup.withFunctions)
            GetFunctionManager()->RegisterFunction(
                std::make_unique<CFunctionActiveX>(2, kTestDtmControl, GetUIManager()));
    }
    CLSID GetClassID() override { return kTestDtmClassId; }
    void FillInformationDocument(CDTMInformationDocument* document) override
    {
        document->LoadTemplate(u"<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo name='TestDtm'/></FDT>");
    }
    bool OnSetCommunication() override { return m_communicationAccepted; }
    /// As a device part adds its address.
    void FillParameterDocument(CDTMParameterDocument* document) override
    {
        BusInformationDouble bus(u"7");
        document->SetBusInformation(&bus);
    }
    bool SetParameters(CDTMParameterDocument* /*document*/) override
    {
        ++m_parametersCalls;
        if (m_parametersAnswer == TestDtmParameters::Throw)
            throw CBaseException(DTM_LOCATION(u"TestDtm::SetParameters"), u"device refused the data", u"");
        return m_parametersAnswer == TestDtmParameters::Accept;
    }
    bool OnPrepareToReleaseCommunication(bool& signalsLater) override
    {
        if (m_signalsLater)
            signalsLater = true;
        return true;
    }

    // --- IDtm -----------------------------------------------------------------

    HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override
    {
        return _Environment(systemTag, container, result);
    }
    HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) override { return _InitNew(deviceType, result); }
    HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) override { return _Config(userInformation, result); }
    HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override
    {
        return _SetCommunication(communication, result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override { return _PrepareToRelease(result); }
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) override
    {
        return _PrepareToReleaseCommunication(result);
    }
    HRESULT ReleaseCommunication(VARIANT_BOOL* result) override { return _ReleaseCommunication(result); }
    HRESULT PrepareToDelete(VARIANT_BOOL* result) override { return _PrepareToDelete(result); }
    HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) override { return _SetLanguage(languageId, result); }
    HRESULT GetFunctions(BSTR operationPhase, BSTR* functions) override
    {
        return _GetFunctions(operationPhase, functions);
    }
    HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) override
    {
        return _InvokeFunctionRequest(invokeId, functionCall, result);
    }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) override
    {
        return _PrivateDialogEnabled(enabled, result);
    }

    // --- IPersistStreamInit ----------------------------------------------------

    HRESULT GetClassID(CLSID* classId) override { return _GetClassID(classId); }
    HRESULT IsDirty() override { return _IsDirty(); }
    HRESULT Load(IStream* stream) override { return _Load(stream); }
    HRESULT Save(IStream* stream, BOOL clearDirty) override { return _Save(stream, clearDirty); }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override { return _GetSizeMax(size); }
    HRESULT InitNew() override { return _InitNew(); }

    // --- IDtmParameter, IDtmActiveXInformation, IDtmInformation, IFdtEvents

    using CDTMBase::SetParameters;
    HRESULT GetParameters(BSTR path, BSTR* document) override { return _GetParameters(path, document); }
    HRESULT SetParameters(BSTR path, BSTR document, VARIANT_BOOL* result) override
    {
        return _SetParameters(path, document, result);
    }

    HRESULT GetActiveXGuid(BSTR functionCall, BSTR* classId) override { return _GetActiveXGuid(functionCall, classId); }
    HRESULT GetActiveXProgId(BSTR functionCall, BSTR* progId) override
    {
        return _GetActiveXProgId(functionCall, progId);
    }
    HRESULT GetInformation(BSTR* information) override { return _GetInformation(information); }
    HRESULT OnChildParameterChanged(BSTR systemTag) override { return _OnChildParameterChanged(systemTag); }
    HRESULT OnParameterChanged(BSTR systemTag, BSTR text) override { return _OnParameterChanged(systemTag, text); }
    HRESULT OnLockDataSet(BSTR systemTag, BSTR text) override { return _OnLockDataSet(systemTag, text); }
    HRESULT OnUnlockDataSet(BSTR systemTag, BSTR text, VARIANT_BOOL* result) override
    {
        return _OnUnlockDataSet(systemTag, text, result);
    }

    // --- IDTMBaseServices, and IUIServices as a stub ------------------------------

    using CDTMBase::GetItem;
    using CDTMBase::GetVersionInfo;
    using CDTMBase::LockDataSet;
    using CDTMBase::SetItem;
    using CDTMBase::UnlockDataSet;
    HRESULT CloseRequest(BSTR invokeId) override { return _CloseRequest(invokeId); }
    HRESULT GetText(BSTR key, BSTR* text) override { return _GetText(key, text); }
    HRESULT LockDataSet(VARIANT_BOOL* granted) override { return _LockDataSet(granted); }
    HRESULT UnlockDataSet(VARIANT_BOOL* done) override { return _UnlockDataSet(done); }
    HRESULT GetVersionInfo(BSTR* version) override { return _GetVersionInfo(version); }
    HRESULT GetDTMInfo(BSTR* info) override { return _GetDTMInfo(info); }
    HRESULT GetItem(BSTR name, VARIANT* value) override { return _GetItem(name, value); }
    HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* accepted) override
    {
        return _SetItem(name, value, accepted);
    }
    HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lock,
                                   VARIANT_BOOL* result) override
    {
        return _RegisterActiveXControl(progId, invokeId, control, lock, result);
    }
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL unlock, VARIANT_BOOL* result) override
    {
        return _UnregisterActiveXControl(invokeId, unlock, result);
    }
    HRESULT WriteRequest(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT ReadRequest(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }

    /// Test entry: posts the release message as a successful PrepareToRelease does, in
    /// any state.
    bool PostReleaseMessage() { return PostRelease(); }

private:
    static std::mutex& SetupLock()
    {
        static std::mutex lock;
        return lock;
    }
    static TestDtmSetup& NextSetup()
    {
        static TestDtmSetup setup;
        return setup;
    }
    static TestDtmSetup TakeNextSetup()
    {
        std::lock_guard lock(SetupLock());
        return std::exchange(NextSetup(), TestDtmSetup{});
    }

    const TestDtmSetup m_setup;
    std::atomic<bool> m_tagThrows{false};
    std::atomic<bool> m_supported{true};
    std::atomic<bool> m_signalsLater{false};
    std::atomic<bool> m_communicationAccepted{true};
    std::atomic<TestDtmParameters> m_parametersAnswer{TestDtmParameters::Accept};
    std::atomic<int> m_parametersCalls{0};
    mutable std::mutex m_languageLock;
    std::vector<std::u16string> m_languages; // guarded by m_languageLock
    std::u16string m_refusedLanguage;        // guarded by m_languageLock
    CStringObject m_tagObject;
};
