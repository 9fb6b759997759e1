// Form: the headless model of a user-interface control's form.
//
// The form owns its controls, addressed by name or, for control arrays, by name
// and index; it runs their events one at a time (the re-entry guard), drives
// their timers from its clock, shows message boxes through its message-box
// service, answers the user's decimal separator from its locale and tells its
// observers every change. The control logic of the user interfaces works only on
// this model; tests drive it through the controls' User... actions and read it
// back, Describe() printing the page on show; a toolkit mirrors it on screen as
// one more observer, with its own clock and message boxes.
//
// The re-entry guard. Every event the form raises (a user's action, a timer
// tick) and every entry routed through Run() runs to completion, one at a time.
// Something can arrive while one runs only when it waits in a message box or in
// a message-pumping wait; it is not run inside it: routed entries are queued and
// run in arrival order once the running one has returned; user actions are
// refused (a modal box blocks its owner's input); a timer that falls due
// meanwhile fires once afterwards, if it still runs. A handler that throws ends
// silently: the failure goes to OutputDebugStringW and to the failure hook.
// Events that code raises inside a handler (a view selecting a list item) run at
// once, nested.
//
// Threads: the form belongs to the thread that created it (the control's
// apartment thread). Every call but Name(), ThreadId() and CheckThread() checks
// the calling thread and throws ThreadError from any other, in every build.
//
//   ui::Form form(u"UserCntrl");
//   auto& write = form.Add<ui::CommandButton>(u"cmdWriteParameter");
//   write.OnClick([&] { if (form.MessageBox(u"Sure?", u"Write", ui::MessageBoxIcon::None,
//                                           ui::MessageBoxButtons::YesNo) == ui::IDYES) ... });
//   form.Run([&] { ...a notice... });    // at once, or after the running handler
//   form.Clock().Advance(2000);          // the default clock is a ManualClock
#pragma once

#include "platform/ui/Clock.h"
#include "platform/ui/Control.h"
#include "platform/ui/Locale.h"
#include "platform/ui/MessageBoxes.h"

#include "platform/com/ComTypes.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Timer;
class FormObserver;

/// A handler that ended with an exception, as the failure hook receives it.
struct HandlerFailure
{
    std::u16string event; // "cmdBack.Click", "TimerObserve.Timer", the name given to Run
    std::u16string text;  // what the exception says
    std::exception_ptr error;
};

class DTM_PLATFORM_API Form
{
public:
    /// A form of the calling thread, with a ManualClock, a ScriptedMessageBoxes with
    /// an empty script and the user's locale.
    explicit Form(std::u16string name = u"Form");
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::u16string& Name() const noexcept { return m_name; }
    /// The thread the form belongs to.
    DWORD ThreadId() const noexcept { return m_threadId; }
    /// Throws ThreadError unless called on the form's thread.
    void CheckThread() const;

    // ---- Controls -----------------------------------------------------------

    /// Adds a control of its own. ControlError for a name in use, or a container
    /// that is not a frame or a page of a tab control of this form.
    template <class T>
    T& Add(std::u16string name, Place place = {})
    {
        return Adopt<T>(Reserve(std::move(name), std::nullopt, place));
    }
    /// Adds element `index` of a control array.
    template <class T>
    T& Add(std::u16string name, int index, Place place = {})
    {
        return Adopt<T>(Reserve(std::move(name), index, place));
    }
    /// The control of that name, of kind T. ControlError when there is none, it is a
    /// control array, or it is of another kind.
    template <class T>
    T& Get(std::u16string_view name)
    {
        return static_cast<T&>(Lookup(name, std::nullopt, T::kKind));
    }
    /// Element `index` of a control array, of kind T. ControlError when the array or
    /// the index does not exist (an index that names no shape fails), or for another kind.
    template <class T>
    T& Get(std::u16string_view name, int index)
    {
        return static_cast<T&>(Lookup(name, index, T::kKind));
    }
    /// The control, or null when there is none.
    Control* Find(std::u16string_view name, std::optional<int> index = std::nullopt);
    /// Every control in the order it was added.
    std::vector<Control*> Controls() const;

