// Apartments: the per-thread COM state, the call window of each single-threaded
// apartment, cross-apartment calls and the references an apartment keeps for
// other apartments.
//
// A call into another apartment is a PendingCall queued with the apartment and
// announced by a message to its call window; the window procedure, run by
// DispatchMessageW on the apartment's thread, takes the call out of the queue
// and runs it. Whoever takes a call out of the queue (the window procedure, or
// a close or disconnect failing it) is the only one to finish it, so the
// caller's wait always ends exactly once.
#include "platform/com/Apartment.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr UINT kCallMessage = WM_USER; // lParam: the id of a queued call

struct PendingCall
{
    const std::function<HRESULT()>* call; // the caller's, valid while the caller waits
    HRESULT result = S_OK;                // written by whoever took the call out of the queue
    HANDLE done = nullptr;                // manual-reset event, set once the result is written
};

using PendingCalls = std::vector<std::shared_ptr<PendingCall>>;

void Finish(const PendingCalls& calls, HRESULT result)
{
    for (const auto& call : calls)
    {
        call->result = result;
        SetEvent(call->done);
    }
}

} // namespace

class ApartmentObject
{
public:
    ApartmentObject(CApartmentRef apartment, IUnknown* object) : m_apartment(std::move(apartment)), m_object(object) {}

    const CApartmentRef m_apartment;
    IUnknown* m_object; // counted until released; used on the apartment's thread only
};

class ApartmentState
{
public:
    explicit ApartmentState(DWORD threadId) : m_threadId(threadId) {}

    /// Takes the queued calls out (to fail them).
    PendingCalls TakeQueuedLocked()
    {
        PendingCalls calls;
        for (auto& [id, call] : m_queued)
            calls.push_back(std::move(call));
        m_queued.clear();
        return calls;
    }

    const DWORD m_threadId;
    HWND m_window = nullptr; // the call window; set before the apartment is published

    std::mutex m_mutex;
    bool m_closed = false;                                                    // guarded by m_mutex
    bool m_disconnected = false;                                              // guarded by m_mutex
    std::uint64_t m_nextCall = 1;                                             // guarded by m_mutex
    std::unordered_map<std::uint64_t, std::shared_ptr<PendingCall>> m_queued; // guarded by m_mutex
    std::unordered_set<std::shared_ptr<ApartmentObject>> m_kept;              // guarded by m_mutex
};

