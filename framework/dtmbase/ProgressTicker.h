// CProgressTicker: reports the progress of a long operation to the frame while
// the operation itself runs elsewhere.
//
// Once initialised, the ticker owns a worker thread (a single-threaded
// apartment of its own) that, during a run, reports a percentage every
// interval through IDTMNotification::SignalProgress, which the frame receives
// as IDtmEvents::OnProgress. A stepped run adds a fixed step per interval and
// starts again after 100 (the operation's length is unknown); a timed run
// reports the elapsed part of a known total time and ends by itself when it is
// up. Every run begins with (title, 0, show) and ends with (title, 100, false),
// which hides the frame's progress display.
//
//   std::unique_ptr<CProgressTicker> ticker = CProgressTicker::Create();
//   ticker->Initialize(notification, nullptr, true);
//   ticker->RunProgress(DWORD{500}, SHORT{10}, u"Shutdown ... Please wait...");
//   ... the long operation ...
//   ticker->WaitForCompletion(true);   // on an apartment thread: keep pumping
//   ticker->Terminate();
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <memory>

class IDTMNotification;

/// The ticker's state (a 32-bit number).
enum class ProgressTickerState : LONG
{
    TimedRun = 0,   // a timed run is active
    SteppedRun = 1, // a stepped run is active
    Terminated = 2, // not initialised, or terminated: no events, no worker
    Idle = 3,       // initialised; the worker waits for a run
};

/// The completion sink of timed runs; optional and not owned by the ticker.
class IProgressCompletion
{
public:
    /// A timed run has reached its total time; called on the ticker's worker thread
    /// before the run's last report.
    virtual void OnProgressCompleted() = 0;

protected:
    ~IProgressCompletion() = default;
};

/// Abstract; the slot order below is part of the contract. One thread drives a
/// ticker (initialises, runs, waits, terminates); GetState may be called on any.
class CProgressTicker
{
public:
    /// A new ticker in the state Terminated, owned by the caller; null only when no
    /// memory is left.
    static std::unique_ptr<CProgressTicker> Create();

    /// Terminates the ticker first.
    virtual ~CProgressTicker() = default;

    /// Keeps the reports' target (not owned; null: no reports), the completion sink
    /// (may be null) and whether the reports of a run but its last show the progress.
    /// Starts the events and the worker when the ticker is Terminated; answers true when
    /// the ticker is ready (an initialised one only takes the new values), false when
    /// the events or the worker could not be made.
    virtual bool Initialize(IDTMNotification* callback, IProgressCompletion* completion, bool show) = 0;
    /// Ends an active run (with its last report) and the worker, waiting for it while
    /// dispatching the thread's messages, and closes the events: the state is
    /// Terminated. Nothing when already Terminated.
    virtual void Terminate() = 0;
    /// Starts a stepped run: `percentStep` more per `interval` (ms), up to 100, then
    /// again from the first step. Throws CBaseException 528 when Terminated and 551
    /// (details "dwPercentStep=" and the step) for a step outside 0 to 100. False, with
    /// the active run left as it is, while a run is active.
    virtual bool RunProgress(DWORD interval, SHORT percentStep, const _bstr_t& title) = 0;
    /// Starts a timed run of `totalTime` ms reporting every `interval` ms. Throws 528 when
    /// Terminated; false while a run is active and for an INFINITE total time.
    virtual bool RunProgress(DWORD interval, DWORD totalTime, const _bstr_t& title) = 0;
    /// Stops the active run and returns once its last report is made, dispatching the
    /// thread's messages meanwhile when `pumpMessages` is true. Without an active run it
    /// returns at once, but the stop stays pending: the next run ends at its first wait.
    /// Returns at once, touching nothing, when Terminated.
    virtual void WaitForCompletion(bool pumpMessages) = 0;
    virtual ProgressTickerState GetState() = 0;
};
