// The re-entry guard: one handler at a time, deferral while a box is open,
// silent failures reported to the debug output, and the scripted message boxes.
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/ControlError.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/Timer.h"

#include "platform/com/ComError.h"
#include "platform/com/Utf.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class GuardTest : public ::testing::Test
{
protected:
    // The scripted boxes replace real ones, so each box is answered at once by the script. The
    // members are already initialized when this runs.
    GuardTest() { form.SetMessageBoxes(boxes); }

    // Evaluated when a handler runs, so the log shows the time of running and not the time at
    // which the entry arrived or was due.
    std::string At() const { return " at " + std::to_string(form.Clock().Now()); }
    int ShowResponseCode() { return form.MessageBox(u"In Write Protect Mode!", u"Response Code", Critical, Ok); }

    static constexpr auto Critical = ui::MessageBoxIcon::Critical;
    static constexpr auto Ok = ui::MessageBoxButtons::Ok;

    ui::Form form{u"UserCntrl"};
    std::shared_ptr<ui::ScriptedMessageBoxes> boxes = std::make_shared<ui::ScriptedMessageBoxes>();
    ui::CommandButton& write = form.Add<ui::CommandButton>(u"cmdWriteParameter");
    ui::CommandButton& back = form.Add<ui::CommandButton>(u"cmdBack");
    ui::Timer& poll = form.Add<ui::Timer>(u"TimerDiagnosis");
    Log log;
};

// While the box is open, two notices arrive, the clock passes two ticks and the user clicks
// another button. Notices and ticks are held back, but the click is refused for good.
TEST_F(GuardTest, WhatArrivesWhileABoxIsOpenWaitsUntilTheHandlerReturns)
{
    poll.OnTimer([&] { log.push_back("poll" + At()); });
    poll.SetInterval(3000);
    poll.SetEnabled(true);
    back.OnClick([&] { log.push_back("back"); });
    bool firstRanAtOnce = true;
    bool backAccepted = true;
    // The callback runs while the box counts as open, which is how the test gets entries to arrive
    // at that moment.
    boxes->Answer(ui::IDOK, [&] {
        log.push_back("box open");
        firstRanAtOnce = form.Run([&] { log.push_back("notice 1" + At()); });
        form.Run([&] { log.push_back("notice 2"); });
        form.Clock().Advance(6500); // past the poll's 3000 and 6000
        backAccepted = back.UserClick();
    });
    write.OnClick([&] {
        log.push_back("click");
        ShowResponseCode();
        log.push_back("box closed");
    });

    EXPECT_TRUE(write.UserClick());
    EXPECT_FALSE(firstRanAtOnce);
    EXPECT_FALSE(backAccepted) << "a modal box blocks its owner's input";
    // Held notices run in the order of arrival, and the timer's tick follows them. The ticks due
    // at 3000 and 6000 have become one, and "back" is missing because its click was not queued.
    EXPECT_EQ(log, (Log{"click", "box open", "box closed", "notice 1 at 6500", "notice 2", "poll at 6500"}));

    log.clear();
    // 6500 + 2500 = 9000, the third multiple of 3000. Had the late tick restarted the countdown,
    // the next would come at 9500.
    form.Clock().Advance(2500);
    EXPECT_EQ(log, Log{"poll at 9000"}) << "the poll keeps its own pace";
}

// Here no box is needed: the body passed to Run() counts as a running handler, so the ticks that
// fall due inside it must wait for its end.
TEST_F(GuardTest, HeldTicksCoalesceAndAStoppedTimerLosesItsTick)
{
    ui::Timer& read = form.Add<ui::Timer>(u"TimerReadCurrent");
    poll.OnTimer([&] { log.push_back("poll" + At()); });
    read.OnTimer([&] { log.push_back("read" + At()); });
    poll.SetInterval(1000);
    poll.SetEnabled(true);
    read.SetInterval(500);
    read.SetEnabled(true);
    form.Run([&] {
        // Passes seven due times of the poll, 1000 to 7000, and fourteen of the other timer, 500
        // to 7000.
        form.Clock().Advance(7200);
        read.SetEnabled(false);
        read.SetEnabled(true); // a new countdown, without the tick it had pending
        log.push_back("handler ends");
    });
    // Seven ticks end up as one run at 7200. The other timer has nothing to deliver, as stopping
    // it dropped its tick.
    EXPECT_EQ(log, (Log{"handler ends", "poll at 7200"}));
    // The restart at 7200 makes the reading due at 7700. The poll is next due at 8000 and stays
    // quiet.
    form.Clock().Advance(500);
    EXPECT_EQ(log, (Log{"handler ends", "poll at 7200", "read at 7700"}));
}

// Two failures in a row: the click handler throws after its box, then the first notice held
// meanwhile throws too. Neither may reach the caller or keep the second notice from running.
TEST_F(GuardTest, AFailingHandlerEndsSilentlyAndTheNextEntryRuns)
{
    DebugOutputCapture capture;
    std::vector<std::u16string> hooked;
    // The hook gets the name of the entry and the text separately, while the debug output below
    // joins them in one line with the form's name.
    form.SetFailureHook([&](const ui::HandlerFailure& failure) {
        hooked.push_back(failure.event + u": " + failure.text);
        EXPECT_TRUE(failure.error);
    });
    boxes->Answer(ui::IDOK, [&] {
        form.Run([] { throw ui::ControlError(u"no value tagged \"PV\""); }, u"UpdateUI(1300)");
        form.Run([&] { log.push_back("next notice"); }, u"UpdateUI(1200)");
    });
    write.OnClick([&] {
        ShowResponseCode();
        throw std::runtime_error("after the box");
    });

    // True means that the click was accepted; it says nothing about how the handler ended.
    EXPECT_TRUE(write.UserClick());
    EXPECT_EQ(log, Log{"next notice"});
    // The click's failure comes first, because the notices wait until its handler has ended, even
    // if it ends by an exception.
    EXPECT_EQ(hooked, (std::vector<std::u16string>{u"cmdWriteParameter.Click: after the box",
                                                   u"UpdateUI(1300): no value tagged \"PV\""}));
    EXPECT_EQ(capture.Texts(),
              (std::vector<std::u16string>{u"Form UserCntrl: cmdWriteParameter.Click failed: after the box\n",
                                           u"Form UserCntrl: UpdateUI(1300) failed: no value tagged \"PV\"\n"}));
}

