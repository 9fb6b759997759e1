// Apartments, cross-apartment calls through proxies, and the Global Interface
// Table. Threads move in phases signalled by events; every wait has a hang
// guard only, and the phase events are all signalled on the way out so that a
// broken design fails instead of hanging.
#include "platform/com/Apartment.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/InterfaceProxy.h"

#include "platform/com/Activation.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// ---------------------------------------------------------------------------
// The test interface, its object and its proxy
// ---------------------------------------------------------------------------

struct ITestObject : IUnknown
{
    /// The thread the call runs on.
    virtual HRESULT GetThreadId(DWORD* id) = 0;
    /// Calls `other->GetThreadId`; answers the id it gets.
    virtual HRESULT AskOther(ITestObject* other, DWORD* otherThread) = 0;
    // Hands out a counted reference that the caller releases, or null with S_OK when no partner is
    // set.
    virtual HRESULT GetPartner(ITestObject** partner) = 0;
    // The object takes a reference of its own and drops the one to the previous partner; the
    // caller keeps its reference.
    virtual HRESULT SetPartner(ITestObject* partner) = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through the interface; Release is
    // the only way.
    ~ITestObject() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestObject, "4B1E2C7A-3D5F-4E60-9A1B-7C8D9E0F1A21")
DTM_SMARTPTR_TYPEDEF(ITestObject);

// Implemented by the test object, but no proxy exists for it.
struct IUnproxied : IUnknown
{
protected:
    ~IUnproxied() = default;
};
DTM_DECLARE_INTERFACE_ID(IUnproxied, "4B1E2C7A-3D5F-4E60-9A1B-7C8D9E0F1A22")

