// TestDtm: a business object built on the DTM base for the base's tests.
//
// It answers IDtm like the kit's objects and, in its final construction,
// queries its own IDtm and initialises the base with the test program's
// module, answering E_FAIL when that fails. The hooks that matter to the tests
// are scriptable: ConfigureLogger can throw (set before the creation with
// SetNextSetup), the tag can be set or made to throw, OnSetLanguage is
// recorded and device types are accepted unless refused. Destructions
// and terminations are counted for the whole program, so a test can wait for
// the end of a release that pumps messages on its way. IDtm::PrepareToRelease is a test entry that
// only posts the release message; the other IDtm methods answer E_NOTIMPL
// until their entry points exist.
//
//   TestDtm::SetNextSetup({.configureLoggerThrows = true});
//   CComObject<TestDtm>* dtm = nullptr;
//   EXPECT_EQ(CComObject<TestDtm>::CreateInstance(&dtm), E_FAIL);   // on the frame thread
#pragma once

#include "framework/dtmbase/DTMBase.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include "host/FrameThread.h"

#include "platform/com/ComObject.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/win32/Module.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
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
};

class TestDtm : public CComObjectRootEx<CComSingleThreadModel>, public IDispatchImpl<IDtm>, public CDTMBase
{
public:
    TestDtm() : m_setup(TakeNextSetup()) {}
    ~TestDtm() override { Destructions().Add(); }

    BEGIN_COM_MAP(TestDtm)
    COM_INTERFACE_ENTRY2(IDispatch, IDtm)
    COM_INTERFACE_ENTRY(IDtm)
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
    /// For CFrameObjectRef.
    void Bind(CFrameThread& /*home*/) {}

    /// Makes the tag hook throw (true) or answer again.
    void SetTagThrows(bool throws) { m_tagThrows = throws; }
    void SetDeviceTypeSupported(bool supported) { m_supported = supported; }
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
    }
    bool IsDeviceTypeSupported(const CDeviceType& /*deviceType*/) override { return m_supported; }

    // --- IDtm -----------------------------------------------------------------

    HRESULT Environment(BSTR, IFdtContainer*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT InitNew(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Config(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    /// Test entry: posts the release message as a successful PrepareToRelease does.
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override
    {
        *result = PostRelease() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetFunctions(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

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
    mutable std::mutex m_languageLock;
    std::vector<std::u16string> m_languages; // guarded by m_languageLock
};
