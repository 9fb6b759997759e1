// The form on its apartment thread: a notice sent while a box pumps the thread's
// messages waits for the box without holding its sender, and calls from other
// threads are refused.
//
// Threads move in phases on events; a guard sets every event when a test leaves
// early, and every wait has a hang guard only.
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/Form.h"
#include "platform/ui/ManualClock.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/ThreadError.h"
#include "platform/ui/Timer.h"
#include "platform/ui/UiFormAccess.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"

#include "platform/com/Activation.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/RefCountedObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets the events when the test leaves, so no thread waits for a phase that never comes.
class SetOnExit
{
public:
    // Keeps pointers and owns nothing, so the events must outlive the guard. Declaring it after
    // them ensures this, since locals are destroyed in reverse order.
    SetOnExit(std::initializer_list<CKitEvent*> events) : m_events(events) {}
    ~SetOnExit()
    {
        for (CKitEvent* event : m_events)
            event->Set();
    }
    SetOnExit(const SetOnExit&) = delete;
    SetOnExit& operator=(const SetOnExit&) = delete;

private:
    std::vector<CKitEvent*> m_events;
};

// A control object as far as its form goes: it answers IUiFormAccess with the form it owns.
class FormOwner final : public CRefCountedObject<IUiFormAccess>
{
public:
    // The caller gets a plain pointer into this object, without a reference count of its own. It
    // is valid as long as the owner lives.
    HRESULT GetForm(ui::Form** form) override
    {
        if (!form)
            return E_POINTER;
        *form = &m_form;
        return S_OK;
    }

private:
    ui::Form m_form{u"UserCntrl"};
};

// The interface hands out a raw Form pointer, which is of use on the form's own thread only. The
// control is created and registered on the frame thread, then asked for from the test's thread,
// where the request must fail.
TEST(FormThreadTest, AControlsFormIsReachedOnItsThreadAndNeverThroughAnotherApartment)
{
    CFrameThread frame;
    IGlobalInterfaceTable* git = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(&git)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_TRUE(frame.Invoke([&] {
        IUiFormAccessPtr control;
        // Attach() takes over the new object's reference without adding another.
        control.Attach(new FormOwner);
        ui::Form* form = nullptr;
        EXPECT_EQ(control->GetForm(&form), S_OK);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Name(), u"UserCntrl");
        EXPECT_EQ(control->GetForm(nullptr), E_POINTER);
        // The table holds its own reference, so the control outlives the smart pointer that goes
        // out of scope here.
        EXPECT_EQ(git->RegisterInterfaceInGlobal(control, IID_IUiFormAccess, &cookie), S_OK);
    }));

    void* elsewhere = nullptr;
    // The test's thread is in another apartment and gets E_NOINTERFACE with a null pointer, so it
    // has no way to call GetForm().
    EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, IID_IUiFormAccess, &elsewhere), E_NOINTERFACE);
    EXPECT_EQ(elsewhere, nullptr);
    // Revoked on the thread that registered it, while that thread is still running.
    frame.Invoke([&] { EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), S_OK); });
}