namespace {

constexpr DWORD kHangGuard = 20000; // only against a hang; never a speed limit

// Each method only names the member and passes its arguments on; Forward of the base makes the
// call in the owner's apartment. A method added to ITestObject needs its override here as well, or
// the class stays abstract.
class CTestObjectProxy final : public CInterfaceProxy<ITestObject>
{
public:
    using CInterfaceProxy::CInterfaceProxy;
    HRESULT GetThreadId(DWORD* id) override { return Forward(&ITestObject::GetThreadId, id); }
    HRESULT AskOther(ITestObject* other, DWORD* otherThread) override
    {
        return Forward(&ITestObject::AskOther, other, otherThread);
    }
    HRESULT GetPartner(ITestObject** partner) override { return Forward(&ITestObject::GetPartner, partner); }
    HRESULT SetPartner(ITestObject* partner) override { return Forward(&ITestObject::SetPartner, partner); }
};

// Atomic, because objects are created and destroyed on several threads. TearDown expects 0, so one
// leaked reference in a test body fails that test.
std::atomic<int> g_liveObjects{0};

// Lives in the apartment that creates it; records the thread of its destruction.
class CTestObject final : public ITestObject, public IUnproxied
{
public:
    // A non-null destroyedOn is written by the destructor, so the variable has to outlive the
    // object, including references held by the table or by another apartment.
    explicit CTestObject(std::atomic<DWORD>* destroyedOn = nullptr) : m_destroyedOn(destroyedOn)
    {
        g_liveObjects.fetch_add(1);
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        // IUnknown is inherited twice, through both interfaces. Answering it through ITestObject
        // every time keeps one identity pointer for the object.
        if (riid == IID_IUnknown || riid == IID_ITestObject)
            *object = static_cast<ITestObject*>(this);
        else if (riid == IID_IUnproxied)
            *object = static_cast<IUnproxied*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        // The new count is copied to a local, because m_count no longer exists after the delete.
        const ULONG count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT GetThreadId(DWORD* id) override
    {
        *id = GetCurrentThreadId();
        return S_OK;
    }
    HRESULT AskOther(ITestObject* other, DWORD* otherThread) override
    {
        // Recorded before the call goes out, so the test can tell the thread that ran this method
        // from the thread that answers for `other`.
        m_askedOn = GetCurrentThreadId();
        return other->GetThreadId(otherThread);
    }
    HRESULT GetPartner(ITestObject** partner) override
    {
        *partner = m_partner;
        // The reference added here belongs to the caller, beside the one m_partner keeps.
        if (*partner)
            (*partner)->AddRef();
        return S_OK;
    }
    HRESULT SetPartner(ITestObject* partner) override
    {
        m_partner = partner;
        return S_OK;
    }

    std::atomic<DWORD> m_askedOn{0};

private:
    ~CTestObject()
    {
        // Released here and not by the member's own destructor, so the partner's release is over
        // before this object reports its thread and leaves the live count.
        m_partner = nullptr;
        if (m_destroyedOn)
            m_destroyedOn->store(GetCurrentThreadId());
        g_liveObjects.fetch_sub(1);
    }

    ULONG m_count = 1; // single-threaded: only its own apartment counts it
    ITestObjectPtr m_partner;
    std::atomic<DWORD>* m_destroyedOn;
};

// ---------------------------------------------------------------------------
// Threads and phases
// ---------------------------------------------------------------------------

// Manual-reset events of a test's phases, all signalled on the way out.
class Phases
{
public:
    explicit Phases(int count)
    {
        // The events are manual-reset and start unsignalled. A phase once set stays reached, so it
        // does not matter whether the waiter or the setter comes first.
        for (int i = 0; i < count; ++i)
            m_events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
    ~Phases() { SetAll(); }
    Phases(const Phases&) = delete;
    Phases& operator=(const Phases&) = delete;

    // Setting an event that is already set has no effect, so this may run after some or all phases
    // were reached.
    void SetAll()
    {
        for (HANDLE event : m_events)
            SetEvent(event);
    }

    void Set(int phase) { SetEvent(m_events[phase]); }
    /// Waits without pumping.
    bool Reached(int phase) { return WaitForSingleObject(m_events[phase], kHangGuard) == WAIT_OBJECT_0; }
    /// Waits while dispatching the calling thread's messages (an apartment that serves calls).
    bool ReachedPumping(int phase)
    {
        HANDLE event = m_events[phase];
        for (;;)
        {
            // With one handle, WAIT_OBJECT_0 is the phase event and WAIT_OBJECT_0 + 1 means that
            // messages have arrived; a timeout or an error ends the wait with false. The guard
            // starts anew after each batch of messages.
            const DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, kHangGuard, QS_ALLINPUT);
            if (result != WAIT_OBJECT_0 + 1)
                return result == WAIT_OBJECT_0;
            MSG msg;
            // The queue has to be emptied each time, because the wait above wakes only for new
            // input. A message left behind could stay unserved until another one came.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
    }

private:
    std::vector<HANDLE> m_events;
};

// A thread of a phased test. Leaving the test early signals every phase before
// joining, so the thread runs to its end instead of waiting forever.
class PhasedThread
{
public:
    // The phases are held by reference, so a test declares them before its threads; the threads
    // are then destroyed, and joined, first.
    PhasedThread(Phases& phases, std::function<void()> body) : m_phases(phases), m_thread(std::move(body)) {}
    ~PhasedThread() { Join(); }
    PhasedThread(const PhasedThread&) = delete;
    PhasedThread& operator=(const PhasedThread&) = delete;

