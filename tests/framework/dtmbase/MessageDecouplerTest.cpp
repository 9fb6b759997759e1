// The message decoupler on a stand-in frame thread: decoupled closes in posting
// order before the release, messages dropped with the window, refused and
// forged posts, the release after the outermost message, the main message map
// only, Discard, and a window that cannot be made.
#include "framework/dtmbase/MessageDecoupler.h"

#include "tests/framework/dtmbase/FakeDecoupledMessages.h"

#include "framework/foundation/Threading.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"

#include "platform/win32/LastError.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The sink's log records each call under these names. The tests match them exactly, so a misspelt
// one would make a check that expects zero calls pass for nothing.
constexpr const char* kOnMessage = "IDecoupledMessages::OnDecoupledMessage";
constexpr const char* kRelease = "IDecoupledMessages::AsynchronousReleaseDTM";

// A decoupler that counts its destructions.
class CountedDecoupler final : public CMessageDecoupler
{
public:
    // The counter belongs to the fixture and has to outlive the decoupler. It is atomic because
    // the frame thread raises it while the test thread reads it.
    explicit CountedDecoupler(std::atomic<int>& destroyed) : m_destroyed(destroyed) {}

private:
    // Private, so a test cannot delete a decoupler itself: it ends through its final message or
    // through Discard.
    ~CountedDecoupler() override { ++m_destroyed; }

    std::atomic<int>& m_destroyed;
};

// A payload that is not an invoke id.
class OtherPayload final : public CMessagePayload
{};

// Decouplers are created and discarded on the frame thread, while the test body runs on another. A
// test therefore posts, drains the frame, and only then reads the sink's log and the counter.
class MessageDecouplerTest : public ::testing::Test
{
protected:
    // The live count covers every payload there is, so tests compare against this starting value
    // and not against zero.
    void SetUp() override { m_payloadsBefore = CMessagePayload::LiveCount(); }
    void TearDown() override
    {
        // A decoupler a test left alive goes without calling the sink.
        m_sink.SetOnCall({});
        // The callback is cleared first because it captures locals of a test body that has already
        // returned. Discard runs on the thread that owns the window, and only while the counter is
        // 0, since the pointer is not reset when the decoupler ends.
        m_frame.Invoke([this] {
            if (m_decoupler && m_destroyed.load() == 0)
                m_decoupler->Discard();
        });
        // Messages still queued may hold payloads, so the frame is drained before they are
        // counted.
        m_frame.Drain();
        EXPECT_EQ(CMessagePayload::LiveCount(), m_payloadsBefore) << "every payload ended";
    }

    // A decoupler with the sink, made on the frame thread; its window.
    HWND CreateDecoupler()
    {
        HWND window = nullptr;
        // A window's messages are dispatched on the thread that created it, so creating it here
        // makes the sink's calls arrive on the frame thread.
        m_frame.Invoke([&] {
            m_decoupler = new CountedDecoupler(m_destroyed);
            EXPECT_TRUE(m_decoupler->Create(&m_sink));
            window = m_decoupler->GetWindow();
        });
        EXPECT_NE(window, nullptr);
        return window;
    }

    std::atomic<int> m_destroyed{0};
    FakeDecoupledMessages m_sink;
    CFrameThread m_frame;                    // ends before the sink and the counter
    CountedDecoupler* m_decoupler = nullptr; // valid while m_destroyed is 0
    LONG m_payloadsBefore = 0;
};

