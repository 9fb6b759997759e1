// The transmitter control's updates from another thread: through the platform's
// IUpdateUI proxy a notice runs on the control's thread, and one that arrives
// while a message box pumps that thread waits for the box while its sender's
// call returns.
//
// Threads move in phases on events; a guard sets every event when a test leaves
// early, and every wait has a hang guard only.
#include "tests/ui/transmitter/ControlHarness.h"

#include "tests/host/KitTestSupport.h"

#include "host/KitEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Harness = ControlHarness<PrjTMX330DTM>;

/// UpdateUI through `update` (a proxy on this thread) with a text.
HRESULT SendNotice(IUpdateUI* update, LONG reason, std::u16string_view text)
{
    const _bstr_t details(text);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = details.GetBSTR();
    return update->UpdateUI(reason, value);
}

TEST(TransmitterControlThreadTest, ANoticeThroughTheProxyRunsOnTheControlsThread)
{
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    std::thread sender([&] {
        const IUpdateUIPtr update = control.Ref().Query<IUpdateUI>();
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(SendNotice(update, UpdateReason::OnlineState, kOnline), S_OK);
    });
    sender.join();
    EXPECT_EQ(control.ConnectionState(), CUserCntrlBase::kConnected);
    EXPECT_EQ(control.Panel(1), u"Connected");
}

TEST(TransmitterControlThreadTest, ANoticeArrivingWhileABoxIsOpenRunsAfterItAndItsSenderReturnsAtOnce)
{
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    CKitEvent boxOpen;
    CKitEvent sent;
    CKitEvent boxClosed;
    ReleaseOnExit guard({}, {&boxOpen, &sent, &boxClosed});
    std::u16string stateWhileOpen = u"not seen";

    control.OnControl([&](auto& c) {
        control.Boxes().Answer(ui::IDOK, [&] {
            boxOpen.Set();
            // The box's loop: the thread dispatches its messages (the proxy's call
            // among them) until the sender's call has returned.
            EXPECT_TRUE(sent.Wait());
            stateWhileOpen = c.ConnectionState();
        });
        c.SendWrite(u"16", RequestDocument::Build({u"00000000"}));
    });
    // The failed-write answer opens the box; the frame thread stays in it.
    control.Frame().Post([&] {
        control.Notice(UpdateReason::OnlineState, u"");
        boxClosed.Set();
    });
    ASSERT_TRUE(boxOpen.Wait());

    std::thread sender([&] {
        const IUpdateUIPtr update = control.Ref().Query<IUpdateUI>();
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(SendNotice(update, UpdateReason::OnlineState, kOnline), S_OK);
        sent.Set();
    });
    sender.join();
    ASSERT_TRUE(boxClosed.Wait());

    EXPECT_EQ(stateWhileOpen, u"") << "the notice waited for the box";
    EXPECT_EQ(control.ConnectionState(), CUserCntrlBase::kConnected) << "and ran once it closed";
    EXPECT_EQ(control.Get([&](auto&) { return control.Boxes().Shown().size(); }), 1u);
}

} // namespace