    void Join()
    {
        // Makes a second call harmless: the destructor joins again after a test has already called
        // Join.
        if (!m_thread.joinable())
            return;
        // After an exception or a fatal failure the test will not signal its remaining phases, and
        // the thread would sit out its guard at each of them. On the normal path nothing is
        // signalled here, so the thread has to be able to finish by itself.
        if (std::uncaught_exceptions() > 0 || ::testing::Test::HasFatalFailure())
            m_phases.SetAll();
        m_thread.join();
    }

private:
    Phases& m_phases;
    std::thread m_thread;
};

constexpr UINT kRunTask = WM_APP + 1; // lParam: a heap std::function the window procedure runs and frees

LRESULT TaskWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kRunTask)
        return DefWindowProcW(window, message, wParam, lParam);
    // Takes ownership before the task runs, so the heap function is freed even when the task
    // throws.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
    (*task)();
    return 0;
}

// A single-threaded apartment whose thread runs a message loop. Tasks arrive as
// window messages, so they also run while the thread pumps inside a call. A test
// declares the state its tasks use before its apartment threads, so the threads
// end first.
class ApartmentThread
{
public:
    ApartmentThread()
    {
        // The class name can be registered only once per process. The static initialiser runs a
        // single time, however many apartment threads the tests create.
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &TaskWindowProc;
            windowClass.lpszClassName = u"ApartmentTestTasks";
            return RegisterClassW(&windowClass);
        }();
        (void)registered;
        // Started in the constructor's body, when all members exist, because Main uses the window
        // handle and both events at once.
        m_thread = std::thread([this] { Main(); });
        // Main signals this after it has stored its id and created the window. Until then Id and
        // Post would work with empty values, and m_window is not atomic, so the event also orders
        // that write before its reads.
        EXPECT_EQ(WaitForSingleObject(m_ready, kHangGuard), WAIT_OBJECT_0);
    }
    /// A thread stuck in a cross-apartment dead-lock is disconnected, so that its
    /// blocked calls fail and the test fails instead of hanging.
    ~ApartmentThread()
    {
        // Posted to the thread and not to the window: GetMessageW then returns 0 and Main leaves
        // its loop.
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        if (!m_finished.Reached(0))
        {
            ADD_FAILURE() << "the apartment thread does not end; disconnecting it";
            DisconnectApartmentForTesting(m_id);
        }
        // Only after the join may the ready event be closed and the members go, since Main uses
        // them to its end.
        m_thread.join();
        CloseHandle(m_ready);
    }

    DWORD Id() const { return m_id; }

    /// Runs `task` on the apartment thread and waits (without pumping) until it is done.
    void Run(std::function<void()> task)
    {
        // Shared with the task. If the wait below gives up, a task that runs late still finds a
        // valid event to set.
        auto done = std::make_shared<Phases>(1);
        Post([task = std::move(task), done] {
            task();
            done->Set(0);
        });
        // The wait does not pump, so Run must not be called on the apartment's own thread: the
        // task could not start before the guard ran out. For the same reason the caller serves no
        // calls into its own apartment meanwhile.
        EXPECT_TRUE(done->Reached(0)) << "the apartment thread did not run the task";
    }
    void Post(std::function<void()> task)
    {
        // Ownership travels with the message to the window procedure. If posting fails nobody
        // receives it, so it is freed here.
        auto* posted = new std::function<void()>(std::move(task));
        if (!PostMessageW(m_window, kRunTask, 0, reinterpret_cast<LPARAM>(posted)))
            delete posted;
    }

private:
    void Main()
    {
        m_id = GetCurrentThreadId();
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // A window belongs to the thread that creates it, so creating it here is what brings the
        // posted tasks to this apartment.
        m_window =
            CreateWindowExW(0, u"ApartmentTestTasks", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        SetEvent(m_ready);
        MSG msg;
        // The comparison with 0 ends the loop on WM_QUIT, which gives 0, and on an error, which
        // gives -1.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        DestroyWindow(m_window);
        CoUninitialize();
        // Set last, so the destructor's wait also covers CoUninitialize.
        m_finished.Set(0);
    }

    Phases m_finished{1};
    HANDLE m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> m_id{0};
    HWND m_window = nullptr;
    std::thread m_thread;
};

class ApartmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous factory is kept and put back in TearDown, so the registration does not
        // reach into other tests.
        m_previous = RegisterInterfaceProxy(IID_ITestObject, &CreateInterfaceProxy<CTestObjectProxy>);
        ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                                   reinterpret_cast<void**>(&m_git)),
                  S_OK);
    }
    void TearDown() override
    {
        RegisterInterfaceProxy(IID_ITestObject, m_previous);
        // Runs after the test body, whose smart pointers and threads are gone by then, so an
        // object still alive is a lost reference.
        EXPECT_EQ(g_liveObjects.load(), 0) << "every reference was released";
    }

    /// Registers a new object of the calling thread's apartment; answers the cookie.
    DWORD RegisterNew(std::atomic<DWORD>* destroyedOn = nullptr, CTestObject** created = nullptr)
    {
        // The object starts with one reference, held here. After the Release below the table holds
        // the only one, so revoking the cookie destroys the object when nobody else uses it.
        // `created` receives a pointer without a reference, valid only while something else keeps
        // the object alive.
        auto* object = new CTestObject(destroyedOn);
        DWORD cookie = 0;
        EXPECT_EQ(m_git->RegisterInterfaceInGlobal(static_cast<ITestObject*>(object), IID_ITestObject, &cookie), S_OK);
        if (created)
            *created = object;
        object->Release();
        return cookie;
    }

    ITestObjectPtr Get(DWORD cookie, HRESULT expected = S_OK)
    {
        ITestObject* object = nullptr;
        EXPECT_EQ(m_git->GetInterfaceFromGlobal(cookie, IID_ITestObject, reinterpret_cast<void**>(&object)), expected);
        // The false attaches the pointer without AddRef, because the table has already counted it
        // for the caller. When a failure is expected the result is empty.
        return ITestObjectPtr(object, false);
    }

    static bool IsProxy(IUnknown* object)
    {
        IUnknown* marker = nullptr;
        // The marker interface tells the two apart: a proxy answers it, while CTestObject refuses
        // any interface but its own.
        if (FAILED(object->QueryInterface(IID_IInterfaceProxyMarker, reinterpret_cast<void**>(&marker))))
            return false;
        marker->Release();
        return true;
    }

    IGlobalInterfaceTable* m_git = nullptr; // the process-wide table, not counted
    InterfaceProxyFactory m_previous = nullptr;
};

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