TEST_F(MessageDecouplerTest, DecoupledClosesComeInPostingOrderThenTheReleaseThenTheEnd)
{
    const HWND window = CreateDecoupler();
    // -1 means the release never came, 0 that the decoupler still existed when it did, and 1 that
    // it had already ended.
    int destroyedAtRelease = -1;
    m_sink.SetOnCall([&](const CCall& call) {
        if (call.Name() == kRelease)
            destroyedAtRelease = m_destroyed.load();
    });
    // From another thread, as a user interface's close request may come.
    ASSERT_TRUE(CMessageDecoupler::PostDecoupledClose(window, u"id-1"));
    ASSERT_TRUE(CMessageDecoupler::PostDecoupledClose(window, u"id-2"));
    // Both closes are queued before this call enters the frame thread, so the queue holds id-1,
    // id-2 and then the final close.
    m_frame.Invoke([this] { EXPECT_TRUE(m_decoupler->PostClose()); });
    m_frame.Drain();

    const std::vector<CCall> calls = m_sink.Log().Calls();
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].Name(), kOnMessage);
        EXPECT_EQ(calls[i].Number(0), static_cast<LONG>(WM_DECOUPLED_MESSAGE));
        EXPECT_EQ(calls[i].Text(1), i == 0 ? u"id-1" : u"id-2");
        EXPECT_EQ(calls[i].Number(2), 0);
        EXPECT_EQ(calls[i].ThreadId(), m_frame.ThreadId());
    }
    EXPECT_EQ(calls[2].Name(), kRelease);
    EXPECT_EQ(calls[2].ThreadId(), m_frame.ThreadId());
    EXPECT_EQ(destroyedAtRelease, 0) << "the release comes before the decoupler ends";
    EXPECT_EQ(m_destroyed.load(), 1);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageDecouplerTest, ADecoupledCloseQueuedBehindTheCloseIsDroppedWithTheWindow)
{
    const HWND window = CreateDecoupler();
    // All of this is one call on the frame thread, so nothing is dispatched in between: the window
    // still exists when "late" is posted behind the close, and the post succeeds. The live count
    // rises by one, for "late" alone, as PostClose adds no payload.
    m_frame.Invoke([&] {
        EXPECT_TRUE(m_decoupler->PostClose());
        EXPECT_TRUE(CMessageDecoupler::PostDecoupledClose(window, u"late"));
        EXPECT_EQ(CMessagePayload::LiveCount(), m_payloadsBefore + 1);
    });
    m_frame.Drain();

    const std::vector<CCall> calls = m_sink.Log().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Name(), kRelease);
    EXPECT_EQ(m_destroyed.load(), 1);
    EXPECT_EQ(CMessagePayload::LiveCount(), m_payloadsBefore) << "the late one's invoke id ended with the window";
}

TEST_F(MessageDecouplerTest, AfterTheFinalMessageADecoupledCloseIsRefused)
{
    const HWND window = CreateDecoupler();
    m_frame.Invoke([this] { EXPECT_TRUE(m_decoupler->PostClose()); });
    m_frame.Drain();
    ASSERT_EQ(m_destroyed.load(), 1);
    // Drops the release already recorded, so that the empty log at the end speaks for the two
    // refused posts alone.
    m_sink.Log().Clear();

    EXPECT_FALSE(CMessageDecoupler::PostDecoupledClose(window, u"after"));
    // PostMessageW accepts a null window and posts to the calling thread's own queue, so this
    // refusal cannot be left to it.
    EXPECT_FALSE(CMessageDecoupler::PostDecoupledClose(nullptr, u"none"));
    EXPECT_EQ(CMessagePayload::LiveCount(), m_payloadsBefore) << "a refused invoke id is freed at once";
    m_frame.Drain();
    EXPECT_TRUE(m_sink.Log().Calls().empty());
}

