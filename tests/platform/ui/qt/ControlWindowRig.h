// ControlWindowRig<Control>: a user-interface control on the adopted main
// thread, bound to the kit's stand-in business object and shown in its Qt
// window with the form's manual clock and scripted boxes, driven as a user
// would through the model. Capture saves what the window shows as
// screenshots/<deliverable>/<page>-<state>.png in the build tree and checks the
// page's layout; CaptureBox does the same for a message box an action opens.
// CaptureEveryPage walks every page of the control in every state a person
// should see (WalkPlan says how the views fill them and which commands open
// sub-pages).
//
//   ControlWindowRig<CTestTransmitterControl<PrjTMX330DTM>> rig(u"PrjTMX330DTM");
//   rig.Connect();
//   rig.Capture(u"frmInfo", u"connected");
#pragma once

#include "tests/platform/ui/qt/QtLayoutCheck.h"
#include "tests/platform/ui/qt/QtTestSupport.h"
#include "tests/ui/transmitter/ControlHarness.h"
#include "tests/ui/transmitter/ViewFixtures.h"

#include "ui/common/UnitLists.h"
#include "ui/common/mEnumerated.h"

#include "platform/ui/qt/QtEventLoopBridge.h"
#include "platform/ui/qt/QtFormWindow.h"
#include "platform/ui/qt/QtMessageBoxes.h"

#include "platform/ui/TabControl.h"
#include "platform/win32/CrtText.h"
#include "platform/ui/TreeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

template <class Control>
class ControlWindowRig
{
public:
    explicit ControlWindowRig(std::u16string_view deliverable) : m_deliverable(deliverable)
    {
        ui::Form& form = m_control->Form();
        form.SetMessageBoxes(m_boxes);
        form.SetLocale(std::make_shared<ui::FixedLocale>(u"."));
        m_window = std::make_unique<ui::qt::QtFormWindow>(form);
        m_window->Show(ui::qt::QtFormWindow::Services::Keep);
    }
    ~ControlWindowRig()
    {
        m_window.reset();
        m_control.Reset();
        m_dtm.Reset();
        m_frame.Drain();
    }
    ControlWindowRig(const ControlWindowRig&) = delete;
    ControlWindowRig& operator=(const ControlWindowRig&) = delete;

    Control& Ctl() { return *m_control.Get(); }
    ui::Form& Form() { return m_control->Form(); }
    ui::qt::QtFormWindow& Window() { return *m_window; }
    ui::ScriptedMessageBoxes& Boxes() { return *m_boxes; }

    void Notice(LONG reason, std::u16string_view text)
    {
        const _bstr_t details(text);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = details.GetBSTR();
        EXPECT_EQ(Ctl().UpdateUI(reason, value), S_OK);
    }
    /// Bound, the start-up read done and the device online.
    void Connect()
    {
        VARIANT_BOOL bound = VARIANT_FALSE;
        EXPECT_EQ(Ctl().Init(_bstr_t(u"ui-1").GetBSTR(), nullptr, m_dtm->GetUnknown(), &bound), S_OK);
        EXPECT_EQ(bound, VARIANT_TRUE);
        Form().Clock().Advance(1200);
        Notice(UpdateReason::OnlineState, kOnline);
    }
    bool ClickNode(std::u16string_view text)
    {
        ui::TreeView& tree = Ctl().Controls().TreeView;
        for (int index = 1; index <= tree.NodeCount(); ++index)
            if (tree.Node(index).text == text)
                return tree.UserClickNode(index);
        ADD_FAILURE() << "no node " << Narrow(text);
        return false;
    }
    /// The user clicks the command button `name`.
    bool Click(std::u16string_view name) { return Form().template Get<ui::CommandButton>(name).UserClick(); }
    /// The page frame on show.
    std::u16string ShownPage()
    {
        using Controls = std::remove_reference_t<decltype(Ctl().Controls())>;
        for (std::u16string_view name : Controls::kPageFrames)
            if (Ctl().Controls().PageFrame(name).Visible())
                return std::u16string(name);
        return u"none";
    }

    /// Lets Qt paint, saves screenshots/<deliverable>/<page>-<state>.png and checks the layout.
    void Capture(std::u16string_view page, std::u16string_view state)
    {
        SpinFor(0);
        const std::u16string path = PathOf(page, state);
        EXPECT_TRUE(m_window->SaveScreenshot(path)) << Narrow(path);
        EXPECT_EQ(m_window->Window().size(), QSize(713, 531));
        // The Write and Back buttons on screen as the model has them.
        for (const char16_t* name : {u"cmdBack", u"cmdWriteParameter"})
        {
            const auto& button = Form().template Get<ui::CommandButton>(name);
            EXPECT_EQ(m_window->WidgetOf(button)->isEnabled(), button.Enabled()) << Narrow(name);
        }
        EXPECT_EQ(CheckLayout(*m_window), "") << "screenshot " << Narrow(path) << "\n" << Narrow(Form().Describe());
    }