TEST_F(ApartmentTest, CoInitializeMakesASingleThreadedApartmentUntilTheLastUninitialize)
{
    // Uses a new thread, because an apartment belongs to a thread and the first checks need one
    // that has never called CoInitialize.
    std::thread([] {
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_EQ(type, APTTYPE_MTA);
        EXPECT_EQ(qualifier, APTTYPEQUALIFIER_IMPLICIT_MTA);
        EXPECT_TRUE(CApartmentRef::Current().IsNull());

        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // S_FALSE still counts as an initialisation and needs its own uninitialize; the refused
        // change of mode below does not. Two calls to CoUninitialize are therefore needed to close
        // the apartment.
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_EQ(type, APTTYPE_STA);
        const CApartmentRef apartment = CApartmentRef::Current();
        EXPECT_TRUE(apartment.IsCurrent());
        EXPECT_EQ(apartment.ThreadId(), GetCurrentThreadId());

        CoUninitialize();
        EXPECT_EQ(CApartmentRef::Current(), apartment) << "still open after the nested uninitialize";
        CoUninitialize();
        EXPECT_TRUE(apartment.IsClosed());
        EXPECT_TRUE(CApartmentRef::Current().IsNull());
        ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_EQ(type, APTTYPE_MTA);
        // The reference outlives its apartment. A call through it fails, and does not fall back to
        // running on the calling thread.
        EXPECT_EQ(CallInApartment(apartment, [] { return S_OK; }), RPC_E_DISCONNECTED);
    }).join();
}

TEST_F(ApartmentTest, CallsRunOnTheApartmentThreadAndAThrowingCallFails)
{
    CApartmentRef apartment;
    ApartmentThread a;
    // Current answers for the calling thread, so the reference has to be taken on A itself.
    a.Run([&] { apartment = CApartmentRef::Current(); });
    DWORD ranOn = 0;
    EXPECT_EQ(CallInApartment(apartment,
                              [&] {
                                  ranOn = GetCurrentThreadId();
                                  return S_FALSE;
                              }),
              S_FALSE);
    EXPECT_EQ(ranOn, a.Id());
    // The exception stays on the apartment's side, and the caller gets it as a failure code.
    EXPECT_EQ(CallInApartment(apartment, []() -> HRESULT { throw 1; }), RPC_E_SERVERFAULT);
    EXPECT_EQ(CallInApartment(CApartmentRef(),
                              [&] {
                                  ranOn = GetCurrentThreadId();
                                  return S_OK;
                              }),
              S_OK);
    EXPECT_EQ(ranOn, GetCurrentThreadId()) << "the multi-threaded apartment runs calls where they are made";
}