// Four events fix the order: the click opens the box, the sender delivers its notice into the
// box's message loop, the sender is seen to be free, and then the box is released. The log shows
// in which order the frame thread did its part.
TEST(FormThreadTest, ANoticeSentWhileABoxPumpsRunsAfterTheBoxWithoutHoldingItsSender)
{
    CFrameThread frame;
    CKitEvent boxOpen;
    CKitEvent sent;
    CKitEvent release;
    CKitEvent clicked;
    std::unique_ptr<ui::Form> form;
    ui::CommandButton* write = nullptr;
    std::vector<std::string> log; // used on the frame thread only
    SetOnExit guard({&boxOpen, &sent, &release, &clicked});

    // The form belongs to the thread that creates it, so it is built here and also destroyed here
    // at the end.
    ASSERT_TRUE(frame.Invoke([&] {
        form = std::make_unique<ui::Form>(u"UserCntrl");
        auto boxes = std::make_shared<ui::ScriptedMessageBoxes>();
        boxes->Answer(ui::IDOK, [&] {
            log.push_back("box open");
            boxOpen.Set();
            // The box's loop: the thread dispatches its messages until the user closes it.
            EXPECT_TRUE(release.Wait());
            log.push_back("box closes");
        });
        form->SetMessageBoxes(boxes);
        write = &form->Add<ui::CommandButton>(u"cmdWriteParameter");
        write->OnClick([&] {
            form->MessageBox(u"In Write Protect Mode!", u"Response Code", ui::MessageBoxIcon::Critical,
                             ui::MessageBoxButtons::Ok);
            log.push_back("handler returns");
        });
    }));
    // Posted, not invoked: the click does not return until the box closes, and a waiting test
    // could not set the event that closes it.
    frame.Post([&] {
        EXPECT_TRUE(write->UserClick());
        clicked.Set();
    });
    // Without this wait the notice could arrive before the box is open and run at once.
    ASSERT_TRUE(boxOpen.Wait());

    bool ranAtOnce = true;
    std::thread sender([&] {
        // Run() returns false for a deferred entry, and the sender is free as soon as it has been
        // queued.
        frame.Invoke([&] { ranAtOnce = form->Run([&] { log.push_back("notice"); }, u"UpdateUI"); });
        sent.Set();
    });
    // EXPECT is needed here. An early return would destroy a thread that has not been joined,
    // which ends the process; going on releases the box and joins it.
    EXPECT_TRUE(sent.Wait()) << "the sender was held until the box closed";
    release.Set();
    sender.join();
    ASSERT_TRUE(clicked.Wait());

    // Written through the sender, so it is read after the join.
    EXPECT_FALSE(ranAtOnce);
    frame.Invoke([&] {
        EXPECT_EQ(log, (std::vector<std::string>{"box open", "box closes", "handler returns", "notice"}));
        form.reset();
    });
}

// Everything is created on the frame thread and then called from the test's thread. Each call must
// throw, and a look from the frame thread afterwards shows that nothing had changed by then.
TEST(FormThreadTest, CallsFromAnotherThreadAreCaughtByTheThreadCheck)
{
    CFrameThread frame;
    std::unique_ptr<ui::Form> form;
    // Shared with the form, so that the test can also call the clock directly. Once attached, it
    // is under the same thread check.
    std::shared_ptr<ui::ManualClock> clock = std::make_shared<ui::ManualClock>();
    ui::TextBox* box = nullptr;
    ui::ComboBox* list = nullptr;
    ui::Timer* timer = nullptr;
    int ran = 0;
    ASSERT_TRUE(frame.Invoke([&] {
        form = std::make_unique<ui::Form>(u"UserCntrl");
        form->SetClock(clock);
        box = &form->Add<ui::TextBox>(u"txtParameter", 0);
        list = &form->Add<ui::ComboBox>(u"cmbLoopAlarm");
        list->AddItem(u"High");
        timer = &form->Add<ui::Timer>(u"TimerObserve");
        timer->SetInterval(3000);
        timer->OnTimer([&] { ++ran; });
    }));

    // The timer starts out disabled, and it is enabled before the clock is advanced. If both calls
    // got through, 5000 would pass the interval of 3000 and raise the counter, which the last
    // block would notice.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"lookup", [&] { form->Get<ui::TextBox>(u"txtParameter", 0); }},
        {"describe", [&] { form->Describe(); }},
        {"routed entry", [&] { form->Run([&] { ++ran; }); }},
        {"message box",
         [&] { form->MessageBox(u"text", u"title", ui::MessageBoxIcon::None, ui::MessageBoxButtons::Ok); }},
        {"set text", [&] { box->SetText(u"TAG"); }},
        {"read text", [&] { box->Text(); }},
        {"user's pick", [&] { list->UserSelect(0); }},
        {"enable a timer", [&] { timer->SetEnabled(true); }},
        {"advance the form's clock", [&] { clock->Advance(5000); }},
        {"replace the clock", [&] { form->SetClock(std::make_shared<ui::ManualClock>()); }},
    };
    for (const auto& [what, call] : calls)
    {
        SCOPED_TRACE(what);
        EXPECT_THROW(call(), ui::ThreadError);
    }

    // The values can be read on this thread alone, and the form has to be destroyed on it as well.
    frame.Invoke([&] {
        EXPECT_EQ(box->Text(), u"");
        EXPECT_EQ(list->ListIndex(), -1);
        EXPECT_FALSE(timer->Enabled());
        EXPECT_EQ(&form->Clock(), clock.get());
        EXPECT_EQ(ran, 0);
        form.reset();
    });
}

} // namespace
