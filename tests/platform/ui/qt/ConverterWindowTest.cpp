// The converter control of each build on screen (offscreen platform), driven
// as a user would through the model with the kit's stand-in business object
// bound: every page as it starts, connected, filled by its view with the
// longest values it can show, the current-trim, change-counter and loop-test
// sub-pages as their commands leave them, the response-code and disconnected
// boxes, each page checked for its layout and saved as
// screenshots/<deliverable>/<page>-<state>.png in the build tree.
#include "tests/platform/ui/qt/ControlWindowRig.h"

#include "ui/converter/ConverterUserCntrl.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using TransmitterViewFixtures::Answer;

template <class Build>
class CTestConverterControl : public CConverterUserCntrlClass<Build>
{
public:
    void Bind(CFrameThread&) {}
};

/// The walk of one build: every view's answer with the longest values.
template <class Rig>
WalkPlan ConverterPlan(Rig& rig)
{
    const std::pair<std::u16string_view, std::u16string> widestUnit = WidestUnit();
    const std::u16string_view unit = widestUnit.first;
    const std::u16string unitCode = widestUnit.second;

    WalkPlan plan;
    plan.fill = [&rig, unitCode] {
        const std::pair<ConverterView, std::vector<Value>> answers[] = {
            {ConverterView::Information, LongestInformation()},
            {ConverterView::HartInformation,
             {{u"Manufacturer Id", u"27413"},
              {u"Device Type", u"53921"},
              {u"Device Profile", u"1"},
              {u"Private Label Distributor", u"27413"},
              {u"Universal Revision", u"7"},
              {u"Transmitter Revision", u"255"},
              {u"Hardware Revision", u"41"},
              {u"Software Version", u"171"}}},
            {ConverterView::HartConfiguration,
             {{u"Req Preambles", u"5"},
              {u"Resp Preambles", u"20"},
              {u"Out Safe Point", u"239"},
              {u"Write Protect", u"1"},
              {u"CurrentMode", u"0"},
              {u"Polling_Address", u"63"}}},
            {ConverterView::SubDevice,
             {{u"Poll Address", u"15"},
              {u"Var Code 1", u"129"},
              {u"PV Range Unit", unitCode},
              {u"PV URV", u"1.#QNAN"},
              {u"PV LRV", u"-9999.99"}}},
            {ConverterView::ChangeCounters,
             {{u"Multidrop Counter", u"255"},
              {u"Pv Range Counter", u"255"},
              {u"Sub dev Address Counter", u"255"},
              {u"Sub dev Variable Counter", u"255"},
              {u"Softw Wp Counter", u"255"}}},
            {ConverterView::Current, {{u"Current", u"20.0001"}}},
        };
        for (const auto& [view, values] : answers)
            rig.Notice(static_cast<LONG>(view), Answer(values));
    };
    plan.expectFilled = [&rig, unit] {
        ui::Form& form = rig.Form();
        EXPECT_EQ(Narrow(form.template Get<ui::ComboBox>(u"cmbPVRangeUnit").Text()), Narrow(unit));
        EXPECT_EQ(Narrow(form.template Get<ui::TextBox>(u"txtParameter", 1).Text()), Narrow(kLongTag));
        EXPECT_EQ(Narrow(form.template Get<ui::TextBox>(u"txtParameter", 3).Text()), Narrow(kMessage));
        EXPECT_EQ(Narrow(form.template Get<ui::TextBox>(u"txtParameter", 20).Text()), "1.#QNAN");
    };
    plan.commands = {u"cmd4mA", u"cmd20mA", u"cmdChangeCounters", u"cmdLoopTest"};
    for (std::u16string_view code : {u"12", u"7", u"99"})
        plan.responseCodes.emplace_back(code, Answer({{u"Response Code", std::u16string(code)}}));
    return plan;
}

template <class Build>
void CaptureEveryPageOf()
{
    SCOPED_TRACE(Narrow(Build::kProfile.deliverable));
    ControlWindowRig<CTestConverterControl<Build>> rig(Build::kProfile.deliverable);
    CaptureEveryPage(rig, ConverterPlan(rig));
}

class ConverterWindowTest : public QtTest
{};

TEST_F(ConverterWindowTest, EveryPageOfPrjCNV40DTMFitsItsWindow)
{
    CaptureEveryPageOf<PrjCNV40DTM>();
}

TEST_F(ConverterWindowTest, EveryPageOfPrjCNV40FDTMFitsItsWindow)
{
    CaptureEveryPageOf<PrjCNV40FDTM>();
}

} // namespace