TEST_F(MessageDecouplerTest, OnlyAnInvokeIdTheMessageOwnsReachesTheSink)
{
    const HWND window = CreateDecoupler();
    const _bstr_t forged(u"forged");
    // Anyone in the process may post the message number with any wParam.
    ASSERT_TRUE(PostMessageW(window, WM_DECOUPLED_MESSAGE, reinterpret_cast<WPARAM>(&forged), 0));
    ASSERT_TRUE(PostMessageWithPayload(window, WM_DECOUPLED_MESSAGE, 0, 0, std::make_unique<OtherPayload>()));
    // Posted last, so its arrival shows that the two messages before it were already dispatched
    // and did not reach the sink.
    ASSERT_TRUE(CMessageDecoupler::PostDecoupledClose(window, u"real"));
    m_frame.Drain();

    const std::vector<CCall> calls = m_sink.Log().Calls(kOnMessage);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Text(1), u"real");
    // The string still belongs to this test; a handler that took the raw wParam as its own would
    // have changed or freed it.
    EXPECT_EQ(forged, _bstr_t(u"forged"));
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(MessageDecouplerTest, TheReleaseWaitsUntilTheOutermostMessageHasReturned)
{
    const HWND window = CreateDecoupler();
    // Each starting value differs from the expected one, so a handler that never ran cannot pass
    // the checks below.
    HWND handleInside = reinterpret_cast<HWND>(1);
    bool windowInside = true;
    size_t releasesInside = 99;
    int destroyedInside = -1;
    std::uint64_t handlerReturned = 0;
    CKitEvent handlerDone;
    m_sink.SetOnCall([&](const CCall& call) {
        if (call.Name() != kOnMessage)
            return;
        Threading::PumpMessages(); // the queued close runs nested in this handler
        handleInside = m_decoupler->GetWindow();
        windowInside = IsWindow(window) != FALSE;
        releasesInside = m_sink.Log().Calls(kRelease).size();
        destroyedInside = m_destroyed.load();
        // Drawn from the same sequence as the recorded calls' order numbers, as the handler's last
        // step but one, so the release can be placed after it.
        handlerReturned = CCallLog::NextOrder();
        handlerDone.Set();
    });
    // Posting both in one call guarantees that the close is already queued when the handler for
    // "outer" pumps. Posted separately, the pump might find nothing and no nesting would take
    // place.
    m_frame.Invoke([&] {
        EXPECT_TRUE(CMessageDecoupler::PostDecoupledClose(window, u"outer"));
        EXPECT_TRUE(m_decoupler->PostClose());
    });
    // The handler pumps, so a Drain may end inside it: wait for the handler, then drain
    // what follows it.
    ASSERT_TRUE(handlerDone.Wait());
    m_frame.Drain();

    EXPECT_EQ(handleInside, nullptr) << "the handle is cleared as soon as the window is destroyed";
    EXPECT_FALSE(windowInside);
    EXPECT_EQ(releasesInside, 0u);
    EXPECT_EQ(destroyedInside, 0);
    const std::vector<CCall> releases = m_sink.Log().Calls(kRelease);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_GE(releases[0].Order(), handlerReturned) << "released only after the outer handler returned";
    EXPECT_EQ(m_destroyed.load(), 1);
}

TEST_F(MessageDecouplerTest, OnlyTheMainMessageMapServesTheDecouplerMessages)
{
    const HWND window = CreateDecoupler();
    struct Row
    {
        DWORD mapId;
        UINT message;
    };
    // Map 1 is tried with the decoupler's own two messages, and map 0, the main one, with messages
    // that are not its own.
    const Row rows[] = {
        {1, WM_DECOUPLER_CLOSE}, {1, WM_DECOUPLED_MESSAGE}, {0, WM_APP + 101}, {0, WM_CLOSE}, {0, WM_NULL}};
    m_frame.Invoke([&] {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(::testing::Message() << "map " << row.mapId << ", message " << row.message);
            // An unhandled message must leave the result alone, and 7 would show any write to it.
            LRESULT result = 7;
            // Called directly, without the queue or the default window procedure, which would
            // itself destroy the window on WM_CLOSE.
            EXPECT_FALSE(m_decoupler->ProcessWindowMessage(window, row.message, 0, 0, result, row.mapId));
            EXPECT_EQ(result, 7);
            EXPECT_TRUE(IsWindow(window));
        }
    });
    EXPECT_TRUE(m_sink.Log().Calls().empty());
}

