// The TMX370's and the TMX310's user interfaces end to end, each against its own
// simulated transmitter: what their builds have that the TMX330's lacks (the
// TMX370's display page) or does otherwise (the TMX310's tree, unit families and
// trim questions).
#include "models/TMX310/TMX310Identity.h"
#include "models/TMX370/TMX370Identity.h"

#include "tests/e2e/ui/TransmitterUiRig.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/TreeView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each fixture passes its base a HostedModel that includes a Transmitter instance, the factory for
// the simulated device of that model. A test begins with StartUp or ConfigurationPage, acts on
// controls inside OnForm and then waits in Until for the effect on the form or on the device. What
// the device received is read back through DeviceCommands as hexadecimal request bytes, and the
// questions put to the user through BoxTexts. Both keep what earlier steps of the same test
// produced, so the order of the steps shows in the expected values.
template <CSimTransmitter::Model model>
std::shared_ptr<CSimHartDevice> Transmitter()
{
    return std::make_shared<CSimTransmitter>(model);
}

const HostedModel kTmx370{
    {kTMX370Identity, TMX370_PATH}, PRJTMX370DTM_PATH, &Transmitter<CSimTransmitter::Model::TMX370>, 9};
const HostedModel kTmx310{
    {kTMX310Identity, TMX310_PATH}, TMX310DTM_PATH, &Transmitter<CSimTransmitter::Model::TMX310>, 9};

class Tmx370UiTest : public TransmitterUiTest
{
protected:
    Tmx370UiTest() : TransmitterUiTest(kTmx370) {}

    // Both boxes have to match at once, so a wait on this does not end while only one of them has
    // been filled.
    static bool ShowsDisplay(ui::Form& form, std::u16string_view first, std::u16string_view second)
    {
        return form.Get<ui::ComboBox>(u"cmbFirstvar").Text() == first &&
               form.Get<ui::ComboBox>(u"cmbSecondVar").Text() == second;
    }
};

TEST_F(Tmx370UiTest, TheDisplayPageReadsTheDisplayAndWritesIt)
{
    StartUp();
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"Display")); });
    ASSERT_TRUE(Until([](ui::Form& form) { return ShowsDisplay(form, u"PV", u"TAmb"); }));
    EXPECT_FALSE(DeviceCommands(138).empty()) << "the display group's read";

    OnForm([](ui::Form& form) {
        // Both choices differ from the PV and TAmb shown so far, so the write below has to carry
        // two new values.
        EXPECT_TRUE(Choose(form, u"cmbFirstvar", u"mA"));
        EXPECT_TRUE(Choose(form, u"cmbSecondVar", u"PV%"));
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
    });
    ASSERT_TRUE(Until([&](ui::Form&) { return !DeviceCommands(139).empty(); }));
    const std::vector<CDeviceCommandRecord> writes = DeviceCommands(139);
    ASSERT_EQ(writes.size(), 1u);
    // One byte for each variable, first then second: mA is 0 and PV% is 1. The values set on the
    // device further down continue this, 3 being TAmb and 2 being PV.
    EXPECT_EQ(Narrow(writes[0].request), "0001");
    EXPECT_EQ(writes[0].code, 0);
    EXPECT_EQ(m_device->Execute(138, {}).data, (std::vector<BYTE>{0, 1})) << "the device keeps it";

    // The re-read shows what the device holds, not what the user chose.
    ASSERT_EQ(m_device->Execute(139, std::vector<BYTE>{3, 2}).code, CSimHartDevice::kSuccess);
    Advance(2000);
    // This pair is neither the one read at the start (PV, TAmb) nor the one chosen (mA, PV%), so
    // only a fresh read of the device can produce it.
    EXPECT_TRUE(Until([](ui::Form& form) { return ShowsDisplay(form, u"TAmb", u"PV"); }));
    EXPECT_TRUE(m_boxes->Shown().empty());
}

class Tmx310UiTest : public TransmitterUiTest
{
protected:
    Tmx310UiTest() : TransmitterUiTest(kTmx310) {}
};

TEST_F(Tmx310UiTest, ItsTreeHasNoExtraPageAndItsWorkingRangeThreeFamilies)
{
    ConfigurationPage();
    OnForm([](ui::Form& form) {
        ui::TreeView& tree = form.Get<ui::TreeView>(u"TreeView");
        EXPECT_EQ(tree.NodeCount(), 13);
        // Nodes are numbered from 1 up to and including NodeCount.
        for (int index = 1; index <= tree.NodeCount(); ++index)
        {
            SCOPED_TRACE(index);
            EXPECT_NE(tree.Node(index).text, u"Display");
            EXPECT_NE(tree.Node(index).text, u"Output Relay");
        }
        const std::vector<std::u16string> families = form.Get<ui::ComboBox>(u"cmbPVUnitsFamily").Items();
        EXPECT_EQ(families, (std::vector<std::u16string>{u"Temperature", u"Voltage", u"Resistance"}));
    });
}

TEST_F(Tmx310UiTest, ItsTrimsAskTheirOwnQuestions)
{
    StartUp();
    // The current has to be fixed before the trim: TrimCurrentTo ends by waiting for the fixed
    // mode to be left, which would hold at once if it had never been entered.
    FixFourMilliamps();
    TrimCurrentTo(u"4.02");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please Look at Current, is it correct?"});
    const std::vector<CDeviceCommandRecord> currentTrims = DeviceCommands(45);
    ASSERT_EQ(currentTrims.size(), 1u);
    // The request is the typed 4.02 as a big-endian IEEE 754 single: exponent byte 81 gives a
    // factor of 4, and the fraction 1.005 makes 4.02.
    EXPECT_EQ(Narrow(currentTrims[0].request), "4080A3D7");

    // The high point of a Pt 100 in three wires: the user applies a resistance.
    OnForm([](ui::Form& form) { EXPECT_TRUE(ClickNode(form, u"TRIM")); });
    // The sensor information's answer enables the point trims.
    ASSERT_TRUE(Until([](ui::Form& form) { return form.Get<ui::CommandButton>(u"cmdCalPointHigh").Enabled(); }));
    OnForm([&](ui::Form& form) {
        EXPECT_EQ(Box(form, 23), u"Three wires");
        // The answer is set before the click, because the click is what brings up the box that
        // asks for the resistance.
        m_boxes->Answer(ui::IDOK);
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdCalPointHigh").UserClick());
    });
    ASSERT_TRUE(Until([](ui::Form& form) { return form.Get<ui::CommandButton>(u"cmdWriteParameter").Enabled(); }));
    OnForm([&](ui::Form& form) {
        m_boxes->Answer(ui::IDYES);
        // The same text box took the measured current in the first trim; now it takes the
        // resistance.
        form.Get<ui::TextBox>(u"txtParameter", 67).SetText(u"110");
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
    });
    ASSERT_TRUE(Until([&](ui::Form&) { return !DeviceCommands(129).empty(); }));
    const std::vector<CDeviceCommandRecord> pointTrims = DeviceCommands(129);
    ASSERT_EQ(pointTrims.size(), 1u);
    // The last four bytes, 42DC0000, are the single 64 * 1.71875 = 110. The byte 25 before them is
    // not part of the value.
    EXPECT_EQ(Narrow(pointTrims[0].request), "2542DC0000") << "110 Ohm";
    EXPECT_EQ(pointTrims[0].code, 0);
    // The list still begins with the question of the current trim, followed by the two of the
    // point trim in the order they were asked.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"Please Look at Current, is it correct?", "Please, Apply High Resistance!",
                                        "Look at Temperature, is it correct?"}));
}

} // namespace
