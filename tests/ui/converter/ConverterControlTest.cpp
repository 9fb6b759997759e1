// The converter control: the connection step and the routing of the answers,
// the tree's pages with their reads and the release of a fixed current, the
// loop-current poll and the re-read after a write, the views filled from their
// answers and the response codes, and the release of a fixed current on closing.
#include "tests/ui/converter/ConverterDevicePart.h"
#include "tests/ui/transmitter/ControlHarness.h"

#include "ui/converter/ConverterUserCntrl.h"

#include "ui/common/mFunctionsHART.h"

#include "framework/documents/ViewDataDocument.h"
#include "framework/documents/ViewDataRequest.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Opens two setters of the control's base class to the tests through public using declarations, so
// a test can put the control into the fixed-current state or onto a named page without going
// through a page's buttons. Bind is empty because nothing here needs the frame thread it is
// handed.
template <class Build>
class CTestConverterControl : public CConverterUserCntrlClass<Build>
{
public:
    void Bind(CFrameThread&) {}
    using CUserCntrlBase::SetFixedCurrentActive;
    using CUserCntrlBase::SetPageName;
};

using Harness = ControlHarness<PrjCNV40DTM, CTestConverterControl<PrjCNV40DTM>>;

/// One value of an answer: its tag and its text.
using Value = std::pair<std::u16string, std::u16string>;

// Builds the document a device answer arrives in, one ControlData entry for each pair, in the
// order given. A test leaves a tag out simply by not listing it, which is how partial answers are
// made.
std::u16string Answer(const std::vector<Value>& values)
{
    CViewDataDocument document;
    for (const auto& [tag, value] : values)
        document.AddControlData(_bstr_t(std::u16string_view(tag)), _bstr_t(std::u16string_view(value)), _bstr_t(u""),
                                true, false);
    return std::u16string(document.GetXML().view());
}

/// Attribute1 of a request's document.
std::u16string FirstAttribute(const Request& request)
{
    // The call to at throws on an empty result, so a request without a first attribute fails the
    // test instead of comparing garbage.
    return std::u16string(CViewDataRequest::Read(_bstr_t(std::u16string_view(request.document)), 1).at(0).view());
}

/// The requests as "read 4" / "write 4 00000000" texts.
std::vector<std::string> Texts(const std::vector<Request>& requests)
{
    std::vector<std::string> texts;
    // Reads are reduced to their group because a read can carry the attributes of an earlier
    // write, which say nothing about what is read. A write keeps its first attribute, since that
    // tells a release of the current (00000000) from a write that sets one.
    for (const Request& request : requests)
        texts.push_back(request.write ? "write " + Narrow(request.group) + " " + Narrow(FirstAttribute(request))
                                      : "read " + Narrow(request.group));
    return texts;
}

// ---- Connection and dispatch ---------------------------------------------------

TEST(ConverterControlTest, TheFirstOnlineNoticeReadsTheInformationOnceAndShowsIt)
{
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    // The start-up read is expected once this time has passed on the harness clock, so the clock
    // has to be moved before the requests are compared.
    control.Advance(1200);
    EXPECT_EQ(Texts(control.Requests()), std::vector<std::string>{"read 1"}) << "the start-up read";
    // Drops the start-up read from the log. Without this the online notice further down would seem
    // to have sent two reads, and the check for exactly one would fail.
    control.Dtm().Log().Clear();
    // Both reasons carry a value that reason 400 would put into box 22. A notice routed to the
    // wrong view would therefore show up as "9" in that box.
    for (LONG reason : {UpdateReason::ViewNotice, LONG{700}})
        control.Notice(reason, Answer({{u"Poll Address", u"9"}}));
    EXPECT_EQ(control.Panel(4), u"") << "a reason without a view leaves the panel";
    EXPECT_EQ(control.Get([](auto& c) { return c.Form().template Get<ui::TextBox>(u"txtParameter", 22).Text(); }), u"")
        << "and fills nothing";

    // The start-up read does not count as the information read of the connection: going online
    // sends read 1 again and announces it in panel 4.
    control.Notice(UpdateReason::OnlineState, kOnline);
    EXPECT_EQ(Texts(control.Requests()), std::vector<std::string>{"read 1"});
    EXPECT_EQ(control.Panel(4), u"Reading Xmtr Data...");
    EXPECT_EQ(control.Panel(1), u"Connected");
    control.Notice(UpdateReason::OnlineState, kOnline);
    EXPECT_EQ(control.Requests().size(), 1u) << "a second online notice reads nothing";

    // An answer leaves the state, clears the activity and fills its page.
    control.Notice(400, Answer({{u"Poll Address", u"7"}}));
    // The value differs from the "9" sent earlier, so the "7" in box 22 can come from this answer
    // alone. Panel 4 goes from the reading text back to empty.
    EXPECT_EQ(control.ConnectionState(), u"Connected");
    EXPECT_EQ(control.Panel(4), u"");
    EXPECT_EQ(control.Get([](auto& c) { return c.Form().template Get<ui::TextBox>(u"txtParameter", 22).Text(); }),
              u"7");
}

