// Form: the controls' registry, the re-entry guard, the timers and Describe().
#include "platform/ui/Form.h"

#include "platform/ui/CaptionedControl.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlError.h"
#include "platform/ui/FormObserver.h"
#include "platform/ui/Locale.h"
#include "platform/ui/ManualClock.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Picture.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/Shape.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/ThreadError.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"

#include "platform/com/ComError.h"
#include "platform/com/Utf.h"
#include "platform/win32/CrtText.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ui {

namespace {

// Counts a handler on the stack for as long as it runs, also when it throws.
class Nesting
{
public:
    explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    // Refers to the form's own counter, m_running in RunGuarded(), so IsBusy() sees each handler
    // that is still on the stack, nested ones included.
    int& m_depth;
};

std::u16string Quoted(std::u16string_view text)
{
    return u"\"" + std::u16string(text) + u"\"";
}

std::u16string ColourText(Colour colour)
{
    std::u16string digits = FormatHex(colour, true);
    // Pads to at least six digits, so FF is shown as 0x0000FF. A longer value keeps all its
    // digits.
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), u'0');
    return u"0x" + digits;
}

// What Describe() shows of a control after its kind and name.
std::u16string DescribeState(const Control& control)
{
    // The casts below are unchecked static_casts that rely on Kind() alone, so a class must report
    // no kind but its own. A new kind needs its own case here, or nothing follows its name in
    // Describe().
    switch (control.Kind())
    {
    case ControlKind::Frame:
    {
        const auto& caption = static_cast<const CaptionedControl&>(control).Caption();
        return caption.empty() ? std::u16string() : u" " + Quoted(caption);
    }
    case ControlKind::TextBox:
    {
        const auto& box = static_cast<const TextBox&>(control);
        return u" " + Quoted(box.Text()) + (box.Locked() ? u" locked" : u"");
    }
    case ControlKind::Label:
    case ControlKind::CommandButton: return u" " + Quoted(static_cast<const CaptionedControl&>(control).Caption());
    case ControlKind::ComboBox:
    {
        const auto& list = static_cast<const ComboBox&>(control);
        const std::u16string count = FormatInt32(list.ItemCount());
        if (list.ListIndex() < 0)
            return u" \"\" (no item of " + count + u")";
        return u" " + Quoted(list.Text()) + u" (item " + FormatInt32(list.ListIndex()) + u" of " + count + u")";
    }
    case ControlKind::OptionButton:
    {
        const auto& option = static_cast<const OptionButton&>(control);
        return u" " + Quoted(option.Caption()) + (option.Checked() ? u" checked" : u"");
    }
    case ControlKind::TreeView:
    {
        const auto& tree = static_cast<const TreeView&>(control);
        std::u16string text = u" " + FormatInt32(tree.NodeCount()) + u" nodes";
        if (tree.SelectedNode() == 0)
            return text + u", none selected";
        return text + u", selected " + FormatInt32(tree.SelectedNode()) + u" " +
               Quoted(tree.Node(tree.SelectedNode()).text);
    }
    case ControlKind::TabControl:
    {
        const auto& tabs = static_cast<const TabControl&>(control);
        if (tabs.CurrentTab() < 0)
            return u" no tabs";
        return u" tab " + FormatInt32(tabs.CurrentTab()) + u" " + Quoted(tabs.TabCaption(tabs.CurrentTab())) + u" of " +
               FormatInt32(tabs.TabCount());
    }
    case ControlKind::Shape:
    {
        const auto& shape = static_cast<const Shape&>(control);
        return u" fill " + ColourText(shape.FillColour()) + u" border " + ColourText(shape.BorderColour()) + u" back " +
               ColourText(shape.BackColour());
    }
    case ControlKind::Picture: return u" " + Quoted(static_cast<const Picture&>(control).Image());
    case ControlKind::StatusBar:
    {
        const auto& bar = static_cast<const StatusBar&>(control);
        std::u16string text;
        // Panels are numbered from 1, so the loop includes PanelCount() itself.
        for (int number = 1; number <= bar.PanelCount(); ++number)
        {
            const StatusPanel& panel = bar.Panel(number);
            text += u" [" + FormatInt32(number) + u"] " + Quoted(panel.Text());
            if (!panel.Picture().empty())
                text += u" (" + panel.Picture() + u")";
        }
        return text;
    }
    case ControlKind::ImageList:
    case ControlKind::Timer: return {};
    }
    return {};
}

} // namespace

