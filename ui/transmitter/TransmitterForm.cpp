// The transmitter form's controls, page by page.
#include "ui/transmitter/TransmitterForm.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/Label.h"
#include "platform/ui/OptionButton.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Shape.h"

#include <initializer_list>

namespace {

// Layout in twips: the form is 10695 wide and 7965 high.
constexpr ui::Geometry kFormHeader{0, 0, 10695, 1130};
constexpr ui::Geometry kNavigationArea{0, 1140, 3195, 5950};
constexpr ui::Geometry kTree{120, 200, 2930, 5650};
constexpr ui::Geometry kPageArea{3160, 1140, 7530, 5950};
constexpr ui::Geometry kDevicePicture{200, 200, 1455, 1695};
constexpr ui::Geometry kButtonBar{0, 7200, 10695, 495};
constexpr ui::Geometry kBackButton{8400, 7240, 975, 360};
constexpr ui::Geometry kWriteButton{9480, 7240, 975, 360};
constexpr ui::Geometry kStatusBar{0, 7590, 10695, 375};
constexpr ui::Geometry kTabs{1800, 200, 5600, 5600};

constexpr ui::Colour kAlarmColour = 0x0000FF;   // red
constexpr ui::Colour kNoAlarmColour = 0x400000; // dark blue

/// Adds a page's controls in rows: a caption label at the left, the field to its
/// right and, where given, a unit label after it. Labels the code never names get
/// indices of their own, from 200 up, clear of every index the code uses.
class PageBuilder
{
public:
    PageBuilder(ui::Form& form, ui::Place place, int& nextOwnLabel, int left = 1800)
        : m_form(form), m_place(place), m_nextOwnLabel(nextOwnLabel), m_left(left)
    {}

    /// A caption of our own and text box `index`.
    ui::TextBox& Field(int index, std::u16string_view caption, bool readOnly = false)
    {
        OwnLabel(caption, LabelAt());
        return Box(index, readOnly);
    }
    /// As Field, with a unit label of our own after the box.
    ui::TextBox& FieldWithUnit(int index, std::u16string_view caption, std::u16string_view unit, bool readOnly = false)
    {
        OwnLabel(unit, UnitAt());
        return Field(index, caption, readOnly);
    }
    /// A caption of our own, text box `index` and the unit label `unitLabel` (captioned by a view).
    ui::TextBox& FieldWithUnitLabel(int index, std::u16string_view caption, int unitLabel, bool readOnly = true)
    {
        AddLabel(unitLabel, u"", UnitAt());
        return Field(index, caption, readOnly);
    }
    /// Label `captionLabel` (the code names it) and text box `index`.
    ui::TextBox& NamedField(int captionLabel, std::u16string_view caption, int index, bool readOnly)
    {
        AddLabel(captionLabel, caption, LabelAt());
        return Box(index, readOnly);
    }
    /// As NamedField, with the unit label `unitLabel` (captioned by a view) after the box.
    ui::TextBox& NamedField(int captionLabel, std::u16string_view caption, int index, int unitLabel, bool readOnly)
    {
        AddLabel(unitLabel, u"", UnitAt());
        return NamedField(captionLabel, caption, index, readOnly);
    }
    ui::ComboBox& Combo(std::u16string_view name, std::u16string_view caption, bool enabled = true)
    {
        OwnLabel(caption, LabelAt());
        ui::ComboBox& combo = m_form.Add<ui::ComboBox>(std::u16string(name), m_place);
        combo.SetGeometry(FieldAt());
        combo.SetEnabled(enabled);
        NextRow();
        return combo;
    }
    /// A label the code names, alone on its row (a title or a caption).
    ui::Label& Title(int index, std::u16string_view caption)
    {
        ui::Label& label = AddLabel(index, caption, {m_left, Top(), 5200, 285});
        NextRow();
        return label;
    }
    ui::CommandButton& Button(std::u16string_view name, std::u16string_view caption)
    {
        return PlaceButton(m_form.Add<ui::CommandButton>(std::u16string(name), m_place), caption);
    }
    ui::CommandButton& Button(std::u16string_view name, int index, std::u16string_view caption)
    {
        return PlaceButton(m_form.Add<ui::CommandButton>(std::u16string(name), index, m_place), caption);
    }
    ui::OptionButton& Option(std::u16string_view name, std::u16string_view caption)
    {
        ui::OptionButton& option = m_form.Add<ui::OptionButton>(std::u16string(name), m_place);
        option.SetCaption(caption);
        option.SetGeometry({m_left, Top(), 2000, 285});
        NextRow();
        return option;
    }
    /// A status indicator and the label beside it.
    void Indicator(int index, std::u16string_view caption, ui::Colour colour = 0)
    {
        ui::Shape& shape = m_form.Add<ui::Shape>(u"ShapeDiagnosis", index, m_place);
        shape.SetGeometry({m_left, Top(), 240, 240});
        if (colour != 0)
        {
            shape.SetFillColour(colour);
            shape.SetBorderColour(colour);
            shape.SetBackColour(colour);
        }
        OwnLabel(caption, {m_left + 400, Top(), 4000, 285});
        NextRow();
    }
    /// A picture of the control array `name`.
    void Picture(std::u16string_view name, int index, const ui::Geometry& geometry)
    {
        m_form.Add<ui::Picture>(std::u16string(name), index, m_place).SetGeometry(geometry);
    }
    /// Leaves a row free.
    void Gap() { NextRow(); }

private:
    static constexpr int kRowPitch = 330;
    static constexpr int kFirstRow = 240;

