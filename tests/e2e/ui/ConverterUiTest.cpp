// The converters' user interfaces end to end: the CNV40-P's and the CNV40-F's
// controls hosted in the stand-in frame, their business objects online against
// a simulated converter of the same model.
#include "models/CNV40/CNV40Identity.h"
#include "models/CNV40FDTM/CNV40FDTMIdentity.h"

#include "tests/e2e/ui/HostedUiRig.h"

#include "host/HartData.h"
#include "host/SimConverter.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandButton.h"
#include "platform/ui/TextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The model is a template argument so that each instance is a function without parameters, whose
// address the hosted model can hold.
template <CSimConverter::Model model>
std::shared_ptr<CSimHartDevice> Converter()
{
    return std::make_shared<CSimConverter>(model);
}

/// The Information page's serial-number box, filled by the start-up's read.
constexpr int kSerialNumberBox = 4;

const HostedModel kCnv40P{
    {kCNV40Identity, CNV40_PATH}, PRJCNV40DTM_PATH, &Converter<CSimConverter::Model::CNV40P>, kSerialNumberBox};
const HostedModel kCnv40F{{kCNV40FDTMIdentity, CNV40FDTM_PATH},
                          PRJCNV40FDTM_PATH,
                          &Converter<CSimConverter::Model::CNV40F>,
                          kSerialNumberBox};

class Cnv40PUiTest : public HostedUiTest
{
protected:
    Cnv40PUiTest() : HostedUiTest(kCnv40P) {}

    /// The user clicks the tree node and waits until `filled` shows the page's read.
    void Visit(std::u16string_view node, int filled)
    {
        OnForm([&](ui::Form& form) { EXPECT_TRUE(ClickNode(form, node)); });
        // Box `filled` must be empty until the page is read; one that already has text would end
        // the wait at once. The ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(Until([&](ui::Form& form) { return !Box(form, filled).empty(); }));
    }
    static void Press(ui::Form& form) { EXPECT_TRUE(form.Get<ui::CommandButton>(u"cmdWriteParameter").UserClick()); }
    static std::u16string Selected(ui::Form& form, std::u16string_view combo)
    {
        return form.Get<ui::ComboBox>(combo).Text();
    }
};

TEST_F(Cnv40PUiTest, ASubDeviceWriteStoresItsFieldsAndTheRereadShowsThem)
{
    StartUp();
    Visit(u"Configuration", 20);
    // The old values are checked first, so that 0 to 3 and PV to SV are real changes.
    OnForm([](ui::Form& form) {
        EXPECT_EQ(Box(form, 22), u"0");
        EXPECT_EQ(Selected(form, u"cmbSubDevVar1Code"), u"PV");
        form.Get<ui::TextBox>(u"txtParameter", 22).SetText(u"3");
        EXPECT_TRUE(Choose(form, u"cmbSubDevVar1Code", u"SV"));
        EXPECT_TRUE(Choose(form, u"cmbPVRangeUnit", u"degF"));
        form.Get<ui::TextBox>(u"txtParameter", 20).SetText(u"150");
        form.Get<ui::TextBox>(u"txtParameter", 24).SetText(u"-10");
        Press(form);
    });
    // Command 35 ends the wait, and the loop below expects the other three writes to be recorded
    // by then, once each and accepted.
    ASSERT_TRUE(Until([&](ui::Form&) { return !DeviceCommands(35).empty(); }));
    for (const BYTE command : {BYTE{129}, BYTE{131}, BYTE{44}, BYTE{35}})
    {
        SCOPED_TRACE(command);
        const std::vector<CDeviceCommandRecord> writes = DeviceCommands(command);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].code, 0);
    }
    EXPECT_EQ(m_device->Execute(128, {}).data, std::vector<BYTE>{3}) << "the sub-device's address";
    EXPECT_EQ(m_device->Execute(130, {}).data, std::vector<BYTE>{129}) << "its variable";
    const CHartReply range = m_device->Execute(15, {});
    // The unit is at 2, the upper range value at 3 to 6 and the lower at 7 to 10, so 11 bytes are
    // needed before they are looked at.
    ASSERT_GE(range.data.size(), 11u);
    EXPECT_EQ(range.data[2], 33) << "degF";
    EXPECT_EQ(HartData::Float(range.data, 3), 150.0f);
    EXPECT_EQ(HartData::Float(range.data, 7), -10.0f);

    // The re-read shows what the device holds.
    ASSERT_EQ(m_device->Execute(129, std::vector<BYTE>{5}).code, CSimHartDevice::kSuccess);
    // The user typed 3, so a 5 in box 22 can only come from a new read of the device. The range
    // texts tell the same: 150 was typed and 150.00 is shown.
    Advance(2000);
    EXPECT_TRUE(Until([](ui::Form& form) { return Box(form, 22) == u"5"; }));
    OnForm([](ui::Form& form) {
        EXPECT_EQ(Selected(form, u"cmbSubDevVar1Code"), u"SV");
        EXPECT_EQ(Selected(form, u"cmbPVRangeUnit"), u"degF");
        EXPECT_EQ(Box(form, 20), u"150.00");
        EXPECT_EQ(Box(form, 24), u"-10.00");
    });
    EXPECT_TRUE(m_boxes->Shown().empty());
}

TEST_F(Cnv40PUiTest, AConfigurationWriteThatProtectsTheDeviceShowsTheFirstRefusal)
{
    StartUp();
    // The blank at the end belongs to the node text.
    Visit(u"HART ", 47);
    OnForm([](ui::Form& form) {
        EXPECT_EQ(Selected(form, u"cmbWriteProtect"), u"Disabled");
        EXPECT_TRUE(Choose(form, u"cmbWriteProtect", u"Enabled"));
        Press(form);
    });
    // One press sends both command 133 and command 6. The first is accepted and switches the
    // protection on, so the second is refused, and that refusal is what the box reports.
    EXPECT_TRUE(UntilABox());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"In Write Protect Mode!"});
    const std::vector<CDeviceCommandRecord> protects = DeviceCommands(133);
    ASSERT_EQ(protects.size(), 1u);
    EXPECT_EQ(protects[0].code, 0) << "the guard byte accepted";
    const std::vector<CDeviceCommandRecord> addresses = DeviceCommands(6);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0].code, CSimHartDevice::kWriteProtected) << "command 6 follows command 133";
    const CHartReply settings = m_device->Execute(15, {});
    // Byte 15 is the write-protect code, hence the 16 bytes.
    ASSERT_GE(settings.data.size(), 16u);
    EXPECT_EQ(settings.data[15], 1) << "the device is protected";
}

class Cnv40FUiTest : public HostedUiTest
{
protected:
    Cnv40FUiTest() : HostedUiTest(kCnv40F) {}
};

TEST_F(Cnv40FUiTest, OpensReadsItsIdentificationAndClosesCleanly)
{
    StartUp();
    // Group 1 is read at the start-up timer and again at the online notice; the
    // window closes once the device has served both reads (ordering code last).
    EXPECT_TRUE(Until([&](ui::Form&) { return DeviceCommands(142).size() == 2; }));
    // Command 142 is the last of a read and has come twice, so both reads have passed command 13
    // too.
    EXPECT_EQ(DeviceCommands(13).size(), 2u) << "group 1";
    CloseWindow();
    // Waits for the container to be asked to unlock the data set, so that the boxes are looked at
    // after the closing and one shown during it counts as well.
    EXPECT_TRUE(m_container->Log().WaitForCalls("IFdtContainer::UnlockDataSet", 1));
    EXPECT_TRUE(m_boxes->Shown().empty());
}

} // namespace
