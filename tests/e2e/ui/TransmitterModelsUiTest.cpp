// The TMX370's and the TMX310's user interfaces end to end, each against its own
// simulated transmitter: what their builds have that the TMX330's lacks (the
// TMX370's display page) or does otherwise (the TMX310's tree, unit families and
// trim question).
#include "models/TMX310/TMX310Identity.h"
#include "models/TMX370/TMX370Identity.h"

#include "tests/e2e/ui/TransmitterUiRig.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/TreeView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
        EXPECT_TRUE(Choose(form, u"cmbFirstvar", u"mA"));
        EXPECT_TRUE(Choose(form, u"cmbSecondVar", u"PV%"));
        EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick());
    });
    ASSERT_TRUE(Until([&](ui::Form&) { return !DeviceCommands(139).empty(); }));
    const std::vector<CDeviceCommandRecord> writes = DeviceCommands(139);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Narrow(writes[0].request), "0001");
    EXPECT_EQ(writes[0].code, 0);
    EXPECT_EQ(m_device->Execute(138, {}).data, (std::vector<BYTE>{0, 1})) << "the device keeps it";

    // The re-read shows what the device holds, not what the user chose.
    ASSERT_EQ(m_device->Execute(139, std::vector<BYTE>{3, 2}).code, CSimHartDevice::kSuccess);
    Advance(2000);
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

TEST_F(Tmx310UiTest, ItsCurrentTrimAsksItsOwnQuestion)
{
    StartUp();
    FixFourMilliamps();
    TrimCurrentTo(u"4.02");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please Look at Current, is it correct?"});
    const std::vector<CDeviceCommandRecord> trims = DeviceCommands(45);
    ASSERT_EQ(trims.size(), 1u);
    EXPECT_EQ(Narrow(trims[0].request), "4080A3D7");
}

} // namespace
