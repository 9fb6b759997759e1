// The TMX330's user interface end to end: its control hosted in the stand-in
// frame, its business object online against a simulated TMX330, from the
// start-up timer to a configuration write read back from the device, with two
// windows, a control bound beside the window, a pumping message box and the
// release of the DTM.
#include "models/TMX330/TMX330Identity.h"

#include "tests/e2e/ui/TransmitterUiRig.h"

#include "host/ChannelFaults.h"
#include "host/HartData.h"
#include "host/HexText.h"
#include "host/KitEvent.h"
#include "host/SimTransmitter.h"
#include "host/StandInControl.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/OptionButton.h"
#include "platform/win32/MessageQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

/// The device's identification as the start-up must show it.
constexpr std::uint32_t kDeviceId = 0x0A1B2C;

// Runs once per test, from the fixture's SetUp. The identification is stored through the device's
// own write commands, so the start-up has to read back what a real write would have left there.
std::shared_ptr<CSimHartDevice> NamedTmx330()
{
    auto device =
        std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330, CSimDeviceOptions{.deviceId = kDeviceId});
    // Eight characters pack into 6 bytes, the 16 of the descriptor into 12, and with the 3 date
    // bytes command 18 gets 21 bytes. The blanks that pad a short text are stored too, which is
    // why the page later shows "TT-101" with two trailing blanks.
    std::vector<BYTE> identification = PackedAscii("TT-101", 8);
    const std::vector<BYTE> descriptor = PackedAscii("BOILER FEED", 16);
    identification.insert(identification.end(), descriptor.begin(), descriptor.end());
    // The last byte is the year less 1900: 116 stands for 2016.
    identification.insert(identification.end(), {14, 3, 116}); // 14 March 2016
    EXPECT_EQ(device->Execute(18, identification).code, CSimHartDevice::kSuccess);
    EXPECT_EQ(device->Execute(17, PackedAscii("CHECK WEEKLY", 32)).code, CSimHartDevice::kSuccess);
    // A three-byte number, high byte first: 0x001234 is the 4660 that box 6 must show.
    EXPECT_EQ(device->Execute(19, std::vector<BYTE>{0x00, 0x12, 0x34}).code, CSimHartDevice::kSuccess);
    return device;
}

// The fixture keeps a reference to this model, and the base class gets a span over its library, so
// it must outlive every test. Box 9, which shows the device id, tells StartUp that the page is
// filled.
const HostedModel kTmx330{{kTMX330Identity, TMX330_PATH}, PRJTMX330DTM_PATH, &NamedTmx330, 9};

class Tmx330UiTest : public TransmitterUiTest
{
protected:
    Tmx330UiTest() : TransmitterUiTest(kTmx330) {}

    /// Waits until a read the user asks for reached the device: whatever was sent
    /// before it has been served by then.
    void AfterARead()
    {
        // Counted before the click, so that an answer arriving at once still counts as new. A test
        // that wants to show that nothing was written calls this first; otherwise a write still on
        // its way would go unnoticed.
        const size_t before = DeviceCommands().size();
        OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Configuration")); });
        EXPECT_TRUE(Until([&](ui::Form&) { return DeviceCommands().size() > before; }));
    }
};

TEST_F(Tmx330UiTest, TheStartUpReadsTheIdentificationOnlineAndFillsTheInformationPage)
{
    Open();
    // The form's clock stands still until Advance moves it, so this check cannot lose a race
    // against the start-up timer however slow the machine is.
    EXPECT_TRUE(DeviceCommands(13).empty()) << "no read before the start-up timer";
    Advance(1200);
    EXPECT_TRUE(Until([](ui::Form& form) { return Panel(form, 1) == u"Connected" && !Box(form, 9).empty(); }));
    // Group 1 is read at the start-up timer and once more at the online notice that follows.
    EXPECT_TRUE(Until([&](ui::Form&) { return DeviceCommands(13).size() == 2; }));
    OnForm([](ui::Form& form) {
        // Pairs of box index and text. The texts keep their packed-ASCII padding, and box 9 shows
        // the device id in decimal: 0x0A1B2C is 662316.
        const std::pair<int, std::u16string> shown[] = {
            {0, u"TT-101  "}, {2, u"BOILER FEED     "}, {3, u"CHECK WEEKLY                    "}, {51, u"14/3/2016"},
            {6, u"4660"},     {9, u"662316"},
        };
        for (const auto& [index, text] : shown)
        {
            SCOPED_TRACE(index);
            EXPECT_EQ(Narrow(Box(form, index)), Narrow(text));
        }
    });
    EXPECT_TRUE(m_boxes->Shown().empty());
}

