// CWindow and CWindowImpl: the class library's window classes.
//
// CWindow wraps a window handle. CWindowImpl<T> binds a C++ object to a window
// it creates: the window's procedure receives the object in place of the
// window handle (the thunk) and hands every message to the object's
// ProcessWindowMessage; what that leaves unhandled goes to the previous window
// procedure. The standard procedure keeps the message being processed (nested
// messages restore the outer one), clears m_hWnd as soon as WM_NCDESTROY has
// been processed, and calls OnFinalMessage only when the outermost message of
// the destroyed window has returned, so an object may delete itself there while
// no code of it is on the stack any more. All of it runs on the window's owner
// thread.
//
//   class CHidden : public CWindowImpl<CHidden, CWindow, CWinTraits<0, 0>>
//   {
//       BOOL ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD mapId) override
//       {
//           if (mapId != 0 || message != WM_APP) return FALSE;
//           result = 1;
//           return TRUE;
//       }
//       void OnFinalMessage(HWND) override { delete this; }
//   };
//   auto* window = new CHidden;
//   window->Create(nullptr);
#pragma once

#include "platform/win32/Window.h"

class CWindow
{
public:
    HWND m_hWnd = nullptr;

    CWindow(HWND window = nullptr) noexcept : m_hWnd(window) {}
    CWindow& operator=(HWND window) noexcept
    {
        m_hWnd = window;
        return *this;
    }
    operator HWND() const noexcept { return m_hWnd; }

    void Attach(HWND window) noexcept { m_hWnd = window; }
    HWND Detach() noexcept
    {
        HWND window = m_hWnd;
        m_hWnd = nullptr;
        return window;
    }

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    /// Destroys the window; m_hWnd is null afterwards.
    BOOL DestroyWindow()
    {
        if (!::DestroyWindow(m_hWnd))
            return FALSE;
        m_hWnd = nullptr;
        return TRUE;
    }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
};

/// Default styles of a window class: a style of 0 given to Create takes them.
template <DWORD Style = 0, DWORD ExStyle = 0>
class CWinTraits
{
public:
    static DWORD GetWndStyle(DWORD style) { return style == 0 ? Style : style; }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle == 0 ? ExStyle : exStyle; }
};
using CNullTraits = CWinTraits<0, 0>;
using CControlWinTraits = CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0>;

/// The message being processed, as the window procedure received it.
struct CMessageRecord : MSG
{
    BOOL bHandled;

    CMessageRecord(HWND window, UINT msg, WPARAM w, LPARAM l, BOOL handled = TRUE) noexcept
        : MSG{window, msg, w, l}, bHandled(handled)
    {}
};

/// The message map: TRUE when the message was handled, with its result in `result`.
/// `mapId` 0 is the main map.
class CMessageMap
{
public:
    virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                      DWORD mapId) = 0;

protected:
    ~CMessageMap() = default;
};

/// What the thunk passes in place of the window handle: the object and its procedure.
struct CWndProcThunk
{
    WNDPROC m_procedure = nullptr;
    void* m_self = nullptr;

    void Init(WNDPROC procedure, void* self) noexcept
    {
        m_procedure = procedure;
        m_self = self;
    }
};

template <class TBase = CWindow>
class CWindowImplRoot : public TBase, public CMessageMap
{
public:
    enum : DWORD
    {
        WINSTATE_DESTROYED = 0x00000001,
    };

    CWndProcThunk m_thunk;
    const CMessageRecord* m_pCurrentMsg = nullptr; // the message being processed, null outside one
    DWORD m_dwState = 0;

    CWindowImplRoot() = default;
    CWindowImplRoot(const CWindowImplRoot&) = delete;
    CWindowImplRoot& operator=(const CWindowImplRoot&) = delete;

    /// A window that outlives its object gets the default procedure back, so that no
    /// later message reaches the destroyed object.
    virtual ~CWindowImplRoot()
    {
        if (this->m_hWnd && ::IsWindow(this->m_hWnd))
            ::SetWindowLongPtrW(this->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    }

    const CMessageRecord* GetCurrentMessage() const noexcept { return m_pCurrentMsg; }
};

template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImplBaseT : public CWindowImplRoot<TBase>
{
public:
    WNDPROC m_pfnSuperWindowProc = &DefWindowProcW; // the previous window procedure
    HWND m_hWndDestroyed = nullptr;                 // between WM_NCDESTROY and the final message

    static DWORD GetWndStyle(DWORD style) { return TWinTraits::GetWndStyle(style); }
    static DWORD GetWndExStyle(DWORD exStyle) { return TWinTraits::GetWndExStyle(exStyle); }

    /// The procedure the window is created with; the standard one unless overridden.
    virtual WNDPROC GetWindowProc() { return &WindowProc; }
    /// Called once the outermost message of the destroyed window has returned; the
    /// object may delete itself here.
    virtual void OnFinalMessage(HWND /*window*/) {}

    /// The previous window procedure's processing of a message.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::CallWindowProcW(m_pfnSuperWindowProc, this->m_hWnd, message, wParam, lParam);
    }

