// The transmitter half of the end-to-end user-interface fixture: the simulated
// transmitter behind the hosted control and the steps of the transmitter pages
// that several models' tests take (the Configuration page, a working-range
// write, a 4 mA trim).
//
//   class Tmx370UiTest : public TransmitterUiTest { protected: Tmx370UiTest() : TransmitterUiTest(kTmx370) {} };
//   TEST_F(Tmx370UiTest, X) { ConfigurationPage(); WriteUpperRange(u"150"); ... }
#pragma once

#include "tests/e2e/ui/HostedUiRig.h"

#include "host/SimTransmitter.h"

#include "platform/ui/CommandButton.h"
#include "platform/ui/TextBox.h"

#include <gtest/gtest.h>

#include <string_view>

class TransmitterUiTest : public HostedUiTest
{
protected:
    using HostedUiTest::HostedUiTest;

    CSimTransmitter& Transmitter() { return static_cast<CSimTransmitter&>(*m_device); }
    bool CurrentFixed() const { return (m_device->Status() & CSimHartDevice::kStatusCurrentFixed) != 0; }

    /// The start-up, then the Configuration page filled from the device.
    void ConfigurationPage()
    {
        StartUp();
        OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Configuration")); });
        ASSERT_TRUE(Until([](ui::Form& form) { return Box(form, 31) == u"100.00"; }));
    }
    /// The user enters `upperRange` as the upper range value and presses Write.
    void WriteUpperRange(std::u16string_view upperRange)
    {
        OnForm([&](ui::Form& form) {
            form.Get<ui::TextBox>(u"txtParameter", 31).SetText(upperRange);
            EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
        });
    }
    /// "TRIM", "4mA Trim": waits until the device's current is fixed at 4 mA.
    void FixFourMilliamps()
    {
        OnForm([](ui::Form& form) {
            EXPECT_TRUE(ClickNode(form, u"TRIM"));
            EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmd4mA").UserClick());
        });
        ASSERT_TRUE(Until([&](ui::Form&) { return CurrentFixed() && m_device->LoopCurrent() == 4.0f; }))
            << "fixed at 4 mA";
    }
    /// The user enters the measured `current`, presses Write and answers Yes: waits
    /// until the device has left fixed-current mode.
    void TrimCurrentTo(std::u16string_view current)
    {
        OnForm([&](ui::Form& form) {
            m_boxes->Answer(ui::IDYES);
            form.Get<ui::TextBox>(u"txtParameter", 67).SetText(current);
            EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
        });
        ASSERT_TRUE(Until([&](ui::Form&) { return !CurrentFixed(); })) << "the loop released";
    }
};