TEST_F(ApartmentTest, TheTableGivesTheObjectOnItsApartmentAndAProxyElsewhere)
{
    // Declared outside the block, so it outlives both threads and the object whose destructor
    // writes to it.
    std::atomic<DWORD> destroyedOn{0};
    {
        DWORD cookie = 0;
        CTestObject* object = nullptr;
        ApartmentThread a;
        ApartmentThread b;
        a.Run([&] {
            cookie = RegisterNew(&destroyedOn, &object);
            EXPECT_EQ(Get(cookie).GetInterfacePtr(), static_cast<ITestObject*>(object)) << "the object itself";
            IUnknown* unproxied = nullptr;
            // On the owner's thread the table asks the object directly, so an interface without a
            // proxy is available here, though it is refused on B below.
            EXPECT_EQ(m_git->GetInterfaceFromGlobal(cookie, IID_IUnproxied, reinterpret_cast<void**>(&unproxied)),
                      S_OK);
            unproxied->Release();
            IUnknown* missing = nullptr;
            EXPECT_EQ(m_git->GetInterfaceFromGlobal(cookie, IID_IStream, reinterpret_cast<void**>(&missing)),
                      E_NOINTERFACE);
            EXPECT_EQ(missing, nullptr);
        });
        ASSERT_NE(cookie, 0u);

        b.Run([&] {
            ITestObjectPtr proxy = Get(cookie);
            ASSERT_NE(proxy, nullptr);
            EXPECT_NE(proxy.GetInterfacePtr(), static_cast<ITestObject*>(object));
            // The smart pointer's difference from the object's address is not enough; the marker
            // confirms that it is a proxy.
            EXPECT_TRUE(IsProxy(proxy));
            DWORD id = 0;
            EXPECT_EQ(proxy->GetThreadId(&id), S_OK);
            EXPECT_EQ(id, a.Id()) << "the call ran on the owner's thread while B waited";

            ITestObjectPtr again;
            EXPECT_EQ(proxy->QueryInterface(IID_ITestObject, reinterpret_cast<void**>(&again)), S_OK);
            IUnknown* unproxied = nullptr;
            EXPECT_EQ(proxy->QueryInterface(IID_IUnproxied, reinterpret_cast<void**>(&unproxied)), E_NOINTERFACE);
            EXPECT_EQ(m_git->GetInterfaceFromGlobal(cookie, IID_IUnproxied, reinterpret_cast<void**>(&unproxied)),
                      E_NOINTERFACE)
                << "no proxy exists for the interface";
            EXPECT_EQ(unproxied, nullptr);
        });

        // A thread outside any apartment blocks while the call runs on A.
        ITestObjectPtr proxy = Get(cookie);
        DWORD id = 0;
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->GetThreadId(&id), S_OK);
        EXPECT_EQ(id, a.Id());
        // Dropped before the revoke, so the table's reference is the last one and the revoke
        // itself triggers the destruction.
        proxy = nullptr;
        EXPECT_EQ(destroyedOn.load(), 0u) << "the table still holds the object";

        EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(cookie), S_OK);
        EXPECT_EQ(destroyedOn.load(), a.Id()) << "the final release ran on the owner's thread";
        Get(cookie, E_INVALIDARG);
        EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
        // Zero is refused like a revoked cookie, which lets the tests use 0 for a cookie that was
        // never set.
        Get(0, E_INVALIDARG);

        DWORD next = 0;
        a.Run([&] {
            next = RegisterNew();
            EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(next), S_OK);
        });
        EXPECT_GT(next, cookie) << "cookies are never reused";
    }
}

