// Windows: posting and dispatch on the owner thread, destruction, window
// procedures, and CWindowImpl's nesting and final message.
#include "platform/win32/Window.h"
#include "platform/win32/WindowImpl.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The messages the recording procedure received, on the test's thread.
std::vector<UINT> g_received;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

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
        DispatchAll();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &RecordingProc;
        windowClass.lpszClassName = u"RecordingWindow";
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_window = CreateWindowExW(0, u"recordingwindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr) << "class names ignore case";
        g_received.clear();
    }
    void TearDown() override
    {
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
    DispatchAll();
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_APP, WM_APP + 1, WM_APP + 2}));

    g_received.clear();
    ASSERT_TRUE(PostMessageW(m_window, WM_APP + 3, 0, 0)); // still queued when the window goes
    ASSERT_TRUE(DestroyWindow(m_window));
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(m_window));

    g_received.clear();
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "its queued messages were dropped";
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PostMessageW(m_window, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(m_window));
    const MSG stale{m_window, WM_APP, 0, 0};
    EXPECT_EQ(DispatchMessageW(&stale), 0);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(WindowTest, CloseDestroysThroughTheDefaultProcedure)
{
    SendMessageW(m_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(m_window));
}

WNDPROC g_previous = nullptr;

LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        return 42;
    return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

TEST_F(WindowTest, ASubclassSeesMessagesFirstAndPassesTheRestOn)
{
    g_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(g_previous, &RecordingProc);
    EXPECT_EQ(GetWindowLongPtrW(m_window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassProc));
    EXPECT_EQ(SendMessageW(m_window, WM_APP, 0, 0), 42);
    SendMessageW(m_window, WM_APP + 1, 0, 0);
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_APP + 1}));
}

TEST_F(WindowTest, OtherThreadsPostToTheOwnerButCannotDestroy)
{
    BOOL destroyed = TRUE;
    DWORD error = 0;
    DWORD owner = 0;
    std::thread other([&] {
        owner = GetWindowThreadProcessId(m_window, nullptr);
        PostMessageW(m_window, WM_APP + 7, 0, 0);
        destroyed = DestroyWindow(m_window);
        error = GetLastError();
    });
    other.join();
    EXPECT_EQ(owner, GetCurrentThreadId());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    DispatchAll();
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_APP + 7})) << "dispatched on the owner thread";
}

TEST_F(WindowTest, AnEndingThreadsWindowsAreRemoved)
{
    HWND window = nullptr;
    std::thread other([&] {
        window = CreateWindowExW(0, u"RecordingWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    });
    other.join();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageW(window, WM_APP, 0, 0));
}

// A window that, inside an outer message, is closed by a nested one.
class CNestedWindow : public CWindowImpl<CNestedWindow, CWindow, CNullTraits>
{
public:
    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD mapId) override
    {
        if (mapId != 0)
            return FALSE;
        if (message == WM_CLOSE)
            closeSawCurrent = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
        if (message != WM_APP)
            return FALSE; // WM_CLOSE goes to the default procedure, which destroys the window
        SendMessage(WM_CLOSE);
        handleAfterClose = m_hWnd;
        finalBeforeOuterReturned = finalWindow != nullptr;
        outerSawCurrent = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
        result = 5;
        return TRUE;
    }
    void OnFinalMessage(HWND window) override { finalWindow = window; }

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

} // namespace