namespace {

struct ThreadCom
{
    int initCount = 0;
    bool multithreaded = false;
    std::shared_ptr<ApartmentState> apartment; // the open single-threaded apartment
};

struct ThreadComOwner
{
    ThreadCom state;
    ~ThreadComOwner();
};

thread_local ThreadCom* t_com = nullptr;
thread_local bool t_comDestroyed = false;

ThreadCom& CurrentCom()
{
    if (t_com)
        return *t_com;
    // The queue's thread-locals first, so that they are destroyed after these.
    platform_internal::CurrentThreadQueue();
    thread_local ThreadComOwner owner;
    t_com = &owner.state;
    return *t_com;
}

struct ApartmentRegistry
{
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ApartmentState>> byThread; // guarded by mutex
};

ApartmentRegistry& Registry()
{
    static ApartmentRegistry* registry = new ApartmentRegistry;
    return *registry;
}

LRESULT ApartmentWindowProc(HWND self, UINT message, WPARAM, LPARAM lParam)
{
    if (message != kCallMessage)
        return 0;
    ApartmentState& state = *static_cast<ApartmentState*>(static_cast<void*>(self));
    std::shared_ptr<PendingCall> call;
    {
        std::lock_guard lock(state.m_mutex);
        const auto found = state.m_queued.find(static_cast<std::uint64_t>(lParam));
        if (found == state.m_queued.end())
            return 0; // failed by a disconnect meanwhile
        call = std::move(found->second);
        state.m_queued.erase(found);
    }
    try
    {
        call->result = (*call->call)();
    }
    catch (...)
    {
        call->result = RPC_E_SERVERFAULT;
    }
    SetEvent(call->done);
    return 0;
}

std::shared_ptr<ApartmentState> OpenApartment()
{
    auto state = std::make_shared<ApartmentState>(GetCurrentThreadId());
    state->m_window = CreateWindowWithThunk(0, nullptr, 0, HWND_MESSAGE, nullptr, &ApartmentWindowProc, state.get(),
                                            nullptr, nullptr);
    if (!state->m_window)
        return nullptr;
    std::lock_guard lock(Registry().mutex);
    Registry().byThread[state->m_threadId] = state;
    return state;
}

void ReleaseKept(const std::shared_ptr<ApartmentObject>& kept)
{
    if (const auto& state = kept->m_apartment.State())
    {
        std::lock_guard lock(state->m_mutex);
        state->m_kept.erase(kept);
    }
    IUnknown* object = kept->m_object;
    kept->m_object = nullptr;
    if (object)
        object->Release();
}

// On the apartment's thread: fails what is queued, releases what is kept, removes
// the call window.
void CloseCurrentApartment()
{
    const std::shared_ptr<ApartmentState> state = t_com->apartment;
    PendingCalls failed;
    {
        std::lock_guard lock(state->m_mutex);
        state->m_closed = true;
        failed = state->TakeQueuedLocked();
    }
    Finish(failed, RPC_E_DISCONNECTED);
    for (;;)
    {
        std::vector<std::shared_ptr<ApartmentObject>> kept;
        {
            std::lock_guard lock(state->m_mutex);
            kept.assign(state->m_kept.begin(), state->m_kept.end());
            state->m_kept.clear();
        }
        if (kept.empty())
            break;
        for (const auto& object : kept) // a release may release further kept objects
        {
            IUnknown* released = object->m_object;
            object->m_object = nullptr;
            if (released)
                released->Release();
        }
    }
    DestroyWindow(state->m_window);
    {
        std::lock_guard lock(Registry().mutex);
        const auto found = Registry().byThread.find(state->m_threadId);
        if (found != Registry().byThread.end() && found->second.lock() == state)
            Registry().byThread.erase(found);
    }
    t_com->apartment.reset();
}

ThreadComOwner::~ThreadComOwner()
{
    platform_internal::EndThreadApartment();
    t_com = nullptr;
    t_comDestroyed = true;
}

// The caller's side of a cross-apartment call: an apartment thread keeps
// dispatching its own queue, any other thread blocks.
void WaitForCall(HANDLE done)
{
    if (CApartmentRef::Current().IsNull())
    {
        WaitForSingleObject(done, INFINITE);
        return;
    }
    bool quit = false;
    WPARAM quitCode = 0;
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
    {
        MSG msg;
        while (WaitForSingleObject(done, 0) == WAIT_TIMEOUT && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT) // kept for the thread's own loop
            {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
}

} // namespace

void platform_internal::EndThreadApartment() noexcept
{
    if (!t_com)
        return;
    if (t_com->apartment)
        CloseCurrentApartment();
    t_com->initCount = 0;
    t_com->multithreaded = false;
}

HRESULT CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    if (reserved)
        return E_INVALIDARG;
    if (t_comDestroyed)
        return E_UNEXPECTED;
    const bool singleThreaded = (coInit & COINIT_APARTMENTTHREADED) != 0;
    ThreadCom& com = CurrentCom();
    if (com.initCount > 0)
    {
        if (com.multithreaded == singleThreaded)
            return RPC_E_CHANGED_MODE;
        ++com.initCount;
        return S_FALSE;
    }
    if (singleThreaded)
    {
        com.apartment = OpenApartment();
        if (!com.apartment)
            return E_OUTOFMEMORY;
    }
    com.multithreaded = !singleThreaded;
    com.initCount = 1;
    return S_OK;
}

void CoUninitialize()
{
    if (!t_com || t_com->initCount == 0)
        return;
    if (--t_com->initCount > 0)
        return;
    if (t_com->apartment)
        CloseCurrentApartment();
    t_com->multithreaded = false;
}

HRESULT CoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier)
{
    if (!type || !qualifier)
        return E_INVALIDARG;
    if (t_com && t_com->apartment)
    {
        *type = APTTYPE_STA;
        *qualifier = APTTYPEQUALIFIER_NONE;
    }
    else
    {
        *type = APTTYPE_MTA;
        *qualifier = (t_com && t_com->multithreaded) ? APTTYPEQUALIFIER_NONE : APTTYPEQUALIFIER_IMPLICIT_MTA;
    }
    return S_OK;
}

CApartmentRef::CApartmentRef(std::shared_ptr<ApartmentState> state) noexcept : m_state(std::move(state)) {}