TEST_F(GuardTest, EveryKindOfFailureIsReportedWithAText)
{
    DebugOutputCapture capture;
    struct Row
    {
        const char* what;
        std::function<void()> fail;
        std::u16string text;
    };
    // The expected COM text is put together from the same _com_error message, so the test does not
    // depend on its wording. The last row throws an int, which carries no text, and gets a fixed
    // sentence.
    const std::vector<Row> rows = {
        {"standard exception", [] { throw std::out_of_range("index 19"); }, u"index 19"},
        {"COM error", [] { _com_issue_error(E_INVALIDARG); },
         u"0x80070057 " + std::u16string(_com_error(E_INVALIDARG).ErrorMessage())},
        {"anything else", [] { throw 42; }, u"an exception of a type the form does not know"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        capture.Clear();
        // Run() returns true because the entry ran at once, although it failed.
        EXPECT_TRUE(form.Run(row.fail, u"Entry"));
        EXPECT_EQ(capture.Texts(), std::vector<std::u16string>{u"Form UserCntrl: Entry failed: " + row.text + u"\n"});
    }
}

// Unlike a notice, a selection made by code inside a handler is not deferred. Its handler runs
// nested within SetText(), and its exception stops there, so the calling handler goes on with its
// next line.
TEST_F(GuardTest, ASelectionByCodeRunsItsHandlerAtOnceAndItsFailureEndsOnlyIt)
{
    DebugOutputCapture capture;
    ui::ComboBox& family = form.Add<ui::ComboBox>(u"cmbPVUnitsFamily");
    family.AddItem(u"Temperature");
    family.OnSelect([&] {
        log.push_back("refill");
        throw ui::ControlError(u"no such family");
    });
    form.Run([&] {
        log.push_back("view");
        family.SetText(u"Temperature");
        log.push_back("view goes on");
    });
    family.SetText(u"Temperature"); // outside any handler: an event of its own
    EXPECT_EQ(log, (Log{"view", "refill", "view goes on", "refill"}));
    // One report for each run of the selection handler and none for the surrounding entry, which
    // ended normally.
    EXPECT_EQ(capture.Texts().size(), 2u);
}

// No handler is running, yet an open box alone is enough to defer. The notice has run by the time
// MessageBox() returns, and the form is no longer busy.
TEST_F(GuardTest, ABoxOpenedOutsideAHandlerAlsoDefersWhatArrives)
{
    boxes->Answer(ui::IDYES, [&] {
        EXPECT_FALSE(form.Run([&] { log.push_back("notice"); }));
        log.push_back("box open");
    });
    EXPECT_EQ(form.MessageBox(u"Do you want to reset the device?", u"Device Reset", ui::MessageBoxIcon::None,
                              ui::MessageBoxButtons::YesNo),
              ui::IDYES);
    EXPECT_EQ(log, (Log{"box open", "notice"}));
    EXPECT_FALSE(form.IsBusy());
}

// Answers are used in the order given. When none is left, a Yes/No box answers No and an OK box
// answers OK.
TEST(ScriptedMessageBoxesTest, RecordsEveryBoxAndAnswersDefaultsOnceTheScriptIsUsedUp)
{
    ui::ScriptedMessageBoxes boxes;
    boxes.Answer(ui::IDYES);
    using ui::MessageBoxButtons;
    using ui::MessageBoxIcon;
    EXPECT_EQ(boxes.Show(u"Reset?", u"Reset Counter", MessageBoxIcon::None, MessageBoxButtons::YesNo), ui::IDYES);
    EXPECT_EQ(boxes.Show(u"Reset?", u"Reset Counter", MessageBoxIcon::None, MessageBoxButtons::YesNo), ui::IDNO);
    EXPECT_EQ(boxes.Show(u"Device is disconnected!", u"Communication", MessageBoxIcon::Critical, MessageBoxButtons::Ok),
              ui::IDOK);
    // An OK box has no Yes button, so this answer cannot be given and Show() throws.
    boxes.Answer(ui::IDYES);
    EXPECT_THROW(boxes.Show(u"Invalid Value!", u"Damping", MessageBoxIcon::Information, MessageBoxButtons::Ok),
                 ui::ControlError);

    // The box that threw is recorded as well, with 0 as its result.
    EXPECT_EQ(
        boxes.Shown(),
        (std::vector<ui::ShownMessageBox>{
            {u"Reset?", u"Reset Counter", MessageBoxIcon::None, MessageBoxButtons::YesNo, ui::IDYES},
            {u"Reset?", u"Reset Counter", MessageBoxIcon::None, MessageBoxButtons::YesNo, ui::IDNO},
            {u"Device is disconnected!", u"Communication", MessageBoxIcon::Critical, MessageBoxButtons::Ok, ui::IDOK},
            {u"Invalid Value!", u"Damping", MessageBoxIcon::Information, MessageBoxButtons::Ok, 0}}));
    // The answer that did not fit was used up too, so it cannot turn up at a later box.
    EXPECT_EQ(boxes.Remaining(), 0u);
}

} // namespace
