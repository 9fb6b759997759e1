// The time-ordered answer queue of the stand-in parent channel.
#include "host/AnswerSchedule.h"

#include "platform/win32/KernelObjects.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"
#include "platform/win32/Window.h"

#include <utility>
#include <vector>

namespace {

// Private message the timer thread and Add post to the message window; WindowProc answers it by
// running the due tasks on the thread that made the window.
constexpr UINT kRunDue = WM_APP + 0x312;

} // namespace

CAnswerSchedule::CAnswerSchedule() : m_start(GetTickCount()) {}

CAnswerSchedule::~CAnswerSchedule()
{
    Stop();
}

bool CAnswerSchedule::Start(IUnknown* owner)
{
    // A repeated call changes nothing: the first owner, window and timer stay.
    if (m_window)
        return true;
    m_owner = owner;
    m_window = CreateWindowWithThunk(0, nullptr, 0, HWND_MESSAGE, nullptr, &CAnswerSchedule::WindowProc, this, nullptr,
                                     nullptr);
    m_changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread reads the window and both events as soon as it runs, so all three must exist
    // first. _beginthreadex gives 0 on failure, so one test of m_thread covers every failed step,
    // and Stop clears up whatever was made.
    if (m_window && m_changed && m_stop)
    {
        unsigned id = 0;
        m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CAnswerSchedule::TimerMain, this, 0, &id));
        m_timerThreadId = id;
    }
    if (!m_thread)
    {
        Stop();
        return false;
    }
    return true;
}

void CAnswerSchedule::Stop()
{
    // The thread ends before anything it uses goes away: it waits on both events and posts to the
    // window. It is joined without m_lock held, since its loop takes that lock. Each member is
    // cleared, so a second Stop, such as the destructor's, finds nothing to do.
    if (m_thread)
    {
        SetEvent(m_stop);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_timerThreadId = 0;
    }
    for (HANDLE* handle : {&m_changed, &m_stop})
        if (*handle)
        {
            CloseHandle(*handle);
            *handle = nullptr;
        }
    if (m_window)
    {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    std::multimap<std::uint64_t, CItem> waiting;
    std::deque<CItem> ready;
    {
        std::lock_guard lock(m_lock);
        waiting.swap(m_waiting);
        ready.swap(m_ready);
    }
    // Destroyed here, outside the lock: a task may hold objects whose release calls out.
}

void CAnswerSchedule::Add(std::uint64_t key, DWORD delay, Task task)
{
    bool due = false;
    bool earliest = false;
    {
        std::lock_guard lock(m_lock);
        // Earlier tasks that fell due meanwhile go first.
        PromoteLocked();
        if (delay == 0)
            m_ready.push_back({key, std::move(task)});
        else
        {
            // A multimap places an equal key after those already there, so tasks due together keep
            // their order of adding. With one task waiting for 500, another for 500 is not the
            // earliest and leaves the timer alone; one for 300 is, and wakes it.
            const auto added = m_waiting.emplace(NowLocked() + delay, CItem{key, std::move(task)});
            earliest = added == m_waiting.begin();
        }
        // Tasks promoted above count too, even when this one is delayed: the timer posts only for
        // tasks it promotes itself, so nobody else would announce them.
        due = !m_ready.empty();
    }
    if (due && m_window)
        PostMessageW(m_window, kRunDue, 0, 0);
    // The timer waits for the earliest task only: a later one leaves its wait alone.
    if (earliest && m_changed)
        SetEvent(m_changed);
}

void CAnswerSchedule::Drop(std::uint64_t key)
{
    // Declared outside the locked block, so the tasks and what they captured are destroyed after
    // the lock is released. A task already running has left both queues and is not affected.
    std::vector<CItem> dropped;
    {
        std::lock_guard lock(m_lock);
        for (auto item = m_waiting.begin(); item != m_waiting.end();)
        {
            if (item->second.key != key)
            {
                ++item;
                continue;
            }
            dropped.push_back(std::move(item->second));
            item = m_waiting.erase(item);
        }
        for (auto item = m_ready.begin(); item != m_ready.end();)
        {
            if (item->key != key)
            {
                ++item;
                continue;
            }
            dropped.push_back(std::move(*item));
            item = m_ready.erase(item);
        }
    }
}

std::uint64_t CAnswerSchedule::NowLocked() const
{
    // The subtraction is done in 32 bits, so a tick counter that passes zero still gives the
    // elapsed time: start 0xFFFFFF00 and reading 0x100 give 512.
    return static_cast<DWORD>(GetTickCount() - m_start);
}

bool CAnswerSchedule::PromoteLocked()
{
    const std::uint64_t now = NowLocked();
    bool moved = false;
    while (!m_waiting.empty() && m_waiting.begin()->first <= now)
    {
        m_ready.push_back(std::move(m_waiting.begin()->second));
        m_waiting.erase(m_waiting.begin());
        moved = true;
    }
    return moved;
}

unsigned CAnswerSchedule::TimerMain(void* self)
{
    static_cast<CAnswerSchedule*>(self)->TimerLoop();
    return 0;
}

void CAnswerSchedule::TimerLoop()
{
    for (;;)
    {
        bool due = false;
        DWORD wait = INFINITE;
        {
            std::lock_guard lock(m_lock);
            due = PromoteLocked();
            if (!m_waiting.empty())
                wait = static_cast<DWORD>(m_waiting.begin()->first - NowLocked());
        }
        if (due)
            PostMessageW(m_window, kRunDue, 0, 0);
        // m_stop comes first because the lowest signalled index is reported, so stopping wins over
        // a simultaneous change. A timeout or m_changed just starts another round, which works out
        // the wait afresh. A change signalled before the wait begins is not lost, as the event
        // stays set until a wait takes it.
        const HANDLE handles[] = {m_stop, m_changed};
        if (WaitForMultipleObjects(2, handles, FALSE, wait) == WAIT_OBJECT_0)
            return;
    }
}

LRESULT CAnswerSchedule::WindowProc(HWND self, UINT message, WPARAM, LPARAM)
{
    // The first argument carries the schedule's pointer here, not a window handle.
    if (message == kRunDue)
        reinterpret_cast<CAnswerSchedule*>(self)->RunDue();
    return 0;
}

void CAnswerSchedule::RunDue()
{
    // A task may release the owner's last outside reference: the owner, and this
    // schedule with it, then ends after the loop, not inside it.
    IUnknown* owner = m_owner;
    owner->AddRef();
    for (;;)
    {
        // Made anew each round, so a finished task and its captures are destroyed before the next
        // is taken and before the owner is released.
        CItem item;
        {
            std::lock_guard lock(m_lock);
            PromoteLocked();
            if (m_ready.empty())
                break;
            item = std::move(m_ready.front());
            m_ready.pop_front();
        }
        // Runs without the lock, so the task may call Add or Drop, and a nested RunDue can take
        // the next item; this one has already left the queue and cannot run twice.
        item.task();
    }
    // May destroy this schedule, so no member is touched afterwards.
    owner->Release();
}
