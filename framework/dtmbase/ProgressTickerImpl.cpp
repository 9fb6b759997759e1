// The progress ticker: its life cycle, the run requests and the worker's loops.
#include "framework/dtmbase/ProgressTickerImpl.h"

#include "framework/dtmbase/IDTMNotification.h"
#include "framework/foundation/AutoLock.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/Threads.h"
#include "platform/win32/TickCount.h"

#include <algorithm>

// Runs progress reporting on a worker thread that sleeps between runs. A run request stores its
// parameters and the new state under the lock, then sets the start event; the worker copies them,
// reports 0, loops by interval, reports 100 and only then returns the state to Idle. That state is
// therefore what admits the next run and what tells a waiting caller that the last report is out.
// Initialize must come before a run, and Terminate joins the worker before the events it waits on
// are closed.
CProgressTickerImpl::CProgressTickerImpl()
{
    InitializeCriticalSection(&m_cs);
}

CProgressTickerImpl::~CProgressTickerImpl()
{
    // Must come before the lock is deleted: Terminate and the worker it waits for both take the
    // lock.
    Terminate();
    DeleteCriticalSection(&m_cs);
}

// On a ticker already initialised only the three values change, and a run in progress uses them
// from its next report, since Report reads them afresh each time. A failure leaves the state
// Terminated, so the call can be repeated.
bool CProgressTickerImpl::Initialize(IDTMNotification* callback, IProgressCompletion* completion, bool show)
{
    CAutoLock lock(&m_cs);
    m_callback = callback;
    m_completion = completion;
    m_show = show;
    if (m_state != ProgressTickerState::Terminated)
        return true;
    m_startEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_terminateEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_startEvent || !m_stopEvent || !m_terminateEvent)
    {
        // Some of the three events may exist; CloseEvents skips the null ones.
        CloseEvents();
        return false;
    }
    if (!m_worker)
    {
        const auto [worker, id] = Threading::StartThread(this, &CProgressTickerImpl::WorkerMain);
        m_worker = worker;
        m_workerId = id;
    }
    if (!m_worker)
    {
        CloseEvents();
        return false;
    }
    m_state = ProgressTickerState::Idle;
    return true;
}

// The state stays as it was until the worker has ended and the events are closed. Messages are
// dispatched during the wait because the worker's last report may need this thread.
void CProgressTickerImpl::Terminate()
{
    if (GetState() == ProgressTickerState::Terminated)
        return;
    if (m_worker)
    {
        // Not under the lock: the worker takes it for its last report and its state.
        SetEvent(m_terminateEvent);
        Threading::WaitForObjectWithMessagePump(m_worker, INFINITE);
        CloseHandle(m_worker);
        m_worker = nullptr;
        m_workerId = 0;
    }
    CloseEvents();
    SetState(ProgressTickerState::Terminated);
}

bool CProgressTickerImpl::RunProgress(DWORD interval, SHORT percentStep, const _bstr_t& title)
{
    CAutoLock lock(&m_cs);
    if (m_state == ProgressTickerState::Terminated)
        throw CBaseException(DTM_LOCATION(u"CProgressTickerImpl::RunProgress"), ERR_CLASS_NOT_INITIALIZED, u"");
    // A negative step would report ever-falling percentages: refused like one above 100.
    if (percentStep < 0 || percentStep > 100)
        throw CBaseException(DTM_LOCATION(u"CProgressTickerImpl::RunProgress"), ERR_INVALID_ARGUMENT,
                             u"dwPercentStep=" + CConversions::long_to_string(percentStep));
    // Checked after the step, so a bad step throws even during a run. Storing only when Idle also
    // protects the parameters of a run that the worker has not copied yet.
    if (m_state != ProgressTickerState::Idle)
        return false;
    m_percentStep = percentStep;
    m_interval = interval;
    m_title = title;
    return StartLocked(ProgressTickerState::SteppedRun);
}

bool CProgressTickerImpl::RunProgress(DWORD interval, DWORD totalTime, const _bstr_t& title)
{
    CAutoLock lock(&m_cs);
    if (m_state == ProgressTickerState::Terminated)
        throw CBaseException(DTM_LOCATION(u"CProgressTickerImpl::RunProgress"), ERR_CLASS_NOT_INITIALIZED, u"");
    if (m_state != ProgressTickerState::Idle || totalTime == INFINITE)
        return false;
    m_totalTime = totalTime;
    m_interval = interval;
    m_title = title;
    return StartLocked(ProgressTickerState::TimedRun);
}

// The caller holds the lock, so a worker woken at once cannot copy the run before the caller has
// left it. If the event cannot be set, Idle is restored; otherwise no worker would ever end the
// run.
bool CProgressTickerImpl::StartLocked(ProgressTickerState kind)
{
    m_state = kind;
    if (!SetEvent(m_startEvent))
    {
        m_state = ProgressTickerState::Idle;
        return false;
    }
    return true;
}