TEST_F(Tmx330UiTest, AWorkingRangeWriteReachesTheDeviceAndTheRereadShowsIt)
{
    StartUp();
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Configuration")); });
    // Both unit lists must have a selection and the upper range must be shown before the user
    // edits it: a write from a page without a selected unit is refused, and a late answer could
    // overwrite the typed value.
    ASSERT_TRUE(Until([](ui::Form& form) {
        return form.Get<ui::ComboBox>(u"cmbPVUnits").ListIndex() >= 0 &&
               form.Get<ui::ComboBox>(u"cmbPVUnitsFamily").ListIndex() >= 0 && Box(form, 31) == u"100.00";
    }));
    // Filling the page writes nothing, so a command 35 seen later comes from the click.
    EXPECT_TRUE(DeviceCommands(35).empty());

    OnForm([](ui::Form& form) {
        form.Get<ui::TextBox>(u"txtParameter", 31).SetText(u"150");
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
    });
    ASSERT_TRUE(Until([&](ui::Form&) { return !DeviceCommands(35).empty(); }));
    const std::vector<CDeviceCommandRecord> writes = DeviceCommands(35);
    ASSERT_EQ(writes.size(), 1u);
    // The request is hex text, two digits to the byte. Skipping 2 digits passes the unit code in
    // the first byte, and the next 8 are the upper range as a big-endian float: 150.0 is 43160000.
    EXPECT_EQ(Narrow(writes[0].request.substr(2, 8)), "43160000") << "150 as the upper range value";
    EXPECT_EQ(writes[0].code, 0);
    // Asked of the device directly, past the channel, so this read does not appear in
    // DeviceCommands. Bytes 3 to 6 of the reply hold the upper range, hence the size check before
    // the iterators are formed.
    const CHartReply range = m_device->Execute(15, {});
    ASSERT_GE(range.data.size(), 7u);
    EXPECT_EQ((std::vector<BYTE>(range.data.begin() + 3, range.data.begin() + 7)),
              (std::vector<BYTE>{0x43, 0x16, 0x00, 0x00}))
        << "the device keeps it";

    // The re-read waits for the form's clock. The user typed "150", so the two decimals of
    // "150.00" show that the text came from the device and is not the typed one left standing.
    Advance(2000);
    EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 31) == u"150.00"; })) << "the re-read after the write";
    EXPECT_TRUE(m_boxes->Shown().empty()) << "response code 0 shows no box";
}

TEST_F(Tmx330UiTest, AUnitTheListsDoNotKnowLeavesTheComboEmptyAndTheWriteIsRefusedBeforeTheWire)
{
    // Set on the device itself, past the channel, and before the page is read. The check for
    // command 44 at the end of the test therefore still expects none.
    ASSERT_EQ(m_device->Execute(44, std::vector<BYTE>{163}).code, CSimHartDevice::kSuccess); // kOhm
    // The handler that fills the page ends with this failure when it meets the unknown unit. The
    // text must be set before the page opens, or the failure hook fails the test.
    m_toleratedFailure = "the list has no such item";
    ConfigurationPage();
    OnForm([](ui::Form& form) {
        EXPECT_EQ(form.Get<ui::ComboBox>(u"cmbPVUnits").ListIndex(), -1);
        EXPECT_EQ(Box(form, 36), u"") << "the page stops filling at the unit";
        // With the damping filled in, the missing unit is what the refusal is about.
        form.Get<ui::TextBox>(u"txtParameter", 36).SetText(u"2"); // the user completes the damping
    });
    WriteUpperRange(u"150");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please select a value!"});
    AfterARead();
    EXPECT_TRUE(DeviceCommands(35).empty()) << "nothing written";
    EXPECT_TRUE(DeviceCommands(44).empty());
}

TEST_F(Tmx330UiTest, AResponseCodeTheDeviceReturnsShowsItsMessage)
{
    ConfigurationPage();
    // Queued before the write it is meant for. It targets command 35 alone, so the reads of the
    // page keep their normal answers.
    m_channel->Faults().Queue(CFaultTarget::Command(35), {.content = AnswerContent::ForcedCode, .value = 16});
    WriteUpperRange(u"150");
    EXPECT_TRUE(UntilABox());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Device returned response code 16!"});
}

