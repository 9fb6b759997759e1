// The transmitter control of each build on screen (offscreen platform), driven
// as a user would through the model with the kit's stand-in business object
// bound: every page and diagnosis tab as it starts, connected, filled by its
// view with the longest values it can show, the trim, range and loop-test
// sub-pages as their commands leave them, the response-code and disconnected
// boxes, each page checked for its layout and saved as
// screenshots/<deliverable>/<page>-<state>.png in the build tree.
#include "tests/platform/ui/qt/ControlWindowRig.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace TransmitterViewFixtures;

/// The code of sensor type `name`.
std::u16string SensorTypeCode(std::u16string_view name)
{
    for (const mEnumerated::CodeRow& row : mEnumerated::SensorTypeTable)
        if (row.name == name)
            return FormatInt32(row.code);
    ADD_FAILURE() << "no sensor type " << Narrow(name);
    return {};
}

/// The walk of one build: every view's answer with the longest values.
template <class Rig>
WalkPlan TransmitterPlan(Rig& rig)
{
    const std::pair<std::u16string_view, std::u16string> widestUnit = WidestUnit();
    const std::u16string_view unit = widestUnit.first;
    const std::u16string unitCode = widestUnit.second;
    std::vector<std::u16string_view> sensorTypes;
    for (const std::u16string& item : rig.Form().template Get<ui::ComboBox>(u"cmbSnsType").Items())
        sensorTypes.push_back(item);
    const std::u16string_view sensorType = Widest(sensorTypes);
    const std::u16string sensorCode = SensorTypeCode(sensorType);

    WalkPlan plan;
    plan.fill = [&rig, unitCode, sensorCode] {
        for (ViewFixture& fixture : Fixtures())
        {
            std::vector<Value>& values = fixture.answer;
            for (const Value& longest : LongestInformation())
                Replace(values, {longest.first}, longest.second);
            Replace(values, {u"Var Sensor Type"}, sensorCode);
            // The table function on: the working range offers every family.
            Replace(values, {u"Var_Table_Function"}, u"1");
            Replace(values,
                    {u"Var Pv Units", u"Var_Pv_Units", u"Var_Table_Units", u"PVUnit", u"SVUnit", u"TVUnit", u"QVUnit",
                     u"Unit Temp"},
                    unitCode);
            rig.Notice(static_cast<LONG>(fixture.view), Answer(values));
        }
    };
    plan.expectFilled = [&rig, unit, sensorType] {
        EXPECT_EQ(Narrow(rig.Form().template Get<ui::ComboBox>(u"cmbSnsType").Text()), Narrow(sensorType));
        EXPECT_EQ(Narrow(rig.Ctl().Controls().cmbPVUnits.Text()), Narrow(unit));
        EXPECT_EQ(Narrow(rig.Form().template Get<ui::TextBox>(u"txtParameter", 1).Text()), Narrow(kLongTag));
        EXPECT_EQ(Narrow(rig.Form().template Get<ui::TextBox>(u"txtParameter", 3).Text()), Narrow(kMessage));
        EXPECT_EQ(Narrow(rig.Form().template Get<ui::TextBox>(u"txtParameter", 72).Text()), "1.#QNAN");
    };
    plan.commands = {u"cmd4mA",     u"cmd20mA",         u"cmdCalPointHigh", u"cmdCalPointLow",
                     u"cmdCalTemp", u"cmdUpperWithRef", u"cmdLowerWithRef", u"cmdLoopTest"};
    for (std::u16string_view code : {u"7", u"14", u"99"})
        plan.responseCodes.emplace_back(code, Answer({{u"Response Code", std::u16string(code)}}));
    return plan;
}

template <class Build>
void CaptureEveryPageOf()
{
    SCOPED_TRACE(Narrow(Build::kProfile.deliverable));
    ControlWindowRig<CTestTransmitterControl<Build>> rig(Build::kProfile.deliverable);
    CaptureEveryPage(rig, TransmitterPlan(rig));
}

class TransmitterWindowTest : public QtTest
{};

TEST_F(TransmitterWindowTest, EveryPageOfPrjTMX330DTMFitsItsWindow)
{
    CaptureEveryPageOf<PrjTMX330DTM>();
}

TEST_F(TransmitterWindowTest, EveryPageOfPrjTMX370DTMFitsItsWindow)
{
    CaptureEveryPageOf<PrjTMX370DTM>();
}

TEST_F(TransmitterWindowTest, EveryPageOfTMX310DTMFitsItsWindow)
{
    CaptureEveryPageOf<TMX310DTM>();
}

} // namespace