void CProgressTickerImpl::WaitForCompletion(bool pumpMessages)
{
    // Terminate has closed the events: there is nothing to stop.
    if (GetState() == ProgressTickerState::Terminated)
        return;
    SetEvent(m_stopEvent);
    for (;;)
    {
        const ProgressTickerState state = GetState();
        if (state == ProgressTickerState::Idle || state == ProgressTickerState::Terminated)
            return;
        // The worker's reports may be calls into this thread's apartment.
        if (pumpMessages)
            Threading::PumpMessages();
        // The end of a run sets no event, so the state is polled; this gives up the time slice
        // between two looks.
        Sleep(0);
    }
}

ProgressTickerState CProgressTickerImpl::GetState()
{
    CAutoLock lock(&m_cs);
    return m_state;
}

unsigned CProgressTickerImpl::WorkerMain()
{
    const HRESULT entered = CoInitialize(nullptr);
    const HANDLE wakers[] = {m_terminateEvent, m_startEvent}; // terminate first: it wins when both are set
    while (WaitForMultipleObjects(2, wakers, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
    {
        Run run;
        {
            CAutoLock lock(&m_cs);
            run = Run{m_state, m_interval, m_totalTime, m_percentStep, m_title};
        }
        Report(run.title, 0, false);
        switch (run.kind)
        {
        case ProgressTickerState::SteppedRun: SteppedLoop(run); break;
        case ProgressTickerState::TimedRun: TimedLoop(run); break;
        case ProgressTickerState::Terminated:
        case ProgressTickerState::Idle: break;
        }
        Report(run.title, 100, true);
        // After the last report, because WaitForCompletion returns as soon as it sees Idle.
        SetState(ProgressTickerState::Idle);
    }
    // Reached with a run requested but not begun when the terminate event wins; that run makes no
    // reports.
    SetState(ProgressTickerState::Idle);
    if (SUCCEEDED(entered))
        CoUninitialize();
    return 0;
}

// With a step of 30 the reports are 30, 60, 90, 100, 30 and so on; a step of 0 reports 0 at every
// interval.
void CProgressTickerImpl::SteppedLoop(const Run& run)
{
    SHORT percent = 0;
    while (WaitForInterval(run.interval))
    {
        percent = static_cast<SHORT>(std::min(percent + run.percentStep, 100));
        Report(run.title, percent, false);
        if (percent == 100)
            percent = 0; // the next report is one step again
    }
}

void CProgressTickerImpl::TimedLoop(const Run& run)
{
    const DWORD start = GetTickCount();
    DWORD elapsed = 0;
    // The last wait is cut to the time left: a total of 1000 with an interval of 300 waits about
    // 300, 300, 300 and 100. The subtraction cannot wrap, as the loop goes on only while elapsed
    // is below the total.
    while (WaitForInterval(std::min(run.interval, run.totalTime - elapsed)))
    {
        elapsed = GetTickCount() - start; // unsigned: right across the wrap of the tick count
        if (elapsed >= run.totalTime)
        {
            IProgressCompletion* completion = nullptr;
            {
                CAutoLock lock(&m_cs);
                completion = m_completion;
            }
            if (completion)
                completion->OnProgressCompleted();
            return;
        }
        // Rounded to the nearest: 336 of 1000 gives 33.6 + 0.5, cut to 34. A total of 0 never
        // reaches this division, because the check above returns first.
        const auto percent = static_cast<USHORT>(static_cast<double>(elapsed) / run.totalTime * 100.0 + 0.5);
        Report(run.title, static_cast<SHORT>(percent), false);
    }
}

bool CProgressTickerImpl::WaitForInterval(DWORD milliseconds) const
{
    const HANDLE enders[] = {m_terminateEvent, m_stopEvent};
    // A failed wait also answers false and so ends the run. Taking the stop event resets it, while
    // the terminate event stays set for WorkerMain to see.
    return WaitForMultipleObjects(2, enders, FALSE, milliseconds) == WAIT_TIMEOUT;
}

void CProgressTickerImpl::Report(const _bstr_t& title, SHORT percent, bool last)
{
    IDTMNotification* callback = nullptr;
    bool show = false;
    {
        CAutoLock lock(&m_cs);
        callback = m_callback;
        show = m_show && !last;
    }
    if (callback)
        callback->SignalProgress(title, percent, show);
}

void CProgressTickerImpl::SetState(ProgressTickerState state)
{
    CAutoLock lock(&m_cs);
    m_state = state;
}

void CProgressTickerImpl::CloseEvents() noexcept
{
    // Nulling each handle makes a second call harmless and lets Initialize create new events.
    for (HANDLE* event : {&m_startEvent, &m_stopEvent, &m_terminateEvent})
    {
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
}
