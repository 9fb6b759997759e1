// Tests of Threading::CWorkerQueue: admission, order, pause and resume, stop,
// selective removal and restart. Items count their destruction, so a leaked or
// doubly deleted item shows.
#include "framework/foundation/WorkerQueue.h"

#include "TestWindow.h"
#include "ThreadTestSupport.h"

#include "platform/win32/CurrentThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace {

// The counter is a reference to one that outlives the items, so a test can still read it after the
// queue has deleted them. An item on the test's stack counts as well, but only when its scope
// ends.
struct Item
{
    Item(int number, std::atomic<int>& destroyedCount, std::function<void()> whenHandled = {})
        : value(number), destroyed(destroyedCount), onHandle(std::move(whenHandled))
    {}
    ~Item() { ++destroyed; }

    int value;
    std::atomic<int>& destroyed;
    std::function<void()> onHandle; // runs inside the handler
};

/// The queue's owner: records what its handler saw.
class Owner
{
public:
    // The value is recorded before onHandle runs, so once an item signals from its callback, its
    // value is already in m_values. The lock ends first, so a callback that blocks the worker does
    // not hold up a test thread that calls Values or Threads.
    DWORD Handle(Item* item)
    {
        {
            std::lock_guard lock(m_mutex);
            m_values.push_back(item->value);
            m_threads.insert(GetCurrentThreadId());
        }
        if (item->onHandle)
            item->onHandle();
        return 0;
    }

    std::vector<int> Values()
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }
    std::set<DWORD> Threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_values; // guarded by m_mutex
    std::set<DWORD> m_threads; // guarded by m_mutex
};

using Queue = Threading::CWorkerQueue<Owner, Item>;

/// Records the threads that take items, to show how many workers serve the queue.
class RecordingQueue : public Queue
{
public:
    using Queue::Queue;

    // Notes the calling thread before the base class looks for an item, so a worker counts even
    // when it gets none. The lock is dropped before the base call, which may therefore take as
    // long as it likes without blocking Threads.
    Item* Dequeue() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_threads.insert(GetCurrentThreadId());
        }
        return Queue::Dequeue();
    }

    std::set<DWORD> Threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::set<DWORD> m_threads; // guarded by m_mutex
};

class AcceptOdd : public Threading::CPredicateBase<Item>
{
public:
    bool operator()(Item* item) const override { return item->value % 2 != 0; }
};

class AcceptAll : public Threading::CPredicateBase<Item>
{
public:
    bool operator()(Item*) const override { return true; }
};

// Locals of a test body are destroyed before the fixture's members, so a queue declared in a test
// goes before the owner, the counter and the events that its worker uses.
class WorkerQueueTest : public testing::Test
{
protected:
    /// An item whose handler signals `entered` and then waits for `release`.
    Item* BlockingItem(int value)
    {
        // Setting m_entered before the wait tells the test that the worker has taken this item and
        // is held inside the handler. Whatever is queued from then on stays queued until m_release
        // is set.
        return new Item(value, m_destroyed, [this] {
            m_entered.Set();
            EXPECT_TRUE(m_release.Wait());
        });
    }

    Owner m_owner;
    std::atomic<int> m_destroyed{0};
    Event m_entered;
    Event m_release;
};

TEST_F(WorkerQueueTest, RefusedItemsStayWithTheCaller)
{
    // The queue is created as the owner of its items, yet both items live on the stack. Had it
    // taken one, it would delete an object that was never allocated with new.
    Queue queue(true, 0);
    Item before(1, m_destroyed);
    EXPECT_FALSE(queue.Enqueue(&before));

    queue.Start(&m_owner, &Owner::Handle);
    queue.Stop(false);
    Item after(2, m_destroyed);
    EXPECT_FALSE(queue.Enqueue(&after));

    // Both items are still in scope here, so a count other than 0 would mean that the queue had
    // destroyed a refused one.
    EXPECT_EQ(m_destroyed, 0);
    EXPECT_TRUE(m_owner.Values().empty());
}

