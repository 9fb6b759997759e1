// The transmitter form's controls, page by page.
#include "ui/transmitter/TransmitterForm.h"

#include "ui/common/FormLayout.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Shape.h"

#include <initializer_list>

namespace {

using namespace FormLayout;

// Creates every control of the transmitter form, then binds the often used ones to members.
// AddControls runs the page functions in order, and each opens pages numbered 0 to 16 and fills
// them through a PageBuilder. One label counter, `own`, runs by reference through all of them so
// that generated label indexes do not repeat. Controls are later found by name, or by name and
// index, so those names and numbers are the contract with the code that uses the form. The
// constructor relies on all controls existing before its first lookup.
constexpr ui::Geometry kTabs{1800, 200, 5600, 5600};

// The lowest byte of a colour is red and the highest of the three is blue, so 0x0000FF is full red
// and 0x400000 a quarter-strength blue.
constexpr ui::Colour kAlarmColour = 0x0000FF;   // red
constexpr ui::Colour kNoAlarmColour = 0x400000; // dark blue

// The first argument of Field is the box's index in `txtParameter`; the constructor fetches the
// date as box 51, the one added here. Each box number is used once over all pages, so a new field
// needs a free one, such as 71, which no page here takes.
void AddInformationPages(ui::Form& form, int& own)
{
    PageBuilder info(form, AddPage(form, u"frmInfo", 0, true), own, 1800, kLongTextColumns);
    info.Field(0, u"Tag");
    info.Field(1, u"Long Tag");
    info.Field(2, u"Descriptor");
    info.Field(3, u"Message");
    info.Field(51, u"Date");
    info.Field(6, u"Final Assembly");
    info.Field(5, u"Polling Address", true);
    info.Field(9, u"DeviceSerialNumber", true);
    info.Field(10, u"Ordering Code", true);

    // Box numbers belong to this form alone: box 11 is the manufacturer here, while the
    // converter's views put the ordering code into their box 11.
    PageBuilder hart(form, AddPage(form, u"frmInfoHart", 1), own, 1800, kNameColumns);
    hart.Field(11, u"Manufacturer", true);
    hart.Field(12, u"Device Type", true);
    hart.Field(13, u"Device Profile", true);
    hart.Field(14, u"Private Label Distributor", true);
    hart.Field(15, u"Physical Signal", true);
    hart.Field(16, u"Universal Revision", true);
    hart.Field(17, u"Transmitter Revision", true);
    hart.Field(19, u"Hardware Revision", true);
    hart.Field(21, u"Software Version", true);

    // Shows as text what other pages offer for editing in controls of their own: the sensor type,
    // for one, is box 22 here and `cmbSnsType` on the sensor configuration page.
    PageBuilder sensor(form, AddPage(form, u"frmInfoSensor", 2), own);
    sensor.Field(22, u"Sensor Type", true);
    sensor.Field(23, u"Sensor Connection", true);
    sensor.Field(24, u"Upper Range Value", true);
    sensor.Field(25, u"Lower Range Value", true);
    sensor.Field(26, u"PV Unit", true);
    sensor.Field(7, u"Integral Meter", true);
    sensor.Field(8, u"Relay Function", true);
}

void AddConfigurationPages(ui::Form& form, int& own)
{
    PageBuilder range(form, AddPage(form, u"frmConf_Range", 3), own);
    range.Field(20, u"Upper Sensor Limit", true);
    range.Field(70, u"Lower Sensor Limit", true);
    range.Field(31, u"Upper Range Value");
    range.Field(32, u"Lower Range Value");
    range.Field(33, u"Minimum Span", true);
    range.Field(36, u"Damping");
    // This combo and the next are bound by name in the constructor, so a rename has to be made in
    // both places.
    range.Combo(u"cmbPVUnitsFamily", u"Unit Family");
    range.Combo(u"cmbPVUnits", u"Unit");
    range.Combo(u"cmbLoopAlarm", u"Safe Position");
    range.Button(u"cmdUpperWithRef", u"URV (20 mA) With Ref...");
    range.Button(u"cmdLowerWithRef", u"LRV (4 mA) With Ref...");
    range.Button(u"cmdChangeUnit", u"Change Unit");

    PageBuilder sensor(form, AddPage(form, u"frmConf_Sensor", 4), own);
    // Wide enough for the longest sensor types ("T/C Type W5Re/W26Re").
    constexpr int kSensorComboWidth = 2700;
    sensor.Combo(u"cmbSnsType", u"Sensor Type", true, kSensorComboWidth);
    sensor.Combo(u"cmbSnsConnection", u"Sensor Connection", true, kSensorComboWidth);
    sensor.Combo(u"cmbColdJunction", u"Cold Junction", true, kSensorComboWidth);
    // Shown only for a fixed cold-junction value.
    sensor.NamedField(98, u"Manual CJC Value", 4, false).SetVisible(false);
    // The caption is a control of its own, label 98, and hiding the box does not hide it. Whoever
    // shows box 4 has to show this label too.
    form.Get<ui::Label>(u"lbArray", 98).SetVisible(false);

    PageBuilder vanDusen(form, AddPage(form, u"frmConf_CallendarVanDusen", 5), own);
    vanDusen.Field(27, u"R0");
    vanDusen.Field(28, u"A");
    vanDusen.Field(29, u"B");
    vanDusen.Field(30, u"C");

    PageBuilder table(form, AddPage(form, u"frmConf_Table", 6), own);
    table.Combo(u"cmbFunctionTable", u"Function");
    table.Field(34, u"Number of Points");
    table.Combo(u"cmbUnitTableFamily", u"Unit Family");
    table.Combo(u"cmbUnitTable", u"Unit");
    table.Field(45, u"Special Unit");
    table.Field(44, u"Lower Limit");
    table.Field(43, u"Upper Limit");
    // The boxes of the points are not numbered in one run, so these arrays map a point to its box:
    // point 4 has X in box 81 and Y in box 56. The caption arrays below run parallel and must keep
    // the same length and order.
    constexpr int kX[] = {18, 48, 49, 50, 81};
    constexpr int kY[] = {52, 53, 54, 55, 56};
    constexpr std::u16string_view kXCaptions[] = {u"X0", u"X1", u"X2", u"X3", u"X4"};
    constexpr std::u16string_view kYCaptions[] = {u"Y0", u"Y1", u"Y2", u"Y3", u"Y4"};
    // Two loops rather than one, so that all X boxes are added before the first Y box.
    for (int point = 0; point < 5; ++point)
        table.Field(kX[point], kXCaptions[point]);
    for (int point = 0; point < 5; ++point)
        table.Field(kY[point], kYCaptions[point]);

    PageBuilder display(form, AddPage(form, u"frmConf_Display", 7), own);
    display.Combo(u"cmbIntegralMeter", u"Integral Meter", false);
    display.Combo(u"cmbFirstvar", u"First  Var");
    display.Combo(u"cmbSecondVar", u"Second Var");

    // Relay 1 uses boxes 38 and 39, relay 2 boxes 41 and 42. The gap is taken: box 40 is the
    // function counter on the diagnosis page.
    PageBuilder relay(form, AddPage(form, u"frmOutputRelay", 8), own);
    relay.Combo(u"cmbRelayFunction", u"Relay Function", false);
    relay.Combo(u"cmbRelay1Selection", u"Relay 1 Selection");
    relay.Field(38, u"Relay 1 Hysteresis");
    relay.Field(39, u"Relay 1 Value");
    relay.Combo(u"cmbRelay2Selection", u"Relay 2 Selection");
    relay.Field(41, u"Relay 2 Hysteresis");
    relay.Field(42, u"Relay 2 Value");

    PageBuilder hart(form, AddPage(form, u"frmConfHART", 9), own);
    hart.Combo(u"cmbLoopCurrentMode", u"Loop Current Mode");
    hart.Combo(u"cmbRequestPreambles", u"Request Preambles", false);
    hart.Combo(u"cmbResponsePreambles", u"Response Preambles");
    hart.Combo(u"cmbWriteProtection", u"Write Protection");
    // The device address the HART configuration write reads; never shown.
    hart.Field(47, u"Device Address").SetVisible(false);
}

void AddCommandPages(ui::Form& form, int& own)
{
    // The two point trim buttons are also bound as members by the constructor; the other three are
    // reached by name only.
    PageBuilder trim(form, AddPage(form, u"frmTrim", 10), own);
    trim.Button(u"cmdCalPointLow", u"Point Low Trim");
    trim.Button(u"cmdCalPointHigh", u"Point High Trim");
    trim.Button(u"cmdCalTemp", u"Temperature Trim");
    trim.Button(u"cmd4mA", u"4mA Trim");
    trim.Button(u"cmd20mA", u"20mA Trim");

    PageBuilder sensorTrim(form, AddPage(form, u"frmSensorTrim", 11), own, 1800, kUnitColumns);
    // The title and the caption of the next field start out blank. They have fixed label numbers,
    // 133 and 123, instead of numbers drawn from `own`, so that code can find them and set their
    // text.
    sensorTrim.Title(133, u"");
    sensorTrim.NamedField(123, u"", 35, 117, true);
    // Label 136 is the caption, 67 the box and 137 the label for the unit.
    sensorTrim.NamedField(136, u"New Value", 67, 137, false);

    PageBuilder withReference(form, AddPage(form, u"frmMethWithReference", 12), own, 1800, kUnitColumns);
    withReference.Title(135, u"");
    // The unit stands in label 118 instead of a fixed text, so it can change with the temperature
    // unit in use.
    withReference.FieldWithUnitLabel(66, u"Temperature", 118);

    PageBuilder maintenance(form, AddPage(form, u"frmMaintenance", 13), own);
    maintenance.Button(u"cmdLoopTest", u"Loop Test");
    maintenance.Button(u"cmdDeviceReset", u"Device Reset");
    // Added with index 0, as an element of a control array, unlike the two buttons before it; a
    // lookup has to give the index as well.
    maintenance.Button(u"cmdRestoreFactoryTrim", 0, u"Restore Factory Trim");

    PageBuilder loopTest(form, AddPage(form, u"frmLoopTest", 14), own);
    // Loop current is always in mA, so its unit is a fixed text and needs no label number.
    loopTest.FieldWithUnit(69, u"Loop Current", u"mA", true);
    loopTest.Option(u"Op4mA", u"4 mA");
    loopTest.Option(u"Op8mA", u"8 mA");
    loopTest.Option(u"Op12mA", u"12 mA");
    loopTest.Option(u"Op16mA", u"16 mA");
    loopTest.Option(u"Op20mA", u"20 mA");
    loopTest.Option(u"OpOther", u"Other");
    loopTest.FieldWithUnit(68, u"Other Value", u"mA");
}

// Current and percentage have fixed units. The four variables get numbered unit labels (43, 38, 15
// and 10) because their units are only known at run time. These are label numbers, not boxes: box
// 43 is the upper limit on the table page.
void AddObservePage(ui::Form& form, int& own)
{
    PageBuilder observe(form, AddPage(form, u"frmObserve", 15), own, 1800, kUnitColumns);
    observe.FieldWithUnit(77, u"Loop Current", u"mA", true);
    observe.FieldWithUnit(76, u"Percent of Range", u"%", true);
    observe.FieldWithUnitLabel(75, u"PV", 43);
    observe.FieldWithUnitLabel(74, u"SV", 38);
    observe.FieldWithUnitLabel(73, u"TV", 15);
    observe.FieldWithUnitLabel(72, u"QV", 10);
}

/// One status tab: its indicators and their labels, then the legend of two shapes.
struct StatusIndicator
{
    // The indicator's shape number. The numbers are unique over all status tabs, legends included,
    // since the shapes are told apart by number and not by tab.
    int shape;
    std::u16string_view caption;
};

// Builds one tab in a fixed order: picture, indicators, gap, legend. The tab index also serves as
// the index of its picture in `PictArray`, so no two tabs may share one.
void AddStatusTab(ui::Form& form, ui::TabControl& tabs, int tab, std::initializer_list<StatusIndicator> indicators,
                  int alarmShape, int noAlarmShape, int& own)
{
    PageBuilder page(form, ui::Place(tabs, tab), own, 600);
    page.Picture(u"PictArray", tab, {0, 0, 5600, 5600});
    // Only the two legend shapes are given a colour here, as they never change their meaning.
    for (const StatusIndicator& indicator : indicators)
        page.Indicator(indicator.shape, indicator.caption);
    page.Gap();
    page.Indicator(alarmShape, u"Alarm", kAlarmColour);
    page.Indicator(noAlarmShape, u"No Alarm", kNoAlarmColour);
}

void AddDiagnosisPage(ui::Form& form, int& own)
{
    ui::Frame& frame = AddPage(form, u"frmDiagnosis", 16);
    ui::TabControl& tabs = form.Add<ui::TabControl>(u"SSTabDiagnosis", frame);
    tabs.SetGeometry(kTabs);
    // The tabs have to exist before anything is placed on them, and their order here fixes the
    // indexes used below: "HART Status" is 0 and "Max/Min" is 5.
    for (std::u16string_view caption :
         {u"HART Status", u"Device Status", u"Field Status", u"Standard", u"Change Cntr", u"Max/Min"})
        tabs.AddTab(caption);

    // Shapes 0 to 7 stand in the bit order of HART's device status byte, from the lowest bit to
    // the highest. The last two numbers are the legend: 8 for alarm, 9 for no alarm.
    AddStatusTab(form, tabs, 0,
                 {{0, u"PV Out Of Limits"},
                  {1, u"Non PV Out Of Limits"},
                  {2, u"PV Analog Channel Saturated"},
                  {3, u"PV Analog Channel Fixed"},
                  {4, u"More Status Available"},
                  {5, u"Cold Start"},
                  {6, u"Configuration Changed"},
                  {7, u"Device Malfunction"}},
                 8, 9, own);
    // Here the shape numbers fall from top to bottom, and the alarm shape (11) is the higher of
    // the legend's two, not the lower as on the first tab. The place in the call decides the
    // meaning, not the size of the number.
    AddStatusTab(form, tabs, 1, {{15, u"Trim missing"}, {14, u"DAC Failure"}, {13, u"ADC Failure"}}, 11, 10, own);
    AddStatusTab(form, tabs, 2,
                 {{23, u"Maintenance Required"}, {22, u"Device Variable Alert"}, {21, u"Critical Power Failure"}}, 16,
                 12, own);
    // The same falling pattern, 31 down to 25, with 18 as the alarm shape and 17 as the other.
    AddStatusTab(form, tabs, 3,
                 {{31, u"Simulation active"},
                  {30, u"Non-Volatile memory failure"},
                  {29, u"Volatile memory error"},
                  {28, u"Watchdog reset executed"},
                  {27, u"Voltage conditions out of range"},
                  {26, u"Environmental conditions out of range"},
                  {25, u"Electronic failure"}},
                 18, 17, own);

    // This tab shows numbers instead of indicators, so it is built directly and not by
    // AddStatusTab. It still has to add its own picture, with the tab's index.
    PageBuilder counters(form, ui::Place(tabs, 4), own, 300);
    counters.Picture(u"PictArray", 4, {0, 0, 5600, 5600});
    counters.Field(37, u"Scale", true);
    counters.Field(40, u"Function", true);
    counters.Field(46, u"4 mA Trim", true);
    counters.Field(57, u"20 mA Trim", true);
    counters.Field(58, u"User Trim", true);
    counters.Field(59, u"Fail Safe", true);
    counters.Field(60, u"Sensor Type", true);
    counters.Field(61, u"Temperature Trim", true);
    counters.Field(62, u"Damping", true);
    counters.Field(63, u"Cold Junction", true);
    counters.Field(64, u"Multidrop", true);
    counters.Field(65, u"Van Dusen", true);
    counters.Button(u"cmdResetCounter", u"Reset");

    // Short captions: room for the longest unit names inside the tab.
    PageBuilder maxMin(form, ui::Place(tabs, 5), own, 300, {1600, 1500, 1700});
    maxMin.Picture(u"PictArray", 5, {0, 0, 5600, 5600});
    // Boxes and labels are numbered apart. Label 75 is the unit of the smallest PV here, while box
    // 75 is the live PV on the observe page; below, box 86 and label 86 happen to stand side by
    // side.
    maxMin.FieldWithUnitLabel(85, u"Min PV", 75);
    maxMin.FieldWithUnitLabel(86, u"Max PV", 86);
    maxMin.FieldWithUnitLabel(83, u"Min SV", 87);
    maxMin.FieldWithUnitLabel(84, u"Max SV", 88);
}

// Returns the form it was given so that the constructor can run it inside its first initialiser.
// It adds controls each time it is called, so it belongs to one run per form.
ui::Form& AddControls(ui::Form& form)
{
    int own = 200; // the next label index of our own
    // Comes before the pages. It has to supply what no page adds but the constructor looks up: the
    // tree view, the Back and Write buttons, the status bar and the seven timers named here.
    AddFrameOfTheForm(form, {u"TimerInit", u"TimerObserve", u"TimerDiagnosis", u"TimerReadTemperature",
                             u"TimerReadCalTemperature", u"TimerReadCurrent", u"TimerReadAfterWrite"});
    AddInformationPages(form, own);
    AddConfigurationPages(form, own);
    AddCommandPages(form, own);
    AddObservePage(form, own);
    AddDiagnosisPage(form, own);
    return form;
}

} // namespace