    /// Runs `action` with Qt's message boxes, saves the first box it opens as
    /// screenshots/<deliverable>/<name>.png and closes it with its default button
    /// (Yes or OK); answers the box's text ("" when none opened).
    template <class Action>
    std::u16string CaptureBox(std::u16string_view name, Action&& action)
    {
        Form().SetMessageBoxes(std::make_shared<ui::qt::QtMessageBoxes>(&m_window->Window()));
        const std::u16string path = PathOf(name, u"");
        std::u16string text;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            watch.stop();
            text = ui::qt::ToU16(box->text());
            QDir().mkpath(QFileInfo(ui::qt::ToQString(path)).path());
            EXPECT_TRUE(box->grab().save(ui::qt::ToQString(path), "PNG")) << Narrow(path);
            QAbstractButton* close =
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
            close->click();
        });
        watch.start(5);
        action();
        watch.stop();
        Form().SetMessageBoxes(m_boxes);
        return text;
    }

private:
    /// screenshots/<deliverable>/<page>-<state>.png (<page>.png without a state).
    std::u16string PathOf(std::u16string_view page, std::u16string_view state) const
    {
        std::u16string path = u"" DTM_SCREENSHOT_DIR "/";
        path += m_deliverable;
        path += u"/";
        path += page;
        if (!state.empty())
        {
            path += u"-";
            path += state;
        }
        path += u".png";
        return path;
    }

    std::u16string m_deliverable;
    CFrameThread m_frame{CFrameThread::adoptCallingThread};
    ui::qt::QtEventLoopBridge m_bridge;
    CFrameObjectRef<CStandInBusinessObject> m_dtm = CStandInBusinessObject::Create(m_frame);
    CFrameObjectRef<Control> m_control = CFrameObjectRef<Control>::Create(&m_frame);
    std::shared_ptr<ui::ScriptedMessageBoxes> m_boxes = std::make_shared<ui::ScriptedMessageBoxes>();
    std::unique_ptr<ui::qt::QtFormWindow> m_window;
};

/// A file-name part of a caption: letters and digits, others as '_'.
inline std::u16string FilePart(std::u16string_view caption)
{
    std::u16string part;
    for (char16_t c : caption)
        part += (c < 128 && std::isalnum(static_cast<unsigned char>(c))) ? c : u'_';
    return part;
}

// ---- The longest values a page can show ---------------------------------------------

using TransmitterViewFixtures::Value;

/// The widest of `names` in the application's font.
inline std::u16string_view Widest(const std::vector<std::u16string_view>& names)
{
    const QFontMetrics metrics(QApplication::font());
    std::u16string_view widest;
    for (std::u16string_view name : names)
        if (metrics.horizontalAdvance(ui::qt::ToQString(name)) > metrics.horizontalAdvance(ui::qt::ToQString(widest)))
            widest = name;
    return widest;
}

/// The widest unit a working-range unit box can select, and its code.
inline std::pair<std::u16string_view, std::u16string> WidestUnit()
{
    std::vector<std::u16string_view> names;
    for (std::u16string_view family : UnitLists::UnitFamilyList())
        for (std::u16string_view name : UnitLists::UnitList(family, UnitLists::UnitListKind::WorkingRange))
            names.push_back(name);
    const std::u16string_view widest = Widest(names);
    for (const mEnumerated::UnitRow& row : mEnumerated::UnitTable)
        if (row.name == widest)
            return {widest, std::u16string(FormatInt32(row.code))};
    ADD_FAILURE() << "no unit";
    return {};
}

/// `values` with the value of each tag of `tags` that it holds replaced by `value`.
inline void Replace(std::vector<Value>& values, std::initializer_list<std::u16string_view> tags,
                    const std::u16string& value)
{
    for (Value& held : values)
        for (std::u16string_view tag : tags)
            if (held.first == tag)
                held.second = value;
}

// The longest texts the identity boxes hold: 8 and 16 packed characters of tag
// and descriptor, 32 of Message and Long Tag, 24 of the ordering code.
inline constexpr std::u16string_view kLongTag = u"Inlet temperature, line 4 (B-12)";
inline constexpr std::u16string_view kMessage = u"CHECKED 31/12/2000 AFTER REPAIRS";

/// The Information page's values at their longest, as both controls' views read them.
inline std::vector<Value> LongestInformation()
{
    using mFunctionsHART::EncodeAsciiHex;
    using mFunctionsHART::EncodePackedAscii;
    const std::u16string identity =
        EncodePackedAscii(u"TTX-1042", 8) + EncodePackedAscii(u"INLET TEMP LINE4", 16) + u"1F0C64"; // 31/12/2000
    return {{u"Tag", identity},
            {u"Long Tag", EncodeAsciiHex(kLongTag, 32)},
            {u"Descriptor", identity},
            {u"Message", EncodePackedAscii(kMessage, 32)},
            {u"Date", identity},
            {u"Polling Address", u"63"},
            {u"Final Assembly", u"16777215"},
            {u"DeviceSerialNumber", u"16777215"},
            {u"Var Ordering Code", EncodeAsciiHex(u"TMX330-A1-B2-C3-D4-E5-F6", 24)}};
}

