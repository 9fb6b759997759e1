// Thread start and message-pumping waits of the framework (namespace Threading).
//
// StartThread runs a member function of an object on a new thread. PumpMessages and
// the waits keep a thread's messages flowing while it waits, so that a thread of a
// single-threaded apartment can wait for another thread that is itself calling into
// that apartment: cross-apartment calls, timers and posted messages are dispatched,
// keyboard and mouse input is dropped.
//
//   auto [thread, id] = Threading::StartThread(this, &CTicker::Run);
//   if (thread) { ...; Threading::WaitForObjectWithMessagePump(thread, INFINITE); CloseHandle(thread); }
#pragma once

#include "platform/win32/KernelObjects.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"

#include <type_traits>
#include <utility>

namespace Threading {

/// The heap block handed to a new thread: it owns what the thread is to call.
class CThreadStart
{
public:
    virtual ~CThreadStart() = default;
    /// Takes the call out of the block, frees the block and makes the call; the result is
    /// the thread's exit code.
    virtual unsigned TakeAndRun() = 0;
};

/// The entry of every thread started by StartThread; `block` is a CThreadStart it frees.
unsigned ThreadEntry(void* block);

namespace detail {

template <class T, class R>
class CMemberThreadStart final : public CThreadStart
{
public:
    CMemberThreadStart(T* object, R (T::*member)()) : m_object(object), m_member(member) {}

    unsigned TakeAndRun() override
    {
        T* object = m_object;
        R (T::*member)() = m_member;
        delete this;
        return static_cast<unsigned>((object->*member)());
    }

private:
    T* m_object;
    R (T::*m_member)();
};

/// Starts ThreadEntry with `block`; frees the block when no thread starts.
std::pair<HANDLE, unsigned> StartThreadWith(CThreadStart* block);

} // namespace detail

/// Starts a thread that calls `(object->*member)()` and ends with its result as exit code.
/// Returns the thread's handle, which the caller owns and closes, and its id; the handle
/// is 0 (and the id 0) when no thread could be started.
template <class T, class R>
std::pair<HANDLE, unsigned> StartThread(T* object, R (T::*member)())
{
    static_assert(std::is_integral_v<R>, "a thread's member function returns its exit code");
    return detail::StartThreadWith(new detail::CMemberThreadStart<T, R>(object, member));
}

/// Empties the calling thread's message queue: every message is removed; keyboard
/// (0x100 to 0x109) and mouse (0x200 to 0x20D) messages are dropped, the others are
/// translated and dispatched. A WM_QUIT met is posted again at the end, for the
/// thread's own loop.
void PumpMessages();

/// Waits like WaitForMultipleObjects for up to `milliseconds` (INFINITE: no limit) while
/// pumping the thread's messages whenever input arrives. Returns what
/// MsgWaitForMultipleObjects gives for the handles (WAIT_OBJECT_0 + index,
/// WAIT_ABANDONED_0 + index, WAIT_FAILED), or WAIT_TIMEOUT once the time is used up;
/// the time spent pumping counts (measured across the tick counter's wrap). A WM_QUIT
/// met while pumping is posted again when the wait returns.
DWORD WaitWithMessagePump(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

/// WaitWithMessagePump for one handle; true exactly when the handle was signalled.
bool WaitForObjectWithMessagePump(HANDLE handle, DWORD milliseconds);

} // namespace Threading
