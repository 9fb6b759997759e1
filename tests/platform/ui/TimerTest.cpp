// Timers on the form's clock: when they fire on the manual clock, and what a
// clock is told of the form's next due time.
#include "platform/ui/Clock.h"
#include "platform/ui/Form.h"
#include "platform/ui/ManualClock.h"
#include "platform/ui/Timer.h"

#include "platform/com/Utf.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Two timers, A added before B; each tick is logged with its timer and the clock's time.
struct Timers
{
    Timers()
    {
        // Both handlers capture `this`, so a Timers has to stay where it was built. They log into
        // `ticks`, which is declared last yet already exists when this body runs.
        a.OnTimer([this] { ticks.emplace_back(u"A", Now()); });
        b.OnTimer([this] { ticks.emplace_back(u"B", Now()); });
    }
    std::uint64_t Now() const { return form.Clock().Now(); }
    // Gives the interval before enabling, so the countdown begins with the wanted length. The
    // first tick is due `interval` after the clock's present time.
    void Start(ui::Timer& timer, DWORD interval)
    {
        timer.SetInterval(interval);
        timer.SetEnabled(true);
    }

    ui::Form form;
    // Members are built in the order declared: `form` has to come first because Add is called on
    // it, and A before B is the order the row about timers due together relies on.
    ui::Timer& a = form.Add<ui::Timer>(u"A");
    ui::Timer& b = form.Add<ui::Timer>(u"B");
    std::vector<std::pair<std::u16string, std::uint64_t>> ticks;
};

