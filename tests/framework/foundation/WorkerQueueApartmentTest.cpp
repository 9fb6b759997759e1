// A worker queue whose handler calls into the apartment that stops it: stopping
// with message pumping lets the call through; stopping without it is the dead-lock
// the pumping stop exists for, ended here only by disconnecting the apartment.
#include "framework/foundation/GIT.h"
#include "framework/foundation/WorkerQueue.h"

#include "TestCallee.h"
#include "ThreadTestSupport.h"

#include "platform/com/Apartment.h"
#include "platform/win32/CurrentThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Request
{
    bool fetch; // true: get the proxy; false: call through it
};

/// Handles a fetch by getting the object registered under `cookie` (a proxy, from the
/// worker's own apartment) and a call by calling it.
class CallingOwner
{
public:
    DWORD Handle(Request* request)
    {
        if (request->fetch)
        {
            m_callee = GetGIT().GetInterface<ITestCallee>(cookie);
            viaProxy = m_callee && IsProxy(m_callee);
            fetched.Set();
            return 0;
        }
        inCall.Set();
        DWORD thread = 0;
        result = m_callee ? m_callee->WhereAmI(&thread) : E_POINTER;
        ranOn = thread;
        m_callee = nullptr;
        return 0;
    }

    DWORD cookie = 0;
    Event fetched;
    Event inCall;
    std::atomic<bool> viaProxy{false};
    std::atomic<HRESULT> result{E_UNEXPECTED};
    std::atomic<DWORD> ranOn{0};

private:
    ITestCalleePtr m_callee; // used on the worker only
};

using Queue = Threading::CWorkerQueue<CallingOwner, Request>;

class WorkerQueueApartmentTest : public testing::Test
{
protected:
    void SetUp() override { RegisterTestCalleeProxy(); }

    /// On the apartment thread: registers an object, starts the worker and lets it get a
    /// proxy (pumping meanwhile), then queues a call and waits, without pumping, until the
    /// worker is calling into this apartment.
    void StartCallingWorker(Queue& queue)
    {
        ITestCalleePtr callee(new CTestCallee(), false);
        m_owner.cookie = GetGIT().RegisterInterface(callee, IID_ITestCallee);
        queue.Start(&m_owner, &CallingOwner::Handle);
        EXPECT_TRUE(queue.Enqueue(new Request{true}));
        EXPECT_TRUE(Threading::WaitForObjectWithMessagePump(m_owner.fetched.Handle(), kHangGuard));
        EXPECT_TRUE(queue.Enqueue(new Request{false}));
        EXPECT_TRUE(m_owner.inCall.Wait());
    }

    CallingOwner m_owner;
};

TEST_F(WorkerQueueApartmentTest, StopWithMessagePumpingServesTheHandlersCall)
{
    ApartmentThread apartment;
    ReleaseOnExit guard{&m_owner.fetched, &m_owner.inCall};
    ASSERT_TRUE(apartment.Run([&] {
        Queue queue(true, 1);
        StartCallingWorker(queue);
        queue.Stop(true);
        GetGIT().RevokeInterface(m_owner.cookie);
    }));
    EXPECT_TRUE(m_owner.viaProxy);
    EXPECT_EQ(m_owner.result, S_OK);
    EXPECT_EQ(m_owner.ranOn, apartment.Id());
}

TEST_F(WorkerQueueApartmentTest, StopWithoutMessagePumpingDeadLocks)
{
    ApartmentThread apartment;
    Event stopped;
    ReleaseOnExit guard{&m_owner.fetched, &m_owner.inCall};
    // Should the test leave early, the apartment is disconnected so its thread can end.
    OnExit disconnect([&] { DisconnectApartmentForTesting(apartment.Id()); });

    apartment.Start(
        [&] {
            Queue queue(true, 1);
            StartCallingWorker(queue);
            queue.Stop(false);
            GetGIT().RevokeInterface(m_owner.cookie);
        },
        &stopped);

    ASSERT_TRUE(m_owner.inCall.Wait());
    // The apartment waits for the worker, the worker for the apartment: a generous
    // guard time passes without the stop returning.
    EXPECT_FALSE(stopped.Wait(1000));

    ASSERT_TRUE(DisconnectApartmentForTesting(apartment.Id()));
    EXPECT_TRUE(stopped.Wait());
    EXPECT_EQ(m_owner.result, RPC_E_DISCONNECTED);
}

} // namespace
