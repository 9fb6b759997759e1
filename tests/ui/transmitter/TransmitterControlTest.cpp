// The transmitter control against the kit's business object: the binding and
// its failures, the connection parser and the first-connect read, the routing
// of answers, the count of failed writes, the dispatch interface and the form
// after Initialize.
#include "tests/ui/transmitter/ControlHarness.h"

#include "ui/transmitter/TransmitterLists.h"

#include "host/KitObject.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Frame.h"
#include "platform/ui/TextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Harness = ControlHarness<PrjTMX330DTM>;

// Reduces the calls to their names in the order made, for rows that compare the sequence first and
// the arguments afterwards.
std::vector<std::string> Names(const std::vector<CCall>& calls)
{
    std::vector<std::string> names;
    for (const CCall& call : calls)
        names.push_back(call.Name());
    return names;
}

// The length is tested first because the subtraction is unsigned: with a text shorter than the
// ending it would wrap round and substr would throw. Used for picture paths, of which only the
// file name matters here.
bool EndsWith(std::u16string_view text, std::u16string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// ---- Binding -----------------------------------------------------------------

TEST(TransmitterControlTest, BindingRefusedOrFailedLeavesNothingToReleaseOrClose)
{
    // One way the binding can go, followed by one way the control can end. Pairing them shows that
    // what Init took is given back once, by whichever of the two endings comes.
    struct Row
    {
        const char* name;
        VARIANT_BOOL lockGranted;
        // The call's own result, apart from `registered`, its answer. A call that succeeds and
        // says False and a call that fails are handled differently, as the last rows show.
        HRESULT registrationResult;
        VARIANT_BOOL registered;
        bool prepareToRelease;
        VARIANT_BOOL initResult;
        std::vector<std::string> calls; // to the control's end
    };
    // The calls every row starts with once the lock is granted. The rows with a refused lock
    // cannot use it, as they stop after the first call.
    const std::vector<std::string> bound = {"IDTMBaseServices::LockDataSet",
                                            "IDTMBaseServices::RegisterActiveXControl"};
    // Works on a copy, so one row's last call does not end up in the next row's list.
    const auto then = [&](std::string last) {
        std::vector<std::string> calls = bound;
        calls.push_back(std::move(last));
        return calls;
    };
    constexpr VARIANT_BOOL yes = VARIANT_TRUE;
    constexpr VARIANT_BOOL no = VARIANT_FALSE;
    // In the two rows where registration is answered False, the unregistration comes from Init
    // itself. That is why the released and the destroyed control list the same three calls:
    // neither ending adds another.
    const Row rows[] = {
        {"bound, released", yes, S_OK, yes, true, yes, then("IDTMBaseServices::UnregisterActiveXControl")},
        {"bound, destroyed", yes, S_OK, yes, false, yes, then("IDTMBaseServices::CloseRequest")},
        {"lock refused, released", no, S_OK, yes, true, no, {"IDTMBaseServices::LockDataSet"}},
        {"lock refused, destroyed", no, S_OK, yes, false, no, {"IDTMBaseServices::LockDataSet"}},
        // The lock comes back at once; nothing is left for the release or the teardown.
        {"registration answered False, released", yes, S_OK, no, true, no,
         then("IDTMBaseServices::UnregisterActiveXControl")},
        {"registration answered False, destroyed", yes, S_OK, no, false, no,
         then("IDTMBaseServices::UnregisterActiveXControl")},
        // A failing call keeps what was taken: the release gives the lock back.
        {"registration failing, released", yes, E_FAIL, yes, true, no,
         then("IDTMBaseServices::UnregisterActiveXControl")},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Harness control;
        // Both answers are queued before Init, which asks for them in one go. When the lock is
        // refused, the registration answer simply stays unused.
        control.Dtm().Script().Queue("IDTMBaseServices::LockDataSet", {.flag = row.lockGranted});
        control.Dtm().Script().Queue("IDTMBaseServices::RegisterActiveXControl",
                                     {.hr = row.registrationResult, .flag = row.registered});
        EXPECT_EQ(control.Init(u"ui-7"), row.initResult);
        if (row.prepareToRelease)
        {
            control.OnControl([](auto& c) {
                VARIANT_BOOL released = VARIANT_FALSE;
                EXPECT_EQ(c.PrepareToRelease(&released), S_OK);
                // Expected in the refused rows too: a control that holds nothing still agrees to
                // be released.
                EXPECT_EQ(released, VARIANT_TRUE);
            });
        }
        // Taken while the control is alive. After the reset it serves only as an address to
        // compare with the registered one and is not dereferenced.
        const void* identity = control.Ref()->GetUnknown();
        control.Ref().Reset();

        // Read after the control has ended, so calls made during its destruction are included.
        const std::vector<CCall> calls = control.Dtm().Log().Calls();
        EXPECT_EQ(Names(calls), row.calls);
        for (const CCall& call : calls)
        {
            // These checks run only for calls that occurred; that the right calls occurred is
            // settled by the comparison of names above.
            if (call.Name() == "IDTMBaseServices::RegisterActiveXControl")
            {
                EXPECT_EQ(call.Text(0), u"PrjLQT50PHDTM.UserCntrl");
                EXPECT_EQ(call.Text(1), u"ui-7");
                EXPECT_EQ(call.Identity(2), identity) << "the control registers itself";
                EXPECT_EQ(call.Number(3), VARIANT_FALSE) << "without a lock of its own";
            }
            if (call.Name() == "IDTMBaseServices::UnregisterActiveXControl")
            {
                EXPECT_EQ(call.Text(0), u"ui-7");
                EXPECT_EQ(call.Number(1), VARIANT_TRUE) << "giving the lock back";
            }
            if (call.Name() == "IDTMBaseServices::CloseRequest")
            {
                EXPECT_EQ(call.Text(0), u"ui-7");
            }
        }
    }
}

// The start-up timer still fires on a control whose lock was refused. Its read has to fail without
// reaching the business object and without an error that leaves the handler.
TEST(TransmitterControlTest, AnUnboundControlSendsNothingAndEndsItsHandlersQuietly)
{
    Harness control;
    control.Dtm().Script().Queue("IDTMBaseServices::LockDataSet", {.flag = VARIANT_FALSE});
    EXPECT_EQ(control.Init(), VARIANT_FALSE);
    // Exactly the start-up timer's time, so its handler has run when the checks follow.
    control.Advance(1200);
    EXPECT_TRUE(control.Requests().empty());
    EXPECT_EQ(control.Panel(4), u"") << "the start-up read failed before it showed its text";
    // The first-connect flag is set although the read failed, so arming it does not depend on that
    // read.
    control.OnControl([](auto& c) { EXPECT_TRUE(c.FirstConnect()); });
}

// The window interface must be answered even when nothing can be shown, so that a caller gets a
// plain "not shown" in place of an error.
TEST(TransmitterControlTest, WithoutAWindowHostTheControlAnswersItsWindowAndStaysHeadless)
{
    Harness control;
    control.OnControl([](auto& c) {
        IUiWindowPtr window(static_cast<IDtmActiveXControl*>(&c));
        ASSERT_NE(window, nullptr);
        // Starts as true so that the false below must have been written by the call. `saved` does
        // the same for the screenshot.
        VARIANT_BOOL shown = VARIANT_TRUE;
        EXPECT_EQ(window->ShowWindow(&shown), S_OK);
        EXPECT_EQ(shown, VARIANT_FALSE) << "this library installs no window host";
        EXPECT_EQ(window->RunUntilClosed(), S_FALSE);
        EXPECT_EQ(window->CloseWindow(), S_FALSE);
        VARIANT_BOOL saved = VARIANT_TRUE;
        EXPECT_EQ(window->SaveScreenshot(_bstr_t(u"unused.png").GetBSTR(), &saved), S_OK);
        EXPECT_EQ(saved, VARIANT_FALSE);
        // Missing arguments are the one case here that is reported as an error; the absence of a
        // window is not.
        EXPECT_EQ(window->SaveScreenshot(nullptr, nullptr), E_POINTER);
    });
    control.Connect();
    EXPECT_EQ(control.Panel(1), u"Connected") << "the control works headless";
}

// ---- The connection step -------------------------------------------------------

TEST(TransmitterControlTest, StateNoticesSetTheConnectionAndPanelOneShowsIt)
{
    // Unchanged is kept apart from Disconnected because a notice without a usable state must leave
    // an existing connection alone.
    enum class After
    {
        Connected,
        Disconnected,
        Unchanged,
    };
    struct Row
    {
        std::u16string_view text;
        After after;
    };
    // Text after the state notice does no harm, as the second row shows, while the spelling
    // counts: "online" disconnects, and a notice in capitals is not recognised at all.
    const Row rows[] = {
        {u"<DTMInfo state='Online' />", After::Connected},
        {u"<DTMInfo state='Online' /> and more", After::Connected},
        {u"<DTMInfo state='online' />", After::Disconnected}, // only the exact name "Online" connects
        {u"<DTMINFO STATE='ONLINE' />", After::Unchanged},    // not a state notice
        {u"<DTMInfo state='OffLine' />", After::Disconnected},
        {u"<DTMInfo state='Aborted' />", After::Disconnected},
        {u"<DTMInfo state='GoingOnline' />", After::Disconnected},
        {u"<DTMInfo state='Up' />", After::Unchanged}, // 22 characters
        {u"<DTMInfo dataSetState='3' />", After::Unchanged},
        {u"<ControlData tag=\"Tag\" value=\"1\"/>", After::Unchanged},
        {u"", After::Unchanged},
    };
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    for (const Row& row : rows)
    {
        // Each text is tried from both states. From one alone, Unchanged could not be told from
        // the state the control was already in.
        for (bool connectedBefore : {false, true})
        {
            SCOPED_TRACE(Narrow(row.text) + (connectedBefore ? " after online" : " after offline"));
            // One control serves all rows, so the starting state is set afresh each time. It
            // arrives with one update reason and the tested text with another; both lead to the
            // same connection step.
            control.Notice(UpdateReason::OnlineState, connectedBefore ? kOnline : kOffline);
            control.Notice(UpdateReason::DtmInfo, row.text);
            // Works out the expectation from the row and the earlier state: the state 'Up' after
            // online gives true, after offline false.
            const bool connected = row.after == After::Connected || (row.after == After::Unchanged && connectedBefore);
            EXPECT_EQ(control.ConnectionState(),
                      connected ? CUserCntrlBase::kConnected : CUserCntrlBase::kDisconnected);
            EXPECT_EQ(control.Panel(1), connected ? u"Connected" : u"Disconnected");
            const std::u16string picture = control.Picture(1);
            EXPECT_TRUE(EndsWith(picture, connected ? u"/connected.ico" : u"/no connection.ico")) << Narrow(picture);
        }
    }
    // Many online notices have arrived by now, but the timer has not run because the test never
    // advanced the clock.
    EXPECT_TRUE(control.Requests().empty()) << "no first-connect read before the start-up timer";
}

// Init is not called here: the state is about the control as it is after construction. The panel's
// text says "Disconnected" from the start, while the state itself stays empty until a notice names
// one.
TEST(TransmitterControlTest, BeforeTheFirstStateNoticeTheStateIsEmptyAndPanelOneSaysDisconnected)
{
    Harness control;
    control.OnControl([](auto& c) {
        EXPECT_EQ(c.ConnectionState(), u"");
        EXPECT_EQ(c.Controls().StatusBar.Panel(1).Text(), u"Disconnected");
        EXPECT_EQ(c.Controls().StatusBar.Panel(1).Picture(), u"");
    });
    // Carries no state, yet the connection step runs and refreshes the panel. The picture appears,
    // and the empty state is shown like a lost connection.
    control.Notice(UpdateReason::DtmInfo, u"<DTMInfo dataSetState='3' />");
    control.OnControl([](auto& c) {
        EXPECT_EQ(c.ConnectionState(), u"");
        EXPECT_TRUE(EndsWith(c.Controls().StatusBar.Panel(1).Picture(), u"/no connection.ico"));
    });
}

// The flag is armed by the start-up timer and used up by the first online notice after it. An
// online notice that came before the timer does not count.
TEST(TransmitterControlTest, TheFirstOnlineNoticeAfterTheStartUpTimerReadsGroupOneOnce)
{
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    control.Notice(UpdateReason::OnlineState, kOnline);
    control.Notice(UpdateReason::OnlineState, kOffline);
    EXPECT_TRUE(control.Requests().empty()) << "before the start-up timer nothing is armed";

    // Sends the start-up read and arms the flag; both of the following notices are needed to see
    // that only the first one reads.
    control.Advance(1200);
    control.Notice(UpdateReason::OnlineState, kOnline);
    control.Notice(UpdateReason::OnlineState, kOnline);
    EXPECT_EQ(control.Requests(), (std::vector<Request>{Read(u"1"), Read(u"1")}))
        << "the start-up read, then one first-connect read";
    EXPECT_EQ(control.Panel(4), CUserCntrlBase::kReadingText) << "the first-connect read leaves panel 4 alone";
}

TEST(TransmitterControlTest, AFailedFirstConnectReadStaysArmedAndLeavesPanelOne)
{
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    control.Advance(1200);
    // Queued after the timer has fired. Queued earlier, the failure would hit the start-up read
    // and not the first-connect read under test.
    control.Dtm().Script().Queue("IUIServices::ReadRequest", {.hr = E_FAIL});
    control.Notice(UpdateReason::OnlineState, kOnline);
    control.OnControl([](auto& c) {
        EXPECT_TRUE(c.FirstConnect());
        EXPECT_EQ(c.ConnectionState(), CUserCntrlBase::kConnected);
        // The state was set before the read and the panel is refreshed after it, so the failure in
        // between leaves the two disagreeing until the next notice.
        EXPECT_EQ(c.Controls().StatusBar.Panel(1).Text(), u"Disconnected") << "not refreshed this time";
    });
    // The flag is still armed, so this notice repeats the read; it succeeds, clears the flag and
    // lets the panel catch up.
    control.Notice(UpdateReason::DtmInfo, kOnline);
    control.OnControl([](auto& c) {
        EXPECT_FALSE(c.FirstConnect());
        EXPECT_EQ(c.Controls().StatusBar.Panel(1).Text(), u"Connected");
    });
    // A refused request is recorded too: the start-up read, the failed one and its repetition make
    // three.
    EXPECT_EQ(control.Requests(), (std::vector<Request>{Read(u"1"), Read(u"1"), Read(u"1")}));
}

// ---- Routing -------------------------------------------------------------------

TEST(TransmitterControlTest, OnlyReasonsWithAViewClearPanelFour)
{
    struct Row
    {
        LONG reason;
        std::u16string_view text;
        bool cleared;
    };
    // Reason 0 appears with two results: with a state text it is a connection notice and leaves
    // the panel alone, with an empty text it is an answer and clears it. The neighbours 99 and 100
    // show that a known reason is needed, not merely a view document.
    const Row rows[] = {
        {0, kOnline, false},           {1, u"<DTMInfo dataSetState='3' />", false},
        {3, u"<View/>", false},        {99, u"<ViewData/>", false},
        {1900, u"<ViewData/>", false}, {100, u"<ViewData/>", true},
        {1100, u"<ViewData/>", true},  {1800, u"<ViewData/>", true},
        {3000, u"<ViewData/>", true},  {0, u"", true}, // the answer of a request that failed
    };
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.reason) + " " + Narrow(row.text));
        // Put back before each notice, or a row that clears the panel would decide the result of
        // the rows after it.
        control.OnControl([](auto& c) { c.Controls().StatusBar.Panel(4).SetText(CUserCntrlBase::kReadingText); });
        control.Notice(row.reason, row.text);
        EXPECT_EQ(control.Panel(4), row.cleared ? u"" : CUserCntrlBase::kReadingText);
    }
}