TEST(ConverterControlTest, TheFormStartsOnTheInformationPage)
{
    // No Connect or Init here: these are the values the form has before any device or business
    // object plays a part.
    Harness control;
    EXPECT_EQ(control.ShownFrame(), u"frmInfoGeneral");
    EXPECT_EQ(control.Panel(1), u"Disconnected");
    control.OnControl([](auto& c) {
        EXPECT_FALSE(c.Controls().cmdBack.Enabled());
        EXPECT_EQ(c.Form().template Get<ui::Label>(u"lbArray", 133).Caption(), u"4 mA");
        EXPECT_FALSE(c.Form().template Get<ui::TextBox>(u"txtParameter", 47).Visible());
        EXPECT_FALSE(c.Form().template Get<ui::TextBox>(u"txtParameter", 98).Visible());
        EXPECT_EQ(c.PageName(), u"Information");
        EXPECT_EQ(c.Controls().TreeView.NodeCount(), 7);
        // Goes through the form's own list of page frames, so a page added to that list is checked
        // as well. 0xFFFFFF is white whichever way the red and blue bytes are ordered.
        for (std::u16string_view page : CConverterForm::kPageFrames)
            EXPECT_EQ(c.Controls().PageFrame(page).BackColour(), 0xFFFFFFu) << Narrow(page) << " is white";
        // A list index of -1 means that no item is selected, so the unit combo does not suggest a
        // unit before the device has answered.
        EXPECT_EQ(c.Form().template Get<ui::ComboBox>(u"cmbPVRangeUnit").ListIndex(), -1);
    });
}

// ---- The tree ---------------------------------------------------------------------

TEST(ConverterControlTest, EachNodeShowsItsPageAndReadsItsGroup)
{
    struct Row
    {
        std::u16string_view node;
        std::u16string_view frame;
        std::u16string_view pageName;
        std::vector<std::string> requests;
        // Whether the Write button is enabled after the click. It is off on the pages that have
        // nothing to write by themselves, for example the Trim page, where a trim must first be
        // chosen with a button.
        bool writeEnabled;
    };
    // Two node names differ by a trailing space alone: "HART" shows frmInfoHart and reads group 2,
    // while "HART " shows frmConfiguration and reads group 3. Trimming the names would merge the
    // two. Both set the page name "HART", so the page name does not tell them apart either. The
    // seven rows cover the tree's seven nodes.
    const Row rows[] = {
        {u"OnLine Parameterize", u"frmInfoGeneral", u"Information", {"read 1"}, true},
        {u"Information", u"frmInfoGeneral", u"Information", {"read 1"}, true},
        {u"HART", u"frmInfoHart", u"HART", {"read 2"}, false},
        {u"HART ", u"frmConfiguration", u"HART", {"read 3"}, true},
        {u"Configuration", u"frmSubDevice", u"Sub Device", {"read 4"}, true},
        {u"Trim", u"frmTrim", u"Trim", {}, false},
        {u"Maintenance", u"frmMaintenance", u"Maintenance", {}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.node));
        // A new control for each row keeps the requests apart. Connect leaves no request in the
        // log, which is why the Trim and Maintenance rows can expect an empty list.
        Harness control;
        control.Connect();
        ASSERT_TRUE(control.ClickNode(row.node));
        EXPECT_EQ(Narrow(control.ShownFrame()), Narrow(row.frame));
        EXPECT_EQ(Narrow(control.Get([](auto& c) { return c.PageName(); })), Narrow(row.pageName));
        EXPECT_EQ(Texts(control.Requests()), row.requests);
        EXPECT_EQ(control.Get([](auto& c) { return c.Controls().cmdWriteParameter.Enabled(); }), row.writeEnabled);
    }
}