TEST_F(WorkerQueueTest, StopServesEveryQueuedItemInOrderOnTheWorker)
{
    // Item 1 blocks the worker until Stop has begun: the stop pumps this thread's
    // messages, and the posted message releases the worker from there.
    TestWindow window([this](UINT message) {
        if (message == WM_APP)
            m_release.Set();
    });
    ReleaseOnExit guard{&m_entered, &m_release};
    {
        Queue queue(true, 1);
        queue.Start(&m_owner, &Owner::Handle);
        ASSERT_TRUE(queue.Enqueue(BlockingItem(1)));
        // Only when the worker is inside item 1 are items 2 and 3 queued, so both are certain to
        // be waiting when the stop begins.
        ASSERT_TRUE(m_entered.Wait());
        ASSERT_TRUE(queue.Enqueue(new Item(2, m_destroyed)));
        ASSERT_TRUE(queue.Enqueue(new Item(3, m_destroyed)));
        // Posted, not sent: a message sent to a window of the same thread runs its handler at
        // once, which would release the worker before Stop is called.
        ASSERT_TRUE(PostMessageW(window.Handle(), WM_APP, 0, 0));

        queue.Stop(true);

        EXPECT_EQ(m_owner.Values(), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(m_destroyed, 3);
        // One recorded thread, different from this one, shows that the stopping thread pumps
        // messages but does not serve the remaining items itself.
        const std::set<DWORD> threads = m_owner.Threads();
        ASSERT_EQ(threads.size(), 1u);
        EXPECT_NE(*threads.begin(), GetCurrentThreadId());
        Item late(4, m_destroyed);
        EXPECT_FALSE(queue.Enqueue(&late));
    }
    EXPECT_EQ(m_destroyed, 4); // only the refused item, destroyed by this test
}

TEST_F(WorkerQueueTest, AnAbandonedWorkerServesWhatIsQueuedAndThenEndsItsQueue)
{
    // The queue and its owner live as long as the worker needs them, and no longer.
    Event ended;
    // The event is set in the destructor's body, before the queue and then the owner are
    // destroyed. It marks the moment the last reference goes.
    struct Kept
    {
        explicit Kept(Event& whenEnded) : ended(whenEnded) {}
        ~Kept() { ended.Set(); }
        Event& ended;
        Owner owner;
        Queue queue{true, 1};
    };
    ReleaseOnExit guard{&m_entered, &m_release};
    auto kept = std::make_shared<Kept>(ended);
    // The shared pointer is moved away below, so later calls go through this reference. It stays
    // valid only while the worker, blocked in item 1, keeps the object alive.
    Queue& queue = kept->queue;
    queue.Start(&kept->owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(BlockingItem(1)));
    ASSERT_TRUE(m_entered.Wait());
    ASSERT_TRUE(queue.Enqueue(new Item(2, m_destroyed)));

    queue.Abandon(std::move(kept));
    Item late(3, m_destroyed);
    EXPECT_FALSE(queue.Enqueue(&late)) << "an abandoned queue takes nothing more";
    EXPECT_FALSE(ended.IsSet()) << "the worker still holds its queue";

    // From here on the worker may finish and destroy the queue at any moment, so the queue is not
    // touched again.
    m_release.Set();
    ASSERT_TRUE(ended.Wait()) << "the worker did not end and drop its queue";
    EXPECT_EQ(m_destroyed, 2) << "both queued items were served and deleted";
}

TEST_F(WorkerQueueTest, ReleasesOfAPausedWorker)
{
    // A worker paused with item 2 still queued goes on only when released; the handler
    // of item 2 tells whether the release had happened when it ran.
    enum class Release
    {
        Resume,
        Stop
    };
    for (const Release release : {Release::Resume, Release::Stop})
    {
        SCOPED_TRACE(release == Release::Resume ? "Resume" : "Stop");
        Owner owner;
        Event entered, released, handled, finished;
        bool handledAfterRelease = false;
        ReleaseOnExit guard{&entered, &released, &handled, &finished, &m_release};
        // m_release belongs to the fixture and was set in the first round. Without the reset, item
        // 1 of the second round would run straight through and the worker would not be busy at the
        // first Pause.
        ResetEvent(m_release.Handle());

        Queue queue(true, 0);
        queue.Start(&owner, &Owner::Handle);
        ASSERT_TRUE(queue.Enqueue(new Item(1, m_destroyed, [&] {
            entered.Set();
            m_release.Wait();
            finished.Set();
        })));
        ASSERT_TRUE(entered.Wait());
        // handledAfterRelease is a plain bool written on the worker. The test reads it only after
        // Stop has returned, when item 2 has been handled.
        ASSERT_TRUE(queue.Enqueue(new Item(2, m_destroyed, [&] {
            handledAfterRelease = released.IsSet();
            handled.Set();
        })));

        queue.Pause(true); // returns although the worker is busy
        m_release.Set();
        ASSERT_TRUE(finished.Wait());
        queue.Pause(true); // now the worker pauses after item 1

        // Set before the call that lets the worker go on. If item 2 ran during the pause, it would
        // find the event unset and leave handledAfterRelease false.
        released.Set();
        if (release == Release::Resume)
        {
            queue.Resume();
            EXPECT_TRUE(handled.Wait());
        }
        // In the Stop round this call alone has to release the worker. A plain IsSet is enough
        // afterwards, as the stop returns only when the queued item has been served.
        queue.Stop(false);
        EXPECT_TRUE(handled.IsSet());
        EXPECT_TRUE(handledAfterRelease);
        EXPECT_EQ(owner.Values(), (std::vector<int>{1, 2}));
    }
    EXPECT_EQ(m_destroyed, 4);
}

TEST_F(WorkerQueueTest, EnqueueIntoAnEmptyQueueReleasesAPausedWorker)
{
    Event handled;
    ReleaseOnExit guard{&handled};
    Queue queue(true, 0);
    queue.Start(&m_owner, &Owner::Handle);
    // Resume is never called in this test, so only the Enqueue can set the worker going. The wait
    // for the handler comes before Stop because a stop releases a paused worker too and would hide
    // a failure.
    queue.Pause(true);
    ASSERT_TRUE(queue.Enqueue(new Item(1, m_destroyed, [&] { handled.Set(); })));
    EXPECT_TRUE(handled.Wait());
    queue.Stop(false);
    EXPECT_EQ(m_destroyed, 1);
}

TEST_F(WorkerQueueTest, RemoveIfDeletesAcceptedItemsAndKeepsTheOrderOfTheRest)
{
    ReleaseOnExit guard{&m_entered, &m_release};
    Queue queue(true, 0);
    queue.Start(&m_owner, &Owner::Handle);
    // Item 0 holds the worker, so all of 1 to 6 are still queued when RemoveIf runs and the counts
    // are exact.
    ASSERT_TRUE(queue.Enqueue(BlockingItem(0)));
    ASSERT_TRUE(m_entered.Wait());
    for (int value = 1; value <= 6; ++value)
        ASSERT_TRUE(queue.Enqueue(new Item(value, m_destroyed)));

    // The base predicate accepts nothing, so the call is expected to return 0 and leave all six
    // items in place.
    EXPECT_EQ(queue.RemoveIf(Threading::CPredicateBase<Item>()), 0u);
    EXPECT_EQ(m_destroyed, 0);
    // Items 1, 3 and 5 are deleted within the call, which leaves 2, 4 and 6 behind item 0. At the
    // end 3 removed and 4 served items make 7.
    EXPECT_EQ(queue.RemoveIf(AcceptOdd()), 3u);
    EXPECT_EQ(m_destroyed, 3);

    m_release.Set();
    queue.Stop(false);
    EXPECT_EQ(m_owner.Values(), (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(m_destroyed, 7);
}

TEST_F(WorkerQueueTest, RemoveIfEmptiesTheQueue)
{
    ReleaseOnExit guard{&m_entered, &m_release};
    Queue queue(true, 0);
    queue.Start(&m_owner, &Owner::Handle);
    ASSERT_TRUE(queue.Enqueue(BlockingItem(0)));
    ASSERT_TRUE(m_entered.Wait());
    for (int value = 1; value <= 3; ++value)
        ASSERT_TRUE(queue.Enqueue(new Item(value, m_destroyed)));

    // Four items were enqueued but 3 are removed: item 0 is already in the handler and out of
    // reach of RemoveIf.
    EXPECT_EQ(queue.RemoveIf(AcceptAll()), 3u);
    EXPECT_EQ(m_destroyed, 3);

    // The worker, woken for an emptied queue, finds nothing; later items are served.
    m_release.Set();
    Event handled;
    ReleaseOnExit handledGuard{&handled};
    ASSERT_TRUE(queue.Enqueue(new Item(9, m_destroyed, [&] { handled.Set(); })));
    EXPECT_TRUE(handled.Wait());
    queue.Stop(false);
    EXPECT_EQ(m_owner.Values(), (std::vector<int>{0, 9}));
    EXPECT_EQ(m_destroyed, 5);
}

TEST_F(WorkerQueueTest, AQueueThatDoesNotOwnItsItemsRemovesNone)
{
    ReleaseOnExit guard{&m_entered, &m_release};
    // Both items are declared outside the queue's scope, so they outlive a queue that only borrows
    // them.
    Item first(0, m_destroyed, [this] {
        m_entered.Set();
        m_release.Wait();
    });
    Item second(1, m_destroyed);
    {
        Queue queue(false, 0);
        queue.Start(&m_owner, &Owner::Handle);
        ASSERT_TRUE(queue.Enqueue(&first));
        ASSERT_TRUE(m_entered.Wait());
        ASSERT_TRUE(queue.Enqueue(&second));
        // The predicate accepts everything, so the 0 comes from the ownership flag alone. The
        // second item stays queued and is still served by the stop.
        EXPECT_EQ(queue.RemoveIf(AcceptAll()), 0u);
        m_release.Set();
        queue.Stop(false);
    }
    EXPECT_EQ(m_owner.Values(), (std::vector<int>{0, 1}));
    EXPECT_EQ(m_destroyed, 0);
}

TEST_F(WorkerQueueTest, StartTwiceGivesOneWorkerAndAStoppedQueueStartsAgain)
{
    // One queue serves both rounds, so its set of threads grows across the restarts.
    RecordingQueue queue(true, 1);
    std::set<DWORD> workers;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Event handled;
        ReleaseOnExit guard{&handled};
        queue.Start(&m_owner, &Owner::Handle);
        queue.Start(&m_owner, &Owner::Handle);
        ASSERT_TRUE(queue.Enqueue(new Item(round, m_destroyed, [&] { handled.Set(); })));
        EXPECT_TRUE(handled.Wait());
        queue.Stop(false);
        // Every worker that ever woke has taken part; one per start.
        const std::set<DWORD> seen = queue.Threads();
        // Round 0 expects 0 + 1 = 1 thread and round 1 expects 1 + 1 = 2. A second worker from the
        // repeated Start would take part as well and make the set too large.
        EXPECT_EQ(seen.size(), workers.size() + 1);
        workers = seen;
    }
    EXPECT_EQ(m_owner.Values(), (std::vector<int>{0, 1}));
    EXPECT_EQ(m_destroyed, 2);
}

} // namespace