    /// True when the control and all its containers are visible and, on a page of a
    /// tab control, that page is the current one. Timers and image lists are never shown.
    bool IsShown(const Control& control) const;
    /// A text of what is shown: each shown control, in the order added and indented
    /// under its container, with its kind, name, text or caption, selection and
    /// whether it is disabled; then the running timers. Tests print it with a failed
    /// check, as a headless screenshot.
    std::u16string Describe() const;

    // ---- Events and the re-entry guard -------------------------------------

    /// Runs `entry` now when nothing runs (answers true), or queues it to run after
    /// the running handler (answers false). `name` names it in a failure report.
    bool Run(std::function<void()> entry, std::u16string_view name = u"Run");
    /// True while a handler runs or a message box is open.
    bool IsBusy() const;
    /// Shows a message box through the form's service and waits for its answer
    /// (IDOK, IDYES, IDNO). Nothing else runs meanwhile: whatever arrives is deferred
    /// as while a handler runs.
    int MessageBox(std::u16string_view text, std::u16string_view title, MessageBoxIcon icon, MessageBoxButtons buttons);
    /// Also told of every handler that ended with an exception (null: none).
    void SetFailureHook(std::function<void(const HandlerFailure&)> hook);

    // ---- Services, each replaceable at any time -----------------------------

    ui::MessageBoxes& MessageBoxes() const;
    void SetMessageBoxes(std::shared_ptr<ui::MessageBoxes> boxes);
    ui::Clock& Clock() const;
    /// The timers keep the time they had left on the old clock.
    void SetClock(std::shared_ptr<ui::Clock> clock);
    const ui::Locale& Locale() const;
    void SetLocale(std::shared_ptr<const ui::Locale> locale);

    // ---- Timers ---------------------------------------------------------------

    /// Fires every timer due at the clock's time, earliest first (ties in the order
    /// the timers were added). Called by the clock.
    void FireDueTimers();
    /// The time the next timer falls due; none while no timer runs.
    std::optional<std::uint64_t> NextDue() const;

    // ---- Observers ------------------------------------------------------------

    /// `observer` is told every change until removed; it must outlive that.
    void AddObserver(FormObserver& observer);
    /// Takes effect after a notification in progress.
    void RemoveObserver(FormObserver& observer);

private:
    friend class Control;
    friend class Timer;

    struct ArrayEntry
    {
        bool isArray = false;
        Control* single = nullptr;
        std::map<int, Control*> elements;
    };
    struct QueuedEntry
    {
        std::u16string name;
        std::function<void()> entry;
    };

    ControlSite Reserve(std::u16string name, std::optional<int> index, Place place);
    Control& Register(std::unique_ptr<Control> control);
    template <class T>
    T& Adopt(const ControlSite& site)
    {
        return static_cast<T&>(Register(std::make_unique<T>(site)));
    }
    Control& Lookup(std::u16string_view name, std::optional<int> index, ControlKind kind);
    void DescribeChildren(const Control* container, int depth, std::u16string& text) const;

    void Notify(Control& control, Property property);
    bool RunUserAction(const Control& control, std::u16string_view event, const std::function<void()>& action);
    void RaiseFromCode(std::u16string_view event, const std::function<void()>& action);
    void RunTopLevel(std::u16string_view event, const std::function<void()>& action);
    void RunGuarded(std::u16string_view event, const std::function<void()>& action);
    void ReportFailure(std::u16string_view event, std::exception_ptr error);
    void RunDeferred();

    std::uint64_t Now() const;
    std::optional<std::uint64_t> EarliestDue() const;
    void ScheduleChanged();
    void FireTimer(Timer& timer);

    const std::u16string m_name;
    const DWORD m_threadId;

    std::vector<std::unique_ptr<Control>> m_controls; // in the order added
    std::map<std::u16string, ArrayEntry, std::less<>> m_byName;
    std::vector<Timer*> m_timers; // in the order added

    std::shared_ptr<ui::MessageBoxes> m_boxes;
    std::shared_ptr<ui::Clock> m_clock;
    std::shared_ptr<const ui::Locale> m_locale;
    std::optional<std::uint64_t> m_nextDue; // as last told to the clock
    std::vector<FormObserver*> m_observers;
    std::function<void(const HandlerFailure&)> m_failureHook;

    int m_running = 0;   // handlers on the stack
    int m_openBoxes = 0; // message boxes open
    bool m_runningDeferred = false;
    std::deque<QueuedEntry> m_deferred; // routed entries that arrived while busy
};

} // namespace ui