// Every row runs on a Timers of its own whose clock starts at 0, so the expected times are counted
// from the start of the row.
TEST(TimerTest, TicksOnTheManualClock)
{
    using Ticks = std::vector<std::pair<std::u16string, std::uint64_t>>;
    struct Row
    {
        const char* what;
        std::function<void(Timers&)> run;
        Ticks expected;
    };
    const std::vector<Row> rows = {
        {"interval 0 enabled never fires",
         [](Timers& t) {
             // The interval is left as the timer was created with it; enabling alone arms nothing.
             t.a.SetEnabled(true);
             t.form.Clock().Advance(100000);
         },
         {}},
        {"reassigning 2000 at 1500 restarts the countdown",
         [](Timers& t) {
             t.Start(t.a, 2000);
             t.form.Clock().Advance(1500);
             // The same value again still counts as a new start: due at 1500 + 2000 = 3500, then
             // 5500. The clock ends at 6000, short of 7500.
             t.a.SetInterval(2000);
             t.form.Clock().Advance(4500);
         },
         {{u"A", 3500}, {u"A", 5500}}},
        {"enabling an enabled timer does not restart it",
         [](Timers& t) {
             t.Start(t.a, 1000);
             t.form.Clock().Advance(600);
             // A restart here would move the first tick from 1000 to 1600.
             t.a.SetEnabled(true);
             t.form.Clock().Advance(1400);
         },
         {{u"A", 1000}, {u"A", 2000}}},
        {"several ticks within one advance each fire at their time",
         [](Timers& t) {
             t.Start(t.a, 1000);
             // The handler reads the clock as it runs, so the log shows that the clock stands at
             // each due time in turn and not at 3500 from the outset.
             t.form.Clock().Advance(3500);
         },
         {{u"A", 1000}, {u"A", 2000}, {u"A", 3000}}},
        {"a handler that sets its own interval from 1 to 3000",
         [](Timers& t) {
             // Takes the place of the logging handler set by the constructor, so it has to log for
             // itself. Setting the interval counts anew from the tick: 1 + 3000 = 3001, then 6001;
             // 9001 lies past the advance.
             t.a.OnTimer([&t] {
                 t.ticks.emplace_back(u"A", t.Now());
                 t.a.SetInterval(3000);
             });
             t.Start(t.a, 1);
             t.form.Clock().Advance(7000);
         },
         {{u"A", 1}, {u"A", 3001}, {u"A", 6001}}},
        {"a one-shot timer disables itself",
         [](Timers& t) {
             t.a.OnTimer([&t] {
                 // Disabling from inside the handler must also cancel the re-arming, or further
                 // ticks would follow at 2400, 3600 and so on.
                 t.a.SetEnabled(false);
                 t.ticks.emplace_back(u"A", t.Now());
             });
             t.Start(t.a, 1200);
             t.form.Clock().Advance(10000);
         },
         {{u"A", 1200}}},
        {"two timers due together fire in the order they were added",
         [](Timers& t) {
             // B is started first on purpose: if the order of starting decided, B would be logged
             // before A.
             t.Start(t.b, 1000);
             t.Start(t.a, 1000);
             t.form.Clock().Advance(1000);
         },
         {{u"A", 1000}, {u"B", 1000}}},
        {"timers interleave by due time",
         [](Timers& t) {
             t.Start(t.a, 3000);
             t.Start(t.b, 2000);
             t.form.Clock().Advance(6000);
         },
         {{u"B", 2000}, {u"A", 3000}, {u"B", 4000}, {u"A", 6000}, {u"B", 6000}}},
        {"disabling stops, enabling starts a new countdown",
         [](Timers& t) {
             t.Start(t.a, 1000);
             t.form.Clock().Advance(1500);
             // Stopped at 1500 with 500 left to run. Enabled again at 2500 the timer counts its
             // full 1000 and fires at 3500; resuming the rest would give 3000.
             t.a.SetEnabled(false);
             t.form.Clock().Advance(1000);
             t.a.SetEnabled(true);
             t.form.Clock().Advance(1000);
         },
         {{u"A", 1000}, {u"A", 3500}}},
        {"an interval of 0 stops an enabled timer",
         [](Timers& t) {
             t.Start(t.a, 1000);
             t.a.SetInterval(0);
             t.form.Clock().Advance(5000);
         },
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Timers timers;
        row.run(timers);
        EXPECT_EQ(timers.ticks, row.expected) << Utf16ToUtf8(timers.form.Describe());
    }
}

// A clock that is driven by setting its time, and records what it is told.
class RecordingClock final : public ui::Clock
{
public:
    explicit RecordingClock(std::uint64_t now) : m_now(now) {}
    std::uint64_t Now() const override { return m_now; }
    // Notes the call and arms nothing, so a test has to call FireDueTimers itself. The form
    // pointer is reduced to whether there was one, and an empty `nextDue` means no timer is
    // waiting.
    void Schedule(ui::Form* form, std::optional<std::uint64_t> nextDue) override
    {
        told.emplace_back(form != nullptr, nextDue);
    }
    void Set(std::uint64_t now) { m_now = now; }

    std::vector<std::pair<bool, std::optional<std::uint64_t>>> told; // (attached, next due)

private:
    std::uint64_t m_now;
};

TEST(TimerTest, TheClockIsToldEachNewNextDueTime)
{
    Timers timers;
    timers.Start(timers.a, 1000);
    // Uses up 400 of A's 1000. The 600 left are carried over to the next clock, which reads 5000,
    // so A becomes due at 5600.
    timers.form.Clock().Advance(400);
    auto clock = std::make_shared<RecordingClock>(5000);
    timers.form.SetClock(clock);
    EXPECT_FALSE(timers.form.Clock().Advance(10)) << "a clock not driven by hand cannot be moved";

    timers.Start(timers.b, 300); // due 5300, before A
    clock->Set(5300);
    timers.form.FireDueTimers(); // B re-armed at 5600: still after A
    clock->Set(5600);
    timers.form.FireDueTimers(); // A at 5600, its remaining 600 kept; B at 5600 too
    // With B gone the next due time is A's 6600; disabling A as well leaves none. The last
    // FireDueTimers finds nothing due and adds no entry.
    timers.b.SetEnabled(false);
    timers.a.SetEnabled(false);
    timers.form.FireDueTimers();

    using Told = std::vector<std::pair<bool, std::optional<std::uint64_t>>>;
    // In order: the clock attached (5600), B started (5300), B fired (5600), both fired with B
    // next (5900), B disabled (6600), A disabled (empty).
    EXPECT_EQ(clock->told, (Told{{true, 5600}, {true, 5300}, {true, 5600}, {true, 5900}, {true, 6600}, {true, {}}}));
    EXPECT_EQ(timers.ticks,
              (std::vector<std::pair<std::u16string, std::uint64_t>>{{u"B", 5300}, {u"A", 5600}, {u"B", 5600}}));
}

TEST(TimerTest, AClockTakenOffItsFormFiresNothing)
{
    Timers timers;
    auto manual = std::make_shared<ui::ManualClock>();
    timers.form.SetClock(manual);
    timers.Start(timers.a, 100);
    timers.form.SetClock(std::make_shared<RecordingClock>(0));
    // The manual clock still moves and says so, but no longer has a form whose timers it could
    // fire.
    EXPECT_TRUE(manual->Advance(1000));
    EXPECT_TRUE(timers.ticks.empty());
    // A had its whole 100 left when the clocks were exchanged, and the new clock reads 0, so it is
    // due at 100.
    EXPECT_EQ(timers.form.NextDue(), std::optional<std::uint64_t>(100));
}

TEST(TimerTest, TheFormsClockAndThePlatformsTestClockMoveApart)
{
    Timers timers;
    timers.Start(timers.a, 1000);
    const DWORD ticks = GetTickCount();
    // Would be five ticks of A if the form's clock followed the tick count.
    AdvanceTickCountForTesting(5000);
    EXPECT_EQ(timers.form.Clock().Now(), 0u);
    EXPECT_TRUE(timers.ticks.empty());

    timers.form.Clock().Advance(3600000);
    EXPECT_EQ(timers.ticks.size(), 3600u);
    // The unsigned difference stays right even when the tick count wraps between the two readings.
    EXPECT_LT(GetTickCount() - ticks, 3600000u) << "the tick count moved by real time and the test clock only";
    // The shift belongs to the process, so it is undone for the tests that run after this one.
    ResetTickCountForTesting();
}

} // namespace
