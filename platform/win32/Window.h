// Windows: ids in a process-wide table, each owned by the thread that created
// it, with its window procedure.
//
// Windows here are never shown: they exist to receive messages on their owner
// thread. Creation takes no parent (styles, position and size are kept nowhere)
// and delivers WM_CREATE. DestroyWindow, on the owner thread, delivers
// WM_DESTROY and then WM_NCDESTROY synchronously and removes the id: later posts
// fail and messages still queued for the window are dropped. A thread's windows
// are removed, without messages, when it ends. Window ids are never reused, so a
// post to a destroyed window fails instead of reaching another one.
//
// A posted message may own a payload (CMessagePayload, MessageQueue.h): the
// window's procedure finds it with GetDispatchedMessagePayload while the message
// is delivered, and the payload ends with the message however it ends.
//
//   WNDCLASSW wc{};
//   wc.lpfnWndProc = &MyProc;
//   wc.lpszClassName = u"MyWindow";
//   RegisterClassW(&wc);
//   HWND window = CreateWindowExW(0, u"MyWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
//   PostMessageW(window, WM_APP, 0, 0);
//   PostMessageWithPayload(window, WM_APP + 1, 0, 0, std::make_unique<CTextPayload>(text));
//   ...
//   // in the procedure, for WM_APP + 1:
//   if (auto* text = dynamic_cast<CTextPayload*>(GetDispatchedMessagePayload())) ...
#pragma once

#include "platform/win32/LastError.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/WinTypes.h"

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

/// A window class: only the procedure and the name are used.
struct WNDCLASSW
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

/// What WM_CREATE's lParam points at.
struct CREATESTRUCTW
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

/// The parent of a message-only window; taken as no parent.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));

// Window styles: accepted and ignored (no window is ever shown).
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_USERDATA = -21;

/// Registers a process-wide class by name (case-insensitive). 0 and
/// ERROR_CLASS_ALREADY_EXISTS for a name in use; 0 and ERROR_INVALID_PARAMETER for a
/// missing name or procedure.
DTM_PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
/// Removes a class; windows made of it keep their procedure. FALSE and
/// ERROR_CLASS_DOES_NOT_EXIST for an unknown name.
DTM_PLATFORM_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

/// Creates a window of a registered class owned by the calling thread and delivers
/// WM_CREATE (lParam: a CREATESTRUCTW with `param`). When the procedure answers -1
/// the window is destroyed again and the result is null. `parent` must be null or
/// HWND_MESSAGE (else null and ERROR_INVALID_PARAMETER); an unknown class gives null
/// and ERROR_CANNOT_FIND_WND_CLASS.
DTM_PLATFORM_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                      int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);

/// The class library's creation (CWindowImpl): like CreateWindowExW, but every call of
/// `procedure` passes `self` in place of the window handle (the thunk), and `*handle`
/// receives the window handle before the first message is delivered.
DTM_PLATFORM_API HWND CreateWindowWithThunk(DWORD exStyle, LPCWSTR windowName, DWORD style, HWND parent, HMENU menu,
                                            WNDPROC procedure, void* self, HWND* handle, LPVOID param);

/// Test seam: the next window creation of the process (CreateWindowExW or
/// CreateWindowWithThunk, on any thread, with valid arguments) creates nothing,
/// delivers no message and answers null with `error` as the last error. 0 withdraws
/// a pending failure.
DTM_PLATFORM_API void FailNextWindowCreation(DWORD error);

/// On the owner thread: WM_DESTROY, WM_NCDESTROY, then the id is removed. FALSE with
/// ERROR_INVALID_WINDOW_HANDLE for an unknown window or one already being destroyed,
/// ERROR_ACCESS_DENIED on another thread.
DTM_PLATFORM_API BOOL DestroyWindow(HWND window);
/// TRUE while the window exists (until DestroyWindow has delivered WM_NCDESTROY).
DTM_PLATFORM_API BOOL IsWindow(HWND window);
/// The id of the window's owner thread (0 for an unknown window); `processId` may be null.
DTM_PLATFORM_API DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

/// Appends the message to the queue of the window's owner thread. A null window posts
/// a thread message to the calling thread. FALSE and ERROR_INVALID_WINDOW_HANDLE for
/// an unknown or destroyed window.
DTM_PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// PostMessageW with a payload the message owns (a null payload posts a plain
/// message). When the post is refused the payload is destroyed before the call
/// returns FALSE; otherwise it ends with the message: after its dispatch, or when it
/// is dropped with its window or with its thread's queue.
DTM_PLATFORM_API BOOL PostMessageWithPayload(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                             std::unique_ptr<CMessagePayload> payload);
/// The payload of the message whose window procedure the calling thread runs
/// innermost, valid until that procedure returns. Null for a message posted without
/// one, for sent messages (SendMessageW, the messages of creation and destruction),
/// also inside the dispatch of a message with a payload, and outside any procedure.
DTM_PLATFORM_API CMessagePayload* GetDispatchedMessagePayload();
/// Calls the window's procedure at once, on the owner thread only (another thread
/// gets 0 and ERROR_ACCESS_DENIED; an unknown window 0 and ERROR_INVALID_WINDOW_HANDLE).
DTM_PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// The default processing: WM_CLOSE destroys the window, WM_NCCREATE answers TRUE,
/// everything else answers 0.
DTM_PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Calls `procedure` with the arguments (0 for a null procedure).
DTM_PLATFORM_API LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// GWLP_WNDPROC: the window's procedure; GWLP_USERDATA: its user value. 0 and
/// ERROR_INVALID_WINDOW_HANDLE for an unknown window, 0 and ERROR_INVALID_PARAMETER
/// for another index.
DTM_PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
/// Sets the value and answers the previous one. Setting GWLP_WNDPROC installs a plain
/// procedure (it receives the window handle, no thunk).
DTM_PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
