// CProgressTickerImpl: the one implementation of CProgressTicker, with its
// events and its worker thread.
//
// Three events drive the worker: the start event (automatic reset) begins a
// run, the stop event (automatic reset) ends one, the terminate event (manual
// reset, so it also ends every later wait) ends the worker. The requesting
// thread stores a run's parameters under the lock before it sets the start
// event; the worker copies them under the lock when the run begins and makes
// its reports outside the lock, so a caller blocked in a cross-apartment report
// never holds up GetState. Made by CProgressTicker::Create.
#pragma once

#include "framework/dtmbase/ProgressTicker.h"

#include "platform/win32/CriticalSection.h"
#include "platform/win32/WinTypes.h"

class CProgressTickerImpl final : public CProgressTicker
{
public:
    /// Terminated, no events, no worker, an empty title.
    CProgressTickerImpl();
    ~CProgressTickerImpl() override;
    CProgressTickerImpl(const CProgressTickerImpl&) = delete;
    CProgressTickerImpl& operator=(const CProgressTickerImpl&) = delete;

    bool Initialize(IDTMNotification* callback, IProgressCompletion* completion, bool show) override;
    void Terminate() override;
    bool RunProgress(DWORD interval, SHORT percentStep, const _bstr_t& title) override;
    bool RunProgress(DWORD interval, DWORD totalTime, const _bstr_t& title) override;
    void WaitForCompletion(bool pumpMessages) override;
    ProgressTickerState GetState() override;

private:
    /// What the worker copies when a run begins.
    struct Run
    {
        ProgressTickerState kind;
        DWORD interval;
        DWORD totalTime;
        SHORT percentStep;
        _bstr_t title;
    };

    unsigned WorkerMain();
    void SteppedLoop(const Run& run);
    void TimedLoop(const Run& run);
    /// Waits up to `milliseconds` for the terminate or the stop event; true on the time-out.
    bool WaitForInterval(DWORD milliseconds) const;
    /// One report on the worker thread; `last` hides the progress display.
    void Report(const _bstr_t& title, SHORT percent, bool last);
    /// Starts the run of the given kind under the lock; false when the event cannot be set.
    bool StartLocked(ProgressTickerState kind);
    void SetState(ProgressTickerState state);
    void CloseEvents() noexcept;

    IDTMNotification* m_callback = nullptr;      // not owned; guarded by m_cs
    IProgressCompletion* m_completion = nullptr; // not owned; guarded by m_cs
    DWORD m_totalTime = INFINITE;                // guarded by m_cs
    DWORD m_interval = 0;                        // guarded by m_cs
    SHORT m_percentStep = 0;                     // guarded by m_cs
    _bstr_t m_title;                             // guarded by m_cs
    // Created by Initialize, closed by Terminate once the worker has ended.
    HANDLE m_startEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_terminateEvent = nullptr;
    ProgressTickerState m_state = ProgressTickerState::Terminated; // guarded by m_cs
    CRITICAL_SECTION m_cs;
    HANDLE m_worker = nullptr; // written by the driving thread only
    DWORD m_workerId = 0;
    bool m_show = true; // guarded by m_cs
};
