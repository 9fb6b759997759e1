// The transmitter control of each build on screen (offscreen platform), driven
// as a user would through the model with the kit's stand-in business object
// bound: every page and diagnosis tab as it starts, connected and
// disconnected, each checked for its layout and saved as
// screenshots/<deliverable>/<page>-<state>.png in the build tree.
#include "tests/platform/ui/qt/QtLayoutCheck.h"
#include "tests/platform/ui/qt/QtTestSupport.h"
#include "tests/ui/transmitter/ControlHarness.h"

#include "platform/ui/qt/QtEventLoopBridge.h"
#include "platform/ui/qt/QtFormWindow.h"

#include "platform/ui/Frame.h"

#include <QPushButton>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

namespace {

using ui::qt::QtFormWindow;

/// The control of one build on the adopted main thread, shown in its window with
/// the form's manual clock and scripted boxes.
template <class Build>
class TransmitterWindowRig
{
public:
    using Control = CTestTransmitterControl<Build>;

    TransmitterWindowRig()
    {
        ui::Form& form = m_control->Form();
        form.SetMessageBoxes(m_boxes);
        form.SetLocale(std::make_shared<ui::FixedLocale>(u"."));
        m_window = std::make_unique<QtFormWindow>(form);
        m_window->Show(QtFormWindow::Services::Keep);
    }
    ~TransmitterWindowRig()
    {
        m_window.reset();
        m_control.Reset();
        m_dtm.Reset();
        m_frame.Drain();
    }
    TransmitterWindowRig(const TransmitterWindowRig&) = delete;
    TransmitterWindowRig& operator=(const TransmitterWindowRig&) = delete;

    Control& Ctl() { return *m_control.Get(); }
    ui::Form& Form() { return m_control->Form(); }
    QtFormWindow& Window() { return *m_window; }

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
    /// The page frame on show.
    std::u16string ShownPage()
    {
        for (std::u16string_view name : CTransmitterForm::kPageFrames)
            if (Ctl().Controls().PageFrame(name).Visible())
                return std::u16string(name);
        return u"none";
    }

    /// Lets Qt paint, saves screenshots/<deliverable>/<page>-<state>.png and checks the layout.
    void Capture(std::u16string_view page, std::u16string_view state)
    {
        SpinFor(0);
        std::u16string path = u"" DTM_SCREENSHOT_DIR "/";
        path += Build::kProfile.deliverable;
        path += u"/";
        path += page;
        path += u"-";
        path += state;
        path += u".png";
        EXPECT_TRUE(m_window->SaveScreenshot(path)) << Narrow(path);
        EXPECT_EQ(m_window->Window().size(), QSize(713, 531));
        const std::string faults = CheckLayout(*m_window);
        EXPECT_EQ(faults, "") << "screenshot " << Narrow(path) << "\n" << Narrow(Form().Describe());
    }

private:
    CFrameThread m_frame{CFrameThread::adoptCallingThread};
    ui::qt::QtEventLoopBridge m_bridge;
    CFrameObjectRef<CStandInBusinessObject> m_dtm = CStandInBusinessObject::Create(m_frame);
    CFrameObjectRef<Control> m_control = CFrameObjectRef<Control>::Create(&m_frame);
    std::shared_ptr<ui::ScriptedMessageBoxes> m_boxes = std::make_shared<ui::ScriptedMessageBoxes>();
    std::unique_ptr<QtFormWindow> m_window;
};

/// A file-name part of a caption: letters and digits, others as '_'.
std::u16string FilePart(std::u16string_view caption)
{
    std::u16string part;
    for (char16_t c : caption)
        part += (c < 128 && std::isalnum(static_cast<unsigned char>(c))) ? c : u'_';
    return part;
}

template <class Build>
void CaptureEveryPage()
{
    SCOPED_TRACE(Narrow(Build::kProfile.deliverable));
    TransmitterWindowRig<Build> rig;
    rig.Capture(u"frmInfo", u"start");

    rig.Connect();
    rig.Capture(u"frmInfo", u"connected");
    for (const TreeNodeSpec& node : TreeNodes(Build::kProfile))
    {
        SCOPED_TRACE(Narrow(node.text));
        EXPECT_TRUE(rig.ClickNode(node.text));
        const std::u16string page = rig.ShownPage();
        // The Write and Back buttons on screen as the model has them.
        for (const char16_t* name : {u"cmdBack", u"cmdWriteParameter"})
        {
            const auto& button = rig.Form().template Get<ui::CommandButton>(name);
            EXPECT_EQ(rig.Window().WidgetOf(button)->isEnabled(), button.Enabled()) << Narrow(name);
        }
        if (page != u"frmDiagnosis")
        {
            rig.Capture(page, u"start");
            continue;
        }
        ui::TabControl& tabs = rig.Ctl().Controls().SSTabDiagnosis;
        for (int tab = 0; tab < tabs.TabCount(); ++tab)
        {
            if (tab != tabs.CurrentTab())
            {
                EXPECT_TRUE(tabs.UserSelectTab(tab));
            }
            rig.Capture(page + u"-" + FilePart(tabs.TabCaption(tab)), u"start");
        }
    }

    rig.Notice(UpdateReason::OnlineState, kOffline);
    rig.Capture(rig.ShownPage(), u"disconnected");
}

class TransmitterWindowTest : public QtTest
{};

TEST_F(TransmitterWindowTest, EveryPageOfPrjTMX330DTMFitsItsWindow)
{
    CaptureEveryPage<PrjTMX330DTM>();
}

TEST_F(TransmitterWindowTest, EveryPageOfPrjTMX370DTMFitsItsWindow)
{
    CaptureEveryPage<PrjTMX370DTM>();
}

TEST_F(TransmitterWindowTest, EveryPageOfTMX310DTMFitsItsWindow)
{
    CaptureEveryPage<TMX310DTM>();
}

} // namespace
