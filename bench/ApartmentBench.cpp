// Apartment benchmark: one call through a cross-apartment proxy (the caller waits
// while the owner's message loop runs the call) against the bare floor of any such
// hand-off, a round trip through a mutex and two condition variables.
#include "BenchTable.h"

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/InterfaceProxy.h"
#include "platform/com/RefCountedObject.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

// Times a counter call between two threads in two ways. In the first, an owner thread puts a
// target in the Global Interface Table and hands its thread id and cookie to the measuring thread,
// which fetches a proxy and calls through it until a posted WM_QUIT ends the owner's loop. In the
// second, the threads share only a mutex, two condition variables and the state these guard. Both
// are registered before main runs, with the table row that divides the first time by the second.
struct IBenchTarget : IUnknown
{
    /// Answers `value` + 1.
    virtual HRESULT Next(LONG value, LONG* next) = 0;

protected:
    ~IBenchTarget() = default;
};
DTM_DECLARE_INTERFACE_ID(IBenchTarget, "9E0A4C51-7B2D-4F36-8C1E-2D5F6A7B8C90")

namespace {

class CBenchTargetProxy final : public CInterfaceProxy<IBenchTarget>
{
public:
    using CInterfaceProxy::CInterfaceProxy;
    HRESULT Next(LONG value, LONG* next) override { return Forward(&IBenchTarget::Next, value, next); }
};

class CBenchTarget final : public CRefCountedObject<IBenchTarget>
{
public:
    HRESULT Next(LONG value, LONG* next) override
    {
        *next = value + 1;
        return S_OK;
    }
};

IGlobalInterfaceTable* TheTable()
{
    IGlobalInterfaceTable* table = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                                reinterpret_cast<void**>(&table))))
        throw std::runtime_error("no Global Interface Table");
    return table;
}

void ProxyCall(benchmark::State& state)
{
    RegisterInterfaceProxy(IID_IBenchTarget, &CreateInterfaceProxy<CBenchTargetProxy>);
    IGlobalInterfaceTable* table = TheTable();
    std::promise<std::pair<DWORD, DWORD>> registered; // owner thread id, cookie
    std::thread owner([&] {
        CoInitialize(nullptr);
        auto* target = new CBenchTarget();
        DWORD cookie = 0;
        table->RegisterInterfaceInGlobal(target, IID_IBenchTarget, &cookie);
        // The table keeps its own reference to a registered object, so the target lives on until
        // the cookie is revoked.
        target->Release();
        registered.set_value({GetCurrentThreadId(), cookie});
        MSG msg;
        // GetMessageW answers 0 for WM_QUIT and -1 on failure; the test for more than 0 ends the
        // loop on both.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        table->RevokeInterfaceFromGlobal(cookie);
        CoUninitialize();
    });
    const auto [ownerId, cookie] = registered.get_future().get();
    IBenchTarget* proxy = nullptr;
    // After SkipWithError the timed loop runs no iteration, so a null proxy is not called.
    if (FAILED(table->GetInterfaceFromGlobal(cookie, IID_IBenchTarget, reinterpret_cast<void**>(&proxy))))
        state.SkipWithError("no proxy");
    // Each answer is the next call's argument: after three calls the value is 3. The check against
    // the iteration count relies on this.
    LONG value = 0;
    for (auto _ : state)
        proxy->Next(value, &value);
    if (proxy)
        proxy->Release();
    // The quit message must precede the join, or the join would wait on an owner still in its
    // loop.
    PostThreadMessageW(ownerId, WM_QUIT, 0, 0);
    owner.join();
    if (value != static_cast<LONG>(state.iterations()))
        state.SkipWithError("calls were lost");
}

void ConditionRoundTrip(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable requested;
    std::condition_variable answered;
    bool pending = false; // guarded by mutex
    bool stop = false;    // guarded by mutex
    LONG value = 0;       // guarded by mutex
    std::thread server([&] {
        std::unique_lock lock(mutex);
        for (;;)
        {
            // The predicate covers a request made before this thread first waits: pending is
            // already true, so the wait returns without a notification.
            requested.wait(lock, [&] { return pending || stop; });
            if (stop)
                return;
            ++value;
            pending = false;
            answered.notify_one();
        }
    });
    for (auto _ : state)
    {
        std::unique_lock lock(mutex);
        pending = true;
        requested.notify_one();
        // Waiting releases the mutex, which the server needs before it can see the request.
        answered.wait(lock, [&] { return !pending; });
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    requested.notify_one();
    server.join();
}

const int kRegistered = [] {
    // Part of the work runs on the other thread, so wall time is measured rather than this
    // thread's CPU time.
    benchmark::RegisterBenchmark("Apartment/ProxyCall", &ProxyCall)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Apartment/ConditionRoundTrip", &ConditionRoundTrip)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    return BenchTable::Compare(
        {"cross-apartment call (vs condition round trip)", "Apartment/ProxyCall", "Apartment/ConditionRoundTrip", 0});
}();

} // namespace