// Members are initialised in the order of their declaration, not of this list, so `form` must stay
// declared before the references: its initialiser creates the controls that all the others look
// up. The members are references into the target form, which therefore has to outlive this object.
CTransmitterForm::CTransmitterForm(ui::Form& target)
    : form(AddControls(target)), TreeView(form.Get<ui::TreeView>(u"TreeView")),
      cmdBack(form.Get<ui::CommandButton>(u"cmdBack")),
      cmdWriteParameter(form.Get<ui::CommandButton>(u"cmdWriteParameter")),
      StatusBar(form.Get<ui::StatusBar>(u"StatusBar")), SSTabDiagnosis(form.Get<ui::TabControl>(u"SSTabDiagnosis")),
      cmdCalPointLow(form.Get<ui::CommandButton>(u"cmdCalPointLow")),
      cmdCalPointHigh(form.Get<ui::CommandButton>(u"cmdCalPointHigh")),
      cmbPVUnitsFamily(form.Get<ui::ComboBox>(u"cmbPVUnitsFamily")), cmbPVUnits(form.Get<ui::ComboBox>(u"cmbPVUnits")),
      cmbUnitTableFamily(form.Get<ui::ComboBox>(u"cmbUnitTableFamily")),
      cmbUnitTable(form.Get<ui::ComboBox>(u"cmbUnitTable")), dateBox(form.Get<ui::TextBox>(u"txtParameter", 51)),
      TimerInit(form.Get<ui::Timer>(u"TimerInit")), TimerObserve(form.Get<ui::Timer>(u"TimerObserve")),
      TimerDiagnosis(form.Get<ui::Timer>(u"TimerDiagnosis")),
      TimerReadTemperature(form.Get<ui::Timer>(u"TimerReadTemperature")),
      TimerReadCalTemperature(form.Get<ui::Timer>(u"TimerReadCalTemperature")),
      TimerReadCurrent(form.Get<ui::Timer>(u"TimerReadCurrent")),
      TimerReadAfterWrite(form.Get<ui::Timer>(u"TimerReadAfterWrite"))
{}

// Takes the frame names given to AddPage above, such as "frmObserve". It can be const and still
// hand out a changeable frame because the form is not owned by value here.
ui::Frame& CTransmitterForm::PageFrame(std::u16string_view name) const
{
    return form.Get<ui::Frame>(name);
}