// The services are made before the body runs because the body already calls the clock.
Form::Form(std::u16string name)
    : m_name(std::move(name)), m_threadId(GetCurrentThreadId()), m_boxes(std::make_shared<ScriptedMessageBoxes>()),
      m_clock(std::make_shared<ManualClock>()), m_locale(std::make_shared<UserLocale>())
{
    // Tells the clock whom to call, with nothing due yet. This agrees with the empty m_nextDue,
    // which ScheduleChanged() takes as the last value the clock was told.
    m_clock->Schedule(this, std::nullopt);
}

Form::~Form()
{
    // The clock is shared and may outlive the form, so it has to drop its pointer to the form
    // here.
    m_clock->Schedule(nullptr, std::nullopt);
}

void Form::CheckThread() const
{
    const DWORD caller = GetCurrentThreadId();
    if (caller != m_threadId)
        throw ThreadError("form " + Utf16ToUtf8(m_name) + " of thread " + std::to_string(m_threadId) +
                          " called from thread " + std::to_string(caller));
}

// ---- Controls ---------------------------------------------------------------

ControlSite Form::Reserve(std::u16string name, std::optional<int> index, Place place)
{
    // Reserve() only checks and changes nothing. Adopt() builds the control from the returned site
    // and Register() enters it afterwards, so a failure here or in the control's constructor
    // leaves the registry as it was.
    CheckThread();
    const std::u16string path = ControlPath(name, index);
    if (name.empty())
        throw ControlError(u"a control needs a name");
    if (index && *index < 0)
        throw ControlError(u"a control array has no negative index: " + path);

    if (Control* container = place.container)
    {
        if (&container->Owner() != this)
            throw ControlError(path + u" cannot lie in " + container->Path() + u" of another form");
        if (container->Kind() == ControlKind::Frame)
        {
            if (place.tab != -1)
                throw ControlError(path + u": frame " + container->Path() + u" has no tabs");
        }
        else if (container->Kind() == ControlKind::TabControl)
        {
            const auto& tabs = static_cast<const TabControl&>(*container);
            // Tabs count from 0: with three tabs, 0 to 2 pass and 3 is refused. The default of -1
            // is refused too, so a control in a tab control must name its page.
            if (place.tab < 0 || place.tab >= tabs.TabCount())
                throw ControlError(path + u": " + container->Path() + u" has no tab " + FormatInt32(place.tab));
        }
        else
        {
            throw ControlError(path + u" cannot lie in " + container->Path() + u", a " +
                               std::u16string(KindName(container->Kind())));
        }
    }
    else if (place.tab != -1)
    {
        throw ControlError(path + u": the form has no tabs");
    }

    if (const auto found = m_byName.find(name); found != m_byName.end())
    {
        const ArrayEntry& entry = found->second;
        // A name stands either for one control or for an array, never both. Once Shape 19 exists,
        // Shape 20 is accepted, but Shape without an index is refused.
        if (entry.isArray != index.has_value())
            throw ControlError(path + u": " + name +
                               (entry.isArray ? u" is a control array" : u" is no control array"));
        // Past the check above, the entry and the request are of the same form. A single control
        // is therefore a duplicate, while an array element is one only if its index is taken.
        if (!entry.isArray || entry.elements.count(*index) != 0)
            throw ControlError(path + u" exists already");
    }
    return ControlSite(*this, std::move(name), index, place.container, place.tab);
}