TEST(ConverterControlTest, AConnectedClickLeavesAFixedCurrentOnceAfterItsRead)
{
    // The first click sends its page's read and then write 4 with 00000000, which is the number 0
    // as a 32-bit float and gives the loop current back to the device. The numbers of reads and
    // writes are separate series: read 4 fetches the sub-device page, write 4 sets the current.
    Harness control;
    control.Connect();
    control.OnControl([](auto& c) { c.SetFixedCurrentActive(true); });
    ASSERT_TRUE(control.ClickNode(u"Configuration"));
    // Trim has no read of its own, so a second release would stand out as an extra entry. None
    // comes because the first click has cleared the flag.
    ASSERT_TRUE(control.ClickNode(u"Trim"));
    EXPECT_EQ(Texts(control.Requests()), (std::vector<std::string>{"read 4", "write 4 00000000"}));
    EXPECT_FALSE(control.Get([](auto& c) { return c.FixedCurrentActive(); }));
}

TEST(ConverterControlTest, ADisconnectedClickShowsWhyAndKeepsTheFixedCurrent)
{
    Harness control;
    control.Connect();
    // The control was online before and is now offline, so the click below meets a lost connection
    // with a fixed current still pending.
    control.Notice(UpdateReason::OnlineState, kOffline);
    control.OnControl([](auto& c) { c.SetFixedCurrentActive(true); });
    ASSERT_TRUE(control.ClickNode(u"Information"));
    const std::vector<ui::ShownMessageBox> boxes = control.Get([&](auto&) { return control.Boxes().Shown(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Device is disconnected!");
    EXPECT_EQ(boxes[0].title, u"Communication");
    EXPECT_EQ(boxes[0].icon, ui::MessageBoxIcon::Critical);
    // The refused click leaves no page showing, not even the one that was there before, and no
    // read is sent.
    EXPECT_EQ(control.ShownFrame(), u"");
    EXPECT_TRUE(control.Requests().empty());
    // The flag has to survive the refusal. No release could be sent, and a cleared flag would make
    // the control forget that the device still holds a fixed current.
    EXPECT_TRUE(control.Get([](auto& c) { return c.FixedCurrentActive(); }));
}

// ---- Timers --------------------------------------------------------------------

TEST(ConverterControlTest, TheCurrentIsPolledOnlyWhileConnected)
{
    Harness control;
    // Connect uses up the first online notice, the one that reads the information. When the
    // control comes back online below, the poll is therefore the sole request, and the list can be
    // compared with "read 6" exactly.
    control.Connect();
    control.Notice(UpdateReason::OnlineState, kOffline);
    control.OnControl([](auto& c) {
        // One millisecond makes the first tick due almost at once. The 10 ms that follow give the
        // timer time to fire while the control is offline, and still no read may be sent.
        c.Controls().TimerReadCurrent.SetInterval(1);
        c.Controls().TimerReadCurrent.SetEnabled(true);
    });
    control.Advance(10);
    EXPECT_TRUE(control.Requests().empty());
    // Ticks that fall into the offline time skip the read but leave the timer running, so polling
    // resumes after this notice without anyone enabling it again.
    control.Notice(UpdateReason::OnlineState, kOnline);
    control.Advance(1);
    EXPECT_EQ(Texts(control.Requests()), std::vector<std::string>{"read 6"});
    // The tick that polls also sets the interval to 3000 ms, so a short first interval affects
    // just the first poll.
    EXPECT_EQ(control.Get([](auto& c) { return c.Controls().TimerReadCurrent.Interval(); }), 3000u);
}

TEST(ConverterControlTest, TheReReadFollowsThePageNamedWhenItFires)
{
    // "HART" leads to read 3 although the tree node of that name reads group 2. Two pages share
    // the name, and the one with the enabled Write button is the one filled by group 3, so that is
    // the one to read again after a write. The trim and loop-test names have nothing to re-read.
    const std::pair<std::u16string_view, std::vector<std::string>> rows[] = {
        {u"Information", {"read 1"}},     {u"HART", {"read 3"}}, {u"Sub Device", {"read 4"}},
        {u"Change Counters", {"read 5"}}, {u"Trim 4mA", {}},     {u"Loop Test", {}},
    };
    for (const auto& [page, requests] : rows)
    {
        SCOPED_TRACE(Narrow(page));
        Harness control;
        control.Connect();
        // The name is set directly, without a tree click, so no page read gets into the log. The
        // shown frame stays as Connect left it, which shows that the name and not the frame picks
        // the group.
        control.OnControl([&](auto& c) {
            c.SetPageName(page);
            c.Controls().TimerReadAfterWrite.SetInterval(2000);
            c.Controls().TimerReadAfterWrite.SetEnabled(true);
        });
        // Advances by exactly the interval, enough for one tick. A timer that fired again within
        // that time would add a second read and fail the comparison.
        control.Advance(2000);
        EXPECT_EQ(Texts(control.Requests()), requests);
    }
}

// ---- Views ---------------------------------------------------------------------

/// A control of the form read back: text box `index`, or the selection of `combo`.
struct Target
{
    // Used when combo is empty. Rows that name a combo pass -1 here, which is never looked up.
    int index = -1;
    std::u16string_view combo = {};
};

template <class Control>
std::u16string Read(Control& c, const Target& target)
{
    // A combo name takes precedence over the index. For a combo the text of its selection is read,
    // which the tests expect to be empty when nothing is selected.
    if (target.combo.empty())
        return c.Form().template Get<ui::TextBox>(u"txtParameter", target.index).Text();
    return c.Form().template Get<ui::ComboBox>(target.combo).Text();
}

TEST(ConverterControlTest, ViewsShowWhatTheDeviceAnswered)
{
    struct Row
    {
        const char* name;
        LONG reason;
        std::vector<Value> answer;
        Target target;
        std::u16string shown;
    };
    // Tag, descriptor and date travel as one block, and the view cuts its part out of it. Packed
    // ASCII takes six bits a character, so 8 characters fill 6 bytes and 16 characters fill 12.
    // The last three bytes are day, month and year less 1900: 1F 0C 75 is 31, 12 and 117, shown as
    // 31/12/2017.
    const std::u16string identification =
        mFunctionsHART::EncodePackedAscii(u"TT", 8) + mFunctionsHART::EncodePackedAscii(u"DESC", 16) + u"1F0C75";
    // The same block stands under Tag, Descriptor and Date, so each of the three must be cut at
    // its own offset. The texts are padded to their field width, and the padding is shown: "DESC"
    // comes back with 12 blanks to make 16 characters, "ORD" with 21 to make 24.
    const std::vector<Value> information = {
        {u"Tag", identification},        {u"Long Tag", mFunctionsHART::EncodeAsciiHex(u"LT", 32)},
        {u"Descriptor", identification}, {u"Message", mFunctionsHART::EncodePackedAscii(u"MSG", 32)},
        {u"Polling Address", u"0"},      {u"Final Assembly", u"1"},
        {u"DeviceSerialNumber", u"2"},   {u"Var Ordering Code", mFunctionsHART::EncodeAsciiHex(u"ORD", 24)},
        {u"Date", identification}};
    // One byte holds the hardware revision in its upper five bits and the physical signal in its
    // lower three: 41 is 5 * 8 + 1, so revision 5 and signal 1, Bell 202 Voltage. 44 gives signal
    // 4, Wireless, and 45 gives signal 5, which has no text. The software version is shown as its
    // two hexadecimal digits: 18 is 12 and becomes "1.2", 171 is AB and becomes "A.B".
    const auto hart = [](std::u16string revision, std::u16string software) {
        return std::vector<Value>{{u"Manufacturer Id", u"27413"},
                                  {u"Device Type", u"53921"},
                                  {u"Device Profile", u"1"},
                                  {u"Private Label Distributor", u"27413"},
                                  {u"Universal Revision", u"7"},
                                  {u"Transmitter Revision", u"1"},
                                  {u"Hardware Revision", std::move(revision)},
                                  {u"Software Version", std::move(software)}};
    };
    // The answer gives decimal numbers, while the control writes hexadecimal ones: 239 is EF, the
    // code of "Last Value". A response preamble count of 10 lies outside the combo's items 5 to 9
    // and leaves it without a selection.
    const auto configuration = [](std::u16string request, std::u16string response) {
        return std::vector<Value>{{u"Req Preambles", std::move(request)},
                                  {u"Resp Preambles", std::move(response)},
                                  {u"Out Safe Point", u"239"},
                                  {u"Write Protect", u"1"},
                                  {u"CurrentMode", u"0"},
                                  {u"Polling_Address", u"3"}};
    };
    // Variable code 129 is hexadecimal 81 and is shown as "SV", whereas a plain code such as 30 is
    // shown as the number itself. Range values are shown with two decimals, and an empty one
    // counts as zero: "-5.5" gives "-5.50" and "" gives "0.00".
    const auto sub = [](std::u16string variable, std::u16string unit, std::u16string upper) {
        return std::vector<Value>{{u"Poll Address", u"1"},
                                  {u"Var Code 1", std::move(variable)},
                                  {u"PV Range Unit", std::move(unit)},
                                  {u"PV URV", std::move(upper)},
                                  {u"PV LRV", u"0"}};
    };
    // Reason 600 feeds two pages, box 35 on the trim page and box 69 on the loop-test page. A
    // current of 4 is formatted as "4.00", but the text of a NaN is passed through as received.
    // Counters lose their leading zeros, so "007" is shown as "7".
    const Row rows[] = {
        {"date", 100, information, {51}, u"31/12/2017"},
        {"serial number", 100, information, {4}, u"2"},
        {"descriptor", 100, information, {2}, u"DESC            "},
        {"ordering code", 100, information, {11}, u"ORD                     "},
        {"the maker as received", 200, hart(u"41", u"18"), {8}, u"27413"},
        {"hardware revision 41", 200, hart(u"41", u"18"), {19}, u"5"},
        {"physical signal 41", 200, hart(u"41", u"18"), {15}, u"Bell 202 Voltage"},
        {"physical signal 44", 200, hart(u"44", u"18"), {15}, u"Wireless"},
        {"physical signal 45", 200, hart(u"45", u"18"), {15}, u""},
        {"software version 18", 200, hart(u"41", u"18"), {7}, u"1.2"},
        {"software version 171", 200, hart(u"41", u"171"), {7}, u"A.B"},
        {"software version 5", 200, hart(u"41", u"5"), {7}, u"5."},
        {"request preambles 10", 300, configuration(u"10", u"5"), {18}, u""},
        {"request preambles 5", 300, configuration(u"5", u"5"), {18}, u"5"},
        {"out safe point", 300, configuration(u"5", u"5"), {-1, u"cmbOutSafePoint"}, u"Last Value"},
        {"response preambles 10: none selected", 300, configuration(u"5", u"10"), {-1, u"cmbRespPreambles"}, u""},
        {"polling address", 300, configuration(u"5", u"5"), {47}, u"3"},
        {"variable 129", 400, sub(u"129", u"32", u"100"), {-1, u"cmbSubDevVar1Code"}, u"SV"},
        {"variable 30", 400, sub(u"30", u"32", u"100"), {-1, u"cmbSubDevVar1Code"}, u"30"},
        {"unit 32", 400, sub(u"30", u"32", u"100"), {-1, u"cmbPVRangeUnit"}, u"degC"},
        {"unit 58, which the list lacks", 400, sub(u"30", u"58", u"100"), {-1, u"cmbPVRangeUnit"}, u""},
        {"URV 100", 400, sub(u"30", u"32", u"100"), {20}, u"100.00"},
        {"URV -5.5", 400, sub(u"30", u"32", u"-5.5"), {20}, u"-5.50"},
        {"URV empty", 400, sub(u"30", u"32", u""), {20}, u"0.00"},
        {"counter 007",
         500,
         {{u"Multidrop Counter", u"007"},
          {u"Pv Range Counter", u"1"},
          {u"Sub dev Address Counter", u"2"},
          {u"Sub dev Variable Counter", u"3"},
          {u"Softw Wp Counter", u"4"}},
         {29},
         u"7"},
        {"current 4 on the trim page", 600, {{u"Current", u"4"}}, {35}, u"4.00"},
        {"current NaN on the loop-test page", 600, {{u"Current", u"1.#QNAN"}}, {69}, u"1.#QNAN"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each fixture holds what its view reads, and only tags its read group answers.
        const std::vector<std::u16string> answered = ConverterTagsAnsweredWith(row.reason);
        // The check runs one way: a tag the device part does not answer for this reason fails
        // here, but a tag the fixture leaves out is not reported. A misspelt tag would otherwise
        // test an answer that no device part gives.
        for (const Value& value : row.answer)
            EXPECT_NE(std::find(answered.begin(), answered.end(), value.first), answered.end()) << Narrow(value.first);
        // Starting afresh matters for the rows that expect an empty text, since a value left by
        // the row before would hide or fake their result.
        Harness control;
        control.Connect();
        control.Notice(row.reason, Answer(row.answer));
        EXPECT_EQ(Narrow(control.Get([&](auto& c) { return Read(c, row.target); })), Narrow(row.shown));
    }
}

TEST(ConverterControlTest, AUnitWithoutNameLeavesTheUnitAndTheViewGoesOn)
{
    Harness control;
    control.Connect();
    // The first answer gives the page a known unit and family. Without it a kept unit could not be
    // told from one that was never set.
    control.Notice(400, Answer({{u"Poll Address", u"1"},
                                {u"Var Code 1", u"1"},
                                {u"PV Range Unit", u"32"},
                                {u"PV URV", u"1"},
                                {u"PV LRV", u"0"}}));
    // Code 200 has no name, so the combo and the unit family must stay at degC and Temperature.
    // The upper range value changes from 1 to 7 so that "7.00" proves the view went on filling
    // after the unit failed.
    control.Notice(400, Answer({{u"Poll Address", u"1"},
                                {u"Var Code 1", u"1"},
                                {u"PV Range Unit", u"200"},
                                {u"PV URV", u"7"},
                                {u"PV LRV", u"0"}}));
    EXPECT_EQ(control.Get([](auto& c) { return c.Form().template Get<ui::ComboBox>(u"cmbPVRangeUnit").Text(); }),
              u"degC");
    EXPECT_EQ(control.Get([](auto& c) { return c.UnitFamily(); }), u"Temperature");
    EXPECT_EQ(control.Get([](auto& c) { return c.Form().template Get<ui::TextBox>(u"txtParameter", 20).Text(); }),
              u"7.00");
}

TEST(ConverterControlTest, APartialOrMalformedAnswerKeepsTheRestOfThePage)
{
    Harness control;
    control.Connect();
    // Marks four boxes with a text of their own. Boxes 13 and 14 get no value from the answers
    // below, so "old" shows they were left alone and not blanked.
    control.OnControl([](auto& c) {
        for (int box : {8, 12, 13, 14})
            c.Form().template Get<ui::TextBox>(u"txtParameter", box).SetText(u"old");
    });
    control.Notice(200, Answer({{u"Manufacturer Id", u"27413"}, {u"Device Type", u"53921"}}));
    // This text breaks off inside an element and cannot be parsed. It comes after the good answer,
    // so box 12 still holding 53921 shows that a malformed answer neither clears nor overwrites
    // what is there.
    control.Notice(200, u"<ViewData><ControlData tag=\"Device Type\"");
    const auto box = [&](int index) {
        return control.Get([&](auto& c) { return c.Form().template Get<ui::TextBox>(u"txtParameter", index).Text(); });
    };
    EXPECT_EQ(box(8), u"27413");
    EXPECT_EQ(box(12), u"53921");
    EXPECT_EQ(box(13), u"old");
    EXPECT_EQ(box(14), u"old");
}

TEST(ConverterControlTest, ResponseCodesThatAreNoSuccessAreShown)
{
    // Codes 0 and 8 count as success, and a code that is no number is ignored. 12 and 7 have texts
    // of their own, while 3 falls back to the general text with the code put into it.
    const std::pair<std::u16string_view, std::u16string_view> rows[] = {
        {u"0", u""},
        {u"8", u""},
        {u"x", u""},
        {u"12", u"Invalid mode selection!"},
        {u"3", u"Device returned response code 3!"},
        {u"7", u"In Write Protect Mode!"},
    };
    for (const auto& [code, text] : rows)
    {
        SCOPED_TRACE(Narrow(code));
        Harness control;
        control.Connect();
        control.Notice(UpdateReason::ResponseCode, Answer({{u"Response Code", std::u16string(code)}}));
        const std::vector<ui::ShownMessageBox> boxes = control.Get([&](auto&) { return control.Boxes().Shown(); });
        // An empty expected text stands for no message box at all, so the checks of text, title
        // and icon are skipped for these rows.
        if (text.empty())
        {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].title, u"Response Code");
        EXPECT_EQ(boxes[0].icon, ui::MessageBoxIcon::Critical);
    }
}

// ---- Closing ----------------------------------------------------------------------

TEST(ConverterControlTest, ClosingWithAFixedCurrentReleasesItBeforeTheUnregistration)
{
    Harness control;
    control.Connect();
    // Sets the flag directly instead of running a trim or loop test, so the log holds just what
    // the closing itself sends.
    control.OnControl([](auto& c) {
        c.SetFixedCurrentActive(true);
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(c.PrepareToRelease(&released), S_OK);
    });
    std::vector<std::string> calls;
    for (const CCall& call : control.Dtm().Log().Calls())
        calls.push_back(call.Name());
    // Compares the complete log, so both the order and the absence of other calls are fixed: the
    // release goes out while the control is still registered with the business object.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"IUIServices::WriteRequest", "IDTMBaseServices::UnregisterActiveXControl"}));
    EXPECT_EQ(Texts(control.Requests()), std::vector<std::string>{"write 4 00000000"});
}

} // namespace