TEST(TransmitterControlTest, UpdatesOtherThanTextsAreIgnoredAndNeverFailTheirSender)
{
    Harness control;
    control.OnControl([](auto& c) {
        // A value that is no text. The sender must get S_OK for it, and nothing on the form may
        // move.
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_I4;
        number.lVal = 7;
        c.Controls().StatusBar.Panel(4).SetText(CUserCntrlBase::kReadingText);
        EXPECT_EQ(c.UpdateUI(1100, number), S_OK);
        EXPECT_EQ(c.Controls().StatusBar.Panel(4).Text(), CUserCntrlBase::kReadingText);
        // The step sets the picture even for a notice without a state, so an empty picture proves
        // that the update was dropped before it.
        EXPECT_EQ(c.Controls().StatusBar.Panel(1).Picture(), u"") << "not even the connection step ran";
    });
}

// ---- Failed writes ---------------------------------------------------------------

TEST(TransmitterControlTest, AWriteAnsweredAsFailedShowsOneMessage)
{
    struct Step
    {
        bool write; // else a notice
        LONG reason;
        std::u16string_view text;
    };
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
        size_t boxes;
        // What the counter of open writes must hold at the end. A wrong count would otherwise show
        // only later, as a message too many or too few.
        int unanswered;
    };
    const Step write{true, 0, {}};
    // A write raises the count and an answer lowers it. In the last row two writes meet three
    // failed answers: two messages, and the third has no write left to report. A response code
    // settles the write, so the failure after it stays silent. The online notice has reason 0 as
    // well but is no answer, so its write remains open.
    const Row rows[] = {
        {"write, failed", {write, {false, 0, u""}}, 1, 0},
        {"failed, no write", {{false, 0, u""}}, 0, 0},
        {"write, response code, failed", {write, {false, 3000, u"<ViewData/>"}, {false, 0, u""}}, 0, 0},
        {"write, online notice", {write, {false, 0, kOnline}}, 0, 1},
        {"two writes, failed twice", {write, write, {false, 0, u""}, {false, 0, u""}, {false, 0, u""}}, 2, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Harness control;
        ASSERT_EQ(control.Init(), VARIANT_TRUE);
        for (const Step& step : row.steps)
        {
            if (step.write)
                control.OnControl([](auto& c) { c.SendWrite(u"16", RequestDocument::Build({u"00000000"})); });
            else
                control.Notice(step.reason, step.text);
        }
        const std::vector<ui::ShownMessageBox> shown = control.Get([&](auto&) { return control.Boxes().Shown(); });
        // Ends the whole test when the number is wrong, so the rows after it do not run either.
        ASSERT_EQ(shown.size(), row.boxes);
        for (const ui::ShownMessageBox& box : shown)
        {
            EXPECT_EQ(box.text, u"Write to the device failed!");
            EXPECT_EQ(box.title, u"Communication");
            EXPECT_EQ(box.icon, ui::MessageBoxIcon::Critical);
            EXPECT_EQ(box.buttons, ui::MessageBoxButtons::Ok);
        }
        EXPECT_EQ(control.Get([](auto& c) { return c.UnansweredWrites(); }), row.unanswered);
        // Holds in the row with the online notice too, where nothing cleared the panel; sending a
        // write therefore puts no text there.
        EXPECT_EQ(control.Panel(4), u"");
    }
}