TEST_F(ApartmentTest, ACallBackIntoTheWaitingCallerCompletes)
{
    DWORD cookie = 0;
    CTestObject* objectOfA = nullptr;
    ApartmentThread a;
    ApartmentThread b;
    a.Run([&] { cookie = RegisterNew(nullptr, &objectOfA); });
    b.Run([&] {
        ITestObjectPtr proxy = Get(cookie);
        ASSERT_NE(proxy, nullptr);
        // Created on B, so B is its home apartment and A may reach it only through a wrapper.
        auto* objectOfB = new CTestObject;
        DWORD answeredBy = 0;
        // A's object calls B's object (wrapped for A) while B waits for A.
        EXPECT_EQ(proxy->AskOther(objectOfB, &answeredBy), S_OK);
        // B is blocked in AskOther at this moment, so its waiting thread has to serve incoming
        // calls. Without that, A would wait for B and B for A.
        EXPECT_EQ(answeredBy, b.Id()) << "B's object ran on B while B waited";
        EXPECT_EQ(objectOfA->m_askedOn.load(), a.Id());
        objectOfB->Release();
    });
    a.Run([&] { EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(cookie), S_OK); });
}

TEST_F(ApartmentTest, InterfacesPassedInAndOutAreWrappedForTheReceiver)
{
    std::atomic<DWORD> partnerDestroyedOn{0};
    {
        DWORD cookie = 0;
        ApartmentThread a;
        ApartmentThread b;
        a.Run([&] {
            cookie = RegisterNew();
            auto* partner = new CTestObject;
            ITestObjectPtr object = Get(cookie);
            object->SetPartner(partner);
            // The creator's reference goes, leaving A's object as the partner's only holder.
            partner->Release();
        });
        b.Run([&] {
            ITestObjectPtr proxy = Get(cookie);
            ASSERT_NE(proxy, nullptr);
            ITestObjectPtr partner;
            ASSERT_EQ(proxy->GetPartner(&partner), S_OK);
            ASSERT_NE(partner, nullptr);
            EXPECT_TRUE(IsProxy(partner)) << "an object of A handed out to B";
            DWORD id = 0;
            partner->GetThreadId(&id);
            EXPECT_EQ(id, a.Id());

            // Hand B's own object to A, which keeps it.
            auto* objectOfB = new CTestObject(&partnerDestroyedOn);
            // This also replaces the first partner. After the Release below, B's object lives only
            // through the reference that A keeps.
            EXPECT_EQ(proxy->SetPartner(objectOfB), S_OK);
            objectOfB->Release();
        });
        a.Run([&] {
            ITestObjectPtr object = Get(cookie);
            ITestObjectPtr partner;
            object->GetPartner(&partner);
            EXPECT_TRUE(IsProxy(partner)) << "A keeps B's object through a proxy";
            DWORD id = 0;
            partner->GetThreadId(&id); // B serves it from its message loop
            EXPECT_EQ(id, b.Id());
            // The object outlives the revoke, because `object` still holds it. It goes when the
            // task's pointers are destroyed at the end, and it then releases B's object while B
            // serves its message loop.
            EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(cookie), S_OK);
        });
        EXPECT_EQ(partnerDestroyedOn.load(), b.Id()) << "A's release of B's object ran on B";
    }
}