    int Top() const { return kFirstRow + m_row * kRowPitch; }
    ui::Geometry LabelAt() const { return {m_left, Top(), 2400, 285}; }
    ui::Geometry FieldAt() const { return {m_left + 2500, Top(), 2300, 285}; }
    ui::Geometry UnitAt() const { return {m_left + 4900, Top(), 700, 285}; }
    void NextRow() { ++m_row; }

    ui::Label& AddLabel(int index, std::u16string_view caption, const ui::Geometry& geometry)
    {
        ui::Label& label = m_form.Add<ui::Label>(u"lbArray", index, m_place);
        label.SetCaption(caption);
        label.SetGeometry(geometry);
        return label;
    }
    void OwnLabel(std::u16string_view caption, const ui::Geometry& geometry)
    {
        AddLabel(m_nextOwnLabel++, caption, geometry);
    }
    ui::TextBox& Box(int index, bool readOnly)
    {
        ui::TextBox& box = m_form.Add<ui::TextBox>(u"txtParameter", index, m_place);
        box.SetGeometry(FieldAt());
        box.SetLocked(readOnly);
        NextRow();
        return box;
    }
    ui::CommandButton& PlaceButton(ui::CommandButton& button, std::u16string_view caption)
    {
        button.SetCaption(caption);
        button.SetGeometry({m_left, Top(), 2400, 360});
        m_row += 2;
        return button;
    }