CApartmentRef CApartmentRef::Current()
{
    if (!t_com || !t_com->apartment)
        return {};
    std::lock_guard lock(t_com->apartment->m_mutex);
    return t_com->apartment->m_closed ? CApartmentRef() : CApartmentRef(t_com->apartment);
}

bool CApartmentRef::IsCurrent() const noexcept
{
    return m_state && t_com && t_com->apartment == m_state;
}

bool CApartmentRef::IsClosed() const noexcept
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->m_mutex);
    return m_state->m_closed;
}

DWORD CApartmentRef::ThreadId() const noexcept
{
    return m_state ? m_state->m_threadId : 0;
}

HRESULT CallInApartment(const CApartmentRef& target, const std::function<HRESULT()>& call)
{
    if (target.IsNull() || target.IsCurrent())
        return call();
    ApartmentState& state = *target.State();
    auto pending = std::make_shared<PendingCall>();
    pending->call = &call;
    pending->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pending->done)
        return E_OUTOFMEMORY;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state.m_mutex);
        if (state.m_closed || state.m_disconnected)
        {
            CloseHandle(pending->done);
            return RPC_E_DISCONNECTED;
        }
        id = state.m_nextCall++;
        state.m_queued.emplace(id, pending);
    }
    if (!PostMessageW(state.m_window, kCallMessage, 0, static_cast<LPARAM>(id)))
    {
        bool withdrawn = false;
        {
            std::lock_guard lock(state.m_mutex);
            withdrawn = state.m_queued.erase(id) > 0;
        }
        if (withdrawn)
        {
            CloseHandle(pending->done);
            return RPC_E_DISCONNECTED;
        }
    }
    WaitForCall(pending->done);
    CloseHandle(pending->done);
    return pending->result;
}

BOOL DisconnectApartmentForTesting(DWORD threadId)
{
    std::shared_ptr<ApartmentState> state;
    {
        std::lock_guard lock(Registry().mutex);
        const auto found = Registry().byThread.find(threadId);
        if (found != Registry().byThread.end())
            state = found->second.lock();
    }
    if (!state)
        return FALSE;
    PendingCalls failed;
    {
        std::lock_guard lock(state->m_mutex);
        if (state->m_closed)
            return FALSE;
        state->m_disconnected = true;
        failed = state->TakeQueuedLocked();
    }
    Finish(failed, RPC_E_DISCONNECTED);
    return TRUE;
}

CApartmentObjectRef::CApartmentObjectRef(CApartmentObjectRef&& other) noexcept : m_object(std::move(other.m_object)) {}

CApartmentObjectRef& CApartmentObjectRef::operator=(CApartmentObjectRef&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_object = std::move(other.m_object);
    }
    return *this;
}

CApartmentObjectRef::~CApartmentObjectRef()
{
    Release();
}

HRESULT CApartmentObjectRef::Hold(IUnknown* object, CApartmentObjectRef& result)
{
    result.Release();
    if (!object)
        return E_POINTER;
    CApartmentRef apartment = CApartmentRef::Current();
    auto kept = std::make_shared<ApartmentObject>(apartment, object);
    object->AddRef();
    if (const auto& state = apartment.State())
    {
        std::lock_guard lock(state->m_mutex);
        state->m_kept.insert(kept);
    }
    result.m_object = std::move(kept);
    return S_OK;
}

const CApartmentRef& CApartmentObjectRef::Apartment() const noexcept
{
    static const CApartmentRef none;
    return m_object ? m_object->m_apartment : none;
}

HRESULT CApartmentObjectRef::Call(const std::function<HRESULT(IUnknown* object)>& call) const
{
    if (!m_object)
        return RPC_E_DISCONNECTED;
    ApartmentObject* kept = m_object.get();
    return CallInApartment(kept->m_apartment, [kept, &call]() -> HRESULT {
        return kept->m_object ? call(kept->m_object) : RPC_E_DISCONNECTED;
    });
}

void CApartmentObjectRef::Release() noexcept
{
    if (!m_object)
        return;
    const std::shared_ptr<ApartmentObject> kept = std::move(m_object);
    try
    {
        // When the apartment cannot be reached it keeps the object until it closes.
        (void)CallInApartment(kept->m_apartment, [&kept]() -> HRESULT {
            ReleaseKept(kept);
            return S_OK;
        });
    }
    catch (...)
    {}
}