    /// The object of a window, from what the thunk passes as the window handle. A
    /// procedure of a derived class (returned by an override of GetWindowProc) gets
    /// its object with static_cast<Derived*>(FromThunk(self)).
    static CWindowImplBaseT* FromThunk(HWND self) noexcept
    {
        return static_cast<CWindowImplBaseT*>(static_cast<void*>(self));
    }

    /// The standard window procedure (see the banner).
    static LRESULT WindowProc(HWND self, UINT message, WPARAM wParam, LPARAM lParam)
    {
        CWindowImplBaseT* window = FromThunk(self);
        const CMessageRecord current(window->m_hWnd, message, wParam, lParam);
        const CMessageRecord* outer = window->m_pCurrentMsg;
        window->m_pCurrentMsg = &current;
        LRESULT result = 0;
        const BOOL handled = window->ProcessWindowMessage(window->m_hWnd, message, wParam, lParam, result, 0);
        window->m_pCurrentMsg = outer;
        if (message == WM_NCDESTROY)
        {
            if (!handled)
            {
                const LONG_PTR procedure = ::GetWindowLongPtrW(window->m_hWnd, GWLP_WNDPROC);
                result = window->DefWindowProc(message, wParam, lParam);
                if (window->m_pfnSuperWindowProc != &DefWindowProcW &&
                    ::GetWindowLongPtrW(window->m_hWnd, GWLP_WNDPROC) == procedure)
                    ::SetWindowLongPtrW(window->m_hWnd, GWLP_WNDPROC,
                                        reinterpret_cast<LONG_PTR>(window->m_pfnSuperWindowProc));
            }
            window->m_dwState |= CWindowImplRoot<TBase>::WINSTATE_DESTROYED;
            window->m_hWndDestroyed = window->m_hWnd;
            window->m_hWnd = nullptr;
        }
        else if (!handled)
        {
            result = window->DefWindowProc(message, wParam, lParam);
        }
        if ((window->m_dwState & CWindowImplRoot<TBase>::WINSTATE_DESTROYED) && outer == nullptr)
        {
            window->m_dwState &= ~static_cast<DWORD>(CWindowImplRoot<TBase>::WINSTATE_DESTROYED);
            HWND destroyed = window->m_hWndDestroyed;
            window->m_hWndDestroyed = nullptr;
            window->OnFinalMessage(destroyed); // may delete the object
        }
        return result;
    }

    /// Creates the window on the calling thread, which owns it. Null when the object
    /// already has a window or creation fails.
    HWND Create(HWND parent, const RECT* rect, LPCWSTR windowName, DWORD style, DWORD exStyle, HMENU menu, LPVOID param)
    {
        (void)rect;
        if (this->m_hWnd)
            return nullptr;
        this->m_thunk.Init(GetWindowProc(), this);
        return ::CreateWindowWithThunk(exStyle, windowName, style, parent, menu, this->m_thunk.m_procedure, this,
                                       &this->m_hWnd, param);
    }
};

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits>
{
public:
    /// Creates the window (no parent; the rectangle is not kept). Styles of 0 take the traits'.
    HWND Create(HWND parent, const RECT* rect = nullptr, LPCWSTR windowName = nullptr, DWORD style = 0,
                DWORD exStyle = 0, HMENU menu = nullptr, LPVOID param = nullptr)
    {
        return CWindowImplBaseT<TBase, TWinTraits>::Create(parent, rect, windowName, TWinTraits::GetWndStyle(style),
                                                           TWinTraits::GetWndExStyle(exStyle), menu, param);
    }
    HWND Create(HWND parent, const RECT& rect, LPCWSTR windowName = nullptr, DWORD style = 0, DWORD exStyle = 0,
                HMENU menu = nullptr, LPVOID param = nullptr)
    {
        return Create(parent, &rect, windowName, style, exStyle, menu, param);
    }
};