/// Captures `page` in `state`; a page holding a tab control once per tab, as
/// <page>-<tab caption>, each tab chosen as the user chooses it.
template <class Rig>
void CapturePage(Rig& rig, const std::u16string& page, std::u16string_view state)
{
    ui::TabControl* tabs = nullptr;
    for (ui::Control* control : rig.Form().Controls())
        if (control->Kind() == ui::ControlKind::TabControl && control->Container() &&
            control->Container()->Name() == page)
            tabs = static_cast<ui::TabControl*>(control);
    if (!tabs)
    {
        rig.Capture(page, state);
        return;
    }
    for (int tab = 0; tab < tabs->TabCount(); ++tab)
    {
        if (tab != tabs->CurrentTab())
        {
            EXPECT_TRUE(tabs->UserSelectTab(tab));
        }
        rig.Capture(page + u"-" + FilePart(tabs->TabCaption(tab)), state);
    }
}

/// What a control's walk needs besides its pages.
struct WalkPlan
{
    /// Delivers every view's answer with the longest values its page can show.
    std::function<void()> fill;
    /// Checks that the filled pages show what `fill` chose (the longest names selected).
    std::function<void()> expectFilled;
    /// The command buttons that open a sub-page, each on a page of the tree.
    std::vector<std::u16string_view> commands;
    /// The response-code answers whose boxes are saved: (file part, answer).
    std::vector<std::pair<std::u16string, std::u16string>> responseCodes;
};

/// Every page as the control starts and connected; every page of the tree as
/// it shows and filled; each command's sub-page as the command leaves it and
/// filled; the response-code boxes; the page and the box of a disconnected device.
template <class Rig>
void CaptureEveryPage(Rig& rig, const WalkPlan& plan)
{
    rig.Capture(rig.ShownPage(), u"start");
    rig.Connect();
    rig.Capture(rig.ShownPage(), u"connected");

    // The pages of the tree, each with the first node that shows it.
    std::vector<std::pair<std::u16string, std::u16string>> pages;
    ui::TreeView& tree = rig.Ctl().Controls().TreeView;
    for (int index = 1; index <= tree.NodeCount(); ++index)
    {
        const std::u16string node = tree.Node(index).text;
        SCOPED_TRACE(Narrow(node));
        EXPECT_TRUE(tree.UserClickNode(index));
        const std::u16string page = rig.ShownPage();
        if (std::any_of(pages.begin(), pages.end(), [&](const auto& known) { return known.first == page; }))
            continue;
        pages.emplace_back(page, node);
        CapturePage(rig, page, u"start");
    }
    for (const auto& [page, node] : pages)
    {
        SCOPED_TRACE(Narrow(node));
        EXPECT_TRUE(rig.ClickNode(node));
        plan.fill();
        CapturePage(rig, page, u"filled");
    }
    plan.expectFilled();

    for (std::u16string_view command : plan.commands)
    {
        SCOPED_TRACE(Narrow(command));
        const ui::Control* button = rig.Form().Find(command);
        ASSERT_NE(button, nullptr);
        const auto onPage = std::find_if(pages.begin(), pages.end(), [&](const auto& known) {
            return button->Container() && known.first == button->Container()->Name();
        });
        ASSERT_NE(onPage, pages.end()) << "no node shows the page of the button";
        EXPECT_TRUE(rig.ClickNode(onPage->second));
        plan.fill(); // what the command reads first (a point trim the sensor)
        EXPECT_TRUE(rig.Click(command));
        const std::u16string subPage = rig.ShownPage();
        const std::u16string state = FilePart(rig.Ctl().PageName());
        rig.Capture(subPage, state);
        plan.fill();
        rig.Capture(subPage, state + u"-filled");
        if (rig.Form().template Get<ui::CommandButton>(u"cmdBack").Enabled())
        {
            EXPECT_TRUE(rig.Click(u"cmdBack"));
        }
    }

    for (const auto& [name, answer] : plan.responseCodes)
    {
        SCOPED_TRACE(Narrow(name));
        EXPECT_NE(rig.CaptureBox(u"box-response-code-" + name, [&] { rig.Notice(UpdateReason::ResponseCode, answer); }),
                  u"");
    }

    rig.Notice(UpdateReason::OnlineState, kOffline);
    rig.Capture(rig.ShownPage(), u"disconnected");
    EXPECT_EQ(Narrow(rig.CaptureBox(u"box-disconnected", [&] { rig.ClickNode(pages.front().second); })),
              "Device is disconnected!");
    rig.Capture(rig.ShownPage(), u"disconnected-clicked");
}