// ---- The dispatch interface and the form access ---------------------------------------

TEST(TransmitterControlTest, TheDispatchInterfaceBuildsRequestsAndConvertsThePagesDate)
{
    Harness control;
    control.OnControl([](auto& c) {
        _UserCntrl* own = nullptr;
        // Asks by the identifier of this very build. The reference gained here is given back by
        // the Release further down.
        ASSERT_EQ(c.GetUnknown()->QueryInterface(PrjTMX330DTM::kProfile.userCntrlId, reinterpret_cast<void**>(&own)),
                  S_OK);
        IDispatch* dispatch = nullptr;
        ASSERT_EQ(c.GetUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
        // Compared while both references are held, then the second one is returned at once.
        EXPECT_EQ(static_cast<IDispatch*>(own), dispatch) << "IDispatch answers the control's own interface";
        dispatch->Release();
        void* other = nullptr;
        // The builds have identifiers of their own, and a control must not answer for another one.
        EXPECT_EQ(c.GetUnknown()->QueryInterface(PrjTMX370DTM::kProfile.userCntrlId, &other), E_NOINTERFACE);

        _bstr_t values[11] = {u"A"};
        // Fills the places without a value. The document must equal one built from "A" alone, so
        // "None" adds nothing to it.
        for (int k = 1; k < 11; ++k)
            values[k] = u"None";
        // Borrowed from `values`, which keeps owning the strings and therefore has to live until
        // the last call. The extra array exists because the method wants the address of each
        // string.
        BSTR pointers[11];
        for (int k = 0; k < 11; ++k)
            pointers[k] = values[k].GetBSTR();
        BSTR document = nullptr;
        EXPECT_EQ(own->DocXML(&pointers[0], &pointers[1], &pointers[2], &pointers[3], &pointers[4], &pointers[5],
                              &pointers[6], &pointers[7], &pointers[8], &pointers[9], &pointers[10], &document),
                  S_OK);
        // The false hands the returned string over without a copy, so the temporary frees it.
        EXPECT_EQ(_bstr_t(document, false).view(), RequestDocument::Build({u"A"}).view());
        // The same call with the sixth argument missing: a single null among the eleven is enough
        // to be turned down.
        EXPECT_EQ(own->DocXML(&pointers[0], &pointers[1], &pointers[2], &pointers[3], &pointers[4], nullptr,
                              &pointers[6], &pointers[7], &pointers[8], &pointers[9], &pointers[10], &document),
                  E_POINTER);

        struct Row
        {
            std::u16string_view date;
            HRESULT hr;
            std::u16string_view digits;
        };
        // The digits are two for each part, with the year counted from 1900: 1 and 3 give 01 and
        // 03, and 2009 is 109, hex 6D. The year 10 lies before 1900 and is reported as an
        // overflow, an empty first part as a type mismatch.
        const Row rows[] = {
            {u"1/3/2009", S_OK, u"01036D"},
            {u"10/10/10", DISP_E_OVERFLOW, {}},
            {u"/3/2009", DISP_E_TYPEMISMATCH, {}},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(Narrow(row.date));
            c.Controls().dateBox.SetText(row.date);
            _variant_t converted;
            EXPECT_EQ(own->GetConverteDate(&converted), row.hr);
            if (row.hr == S_OK)
            {
                // Stops here when the type is wrong, as the next line reads the string member of a
                // union.
                ASSERT_EQ(converted.vt, VT_BSTR);
                EXPECT_EQ(BstrView(converted.bstrVal), row.digits);
            }
        }
        own->Release();

        IUiFormAccessPtr access(c.GetUnknown());
        ui::Form* form = nullptr;
        ASSERT_EQ(access->GetForm(&form), S_OK);
        // The same object, not a copy, so what is changed through this access is changed on the
        // control's own form.
        EXPECT_EQ(form, &c.Form());
    });
}

// ---- Initialize ---------------------------------------------------------------------

TEST(TransmitterControlTest, AfterInitializeOnlyTheInformationPageShowsAndTheListsAreFilled)
{
    // Init is not called, so all of this must be in place once the control has been created,
    // before any business object is bound.
    Harness control;
    control.OnControl([&](auto& c) {
        // Goes through every page frame, so a second visible one is found, not just a hidden
        // information page.
        for (std::u16string_view frame : CTransmitterForm::kPageFrames)
            EXPECT_EQ(c.Controls().PageFrame(frame).Visible(), frame == u"frmInfo") << Narrow(frame);
        EXPECT_FALSE(c.Controls().cmdBack.Enabled());
        EXPECT_EQ(c.Controls().cmdBack.Caption(), u"Back");
        EXPECT_EQ(c.Controls().cmdWriteParameter.Caption(), u"Write");
        EXPECT_EQ(c.Controls().StatusBar.PanelCount(), 4);
        EXPECT_EQ(c.PageName(), u"Information");
        EXPECT_EQ(c.SensorFamily(), u"");
        EXPECT_FALSE(c.FixedCurrentActive());
        // The model has to match the build of the harness, since the lists are chosen by model.
        for (const ComboList& list : TransmitterLists::FixedLists(TransmitterModel::TMX330))
        {
            const ui::ComboBox& combo = c.Form().template Get<ui::ComboBox>(list.combo);
            EXPECT_EQ(combo.Items(), std::vector<std::u16string>(list.items.begin(), list.items.end()))
                << Narrow(list.combo);
            // Filled but with nothing selected; a command that needs a choice can therefore tell
            // that none was made.
            EXPECT_EQ(combo.ListIndex(), -1) << Narrow(list.combo);
        }
        // These two lists depend on the family and stay empty until one is chosen.
        EXPECT_EQ(c.Controls().cmbPVUnits.ItemCount(), 0);
        EXPECT_EQ(c.Controls().cmbUnitTable.ItemCount(), 0);

        // A family's selection rebuilds its unit list.
        c.Controls().cmbPVUnitsFamily.SetText(u"Voltage");
        c.Controls().cmbUnitTableFamily.SetText(u"Voltage");
        // The same family fills the two boxes differently: the first offers mV alone, the second
        // mV and V, so each needs a list of its own.
        EXPECT_EQ(c.Controls().cmbPVUnits.Items(), (std::vector<std::u16string>{u"mV"}));
        EXPECT_EQ(c.Controls().cmbUnitTable.Items(), (std::vector<std::u16string>{u"mV", u"V"}));
    });
    if (HasFailure())
        ADD_FAILURE() << control.Describe();
}

TEST(TransmitterControlTest, TheStartUpTimerReadsGroupOneAt1200Milliseconds)
{
    Harness control;
    ASSERT_EQ(control.Init(), VARIANT_TRUE);
    // Switched off beforehand, so that the enabled button further down is known to be the timer's
    // doing.
    control.OnControl([](auto& c) { c.Controls().cmdWriteParameter.SetEnabled(false); });
    // One millisecond short of the time and then one more, which pins the interval from both
    // sides.
    control.Advance(1199);
    EXPECT_TRUE(control.Requests().empty());
    control.Advance(1);
    EXPECT_EQ(control.Requests(), (std::vector<Request>{Read(u"1")}));
    control.OnControl([](auto& c) {
        // Armed now; the next online notice will send the first-connect read.
        EXPECT_TRUE(c.FirstConnect());
        EXPECT_TRUE(c.Controls().cmdWriteParameter.Enabled());
        EXPECT_FALSE(c.Controls().TimerInit.IsRunning());
        EXPECT_EQ(c.Controls().StatusBar.Panel(4).Text(), CUserCntrlBase::kReadingText);
    });
    // More than eight further intervals, so a timer that was not stopped would show up as
    // additional reads.
    control.Advance(10000);
    EXPECT_EQ(control.Requests().size(), 1u) << "it fires once";
}

} // namespace