TEST_F(Tmx330UiTest, AWriteTheChannelRefusesShowsTheFailureAndClearsTheActivityPanel)
{
    ConfigurationPage();
    // Set after the page is filled, because its reads pass through the same call and would be
    // refused as well.
    m_channel->Script().SetDefault("IFdtCommunication::TransactionRequest", {.flag = VARIANT_FALSE});
    WriteUpperRange(u"150");
    EXPECT_TRUE(UntilABox());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Write to the device failed!"});
    // No answer follows a refused request, so the panel has to be emptied on the failure path
    // itself.
    EXPECT_TRUE(Until([](ui::Form& form) { return Panel(form, 4).empty(); }));
    EXPECT_TRUE(DeviceCommands(35).empty());
    // The teardown still closes the window and releases the communication over this channel, so
    // the refusal ends here.
    m_channel->Script().Reset();
}

TEST_F(Tmx330UiTest, AFourMilliampTrimFixesTheCurrentTrimsItAndReleasesTheLoop)
{
    StartUp();
    FixFourMilliamps();
    // Counted once the current is fixed, so that the polls of the start-up do not satisfy the wait
    // below.
    const size_t polls = DeviceCommands(2).size();
    Advance(3000);
    EXPECT_TRUE(Until([&](ui::Form&) { return DeviceCommands(2).size() > polls; })) << "the page reads the current";

    TrimCurrentTo(u"4.02");
    const std::vector<CDeviceCommandRecord> trims = DeviceCommands(45);
    ASSERT_EQ(trims.size(), 1u);
    // The trim carries the measured current as a float: 4.02 is 4080A3D7.
    EXPECT_EQ(Narrow(trims[0].request), "4080A3D7");
    EXPECT_EQ(trims[0].code, 0);
    // Command 40 is sent twice: 4.0 mA (40800000) fixes the current, and 0 mA ends the
    // fixed-current mode. A missing second request would leave the loop fixed after the trim.
    const std::vector<CDeviceCommandRecord> fixes = DeviceCommands(40);
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(Narrow(fixes[0].request), "40800000");
    EXPECT_EQ(Narrow(fixes[1].request), "00000000");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Look at Current, is it correct?"}) << "the trim's one question";
}

TEST_F(Tmx330UiTest, ClosingTheControlWhileTheCurrentIsFixedReleasesTheLoop)
{
    StartUp();
    OnForm([](ui::Form& form) {
        EXPECT_TRUE(ClickNode(form, u"Maintenance"));
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdLoopTest").UserClick());
        form.Get<ui::OptionButton>(u"Op12mA").SetChecked(true);
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
    });
    // The exact comparison holds because 12 has an exact float representation. Waiting here makes
    // sure that the window closes with the current really fixed.
    ASSERT_TRUE(Until([&](ui::Form&) { return m_device->LoopCurrent() == 12.0f; })) << "the loop test at 12 mA";
    ASSERT_NE(m_device->Status() & CSimHartDevice::kStatusCurrentFixed, 0);

    CloseWindow();
    EXPECT_TRUE(m_container->Log().WaitForCalls("IFdtContainer::UnlockDataSet", 1));
    // Until needs an open form, and CloseWindow has just cleared the one of this window. The wait
    // therefore polls the device from the test thread, under the same guard of 30 seconds.
    const auto released = [&] { return (m_device->Status() & CSimHartDevice::kStatusCurrentFixed) == 0; };
    for (auto end = std::chrono::steady_clock::now() + kHangGuard;
         !released() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(released()) << "no longer in fixed-current mode";
    const std::vector<CDeviceCommandRecord> fixes = DeviceCommands(40);
    ASSERT_FALSE(fixes.empty());
    // The last command 40 must be the one with 0 mA; the request for 12 mA comes before it.
    EXPECT_EQ(Narrow(fixes.back().request), "00000000");
}

TEST_F(Tmx330UiTest, AWriteToAProtectedDeviceShowsTheProtection)
{
    ConfigurationPage();
    // Switched on after the page is filled, so the page itself gives no hint of it. The write goes
    // out and the device refuses it, which the single command 35 in the log confirms.
    Transmitter().SetWriteProtected(true);
    WriteUpperRange(u"150");
    EXPECT_TRUE(UntilABox());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"In Write Protect Mode!"});
    const std::vector<CDeviceCommandRecord> writes = DeviceCommands(35);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].code, CSimHartDevice::kWriteProtected);
    EXPECT_EQ(HartData::Float(m_device->Execute(15, {}).data, 3), 100.0f) << "the range stays";
}