    ui::Form& m_form;
    ui::Place m_place;
    int& m_nextOwnLabel;
    int m_left;
    int m_row = 0;
};

/// Adds page frame `name`, hidden unless `visible`, with its device picture `PictLQT(picture)`.
ui::Frame& AddPage(ui::Form& form, std::u16string_view name, int picture, bool visible = false)
{
    ui::Frame& frame = form.Add<ui::Frame>(std::u16string(name));
    frame.SetGeometry(kPageArea);
    form.Add<ui::Picture>(u"PictLQT", picture, frame).SetGeometry(kDevicePicture);
    frame.SetVisible(visible);
    return frame;
}

void AddInformationPages(ui::Form& form, int& own)
{
    PageBuilder info(form, AddPage(form, u"frmInfo", 0, true), own);
    info.Field(0, u"Tag");
    info.Field(1, u"Long Tag");
    info.Field(2, u"Descriptor");
    info.Field(3, u"Message");
    info.Field(51, u"Date");
    info.Field(6, u"Final Assembly");
    info.Field(5, u"Polling Address", true);
    info.Field(9, u"DeviceSerialNumber", true);
    info.Field(10, u"Ordering Code", true);

    PageBuilder hart(form, AddPage(form, u"frmInfoHart", 1), own);
    hart.Field(11, u"Manufacturer", true);
    hart.Field(12, u"Device Type", true);
    hart.Field(13, u"Device Profile", true);
    hart.Field(14, u"Private Label Distributor", true);
    hart.Field(15, u"Physical Signal", true);
    hart.Field(16, u"Universal Revision", true);
    hart.Field(17, u"Transmitter Revision", true);
    hart.Field(19, u"Hardware Revision", true);
    hart.Field(21, u"Software Version", true);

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
    range.Combo(u"cmbPVUnitsFamily", u"Unit Family");
    range.Combo(u"cmbPVUnits", u"Unit");
    range.Combo(u"cmbLoopAlarm", u"Safe Position");
    range.Button(u"cmdUpperWithRef", u"URV (20 mA) With Ref...");
    range.Button(u"cmdLowerWithRef", u"LRV (4 mA) With Ref...");
    range.Button(u"cmdChangeUnit", u"Change Unit");

    PageBuilder sensor(form, AddPage(form, u"frmConf_Sensor", 4), own);
    sensor.Combo(u"cmbSnsType", u"Sensor Type");
    sensor.Combo(u"cmbSnsConnection", u"Sensor Connection");
    sensor.Combo(u"cmbColdJunction", u"Cold Junction");
    // Shown only for a fixed cold-junction value.
    sensor.NamedField(98, u"Manual CJC Value", 4, false).SetVisible(false);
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
    constexpr int kX[] = {18, 48, 49, 50, 81};
    constexpr int kY[] = {52, 53, 54, 55, 56};
    constexpr std::u16string_view kXCaptions[] = {u"X0", u"X1", u"X2", u"X3", u"X4"};
    constexpr std::u16string_view kYCaptions[] = {u"Y0", u"Y1", u"Y2", u"Y3", u"Y4"};
    for (int point = 0; point < 5; ++point)
        table.Field(kX[point], kXCaptions[point]);
    for (int point = 0; point < 5; ++point)
        table.Field(kY[point], kYCaptions[point]);

    PageBuilder display(form, AddPage(form, u"frmConf_Display", 7), own);
    display.Combo(u"cmbIntegralMeter", u"Integral Meter", false);
    display.Combo(u"cmbFirstvar", u"First  Var");
    display.Combo(u"cmbSecondVar", u"Second Var");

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
    PageBuilder trim(form, AddPage(form, u"frmTrim", 10), own);
    trim.Button(u"cmdCalPointLow", u"Point Low Trim");
    trim.Button(u"cmdCalPointHigh", u"Point High Trim");
    trim.Button(u"cmdCalTemp", u"Temperature Trim");
    trim.Button(u"cmd4mA", u"4mA Trim");
    trim.Button(u"cmd20mA", u"20mA Trim");

    PageBuilder sensorTrim(form, AddPage(form, u"frmSensorTrim", 11), own);
    sensorTrim.Title(133, u"");
    sensorTrim.NamedField(123, u"", 35, 117, true);
    sensorTrim.NamedField(136, u"New Value", 67, 137, false);

    PageBuilder withReference(form, AddPage(form, u"frmMethWithReference", 12), own);
    withReference.Title(135, u"");
    withReference.FieldWithUnitLabel(66, u"Temperature", 118);

    PageBuilder maintenance(form, AddPage(form, u"frmMaintenance", 13), own);
    maintenance.Button(u"cmdLoopTest", u"Loop Test");
    maintenance.Button(u"cmdDeviceReset", u"Device Reset");
    maintenance.Button(u"cmdRestoreFactoryTrim", 0, u"Restore Factory Trim");

    PageBuilder loopTest(form, AddPage(form, u"frmLoopTest", 14), own);
    loopTest.FieldWithUnit(69, u"Loop Current", u"mA", true);
    loopTest.Option(u"Op4mA", u"4 mA");
    loopTest.Option(u"Op8mA", u"8 mA");
    loopTest.Option(u"Op12mA", u"12 mA");
    loopTest.Option(u"Op16mA", u"16 mA");
    loopTest.Option(u"Op20mA", u"20 mA");
    loopTest.Option(u"OpOther", u"Other");
    loopTest.FieldWithUnit(68, u"Other Value", u"mA");
}

void AddObservePage(ui::Form& form, int& own)
{
    PageBuilder observe(form, AddPage(form, u"frmObserve", 15), own);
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
    int shape;
    std::u16string_view caption;
};

void AddStatusTab(ui::Form& form, ui::TabControl& tabs, int tab, std::initializer_list<StatusIndicator> indicators,
                  int alarmShape, int noAlarmShape, int& own)
{
    PageBuilder page(form, ui::Place(tabs, tab), own, 600);
    page.Picture(u"PictArray", tab, {0, 0, 5600, 5600});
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
    for (std::u16string_view caption :
         {u"HART Status", u"Device Status", u"Field Status", u"Standard", u"Change Cntr", u"Max/Min"})
        tabs.AddTab(caption);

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
    AddStatusTab(form, tabs, 1, {{15, u"Trim missing"}, {14, u"DAC Failure"}, {13, u"ADC Failure"}}, 11, 10, own);
    AddStatusTab(form, tabs, 2,
                 {{23, u"Maintenance Required"}, {22, u"Device Variable Alert"}, {21, u"Critical Power Failure"}}, 16,
                 12, own);
    AddStatusTab(form, tabs, 3,
                 {{31, u"Simulation active"},
                  {30, u"Non-Volatile memory failure"},
                  {29, u"Volatile memory error"},
                  {28, u"Watchdog reset executed"},
                  {27, u"Voltage conditions out of range"},
                  {26, u"Environmental conditions out of range"},
                  {25, u"Electronic failure"}},
                 18, 17, own);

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

    PageBuilder maxMin(form, ui::Place(tabs, 5), own, 300);
    maxMin.Picture(u"PictArray", 5, {0, 0, 5600, 5600});
    maxMin.FieldWithUnitLabel(85, u"Min PV", 75);
    maxMin.FieldWithUnitLabel(86, u"Max PV", 86);
    maxMin.FieldWithUnitLabel(83, u"Min SV", 87);
    maxMin.FieldWithUnitLabel(84, u"Max SV", 88);
}

/// Everything outside the pages: header, navigation, button bar, status bar, timers.
void AddFrameOfTheForm(ui::Form& form)
{
    form.Add<ui::Picture>(u"PictHeader").SetGeometry(kFormHeader);

    ui::Frame& navigation = form.Add<ui::Frame>(u"frmTreeView");
    navigation.SetGeometry(kNavigationArea);
    ui::ImageList& icons = form.Add<ui::ImageList>(u"imlicons", navigation);
    for (std::u16string_view key : {u"window_list", u"forward2", u"konqueror8"})
        icons.AddImage(key);
    ui::TreeView& tree = form.Add<ui::TreeView>(u"TreeView", navigation);
    tree.SetGeometry(kTree);
    tree.SetImageList(&icons);
    for (std::u16string_view timer : {u"TimerInit", u"TimerObserve", u"TimerDiagnosis", u"TimerReadTemperature",
                                      u"TimerReadCalTemperature", u"TimerReadCurrent", u"TimerReadAfterWrite"})
        form.Add<ui::Timer>(std::u16string(timer), navigation);

    form.Add<ui::Picture>(u"PictureMain").SetGeometry(kPageArea);
    form.Add<ui::Picture>(u"PictArray", 10).SetGeometry(kButtonBar);
    ui::CommandButton& back = form.Add<ui::CommandButton>(u"cmdBack");
    back.SetCaption(u"Back");
    back.SetGeometry(kBackButton);
    back.SetEnabled(false);
    ui::CommandButton& write = form.Add<ui::CommandButton>(u"cmdWriteParameter");
    write.SetCaption(u"Write");
    write.SetGeometry(kWriteButton);

    ui::StatusBar& status = form.Add<ui::StatusBar>(u"StatusBar");
    status.SetGeometry(kStatusBar);
    status.AddPanel(u"Disconnected");
    for (int panel = 2; panel <= 4; ++panel)
        status.AddPanel();
}

ui::Form& AddControls(ui::Form& form)
{
    int own = 200; // the next label index of our own
    AddFrameOfTheForm(form);
    AddInformationPages(form, own);
    AddConfigurationPages(form, own);
    AddCommandPages(form, own);
    AddObservePage(form, own);
    AddDiagnosisPage(form, own);
    return form;
}

} // namespace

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

ui::Frame& CTransmitterForm::PageFrame(std::u16string_view name) const
{
    return form.Get<ui::Frame>(name);
}

void CTransmitterForm::Refill(ui::ComboBox& combo, std::span<const std::u16string_view> items)
{
    combo.Clear();
    for (std::u16string_view item : items)
        combo.AddItem(item);
}