TEST_F(ApartmentTest, UninitializeFailsQueuedCallsAndDropsTheRegistrations)
{
    std::atomic<DWORD> destroyedOn{0};
    std::atomic<DWORD> ownerId{0};
    DWORD cookie = 0;
    Phases phases(4); // 0 registered, 1 stop serving, 2 serving stopped, 3 closed
    PhasedThread owner(phases, [&] {
        ownerId = GetCurrentThreadId();
        CoInitialize(nullptr);
        cookie = RegisterNew(&destroyedOn);
        phases.Set(0);
        // The owner serves calls during this phase, so getting the proxy cannot stall on it.
        phases.ReachedPumping(1);
        phases.Set(2);
        // Wait until the next call is queued, then close without serving it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kHangGuard, QS_ALLINPUT);
        // Closes the apartment with the call still in its queue: the wait above returns when a
        // message arrives but dispatches nothing.
        CoUninitialize();
        phases.Set(3);
    });
    ASSERT_TRUE(phases.Reached(0));
    ITestObjectPtr proxy = Get(cookie);
    ASSERT_NE(proxy, nullptr);
    phases.Set(1);
    // From here on the owner no longer dispatches messages, so the next call is certain to stay
    // queued and cannot succeed by luck.
    ASSERT_TRUE(phases.Reached(2));

    DWORD id = 0;
    EXPECT_EQ(proxy->GetThreadId(&id), RPC_E_DISCONNECTED) << "the queued call failed when the apartment closed";
    ASSERT_TRUE(phases.Reached(3));
    EXPECT_EQ(destroyedOn.load(), ownerId.load()) << "the registration was dropped on the owner's thread";
    // The first failure came from a call already queued; this one starts after the apartment has
    // closed and must fail without waiting.
    EXPECT_EQ(proxy->GetThreadId(&id), RPC_E_DISCONNECTED);
    Get(cookie, E_INVALIDARG);
    // Releasing a proxy whose apartment has closed must neither block nor touch the object, which
    // is already destroyed.
    proxy = nullptr;
    owner.Join();
}

TEST_F(ApartmentTest, AThreadsEndClosesItsApartment)
{
    std::atomic<DWORD> destroyedOn{0};
    std::atomic<DWORD> ownerId{0};
    DWORD cookie = 0;
    // The temporary thread is joined in the same statement, so everything that runs at its end is
    // over before the checks below.
    std::thread([&] {
        ownerId = GetCurrentThreadId();
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        cookie = RegisterNew(&destroyedOn);
        // Ends without CoUninitialize.
    }).join();
    EXPECT_EQ(destroyedOn.load(), ownerId.load()) << "released on the ending thread";
    Get(cookie, E_INVALIDARG);
}

TEST_F(ApartmentTest, ARegisteredProxyIsKeptAsItsOwnersObject)
{
    std::atomic<DWORD> destroyedOn{0};
    std::atomic<bool> registrarTimedOut{false};
    Phases phases(2); // 0 the registering apartment is busy, 1 it may go on
    {
        DWORD original = 0;
        DWORD viaProxy = 0;
        CTestObject* object = nullptr;
        ApartmentThread a;
        ApartmentThread b;
        a.Run([&] { original = RegisterNew(&destroyedOn, &object); });
        b.Run([&] {
            const ITestObjectPtr proxy = Get(original);
            ASSERT_NE(proxy, nullptr);
            ASSERT_TRUE(IsProxy(proxy));
            // The table is given B's proxy but has to record A's object behind it; the checks
            // below tell the two apart.
            EXPECT_EQ(m_git->RegisterInterfaceInGlobal(proxy, IID_ITestObject, &viaProxy), S_OK);
        });
        ASSERT_NE(viaProxy, 0u);
        a.Run([&] {
            EXPECT_EQ(Get(viaProxy).GetInterfacePtr(), static_cast<ITestObject*>(object))
                << "on the owner: the object itself, not a proxy through B";
        });

        // B is busy without pumping; getting and calling through the second cookie does not need it.
        b.Post([&] {
            phases.Set(0);
            // B blocks here without serving messages. If a call below were routed through B, it
            // would be stuck until this wait ran out after 20000 ms, and the flag would record
            // that.
            registrarTimedOut = !phases.Reached(1);
        });
        ASSERT_TRUE(phases.Reached(0));
        ITestObjectPtr proxy = Get(viaProxy);
        ASSERT_NE(proxy, nullptr);
        DWORD id = 0;
        EXPECT_EQ(proxy->GetThreadId(&id), S_OK);
        EXPECT_EQ(id, a.Id());
        // Released while B is still blocked, so the release must not need B either.
        proxy = nullptr;
        phases.Set(1);
        b.Run([] {}); // B has finished its busy task
        EXPECT_FALSE(registrarTimedOut) << "a call waited for the apartment that registered the proxy";

        // Each registration holds a reference of its own: revoking the second leaves the object
        // alive, and revoking the first ends it on A.
        EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(viaProxy), S_OK);
        EXPECT_EQ(destroyedOn.load(), 0u) << "the first registration still holds the object";
        EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(original), S_OK);
        EXPECT_EQ(destroyedOn.load(), a.Id());
    }
}

