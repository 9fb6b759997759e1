// Helpers of the threaded tests: events that move a test from phase to phase,
// a guard that releases every phase when a test leaves early, plain threads and
// threads of a single-threaded apartment with a message loop.
//
// Time limits here only guard against a hang: a broken design fails the test
// instead of blocking the run.
//
//   Event started, release;
//   TestThread worker([&] { started.Set(); release.Wait(); });
//   ReleaseOnExit guard{&started, &release};   // declared after the threads
//   ASSERT_TRUE(started.Wait());
//   release.Set();
#pragma once

#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/MessageQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

/// How long a phase may take before the test counts as hung.
inline constexpr DWORD kHangGuard = 30000;

/// A manual-reset event.
class Event
{
public:
    Event() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(m_handle); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set() { SetEvent(m_handle); }
    /// True when the event is (or becomes) signalled within `milliseconds`.
    bool Wait(DWORD milliseconds = kHangGuard) { return WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0; }
    bool IsSet() { return Wait(0); }
    HANDLE Handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

/// Sets every event it names when it goes out of scope, so that threads waiting for a
/// phase are released when a test leaves early. Declare it after the threads.
class ReleaseOnExit
{
public:
    ReleaseOnExit(std::initializer_list<Event*> events) : m_events(events) {}
    ~ReleaseOnExit()
    {
        for (Event* event : m_events)
            event->Set();
    }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    std::vector<Event*> m_events;
};

/// Runs a function when it goes out of scope (a clean-up that must happen on failure too).
template <class Function>
class OnExit
{
public:
    explicit OnExit(Function function) : m_function(std::move(function)) {}
    ~OnExit() { m_function(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    Function m_function;
};

/// Runs a function on a thread of its own (through Threading::StartThread); the
/// destructor waits for it.
class TestThread
{
public:
    explicit TestThread(std::function<void()> body) : m_body(std::move(body))
    {
        const auto [thread, id] = Threading::StartThread(this, &TestThread::Run);
        m_thread = thread;
        m_id = id;
        EXPECT_NE(m_thread, nullptr);
    }
    ~TestThread() { Join(); }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    DWORD Id() const { return m_id; }
    HANDLE Handle() const { return m_thread; }

    /// Waits for the end of the thread; false (and a failure) when it does not end in time.
    bool Join()
    {
        if (!m_thread)
            return true;
        const bool ended = WaitForSingleObject(m_thread, kHangGuard) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "a test thread did not end";
        if (!ended)
            return false; // leave it running rather than free what it uses
        CloseHandle(m_thread);
        m_thread = nullptr;
        return true;
    }

private:
    unsigned Run()
    {
        m_body();
        return 0;
    }

    std::function<void()> m_body;
    HANDLE m_thread = nullptr;
    DWORD m_id = 0;
};

/// A thread in a single-threaded apartment of its own that dispatches its messages until
/// it is destroyed. Run executes a function on it and waits for the result.
class ApartmentThread
{
public:
    ApartmentThread() : m_thread([this] { Loop(); })
    {
        EXPECT_TRUE(m_ready.Wait()) << "the apartment thread did not start";
    }
    ~ApartmentThread()
    {
        PostThreadMessageW(m_thread.Id(), WM_QUIT, 0, 0);
        m_thread.Join();
    }
    ApartmentThread(const ApartmentThread&) = delete;
    ApartmentThread& operator=(const ApartmentThread&) = delete;

    DWORD Id() const { return m_thread.Id(); }

    /// Runs `task` on the apartment thread and waits (without pumping) until it returned.
    /// False when it did not run in time.
    bool Run(std::function<void()> task)
    {
        auto job = std::make_shared<Job>();
        job->task = std::move(task);
        Post(job);
        const bool done = job->done.Wait();
        EXPECT_TRUE(done) << "a task on the apartment thread did not finish";
        return done;
    }

    /// Runs `task` on the apartment thread later; `finished` is set after it returned.
    void Start(std::function<void()> task, Event* finished)
    {
        auto job = std::make_shared<Job>();
        job->task = std::move(task);
        job->finished = finished;
        Post(job);
    }

private:
    struct Job
    {
        std::function<void()> task;
        Event done;
        Event* finished = nullptr;
    };

    static constexpr UINT kRunMessage = WM_APP + 77;

    void Post(const std::shared_ptr<Job>& job)
    {
        auto* owned = new std::shared_ptr<Job>(job);
        if (!PostThreadMessageW(Id(), kRunMessage, 0, reinterpret_cast<LPARAM>(owned)))
        {
            delete owned;
            ADD_FAILURE() << "the apartment thread has no queue";
        }
    }

    void Loop()
    {
        const HRESULT hr = CoInitialize(nullptr);
        EXPECT_EQ(hr, S_OK);
        m_ready.Set();
        MSG msg{};
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        {
            if (msg.hwnd == nullptr && msg.message == kRunMessage)
            {
                std::unique_ptr<std::shared_ptr<Job>> owned(reinterpret_cast<std::shared_ptr<Job>*>(msg.lParam));
                Job& job = **owned;
                job.task();
                job.done.Set();
                if (job.finished)
                    job.finished->Set();
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Jobs still queued are dropped with the queue.
        CoUninitialize();
    }

    Event m_ready;
    TestThread m_thread;
};
