// The process-wide window table and class names, creation, destruction,
// posting and the window-procedure calls.
#include "platform/win32/Window.h"

#include "platform/win32/CurrentThread.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TextCase.h"

#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace platform_internal;

namespace {

// One window's row. The owner is set at creation and not rewritten afterwards, so an owner check
// made under the lock still holds once the lock is released. The procedure is a copy of the
// class's, so a window does not depend on its class staying registered.
struct WindowEntry
{
    DWORD owner;
    WNDPROC procedure;
    // Null for windows made by class name; SetWindowLongPtrW clears it when a new procedure is
    // installed.
    void* self; // passed in place of the handle when set (the thunk)
    LONG_PTR userData = 0;
    bool destroying = false;
};

struct ClassEntry
{
    ATOM atom;
    WNDPROC procedure;
};

// One plain, non-recursive mutex guards both maps and both counters. No window procedure may run
// while it is held: a procedure that posts, creates or destroys would lock it again on the same
// thread.
struct WindowTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, WindowEntry> windows; // guarded by mutex
    // Grows by 0x10 for each window and never goes back: 0x10010, then 0x10020, then 0x10030.
    std::uintptr_t next = 0x10010;                           // guarded by mutex
    std::map<std::u16string, ClassEntry> classes;            // by lower-cased name; guarded by mutex
    ATOM nextAtom = 0xC000;                                  // guarded by mutex
};

// Built on first use and never deleted, so threads still running during process exit can keep
// using the table.
WindowTable& Table()
{
    static WindowTable* table = new WindowTable;
    return *table;
}

std::atomic<DWORD> g_nextCreationFailure{0}; // the error of the next creation; 0: none

// The payload of the message whose procedure runs innermost on this thread.
thread_local CMessagePayload* t_dispatchedPayload = nullptr;

// Offers a message's payload (or none) for the duration of one procedure call.
class DispatchedPayloadScope
{
public:
    // Saves the outer payload and installs this call's, null included. If a procedure handling
    // payload P sends a message without one, the inner call sees null, and P is visible again once
    // the inner scope ends.
    explicit DispatchedPayloadScope(CMessagePayload* payload) noexcept
        : m_outer(std::exchange(t_dispatchedPayload, payload))
    {}
    ~DispatchedPayloadScope() { t_dispatchedPayload = m_outer; }
    DispatchedPayloadScope(const DispatchedPayloadScope&) = delete;
    DispatchedPayloadScope& operator=(const DispatchedPayloadScope&) = delete;

private:
    CMessagePayload* m_outer;
};