Control& Form::Register(std::unique_ptr<Control> control)
{
    // The form owns each control through a unique_ptr. When the vector grows, the pointers move
    // but the controls do not, so the raw pointers kept in m_byName and m_timers stay valid.
    m_controls.push_back(std::move(control));
    Control& added = *m_controls.back();
    // The first control of a name creates the entry, and further elements of an array join the
    // same one. Reserve() has already ruled out a clash, so nothing is overwritten.
    ArrayEntry& entry = m_byName[added.Name()];
    if (added.Index())
    {
        entry.isArray = true;
        entry.elements[*added.Index()] = &added;
    }
    else
    {
        entry.single = &added;
    }
    if (added.Kind() == ControlKind::Timer)
        m_timers.push_back(static_cast<Timer*>(&added));
    return added;
}

Control& Form::Lookup(std::u16string_view name, std::optional<int> index, ControlKind kind)
{
    CheckThread();
    const std::u16string path = ControlPath(name, index);
    Control* control = Find(name, index);
    if (!control)
        throw ControlError(u"form " + m_name + u" has no control " + path);
    // Get<T>() casts the result to T without a check of its own, so this comparison is what makes
    // that cast valid.
    if (control->Kind() != kind)
        throw ControlError(path + u" is a " + std::u16string(KindName(control->Kind())) + u", not a " +
                           std::u16string(KindName(kind)));
    return *control;
}

Control* Form::Find(std::u16string_view name, std::optional<int> index)
{
    CheckThread();
    const auto found = m_byName.find(name);
    // Asking for an array without an index, or for a single control with one, finds nothing.
    // Lookup() then reports the control as missing.
    if (found == m_byName.end() || found->second.isArray != index.has_value())
        return nullptr;
    if (!index)
        return found->second.single;
    const auto element = found->second.elements.find(*index);
    return element == found->second.elements.end() ? nullptr : element->second;
}

std::vector<Control*> Form::Controls() const
{
    CheckThread();
    std::vector<Control*> controls;
    controls.reserve(m_controls.size());
    for (const auto& control : m_controls)
        controls.push_back(control.get());
    return controls;
}

bool Form::IsShown(const Control& control) const
{
    CheckThread();
    if (control.Kind() == ControlKind::Timer || control.Kind() == ControlKind::ImageList)
        return false;
    // Walks from the control up to the form and stops at the first obstacle. The page test is
    // repeated at each level, so a control in a frame on a hidden page is not shown, although its
    // direct container is no tab control.
    for (const Control* at = &control; at; at = at->Container())
    {
        if (!at->Visible())
            return false;
        const Control* container = at->Container();
        if (container && container->Kind() == ControlKind::TabControl &&
            static_cast<const TabControl*>(container)->CurrentTab() != at->Tab())
            return false;
    }
    return true;
}

std::u16string Form::Describe() const
{
    CheckThread();
    std::u16string text = u"Form " + m_name + u"\n";
    // A null container selects the controls that lie directly on the form.
    DescribeChildren(nullptr, 1, text);
    for (const Timer* timer : m_timers)
    {
        if (timer->IsRunning())
            text += u"  Timer " + timer->Path() + u" every " + FormatUInt32(timer->Interval()) + u" ms, due at " +
                    Utf8ToUtf16(std::to_string(timer->DueTime().value_or(0))) + u"\n";
    }
    return text;
}

void Form::DescribeChildren(const Control* container, int depth, std::u16string& text) const
{
    // Scans the whole list for each container, which keeps siblings in the order they were added
    // without a separate list of children. Depth 1 indents by two spaces, depth 2 by four.
    for (const auto& control : m_controls)
    {
        if (control->Container() != container || !IsShown(*control))
            continue;
        text.append(static_cast<std::size_t>(depth) * 2, u' ');
        text += std::u16string(KindName(control->Kind())) + u" " + control->Path() + DescribeState(*control);
        if (!control->Enabled())
            text += u" disabled";
        text += u"\n";
        if (control->Kind() == ControlKind::Frame || control->Kind() == ControlKind::TabControl)
            DescribeChildren(control.get(), depth + 1, text);
    }
}