TEST_F(Tmx330UiTest, AFourthVariableThatIsNotANumberShowsAsSuch)
{
    // Set before the start-up, so that no valid fourth value is ever read. The expected text is
    // how the Microsoft C runtime prints a quiet NaN.
    Transmitter().SetQvAvailable(false);
    StartUp();
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Observe")); });
    EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 72) == u"1.#QNAN"; }));
    EXPECT_TRUE(Until([](ui::Form& form) { return !Box(form, 75).empty(); })) << "the other values are shown";
    EXPECT_TRUE(m_boxes->Shown().empty());
}

TEST_F(Tmx330UiTest, SmallVanDusenConstantsReachTheDeviceExactlyAndReadBack)
{
    // Constants other than those the user enters, so that the write shows.
    std::vector<BYTE> constants = {0x04, 0x85, 0x00};
    // Four floats follow the three leading bytes, 19 bytes in all. The second, -1.0e-7, is what
    // box 29 must show before the user edits it.
    for (const float value : {3.9083e-3f, -1.0e-7f, -1.0e-12f, 100.0f})
        HartData::AppendFloat(constants, value);
    ASSERT_EQ(m_device->Execute(31, constants).code, CSimHartDevice::kSuccess);
    StartUp();
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Callendar Van Dusen")); });
    ASSERT_TRUE(Until([](ui::Form& form) { return Box(form, 29) == u"-0.000000100000"; }));

    OnForm([](ui::Form& form) {
        form.Get<ui::TextBox>(u"txtParameter", 29).SetText(u"-0.0000005775");
        form.Get<ui::TextBox>(u"txtParameter", 30).SetText(u"-0.000000000004183");
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
    });
    // Reads the constants back from the device, past the channel. B and C are the 8 bytes from
    // offset 7; a reply of fewer than 15 bytes gives an empty text, which matches nothing, so the
    // wait goes on.
    const auto written = [&] {
        const CHartReply reply = m_device->Execute(31, std::vector<BYTE>{0x04, 0x03});
        return reply.data.size() < 15 ? std::u16string() : HexText::FromBytes(std::span(reply.data).subspan(7, 8));
    };
    // Compared as stored bytes because rounding in the displayed text could hide a loss in such
    // small numbers: B51B057F is -5.775e-7 and AC932D1D is -4.183e-12.
    ASSERT_TRUE(Until([&](ui::Form&) { return written() == u"B51B057FAC932D1D"; })) << "B and C as stored";
    Advance(2000);
    EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 29) == u"-0.000000577500"; })) << "the re-read";
    EXPECT_TRUE(m_boxes->Shown().empty());
}

TEST_F(Tmx330UiTest, TwoWindowsOnOneDtmBothReceiveEveryAnswerAndOneOutlivesTheOther)
{
    StartUp();
    StartUp();
    // The click goes to window 0 alone. Window 1 fills its upper range from the same answer, since
    // the business object hands it to both.
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Configuration")); });
    for (size_t window : {0u, 1u})
    {
        SCOPED_TRACE(window);
        EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 31) == u"100.00"; }, window));
    }

    // The later window closes and the first goes on. The counts below are exact: a lock taken per
    // window would show 2, and one given back too early would show an unlock.
    CloseWindow(1);
    EXPECT_EQ(FrameCalls("IFdtContainer::LockDataSet"), 1u) << "one lock, counted per window";
    EXPECT_EQ(FrameCalls("IFdtContainer::UnlockDataSet"), 0u) << "held while a window is open";
    WriteUpperRange(u"150");
    ASSERT_TRUE(Until([&](ui::Form&) { return !DeviceCommands(35).empty(); }));
    Advance(2000);
    EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 31) == u"150.00"; })) << "the window left works";
    EXPECT_TRUE(m_boxes->Shown().empty());
}

