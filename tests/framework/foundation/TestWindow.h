// TestWindow: a window of the calling thread that records the messages
// dispatched to it and may react to each.
//
//   TestWindow window([&](UINT message) { if (message == WM_APP) release.Set(); });
//   PostMessageW(window.Handle(), WM_APP, 0, 0);
#pragma once

#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

/// A window of the calling thread that records the messages dispatched to it.
class TestWindow
{
public:
    explicit TestWindow(std::function<void(UINT)> onMessage = {}) : m_onMessage(std::move(onMessage))
    {
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &Procedure;
            windowClass.lpszClassName = kClassName;
            return RegisterClassW(&windowClass);
        }();
        EXPECT_NE(registered, 0);
        m_window = CreateWindowExW(0, kClassName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
        EXPECT_NE(m_window, nullptr);
    }
    ~TestWindow() { DestroyWindow(m_window); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return m_window; }
    /// The messages dispatched to the window, WM_CREATE not counted.
    const std::vector<UINT>& Dispatched() const { return m_dispatched; }

private:
    static constexpr const OLECHAR* kClassName = u"ThreadingTestWindow";

    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CREATE)
        {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return 0;
        }
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message != WM_DESTROY && message != WM_NCDESTROY)
        {
            self->m_dispatched.push_back(message);
            if (self->m_onMessage)
                self->m_onMessage(message);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void(UINT)> m_onMessage;
    std::vector<UINT> m_dispatched; // used on the window's thread only
    HWND m_window = nullptr;
};
