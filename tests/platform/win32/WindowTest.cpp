// Windows: posting and dispatch on the owner thread, destruction, window
// procedures, CWindowImpl's nesting and final message, the payloads of posted
// messages and the creation seam.
#include "platform/win32/Window.h"
#include "platform/win32/WindowImpl.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The messages the recording procedure received, on the test's thread.
std::vector<UINT> g_received;

// Each message is recorded before it is passed on, so messages that DefWindowProcW sends from
// inside it land behind their cause: a WM_CLOSE gives WM_CLOSE, WM_DESTROY, WM_NCDESTROY in that
// order.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Empties the calling thread's queue and returns instead of waiting. The null filter takes
// messages for every window of the thread, and a message posted by a procedure during the loop is
// dispatched in the same call.
void DispatchAll()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests share one thread and so one queue; what an earlier test left there must be
        // gone before this one counts messages.
        DispatchAll();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &RecordingProc;
        windowClass.lpszClassName = u"RecordingWindow";
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_window = CreateWindowExW(0, u"recordingwindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr) << "class names ignore case";
        // Creating the window already sent messages to RecordingProc. Clearing them here lets the
        // tests compare g_received with exact lists.
        g_received.clear();
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves. A window still alive must go before the class,
        // because a class with open windows cannot be unregistered.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        UnregisterClassW(u"RecordingWindow", nullptr);
    }

    HWND m_window = nullptr;
};

TEST_F(WindowTest, PostedMessagesAreDispatchedInOrderUntilTheWindowIsDestroyed)
{
    for (UINT message : {WM_APP, WM_APP + 1, WM_APP + 2})
        ASSERT_TRUE(PostMessageW(m_window, message, 0, 0));
    // Posting only queues, so RecordingProc runs here for the first time and g_received shows the
    // queue's order.
    DispatchAll();
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_APP, WM_APP + 1, WM_APP + 2}));

    g_received.clear();
    ASSERT_TRUE(PostMessageW(m_window, WM_APP + 3, 0, 0)); // still queued when the window goes
    ASSERT_TRUE(DestroyWindow(m_window));
    // DestroyWindow sends both messages directly, before it returns and without a dispatch. WM_APP
    // + 3 is absent because nothing has taken it out of the queue.
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(m_window));

    g_received.clear();
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "its queued messages were dropped";
    // Clearing the last error first ensures that the code read below was set by the failing post.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PostMessageW(m_window, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(m_window));
    // A message built by hand stands for one taken out before its window went; the members not
    // listed are zero. Dispatching it must answer 0 and reach no procedure.
    const MSG stale{m_window, WM_APP, 0, 0};
    EXPECT_EQ(DispatchMessageW(&stale), 0);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(WindowTest, CloseDestroysThroughTheDefaultProcedure)
{
    // SendMessageW returns only when the handling is complete, so the destruction nested inside
    // WM_CLOSE is already recorded on the next line.
    SendMessageW(m_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(m_window));
}

// Global because a window procedure has no parameter for such a value. It has to stay set until
// TearDown has destroyed the window, as the destruction messages still pass through SubclassProc.
WNDPROC g_previous = nullptr;

// WM_APP is answered with 42 and goes no further; the rest reaches RecordingProc through
// CallWindowProcW.
LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        return 42;
    return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

TEST_F(WindowTest, ASubclassSeesMessagesFirstAndPassesTheRestOn)
{
    // The call returns the procedure it replaces, which SubclassProc needs before the first
    // message it forwards.
    g_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(g_previous, &RecordingProc);
    EXPECT_EQ(GetWindowLongPtrW(m_window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassProc));
    EXPECT_EQ(SendMessageW(m_window, WM_APP, 0, 0), 42);
    SendMessageW(m_window, WM_APP + 1, 0, 0);
    // WM_APP is missing from the record because the subclass kept it; only WM_APP + 1 got through.
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_APP + 1}));
}