TEST_F(Tmx330UiTest, EveryAnswerReachesEveryBoundControlOnTheFrameThread)
{
    StartUp();
    // A recording control bound beside the window, as the frame program binds its own.
    CFrameObjectRef<CStandInControl> beside = CStandInControl::Create(m_frame);
    beside->EnableBinding(u"PrjLQT50PHDTM.UserCntrl");
    // Bound on the frame thread, to the same business object as the window. This control shows
    // nothing; it records the calls it gets, so the test can see what arrived and on which thread.
    OnFrame([&] {
        VARIANT_BOOL bound = VARIANT_FALSE;
        EXPECT_EQ(beside->Init(_bstr_t(u"beside"), _bstr_t(std::u16string(CHostedControl::kFunctionCall).c_str()),
                               m_dtm.GetInterfacePtr(), &bound),
                  S_OK);
        EXPECT_EQ(bound, VARIANT_TRUE);
    });
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Configuration")); });
    EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 31) == u"100.00"; }));
    // The window may get the answer before this control does, so its log is polled as well. The
    // second argument of UpdateUI carries the answer's text, searched here for the upper range.
    const auto answered = [&] {
        for (const CCall& call : beside->Log().Calls("IUpdateUI::UpdateUI"))
            if (call.Text(1).find(u"UpperRange_Value") != std::u16string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(Until([&](ui::Form&) { return answered(); })) << "the window's read answered to both";
    const std::vector<CCall> updates = beside->Log().Calls("IUpdateUI::UpdateUI");
    for (size_t index = 0; index < updates.size(); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(updates[index].ThreadId(), m_frame.ThreadId());
    }
    OnFrame([&] {
        VARIANT_BOOL released = VARIANT_FALSE;
        // The control gives up its binding before its reference is dropped, and both happen before
        // the teardown counts the live kit objects.
        EXPECT_EQ(beside->PrepareToRelease(&released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE);
    });
    beside.Reset();
}

TEST_F(Tmx330UiTest, AnAnswerDuringAPumpingMessageBoxWaitsUntilTheBoxCloses)
{
    StartUp();
    StartUp();
    bool otherFilled = false;
    std::u16string shownInside;
    // This action occupies the frame thread until the box returns, so the answer to the click can
    // be delivered only by the message loop that runs while the box is open.
    OnForm([&](ui::Form& form) {
        EXPECT_TRUE(ClickNode(form, u"Configuration"));
        // While the box is open the frame thread serves the business object's calls:
        // the other window takes the answer, this one keeps it for later.
        m_boxes->Answer(ui::IDOK, [&] {
            ui::Form& other = *m_forms.at(1);
            const CKitTimeLimit limit(kKitHangGuard);
            // The assignment comes first in the condition, so the flag holds the result of the
            // last look even when the time limit ends the loop.
            while (!(otherFilled = Box(other, 31) == u"100.00") && limit.Left() > 0)
            {
                MSG message{};
                // Empties the queue on each round, which lets calls from the business object's
                // worker run on this thread. Without it neither window would get the answer and
                // the loop would last until its limit.
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Read after the other window has filled. By then the answer has been handed out, so
            // an empty box means that it was held back, not that it was late.
            shownInside = Box(form, 31);
        });
        EXPECT_EQ(form.MessageBox(u"Wait", u"Test", ui::MessageBoxIcon::None, ui::MessageBoxButtons::Ok), ui::IDOK);
    });
    EXPECT_TRUE(otherFilled) << "the worker was not held up by the open box";
    EXPECT_EQ(Narrow(shownInside), "") << "no update ran inside the box";
    EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 31) == u"100.00"; })) << "the kept answer";
}

TEST_F(Tmx330UiTest, TheReleaseOfTheDtmClosesAnOpenWindowThroughItsCloseRequest)
{
    StartUp();
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Observe")); });
    EXPECT_TRUE(Until([](ui::Form& form) { return !Box(form, 75).empty(); })) << "polling";
    // The order a frame keeps: the communication goes first, then the DTM, here with the window
    // still open and polling.
    ReleaseCommunication();
    End(m_dtm);
    const auto requests = m_container->Log().Calls("IFdtActiveX::CloseActiveXControlRequest");
    ASSERT_EQ(requests.size(), 1u);
    // The request names the window by its invoke id, which is how the frame finds the control to
    // close.
    EXPECT_EQ(requests[0].Text(0), m_hosted.at(0)->InvokeId());
    EXPECT_FALSE(m_hosted.at(0)->IsOpen()) << "closed inside the request";
    // The form belonged to the control that has just closed, so the borrowed pointer must not be
    // used again.
    m_forms.clear();
    EXPECT_EQ(FrameCalls("IFdtContainer::UnlockDataSet"), FrameCalls("IFdtContainer::LockDataSet"));
    // The teardown finds every kit object gone: nothing kept the frame or the channel.
}

} // namespace