std::uintptr_t Key(HWND window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

// The name must not be null; callers test for that first. "MyWindow" and "MYWINDOW" give the same
// key, which is what makes class names case-insensitive.
std::u16string ClassKey(LPCWSTR name)
{
    std::u16string key(name);
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

// Under the table's lock: the entry of `window`, or null with the last error set.
WindowEntry* FindLocked(HWND window)
{
    auto& windows = Table().windows;
    const auto found = windows.find(Key(window));
    if (found == windows.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &found->second;
}

// Shared by both creation functions. The entry goes into the table before WM_CREATE is delivered,
// so the procedure can already post to its window or set its user value.
HWND CreateWindowCore(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, HWND parent, HMENU menu,
                      HINSTANCE instance, WNDPROC procedure, void* self, HWND* handle, LPVOID param)
{
    if ((parent && parent != HWND_MESSAGE) || !procedure)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The exchange reads and clears the injected error in one step, so exactly one creation fails
    // even when several threads create at once. It comes after the argument check, so a call with
    // bad arguments does not use it up.
    if (const DWORD failure = g_nextCreationFailure.exchange(0))
    {
        SetLastError(failure);
        return nullptr;
    }
    CurrentThreadQueue(); // posts to the window need its owner's queue
    HWND window = nullptr;
    {
        WindowTable& table = Table();
        std::lock_guard lock(table.mutex);
        window = reinterpret_cast<HWND>(table.next);
        table.next += 0x10;
        table.windows.emplace(Key(window), WindowEntry{GetCurrentThreadId(), procedure, self});
    }
    // Written before WM_CREATE because a thunked procedure receives self instead of the handle and
    // can learn its own handle only from here.
    if (handle)
        *handle = window;
    CREATESTRUCTW create{param,      instance,  menu,   nullptr, 0, 0, 0, 0, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // Runs after the lock is released. Only -1 cancels the creation, and the window then still
    // goes through WM_DESTROY and WM_NCDESTROY.
    if (CallWindowProcedure(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1)
    {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace

namespace platform_internal {

// Copies the procedure and self under the lock and calls outside it, so the procedure is free to
// use every window function. A procedure replaced during the call takes effect from the next
// message.
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, CMessagePayload* payload)
{
    WNDPROC procedure = nullptr;
    void* self = nullptr;
    {
        WindowTable& table = Table();
        std::lock_guard lock(table.mutex);
        const WindowEntry* entry = FindLocked(window);
        if (!entry)
            return 0;
        procedure = entry->procedure;
        self = entry->self;
    }
    if (!procedure)
        return 0;
    const DispatchedPayloadScope scope(payload);
    return procedure(self ? static_cast<HWND>(self) : window, message, wParam, lParam);
}

// Answers 0 without calling anything when the window is gone or belongs to another thread. The
// lock must be left before the call, since CallWindowProcedure takes it again.
LRESULT DispatchToWindow(const MSG& msg, CMessagePayload* payload)
{
    {
        WindowTable& table = Table();
        std::lock_guard lock(table.mutex);
        const WindowEntry* entry = FindLocked(msg.hwnd);
        if (!entry || entry->owner != GetCurrentThreadId())
            return 0;
    }
    return CallWindowProcedure(msg.hwnd, msg.message, msg.wParam, msg.lParam, payload);
}

void RemoveThreadWindows(DWORD threadId)
{
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    std::erase_if(table.windows, [threadId](const auto& item) { return item.second.owner == threadId; });
}

} // namespace platform_internal

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName || !*windowClass->lpszClassName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    // One lookup both tests for the name and reserves it. The null procedure is never seen by
    // others, because it is filled in below under the same lock.
    const auto [found, added] =
        table.classes.try_emplace(ClassKey(windowClass->lpszClassName), ClassEntry{table.nextAtom, nullptr});
    if (!added)
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    found->second.procedure = windowClass->lpfnWndProc;
    // The atom advances only on success: the first class gets 0xC000, a refused duplicate uses
    // none, and the next class gets 0xC001.
    return table.nextAtom++;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (!className || table.classes.erase(ClassKey(className)) == 0)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int, int, int, int, HWND parent,
                     HMENU menu, HINSTANCE instance, LPVOID param)
{
    WNDPROC procedure = nullptr;
    // A null class name skips the lookup and ends in the same error as an unknown one. The lock
    // covers only this block because CreateWindowCore takes it too.
    if (className)
    {
        WindowTable& table = Table();
        std::lock_guard lock(table.mutex);
        const auto found = table.classes.find(ClassKey(className));
        if (found != table.classes.end())
            procedure = found->second.procedure;
    }
    if (!procedure)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return CreateWindowCore(exStyle, className, windowName, style, parent, menu, instance, procedure, nullptr, nullptr,
                            param);
}

HWND CreateWindowWithThunk(DWORD exStyle, LPCWSTR windowName, DWORD style, HWND parent, HMENU menu, WNDPROC procedure,
                           void* self, HWND* handle, LPVOID param)
{
    // No class is involved, so WM_CREATE's CREATESTRUCTW carries a null class name.
    return CreateWindowCore(exStyle, nullptr, windowName, style, parent, menu, nullptr, procedure, self, handle, param);
}

// Works in two locked steps with the messages delivered between them. The entry stays in the table
// meanwhile, so the procedure can still use its window while handling both messages.
BOOL DestroyWindow(HWND window)
{
    DWORD owner = 0;
    {
        WindowTable& table = Table();
        std::lock_guard lock(table.mutex);
        WindowEntry* entry = FindLocked(window);
        if (!entry)
            return FALSE;
        if (entry->owner != GetCurrentThreadId())
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Stops recursion: a procedure that calls DestroyWindow while handling WM_DESTROY gets
        // FALSE here, and the outer call finishes the work.
        if (entry->destroying)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        entry->destroying = true;
        owner = entry->owner;
    }
    CallWindowProcedure(window, WM_DESTROY, 0, 0);
    // Looks the entry up afresh, so a procedure installed during WM_DESTROY is the one that
    // receives WM_NCDESTROY.
    CallWindowProcedure(window, WM_NCDESTROY, 0, 0);
    std::vector<MSG> dropped; // destroyed after the lock is left: payloads may post
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.windows.erase(Key(window));
    dropped = DropWindowMessages(owner, window); // under the table's lock: no post can slip in between
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    if (!window)
        return FALSE;
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    // Searches the map directly instead of through FindLocked, so a miss leaves the last error
    // untouched.
    return table.windows.contains(Key(window)) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const WindowEntry* entry = FindLocked(window);
    if (processId)
        *processId = entry ? static_cast<DWORD>(::getpid()) : 0;
    return entry ? entry->owner : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageWithPayload(window, message, wParam, lParam, nullptr);
}

BOOL PostMessageWithPayload(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            std::unique_ptr<CMessagePayload> payload)
{
    // Declared before any lock is taken, so that a refused payload is destroyed after it is left.
    MSG msg{window, message, wParam, lParam, std::move(payload)};
    if (!window)
    {
        CurrentThreadQueue(); // a thread message to the caller, whose queue exists from now on
        if (!PostToThread(GetCurrentThreadId(), std::move(msg)))
        {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return FALSE;
        }
        return TRUE;
    }
    // The lock is held across both the lookup and the post. DestroyWindow erases the entry and
    // drops its messages under the same lock, so a message is either queued in time to be dropped
    // or refused.
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const WindowEntry* entry = FindLocked(window);
    if (!entry)
        return FALSE;
    if (!PostToThread(entry->owner, std::move(msg)))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

CMessagePayload* GetDispatchedMessagePayload()
{
    return t_dispatchedPayload;
}

void FailNextWindowCreation(DWORD error)
{
    g_nextCreationFailure.store(error);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        WindowTable& table = Table();
        std::lock_guard lock(table.mutex);
        const WindowEntry* entry = FindLocked(window);
        if (!entry)
            return 0;
        // There is no hand-over to the owner thread and no waiting for it; a caller on another
        // thread has to post instead.
        if (entry->owner != GetCurrentThreadId())
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return CallWindowProcedure(window, message, wParam, lParam);
}

// WM_CLOSE needs the real window handle. A thunked procedure gets self as its first argument and
// must pass on the handle it stored, or the table lookup in DestroyWindow fails.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message)
    {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_NCCREATE: return TRUE;
    }
    return 0;
}

// Calls directly, without the table or a new payload scope, so a chained procedure still sees the
// payload of the message being handled.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// A user value of 0 looks the same as a failure, and success does not reset the last error. A
// caller that must tell them apart clears the last error first.
LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const WindowEntry* entry = FindLocked(window);
    if (!entry)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(entry->procedure);
    case GWLP_USERDATA: return entry->userData;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    WindowEntry* entry = FindLocked(window);
    if (!entry)
        return 0;
    LONG_PTR previous = 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(entry->procedure);
        entry->procedure = reinterpret_cast<WNDPROC>(value);
        // Without this the new procedure would receive the old self as its window. Only the
        // procedure is answered, so putting it back later does not bring the thunk back.
        entry->self = nullptr;
        return previous;
    case GWLP_USERDATA:
        previous = entry->userData;
        entry->userData = value;
        return previous;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}