TEST_F(MessageDecouplerTest, DiscardEndsTheDecouplerWithoutCallingTheSink)
{
    enum class Where
    {
        OutsideAnyMessage,
        InsideAMessage,          // from the sink, while a message of the window runs
        InsideAfterANestedClose, // the same, once a nested close has destroyed the window
    };
    struct Row
    {
        const char* name;
        Where where;
    };
    const Row rows[] = {
        {"outside any message", Where::OutsideAnyMessage},
        {"inside a message of the window", Where::InsideAMessage},
        {"inside a message, after a nested close", Where::InsideAfterANestedClose},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The previous row left the counter at 1; each row makes a new decoupler and expects
        // exactly one end.
        m_destroyed = 0;
        m_sink.Log().Clear();
        const HWND window = CreateDecoupler();
        int destroyedInside = -1;
        CKitEvent handlerDone;
        m_sink.SetOnCall([&](const CCall&) {
            // At this point the queue holds the close and "queued". Pumping runs the close, which
            // destroys the window and drops "queued", so Discard then meets a decoupler without a
            // window whose outer message is still running.
            if (row.where == Where::InsideAfterANestedClose)
                Threading::PumpMessages();
            m_decoupler->Discard();
            destroyedInside = m_destroyed.load();
            handlerDone.Set();
        });
        m_frame.Invoke([&] {
            if (row.where != Where::OutsideAnyMessage)
            {
                EXPECT_TRUE(CMessageDecoupler::PostDecoupledClose(window, u"first"));
            }
            // For the inside rows the queue is "first", close, "queued"; for the outside row it is
            // only the last two. The close is pending in each case, so a missing release shows
            // that Discard suppressed it.
            EXPECT_TRUE(m_decoupler->PostClose());
            EXPECT_TRUE(CMessageDecoupler::PostDecoupledClose(window, u"queued"));
            if (row.where == Where::OutsideAnyMessage)
            {
                m_decoupler->Discard();
                EXPECT_EQ(m_destroyed.load(), 1) << "the final message came at once";
            }
        });
        if (row.where != Where::OutsideAnyMessage)
        {
            ASSERT_TRUE(handlerDone.Wait()); // as the handler may pump, a Drain may end inside it
        }
        m_frame.Drain();

        EXPECT_EQ(m_destroyed.load(), 1);
        EXPECT_FALSE(IsWindow(window));
        const std::vector<CCall> calls = m_sink.Log().Calls();
        if (row.where == Where::OutsideAnyMessage)
        {
            EXPECT_TRUE(calls.empty());
        }
        else
        {
            ASSERT_EQ(calls.size(), 1u) << "no release and nothing after the message that discarded";
            EXPECT_EQ(calls[0].Text(1), u"first");
            EXPECT_EQ(destroyedInside, 0) << "the decoupler lives until its message has returned";
        }
        EXPECT_EQ(CMessagePayload::LiveCount(), m_payloadsBefore);
        // The callback refers to this row's locals, which end with the iteration.
        m_sink.SetOnCall({});
    }
}

TEST_F(MessageDecouplerTest, WithoutAWindowNothingIsPostedAndDiscardDeletesAtOnce)
{
    m_frame.Invoke([this] {
        m_decoupler = new CountedDecoupler(m_destroyed);
        // Set on the frame thread immediately before Create, so that the failure meets this window
        // and no other.
        FailNextWindowCreation(ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_FALSE(m_decoupler->Create(&m_sink));
        EXPECT_EQ(m_decoupler->GetWindow(), nullptr);
        EXPECT_FALSE(m_decoupler->PostClose());
        // With no window there is no final message to wait for, so Discard has to delete the
        // object itself, before it returns.
        m_decoupler->Discard();
        EXPECT_EQ(m_destroyed.load(), 1);
    });
    m_frame.Drain();
    EXPECT_TRUE(m_sink.Log().Calls().empty());
}

} // namespace