TEST_F(WindowTest, OtherThreadsPostToTheOwnerButCannotDestroy)
{
    // Starts as TRUE so that the later check for FALSE can pass only if DestroyWindow really
    // reported failure.
    BOOL destroyed = TRUE;
    DWORD error = 0;
    DWORD owner = 0;
    std::thread other([&] {
        owner = GetWindowThreadProcessId(m_window, nullptr);
        PostMessageW(m_window, WM_APP + 7, 0, 0);
        destroyed = DestroyWindow(m_window);
        // The last error belongs to a thread, so it must be read here on the calling thread; after
        // the join the test's thread would see only its own.
        error = GetLastError();
    });
    other.join();
    EXPECT_EQ(owner, GetCurrentThreadId());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    // The other thread's post waited in the owner's queue. The record shows WM_APP + 7 alone, with
    // no WM_DESTROY from the refused destruction.
    DispatchAll();
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_APP + 7})) << "dispatched on the owner thread";
}

TEST_F(WindowTest, AnEndingThreadsWindowsAreRemoved)
{
    HWND window = nullptr;
    std::thread other([&] {
        window = CreateWindowExW(0, u"RecordingWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    });
    // The thread never destroys its window, so its end does. The handle keeps its value after the
    // join but no longer names a window.
    other.join();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageW(window, WM_APP, 0, 0));
}

// A window that, inside an outer message, is closed by a nested one.
class CNestedWindow : public CWindowImpl<CNestedWindow, CWindow, CNullTraits>
{
public:
    // Entered twice for one posted WM_APP: the outer call sends WM_CLOSE, the inner call notes it
    // and returns FALSE, the default procedure destroys the window, and the outer call then
    // records what it finds.
    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD mapId) override
    {
        if (mapId != 0)
            return FALSE;
        if (message == WM_CLOSE)
            closeSawCurrent = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
        if (message != WM_APP)
            return FALSE; // WM_CLOSE goes to the default procedure, which destroys the window
        // This returns after the window is gone, with m_hWnd already null. The object itself must
        // still exist, since the lines below write to its members.
        SendMessage(WM_CLOSE);
        handleAfterClose = m_hWnd;
        finalBeforeOuterReturned = finalWindow != nullptr;
        outerSawCurrent = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
        // The result still travels back to the caller of DispatchMessageW although the window no
        // longer exists.
        result = 5;
        return TRUE;
    }
    // The handle comes as a parameter because m_hWnd has been cleared by then.
    void OnFinalMessage(HWND window) override { finalWindow = window; }

    // This and the next field start with the opposite of what the test expects, so a handler that
    // never ran would fail the checks.
    HWND handleAfterClose = reinterpret_cast<HWND>(1);
    bool finalBeforeOuterReturned = true;
    UINT closeSawCurrent = 0;
    UINT outerSawCurrent = 0;
    HWND finalWindow = nullptr;
};

TEST(WindowImplTest, DestructionInsideANestedMessageEndsAfterTheOuterMessage)
{
    CNestedWindow window;
    const HWND created = window.Create(nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(window.m_hWnd, created);
    ASSERT_TRUE(window.PostMessage(WM_APP));

    MSG msg;
    // Takes the first message for any window of the thread, so the 5 expected below relies on
    // WM_APP being at the front of the queue.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageW(&msg), 5);

    EXPECT_EQ(window.handleAfterClose, nullptr) << "m_hWnd is cleared as soon as the window is destroyed";
    EXPECT_FALSE(window.finalBeforeOuterReturned) << "no final message while the outer message runs";
    EXPECT_EQ(window.closeSawCurrent, WM_CLOSE);
    EXPECT_EQ(window.outerSawCurrent, WM_APP) << "the outer message is current again after the nested one";
    EXPECT_EQ(window.finalWindow, created) << "the final message followed the outer message";
    EXPECT_EQ(window.GetCurrentMessage(), nullptr);
    EXPECT_FALSE(IsWindow(created));
    EXPECT_FALSE(PostMessageW(created, WM_APP, 0, 0));
}

TEST_F(WindowTest, AFailedCreationMakesNoWindowAndTheNextOneSucceeds)
{
    FailNextWindowCreation(ERROR_NOT_ENOUGH_MEMORY);
    // Cleared after the failure is armed, so the code read below must have been set by the
    // creation itself.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateWindowExW(0, u"RecordingWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(g_received.empty()) << "no WM_CREATE";

    // The same failure has to reach a creation through CWindowImpl. The object can be used again
    // afterwards: its second Create succeeds.
    CNestedWindow thunked;
    FailNextWindowCreation(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(thunked.Create(nullptr), nullptr);
    EXPECT_EQ(thunked.m_hWnd, nullptr);
    EXPECT_NE(thunked.Create(nullptr), nullptr) << "only one creation fails";

    FailNextWindowCreation(ERROR_NOT_ENOUGH_MEMORY);
    FailNextWindowCreation(0);
    const HWND window =
        CreateWindowExW(0, u"RecordingWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr) << "0 withdraws the failure";
    DestroyWindow(window);
    // The window has to go before `thunked` leaves scope, because its messages are handled by that
    // object.
    DestroyWindow(thunked.m_hWnd);
}

// Payloads of posted messages. Each one, when it ends, posts WM_APP + 50 (wParam its
// id) to a window of the test's thread: so it must end outside the platform's
// locks, or that post would dead-lock.
constexpr UINT kPayloadEnded = WM_APP + 50;

// Makes the end of a payload visible: the destructor posts a notice with the id, and
// EndedPayloads() collects the notices.
class NotifyingPayload final : public CMessagePayload
{
public:
    NotifyingPayload(WPARAM id, HWND notify) : m_id(id), m_notify(notify) {}
    // Posting does not wait for the receiver. A send from another thread would block while the
    // test's thread sits in a join.
    ~NotifyingPayload() override { PostMessageW(m_notify, kPayloadEnded, m_id, 0); }

    const WPARAM m_id;

private:
    const HWND m_notify;
};

// What a payload window's procedure saw: per message, the payload offered and how
// many payloads were alive.
struct Seen
{
    UINT message;
    CMessagePayload* payload;
    LONG live;
    friend bool operator==(const Seen&, const Seen&) = default;
};
std::vector<Seen> g_seen;

// Only the three test messages are recorded; the rest, such as those of creation, go to the
// default procedure. The entry for WM_APP is added before the nested send, so it precedes the one
// for WM_APP + 2.
LRESULT PayloadProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP || message == WM_APP + 1 || message == WM_APP + 2)
    {
        g_seen.push_back({message, GetDispatchedMessagePayload(), CMessagePayload::LiveCount()});
        if (message == WM_APP)
            SendMessageW(window, WM_APP + 2, 0, 0); // a nested sent message has none
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Uses two windows: m_target receives the messages that carry payloads, and the inherited m_window
// receives the notices of their end.
class PayloadTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &PayloadProc;
        windowClass.lpszClassName = u"PayloadWindow";
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_target = CreatePayloadWindow();
        ASSERT_NE(m_target, nullptr);
        g_seen.clear();
        // Live payloads are compared with this starting count, not with zero.
        m_baseline = CMessagePayload::LiveCount();
    }
    void TearDown() override
    {
        // The target goes first: a payload still queued for it ends here and needs m_window for
        // its notice.
        if (IsWindow(m_target))
            DestroyWindow(m_target);
        UnregisterClassW(u"PayloadWindow", nullptr);
        WindowTest::TearDown();
    }

    // The window belongs to the thread that calls this, which the row about an ending thread
    // relies on.
    static HWND CreatePayloadWindow()
    {
        return CreateWindowExW(0, u"PayloadWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    std::unique_ptr<CMessagePayload> Payload(WPARAM id) { return std::make_unique<NotifyingPayload>(id, m_window); }
    // The ids of the payloads that have ended, from the notices queued for m_window.
    std::vector<WPARAM> EndedPayloads()
    {
        std::vector<WPARAM> ended;
        MSG msg;
        // Window and message filters leave other queued messages alone. The notices are removed,
        // so a second call reports only payloads that ended since the first.
        while (PeekMessageW(&msg, m_window, kPayloadEnded, kPayloadEnded, PM_REMOVE))
            ended.push_back(msg.wParam);
        return ended;
    }

    HWND m_target = nullptr;
    LONG m_baseline = 0;
};

TEST_F(PayloadTest, AnsweredToTheProcedureOfItsMessageAndEndedWithItsDispatch)
{
    ASSERT_TRUE(PostMessageWithPayload(m_target, WM_APP, 0, 0, Payload(1)));
    ASSERT_TRUE(PostMessageW(m_target, WM_APP + 1, 0, 0));
    EXPECT_EQ(CMessagePayload::LiveCount(), m_baseline + 1);

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, m_target, 0, 0, PM_REMOVE));
    // Kept only to compare addresses. The object is gone after the dispatch, so this pointer must
    // not be dereferenced from then on.
    CMessagePayload* const payload = msg.payload.get();
    ASSERT_NE(dynamic_cast<NotifyingPayload*>(payload), nullptr);
    DispatchMessageW(&msg);
    EXPECT_EQ(msg.payload, nullptr) << "the dispatch took it out";
    EXPECT_EQ(CMessagePayload::LiveCount(), m_baseline) << "and it ended when the dispatch returned";
    EXPECT_EQ(EndedPayloads(), std::vector<WPARAM>{1});

    ASSERT_TRUE(PeekMessageW(&msg, m_target, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(GetDispatchedMessagePayload(), nullptr) << "outside any procedure";
    // The nested WM_APP + 2 is offered no payload although the outer one is still alive, hence the
    // count of baseline + 1. By WM_APP + 1 the payload has ended and the count is back at the
    // baseline.
    const std::vector<Seen> expected{
        {WM_APP, payload, m_baseline + 1}, {WM_APP + 2, nullptr, m_baseline + 1}, {WM_APP + 1, nullptr, m_baseline}};
    EXPECT_EQ(g_seen, expected);
}

TEST_F(PayloadTest, EndsWithAMessageThatIsNeverDispatched)
{
    struct Row
    {
        const char* name;
        std::function<void()> run;
    };
    // Each row creates exactly one payload with id 1 and must let go of it by the time its
    // function returns, since the loop checks right after that.
    const Row rows[] = {
        {"dropped with its window",
         [this] {
             const HWND window = CreatePayloadWindow();
             ASSERT_TRUE(PostMessageWithPayload(window, WM_APP, 0, 0, Payload(1)));
             ASSERT_TRUE(DestroyWindow(window));
         }},
        {"refused for a destroyed window",
         [this] {
             const HWND window = CreatePayloadWindow();
             ASSERT_TRUE(DestroyWindow(window));
             SetLastError(ERROR_SUCCESS);
             EXPECT_FALSE(PostMessageWithPayload(window, WM_APP, 0, 0, Payload(1)));
             EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
         }},
        {"taken out of the queue and not dispatched",
         [this] {
             // The peeked copy and the taken copy share one payload. Reusing `taken` drops one
             // share, and `peeked` drops the last when the lambda returns.
             ASSERT_TRUE(PostMessageWithPayload(m_target, WM_APP, 0, 0, Payload(1)));
             MSG peeked;
             ASSERT_TRUE(PeekMessageW(&peeked, m_target, 0, 0, PM_NOREMOVE));
             MSG taken;
             ASSERT_TRUE(PeekMessageW(&taken, m_target, 0, 0, PM_REMOVE));
             EXPECT_EQ(CMessagePayload::LiveCount(), m_baseline + 1) << "one payload, shared by the copies";
             ASSERT_TRUE(PostMessageW(m_target, WM_APP + 1, 0, 0));
             ASSERT_TRUE(PeekMessageW(&taken, m_target, 0, 0, PM_REMOVE)); // replaces the first message
             EXPECT_EQ(CMessagePayload::LiveCount(), m_baseline + 1) << "the peeked copy still holds it";
         }},
        {"in the queue of a thread that ends",
         [this] {
             HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
             HANDLE posted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
             HWND window = nullptr;
             // This thread never dispatches. The first event tells the test that `window` is set;
             // the second keeps the thread alive until the payload is in its queue.
             std::thread owner([&] {
                 window = CreatePayloadWindow();
                 SetEvent(created);
                 WaitForSingleObject(posted, 20000);
             });
             WaitForSingleObject(created, 20000);
             EXPECT_TRUE(PostMessageWithPayload(window, WM_APP, 0, 0, Payload(1)));
             SetEvent(posted);
             // Joined before the handles are closed, because the thread may still be waiting on
             // `posted`.
             owner.join();
             CloseHandle(created);
             CloseHandle(posted);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.run();
        EXPECT_EQ(CMessagePayload::LiveCount(), m_baseline);
        // Reading the notices also removes them, so the next row starts with none and can expect a
        // single id again.
        EXPECT_EQ(EndedPayloads(), std::vector<WPARAM>{1});
        EXPECT_TRUE(g_seen.empty()) << "never delivered";
    }
}

} // namespace