TEST_F(ApartmentTest, AnObjectRegisteredOutsideAnyApartmentIsHandedOutAsItself)
{
    DWORD cookie = 0;
    CTestObject* object = nullptr;
    // The thread never enters an apartment, so its end closes none and the registration survives
    // it. The object then has no home thread, and callers get the plain pointer.
    std::thread([&] { cookie = RegisterNew(nullptr, &object); }).join();
    ASSERT_NE(cookie, 0u);
    {
        ApartmentThread apartment;
        apartment.Run([&] {
            const ITestObjectPtr got = Get(cookie);
            EXPECT_EQ(got.GetInterfacePtr(), static_cast<ITestObject*>(object)) << "in an apartment";
        });
        std::thread([&] {
            const ITestObjectPtr got = Get(cookie);
            EXPECT_EQ(got.GetInterfacePtr(), static_cast<ITestObject*>(object)) << "outside any apartment";
        }).join();
    }
    EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(cookie), S_OK);
}

TEST_F(ApartmentTest, DisconnectingAnApartmentEndsADeadLock)
{
    std::atomic<DWORD> ownerId{0};
    DWORD cookie = 0;
    // Starts as S_OK, so the check for RPC_E_DISCONNECTED passes only if the worker's call really
    // returned that.
    HRESULT workerResult = S_OK;
    Phases phases(5); // 0 registered, 1 stop serving, 2 serving stopped, 3 call queued, 4 worker done
    PhasedThread owner(phases, [&] {
        ownerId = GetCurrentThreadId();
        CoInitialize(nullptr);
        cookie = RegisterNew();
        phases.Set(0);
        phases.ReachedPumping(1);
        phases.Set(2);
        // Returns when the worker's call reaches the queue, without dispatching it. Phase 3
        // thereby tells the test that the call is pending.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kHangGuard, QS_ALLINPUT);
        phases.Set(3);
        // The dead-lock: the owner waits for the worker without serving its call.
        phases.Reached(4);
        // Disconnecting cuts off calls from other threads only. The owner needs no message to
        // reach its own object, so its clean-up still works.
        EXPECT_EQ(m_git->RevokeInterfaceFromGlobal(cookie), S_OK) << "the owner itself still reaches its object";
        CoUninitialize();
    });
    ASSERT_TRUE(phases.Reached(0));
    ITestObjectPtr proxy = Get(cookie);
    ASSERT_NE(proxy, nullptr);
    phases.Set(1);
    ASSERT_TRUE(phases.Reached(2));
    // The worker sets phase 4 only after its call returns, while the owner waits for phase 4
    // without pumping: neither can go on alone.
    PhasedThread worker(phases, [&] {
        DWORD id = 0;
        workerResult = proxy->GetThreadId(&id);
        phases.Set(4);
    });
    ASSERT_TRUE(phases.Reached(3));
    // Breaks the circle: the pending call fails, the worker sets phase 4, and the owner wakes to
    // revoke and uninitialize.
    EXPECT_TRUE(DisconnectApartmentForTesting(ownerId));
    worker.Join();
    EXPECT_EQ(workerResult, RPC_E_DISCONNECTED);
    DWORD id = 0;
    EXPECT_EQ(proxy->GetThreadId(&id), RPC_E_DISCONNECTED) << "later calls fail too";
    // Dropped before the owner is joined, so no reference to the object is left when the final
    // checks run.
    proxy = nullptr;
    owner.Join();
    // The owner has uninitialized and ended by now, so its thread id no longer names an apartment.
    EXPECT_FALSE(DisconnectApartmentForTesting(ownerId)) << "the apartment is gone";
}

} // namespace
