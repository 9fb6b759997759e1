// Message queues: one FIFO queue of MSG per thread, posting, peeking, waiting
// and dispatching.
//
// A thread gets its queue when it calls CoInitialize or first uses one of the
// queue functions below (posting to another thread does not create that
// thread's queue); the queue ends with the thread. Window messages are posted to
// the queue of the window's owner thread (Window.h); DispatchMessageW calls the
// window's procedure. Calls from other apartments arrive the same way, so every
// message loop and pumping wait serves them. A posted message may own an object,
// its payload (PostMessageWithPayload, Window.h), which ends with the message.
//
//   MSG msg;
//   while (GetMessageW(&msg, nullptr, 0, 0) > 0)
//   {
//       TranslateMessage(&msg);
//       DispatchMessageW(&msg);
//   }
#pragma once

#include "platform/win32/LastError.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <memory>

/// An object owned by a posted message, so that what a message carries needs no
/// address in wParam or lParam that a receiver would have to trust and free. The
/// message's data derive from it. It is destroyed, outside every lock of the
/// platform, when the last hold on it goes: right after DispatchMessageW has
/// delivered the message, when the message is dropped with its window or with its
/// thread's queue, when a peeked copy that is never dispatched goes, or at once when
/// the post is refused.
class DTM_PLATFORM_API CMessagePayload
{
public:
    CMessagePayload() noexcept;
    virtual ~CMessagePayload();
    CMessagePayload(const CMessagePayload&) = delete;
    CMessagePayload& operator=(const CMessagePayload&) = delete;

    /// The number of payloads alive in the process (for leak checks).
    static LONG LiveCount() noexcept;
};

struct MSG
{
    HWND hwnd; // null for a thread message
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    /// The payload the message owns, empty for a plain message (an addition of this
    /// stand-in). DispatchMessageW takes it out of the MSG it is given, so that it
    /// ends with the dispatch; copies of a MSG share it.
    mutable std::shared_ptr<CMessagePayload> payload = {};
};
using LPMSG = MSG*;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_UNICHAR = 0x0109;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_MOUSELAST = 0x020D;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

/// Wake mask of MsgWaitForMultipleObjects: any message in the queue.
inline constexpr DWORD QS_ALLINPUT = 0x04FF;

/// ERROR_INVALID_THREAD_ID: the thread has no message queue.

/// Appends a thread message (hwnd null) to the queue of thread `threadId`. FALSE and
/// ERROR_INVALID_THREAD_ID when that thread has no queue.
DTM_PLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
/// Appends WM_QUIT (wParam = `exitCode`) to the calling thread's queue.
DTM_PLATFORM_API void PostQuitMessage(int exitCode);

/// Takes the first message of the calling thread's queue that passes the filters:
/// `window` null: any message, (HWND)-1: thread messages only, else that window's;
/// `filterMin` and `filterMax` both 0: any message number, else that range. FALSE
/// when none is waiting. PM_REMOVE removes it, PM_NOREMOVE leaves it queued.
DTM_PLATFORM_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
/// Like PeekMessageW with PM_REMOVE, but waits until a message passes the filters.
/// Answers 0 for WM_QUIT, -1 for a null `msg`, otherwise a positive value.
DTM_PLATFORM_API BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
/// Key messages are not translated here: always FALSE.
DTM_PLATFORM_API BOOL TranslateMessage(const MSG* msg);
/// Calls the procedure of the message's window and answers its result. Does nothing
/// (answers 0) for a thread message, a destroyed window or another thread's window.
/// The message's payload is taken out of `msg`, offered to the procedure
/// (GetDispatchedMessagePayload, Window.h) and destroyed when the call returns.
DTM_PLATFORM_API LRESULT DispatchMessageW(const MSG* msg);

/// Waits like WaitForMultipleObjects for the handles, which are checked first, and
/// answers WAIT_OBJECT_0 + `count` when the calling thread's queue holds a message
/// (with a non-zero `wakeMask`, e.g. QS_ALLINPUT), also one that was already there.
DTM_PLATFORM_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                                 DWORD wakeMask);

// ---- Joining a toolkit's event loop (additions of this stand-in) --------------

/// A descriptor (an eventfd) of the calling thread's queue that is readable while
/// a message posted there may be waiting: every post signals it, and it starts
/// signalled when messages are queued already. A toolkit's loop watches it and then
/// calls ClearMessageQueueDescriptor and dispatches the queue. Owned by the queue,
/// closed with it at thread end: never close it. -1 when none can be made.
DTM_PLATFORM_API int GetMessageQueueDescriptor();
/// Resets the calling thread's descriptor; it stays readable while messages are
/// still queued, so a reader that clears it before dispatching loses no wake.
DTM_PLATFORM_API void ClearMessageQueueDescriptor();
/// Sets (or, with an empty function, removes) the calling thread's foreign event
/// pump. While one is set, MsgWaitForMultipleObjects with a time-out other than 0
/// waits in slices of at most 10 ms and calls it between slices, outside every lock
/// of the platform, so that a toolkit sharing the thread runs its pending events
/// during every message-pumping wait.
DTM_PLATFORM_API void SetForeignEventPump(std::function<void()> pump);