// ---- Events and the re-entry guard ------------------------------------------

bool Form::Run(std::function<void()> entry, std::u16string_view name)
{
    CheckThread();
    if (IsBusy())
    {
        m_deferred.push_back({std::u16string(name), std::move(entry)});
        return false;
    }
    if (!m_deferred.empty())
    {
        // Entries still waiting go first, in the order they arrived.
        m_deferred.push_back({std::u16string(name), std::move(entry)});
        RunDeferred();
        return true;
    }
    RunTopLevel(name, entry);
    return true;
}

bool Form::IsBusy() const
{
    CheckThread();
    // Both counts are needed: a box opened outside any handler leaves m_running at 0, yet nothing
    // may run beside it.
    return m_running > 0 || m_openBoxes > 0;
}

int Form::MessageBox(std::u16string_view text, std::u16string_view title, MessageBoxIcon icon,
                     MessageBoxButtons buttons)
{
    CheckThread();
    const std::shared_ptr<ui::MessageBoxes> boxes = m_boxes; // the box may replace the service
    int answer = 0;
    // The failure is kept aside rather than left to propagate, so that the box is counted as
    // closed and the waiting entries get their turn before the caller sees the exception.
    std::exception_ptr failure;
    ++m_openBoxes;
    try
    {
        answer = boxes->Show(text, title, icon, buttons);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    --m_openBoxes;
    // Has an effect only if the box was opened outside a handler. Inside one m_running is still
    // above 0, the call returns at once, and the queue waits for the outermost handler to end.
    RunDeferred();
    if (failure)
        std::rethrow_exception(failure);
    return answer;
}

void Form::SetFailureHook(std::function<void(const HandlerFailure&)> hook)
{
    CheckThread();
    m_failureHook = std::move(hook);
}

bool Form::RunUserAction(const Control& control, std::u16string_view event, const std::function<void()>& action)
{
    // A refused action is dropped, not queued like an entry of Run(), and the false result is the
    // only sign of it.
    if (IsBusy() || !IsShown(control) || !control.Enabled())
        return false;
    RunTopLevel(control.Path() + u"." + std::u16string(event), action);
    return true;
}

void Form::RaiseFromCode(std::u16string_view event, const std::function<void()>& action)
{
    // When busy, the event runs nested and leaves the queue alone, which is drained once the outer
    // handler or box has ended. Its failure is caught at its own level, so the handler that raised
    // it carries on.
    if (IsBusy())
        RunGuarded(event, action);
    else
        RunTopLevel(event, action);
}

void Form::RunTopLevel(std::u16string_view event, const std::function<void()>& action)
{
    // RunGuarded() must have returned before the queue is drained: only then is its Nesting gone
    // and m_running back at 0. Earlier, RunDeferred() would find the form busy and do nothing.
    RunGuarded(event, action);
    RunDeferred();
}

void Form::RunGuarded(std::u16string_view event, const std::function<void()>& action)
{
    // Declared outside the try block so that the form still counts as busy during ReportFailure().
    // Whatever the failure hook passes to Run() is therefore queued, not run in the middle of the
    // report.
    Nesting running(m_running);
    try
    {
        action();
    }
    catch (...)
    {
        ReportFailure(event, std::current_exception());
    }
}

void Form::ReportFailure(std::u16string_view event, std::exception_ptr error)
{
    try
    {
        std::u16string text;
        try
        {
            // Rethrowing is the way to learn the type behind an exception_ptr. _com_error does not
            // derive from std::exception and so needs a handler of its own.
            std::rethrow_exception(error);
        }
        catch (const std::exception& failure)
        {
            text = Utf8ToUtf16(failure.what());
        }
        catch (const _com_error& failure)
        {
            // Error() is a signed HRESULT. The cast keeps its bits, so E_FAIL reads 0x80004005
            // instead of a negative number.
            text = u"0x" + FormatHex(static_cast<std::uint32_t>(failure.Error()), true) + u" " + failure.ErrorMessage();
        }
        catch (...)
        {
            text = u"an exception of a type the form does not know";
        }
        const std::u16string line = u"Form " + m_name + u": " + std::u16string(event) + u" failed: " + text + u"\n";
        // Written before the hook is called, so the line is out even if the hook throws.
        OutputDebugStringW(line.c_str());
        const std::function<void(const HandlerFailure&)> hook = m_failureHook; // it may replace itself
        if (hook)
            hook(HandlerFailure{std::u16string(event), text, error});
    }
    catch (...)
    {
        // A report that cannot be made (memory is short, the hook failed) is dropped:
        // the handler ends silently either way.
    }
}

void Form::RunDeferred()
{
    // The flag keeps the draining in one loop. A timer fired below goes through RunTopLevel(),
    // which calls back into this method. That inner call returns here, and the outer loop picks up
    // whatever is new instead of recursing deeper.
    if (IsBusy() || m_runningDeferred)
        return;
    m_runningDeferred = true;
    // Clears the flag on every way out. If it stayed set, no deferred entry or held timer would
    // run again.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_runningDeferred};

    while (!IsBusy())
    {
        if (!m_deferred.empty())
        {
            // Taken off the queue before it runs, so it cannot run twice, and entries it adds
            // itself line up behind those already waiting.
            const QueuedEntry next = std::move(m_deferred.front());
            m_deferred.pop_front();
            RunGuarded(next.name, next.entry);
            continue;
        }
        // Held timers get their turn only when the queue is empty, one per pass, so entries queued
        // by a timer's handler go before the next held timer. Among themselves they fire in the
        // order added, not by due time.
        const auto held = std::find_if(m_timers.begin(), m_timers.end(), [](const Timer* t) { return t->m_held; });
        if (held == m_timers.end())
            break;
        (*held)->m_held = false;
        FireTimer(**held);
    }
}

// ---- Services -----------------------------------------------------------------

MessageBoxes& Form::MessageBoxes() const
{
    CheckThread();
    return *m_boxes;
}

void Form::SetMessageBoxes(std::shared_ptr<ui::MessageBoxes> boxes)
{
    CheckThread();
    if (!boxes)
        throw ControlError(u"form " + m_name + u" needs a message-box service");
    m_boxes = std::move(boxes);
}

Clock& Form::Clock() const
{
    CheckThread();
    return *m_clock;
}

void Form::SetClock(std::shared_ptr<ui::Clock> clock)
{
    CheckThread();
    if (!clock)
        throw ControlError(u"form " + m_name + u" needs a clock");
    if (clock == m_clock)
        return;
    const std::uint64_t oldNow = m_clock->Now();
    const std::uint64_t newNow = clock->Now();
    for (Timer* timer : m_timers)
    {
        // Carries over the time left. With the old clock at 1000 and the new one at 200, a timer
        // due at 1500 becomes due at 700. One overdue at 900 becomes due at 200, at once. The
        // comparison keeps the unsigned subtraction from wrapping.
        if (timer->m_due)
            timer->m_due = newNow + (*timer->m_due > oldNow ? *timer->m_due - oldNow : 0);
    }
    const std::shared_ptr<ui::Clock> old = std::exchange(m_clock, std::move(clock));
    old->Schedule(nullptr, std::nullopt);
    // Set directly instead of through ScheduleChanged(), which says nothing when the value is
    // unchanged. The new clock would then never learn of the form.
    m_nextDue = EarliestDue();
    m_clock->Schedule(this, m_nextDue);
}

const Locale& Form::Locale() const
{
    CheckThread();
    return *m_locale;
}

void Form::SetLocale(std::shared_ptr<const ui::Locale> locale)
{
    CheckThread();
    if (!locale)
        throw ControlError(u"form " + m_name + u" needs a locale");
    m_locale = std::move(locale);
}

// ---- Timers ---------------------------------------------------------------------

void Form::FireDueTimers()
{
    CheckThread();
    for (;;)
    {
        const std::uint64_t now = Now(); // a tick's handler may have moved the clock on
        Timer* next = nullptr;
        // Picks one timer per pass and searches afresh after each, because a handler may start or
        // stop timers. The strict comparison lets the timer added first win a tie.
        for (Timer* timer : m_timers)
        {
            if (timer->m_due && *timer->m_due <= now && (!next || *timer->m_due < *next->m_due))
                next = timer;
        }
        if (!next)
            return;
        // Re-arm before the handler runs, past the present: ticks missed by a late
        // clock coalesce into this one, as a timer's ticks do.
        const std::uint64_t interval = next->m_interval;
        // With an interval of 100, due at 1000 and the clock at 1350, this gives 1100, which has
        // passed. 250 / 100 + 1 = 3 further intervals lead to 1400, on the original beat. At
        // exactly 1100 the result is 1200, always later than now. A timer with a due time must
        // have an interval above 0, as it divides here.
        std::uint64_t due = *next->m_due + interval;
        if (due <= now)
            due += ((now - due) / interval + 1) * interval;
        next->m_due = due;
        // The clock learns the next due time before the handler runs, since the handler may wait
        // in a message box for long.
        ScheduleChanged();
        FireTimer(*next);
    }
}

std::optional<std::uint64_t> Form::NextDue() const
{
    CheckThread();
    return m_nextDue;
}

std::uint64_t Form::Now() const
{
    return m_clock->Now();
}

std::optional<std::uint64_t> Form::EarliestDue() const
{
    std::optional<std::uint64_t> earliest;
    for (const Timer* timer : m_timers)
    {
        if (timer->m_due && (!earliest || *timer->m_due < *earliest))
            earliest = timer->m_due;
    }
    return earliest;
}

void Form::ScheduleChanged()
{
    const std::optional<std::uint64_t> nextDue = EarliestDue();
    // The clock hears only of changes in the earliest due time. Restarting a timer that is not the
    // next one costs no call.
    if (nextDue == m_nextDue)
        return;
    m_nextDue = nextDue;
    // The local copy keeps the clock alive through the call, even if m_clock is replaced
    // meanwhile.
    const std::shared_ptr<ui::Clock> clock = m_clock;
    clock->Schedule(this, m_nextDue);
}

void Form::FireTimer(Timer& timer)
{
    if (IsBusy())
    {
        // A flag, not a count: however many ticks arrive while the form is busy, RunDeferred()
        // fires the timer once.
        timer.m_held = true;
        return;
    }
    // A held timer may have been stopped by the handler it waited for, and its tick then lapses.
    if (!timer.IsRunning())
        return;
    const std::function<void()> handler = timer.m_onTimer; // the handler may replace itself
    RunTopLevel(timer.Path() + u".Timer", [&] {
        if (handler)
            handler();
    });
}

// ---- Observers ------------------------------------------------------------------

void Form::AddObserver(FormObserver& observer)
{
    CheckThread();
    // The form does not own observers. One added twice is told twice of each change.
    m_observers.push_back(&observer);
}

void Form::RemoveObserver(FormObserver& observer)
{
    CheckThread();
    // Removes every entry of this observer, and does nothing if it was never added.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), &observer), m_observers.end());
}

void Form::Notify(Control& control, Property property)
{
    // Because of the copy, an observer removed during the round may still be told of this change
    // and must exist until the round ends. One added during it hears only of later changes.
    const std::vector<FormObserver*> observers = m_observers; // an observer may remove itself
    for (FormObserver* observer : observers)
        observer->ControlChanged(control, property);
}

} // namespace ui
