// The converter form's controls, page by page.
#include "ui/converter/ConverterForm.h"

#include "ui/common/FormLayout.h"

namespace {

using namespace FormLayout;

// Fills an empty form and then binds the references of CConverterForm to the controls it made.
// AddControls adds the frame of the form with its timers first, then three helpers add the pages
// and hand on one counter, `own`, for labels without a fixed index. The control's handlers and
// lists find these controls again by the same names and indexes, so a rename or a new number here
// has to be made there too.
constexpr ui::Colour kWhite = 0xFFFFFF;

void AddInformationPages(ui::Form& form, int& own)
{
    PageBuilder info(form, AddPage(form, u"frmInfoGeneral", 0, true), own, 1800, kLongTextColumns);
    info.Field(0, u"Tag");
    info.Field(1, u"Long Tag");
    info.Field(2, u"Descriptor");
    info.Field(3, u"Message");
    // The first argument is the index within txtParameter, not a position on the page. The date
    // sits between 3 and 5 but keeps 51, because CConverterUserCntrl::DateText reads
    // txtParameter(51).
    info.Field(51, u"Date");
    info.Field(5, u"Polling Address", true);
    info.Field(6, u"Final Assembly");
    info.Field(4, u"Device Serial Number", true);
    info.Field(11, u"Ordering Code", true);
    info.Field(98, u"", true).SetVisible(false);

    PageBuilder hart(form, AddPage(form, u"frmInfoHart", 1), own, 1800, kNameColumns);
    hart.Field(8, u"Manufacturer", true);
    hart.Field(12, u"Device Type", true);
    hart.Field(14, u"Private Label", true);
    hart.Field(13, u"Device Profile", true);
    hart.Field(15, u"Physical Signal", true);
    hart.Field(16, u"Hart Univ Rev", true);
    hart.Field(17, u"XMTR Rev", true);
    hart.Field(19, u"Hardware Rev", true);
    hart.Field(7, u"Software Version", true);
}

// The tree reaches these pages under other captions: "HART " with a trailing blank shows
// frmConfiguration, and "Configuration" shows frmSubDevice. The combo names must equal those in
// ConverterLists::FixedLists, since FillLists looks up each box by that name.
void AddConfigurationPages(ui::Form& form, int& own)
{
    PageBuilder hart(form, AddPage(form, u"frmConfiguration", 2), own);
    hart.Combo(u"cmbCurrentMode", u"Loop Current Mode");
    hart.Field(18, u"Req. Preambles", true);
    hart.Combo(u"cmbRespPreambles", u"Resp. Preambles");
    hart.Combo(u"cmbWriteProtect", u"Write Protect");
    hart.Combo(u"cmbOutSafePoint", u"Out Safe Point");
    hart.Button(u"cmdEnableMaster", u"Enable NDC60 Master");
    // The polling address the page's write sends back; the user never sees it.
    const int addressLabel = own;
    hart.Field(47, u"Device Address").SetVisible(false);
    // Box and caption are separate controls, so each is hidden by itself. The caption's index
    // comes from `own`, which is why it was saved before the call to Field; a literal number would
    // go stale once an earlier page gained a label.
    form.Get<ui::Label>(u"lbArray", addressLabel).SetVisible(false);

    PageBuilder sub(form, AddPage(form, u"frmSubDevice", 3), own);
    sub.Field(22, u"Sub-Device Addr");
    sub.Combo(u"cmbSubDevVar1Code", u"Sub-Device Var1 Code");
    sub.Combo(u"cmbPVRangeUnit", u"PV Range Unit");
    sub.Field(20, u"PV URV");
    sub.Field(24, u"PV LRV");
}

void AddCommandPages(ui::Form& form, int& own)
{
    PageBuilder counters(form, AddPage(form, u"frmChangeCounters", 4), own);
    counters.Field(29, u"Multidrop", true);
    counters.Field(30, u"PV Range", true);
    counters.Field(21, u"Sub Device Addr", true);
    counters.Field(31, u"Sub Device Var Code", true);
    counters.Field(32, u"Sofw. Write Protect", true);
    counters.Button(u"cmdResetChangeCounters", u"Reset Change Counters");

    PageBuilder maintenance(form, AddPage(form, u"frmMaintenance", 5), own);
    maintenance.Button(u"cmdMasterReset", u"Master Reset");
    maintenance.Button(u"cmdChangeCounters", u"Change Counters");
    maintenance.Button(u"cmdLoopTest", u"Loop Test");

    PageBuilder loopTest(form, AddPage(form, u"frmLoopTest", 6), own);
    // This heading takes its index from the counter, and the increment leaves the next one free
    // for the fields below.
    loopTest.Title(own++, u"Loop Test");
    loopTest.FieldWithUnit(69, u"Current", u"mA", true);
    loopTest.Option(u"Op4mA", u"4 mA");
    loopTest.Option(u"Op8mA", u"8 mA");
    loopTest.Option(u"Op12mA", u"12 mA");
    loopTest.Option(u"Op16mA", u"16 mA");
    loopTest.Option(u"Op20mA", u"20 mA");
    loopTest.Option(u"OpOther", u"Other");
    loopTest.FieldWithUnit(68, u"", u"mA");

    PageBuilder trim(form, AddPage(form, u"frmTrim", 7), own);
    trim.Button(u"cmd4mA", u"Current (4 mA)");
    trim.Button(u"cmd20mA", u"Current (20 mA)");

    PageBuilder trimCurrent(form, AddPage(form, u"frmTrimCurrent", 8), own);
    // Fixed at 133, below the counter's start of 200, because both trims share this page and
    // OnCurrentTrimClick sets lbArray(133) to "4 mA" or "20 mA" before showing it.
    trimCurrent.Title(133, u"4 mA");
    trimCurrent.FieldWithUnit(35, u"Current", u"mA", true);
    trimCurrent.FieldWithUnit(67, u"Trim Current", u"mA");
}

ui::Form& AddControls(ui::Form& form)
{
    int own = 200; // the next label index of our own
    AddFrameOfTheForm(form, {u"TimerInit", u"TimerReadAfterWrite", u"TimerReadCurrent"});
    AddInformationPages(form, own);
    AddConfigurationPages(form, own);
    AddCommandPages(form, own);
    // The converter's pages are white.
    for (std::u16string_view page : CConverterForm::kPageFrames)
        form.Get<ui::Frame>(page).SetBackColour(kWhite);
    return form;
}

} // namespace

// Members are initialised in the order the class declares them, so `form` must stay declared
// first: its initialiser adds the controls that the lookups after it need.
CConverterForm::CConverterForm(ui::Form& target)
    : form(AddControls(target)), TreeView(form.Get<ui::TreeView>(u"TreeView")),
      cmdBack(form.Get<ui::CommandButton>(u"cmdBack")),
      cmdWriteParameter(form.Get<ui::CommandButton>(u"cmdWriteParameter")),
      StatusBar(form.Get<ui::StatusBar>(u"StatusBar")), TimerInit(form.Get<ui::Timer>(u"TimerInit")),
      TimerReadCurrent(form.Get<ui::Timer>(u"TimerReadCurrent")),
      TimerReadAfterWrite(form.Get<ui::Timer>(u"TimerReadAfterWrite"))
{}

ui::Frame& CConverterForm::PageFrame(std::u16string_view name) const
{
    return form.Get<ui::Frame>(name);
}
