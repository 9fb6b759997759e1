// A transmitter control of one build on the kit's frame thread, with the kit's
// stand-in business object, for the control's tests.
//
// The control lives on the frame thread; the test drives it through Invoke
// (OnControl), delivers notices as the business object's worker would
// (Notice, or Proxy() from another thread), moves the form's manual clock and
// reads back the requests the business object saw, in order. Message boxes are
// scripted (Boxes()). A failed check prints Describe(), the page on show.
//
//   ControlHarness<PrjTMX330DTM> control;
//   control.Connect();                                      // bound, started, online
//   control.OnControl([](auto& c) { c.Controls().TreeView.UserClickNode(2); });
//   EXPECT_EQ(control.Requests(), (std::vector<Request>{Read(u"12")}));
#pragma once

#include "ui/common/RequestDocument.h"
#include "ui/transmitter/TransmitterUserCntrl.h"

#include "tests/ui/common/TextTrace.h"

#include "host/FrameThread.h"
#include "host/KitObject.h"
#include "host/StandInBusinessObject.h"

#include "platform/ui/Frame.h"
#include "platform/ui/Locale.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/StatusBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

/// The control with the members a test sets directly (those the page commands
/// would set).
template <class Build>
class CTestTransmitterControl : public CTransmitterUserCntrlClass<Build>
{
public:
    void Bind(CFrameThread&) {}
    using CTransmitterUserCntrl::SetSensorFamily;
    using CUserCntrlBase::AddTreeNode;
    using CUserCntrlBase::SendWrite;
    using CUserCntrlBase::SetFixedCurrentActive;
    using CUserCntrlBase::SetPageName;
};

/// One request the business object received; `at` is the form's clock then, when
/// the harness stamps requests (-1 otherwise).
struct Request
{
    bool write = false;
    std::u16string group;
    std::u16string document;
    std::int64_t at = -1;

    friend bool operator==(const Request&, const Request&) = default;
    friend void PrintTo(const Request& request, std::ostream* out)
    {
        *out << (request.write ? "write " : "read ") << Narrow(request.group) << " " << Narrow(request.document);
        if (request.at >= 0)
            *out << " at " << request.at;
    }
};

/// The all-"None" request document.
inline std::u16string AllNone()
{
    return std::u16string(RequestDocument::Build().view());
}
inline Request Read(std::u16string group, std::u16string document = AllNone(), std::int64_t at = -1)
{
    return {false, std::move(group), std::move(document), at};
}
inline Request Write(std::u16string group, std::u16string document, std::int64_t at = -1)
{
    return {true, std::move(group), std::move(document), at};
}

/// The failed checks of the running test so far; a table row that adds some prints the form.
inline int FailedChecks()
{
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int part = 0; part < result->total_part_count(); ++part)
        failed += result->GetTestPartResult(part).failed() ? 1 : 0;
    return failed;
}

inline constexpr std::u16string_view kOnline = u"<DTMInfo state='Online' />";
inline constexpr std::u16string_view kOffline = u"<DTMInfo state='OffLine' />";

/// `Build` names the deliverable; `TestControl` is the control class the harness
/// creates (the transmitter's by default; the converter's tests give theirs).
template <class Build, class TestControl = CTestTransmitterControl<Build>>
class ControlHarness
{
public:
    using Control = TestControl;

    ControlHarness()
    {
        m_frame.Invoke([&] {
            m_boxes = std::make_shared<ui::ScriptedMessageBoxes>();
            m_control->Form().SetMessageBoxes(m_boxes);
            m_control->Form().SetLocale(std::make_shared<ui::FixedLocale>(u"."));
        });
    }
    ~ControlHarness()
    {
        m_control.Reset();
        m_dtm.Reset();
        m_frame.Drain();
    }
    ControlHarness(const ControlHarness&) = delete;
    ControlHarness& operator=(const ControlHarness&) = delete;

    CFrameThread& Frame() noexcept { return m_frame; }
    CStandInBusinessObject& Dtm() noexcept { return *m_dtm.Get(); }
    CFrameObjectRef<Control>& Ref() noexcept { return m_control; }
    /// The scripted message boxes; use them on the frame thread (OnControl).
    ui::ScriptedMessageBoxes& Boxes() noexcept { return *m_boxes; }

    /// Runs `action` with the control on its thread.
    template <class Action>
    void OnControl(Action&& action)
    {
        EXPECT_TRUE(m_frame.Invoke([&] { action(*m_control.Get()); }));
    }

    /// What `read` answers of the control, read on its thread (checks belong on the
    /// test's thread, where the traces of SCOPED_TRACE are).
    template <class Read>
    auto Get(Read&& read)
    {
        decltype(read(*m_control.Get())) value{};
        OnControl([&](Control& control) { value = read(control); });
        return value;
    }

    /// IDtmActiveXControl::Init with the business object; its result.
    VARIANT_BOOL Init(std::u16string_view invokeId = u"ui-1")
    {
        VARIANT_BOOL result = 7;
        OnControl([&](Control& control) {
            EXPECT_EQ(control.Init(_bstr_t(invokeId).GetBSTR(), nullptr, m_dtm->GetUnknown(), &result), S_OK);
        });
        return result;
    }
    /// IUpdateUI::UpdateUI on the frame thread, with a VT_BSTR of `text`.
    void Notice(LONG reason, std::u16string_view text)
    {
        OnControl([&](Control& control) {
            const _bstr_t details(text);
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            value.bstrVal = details.GetBSTR();
            EXPECT_EQ(control.UpdateUI(reason, value), S_OK);
        });
    }
    /// Moves the form's manual clock on.
    void Advance(std::uint64_t milliseconds)
    {
        OnControl([&](Control& control) { control.Form().Clock().Advance(milliseconds); });
    }
    /// Bound, the start-up read done and the device online; the requests so far forgotten.
    void Connect()
    {
        EXPECT_EQ(Init(), VARIANT_TRUE);
        Advance(1200);
        Notice(UpdateReason::OnlineState, kOnline);
        m_dtm->Log().Clear();
    }

    /// From now on every request is stamped with the form's clock, counted from `origin`.
    void StampRequests(std::uint64_t origin)
    {
        m_origin = static_cast<std::int64_t>(origin);
        for (const char* method : {"IUIServices::ReadRequest", "IUIServices::WriteRequest"})
        {
            m_dtm->Script().SetAction(method, [this](const CCall& call) {
                m_stamps.emplace_back(call.Order(), static_cast<std::int64_t>(m_control->Form().Clock().Now()));
            });
        }
    }
    /// The form's clock now (the manual clock starts at 0).
    std::uint64_t Now()
    {
        return Get([](Control& control) { return control.Form().Clock().Now(); });
    }

    /// The reads and writes the business object received, in order.
    std::vector<Request> Requests()
    {
        std::vector<std::pair<std::uint64_t, std::int64_t>> stamps;
        OnControl([&](Control&) { stamps = m_stamps; });
        std::vector<Request> requests;
        for (const CCall& call : m_dtm->Log().Calls())
        {
            if (call.Name() != "IUIServices::ReadRequest" && call.Name() != "IUIServices::WriteRequest")
                continue;
            Request request{call.Name() == "IUIServices::WriteRequest", call.Text(0), call.Text(1)};
            for (const auto& [order, at] : stamps)
                if (order == call.Order())
                    request.at = at - m_origin;
            requests.push_back(std::move(request));
        }
        return requests;
    }

    /// The user clicks the tree node with `text`; false when the form refused it.
    bool ClickNode(std::u16string_view text)
    {
        return Get([&](Control& control) {
            ui::TreeView& tree = control.Controls().TreeView;
            for (int index = 1; index <= tree.NodeCount(); ++index)
                if (tree.Node(index).text == text)
                    return tree.UserClickNode(index);
            ADD_FAILURE() << "no node " << Narrow(text);
            return false;
        });
    }
    /// The user selects tab `tab` of the diagnosis page.
    bool SelectTab(int tab)
    {
        return Get([&](Control& control) { return control.Controls().SSTabDiagnosis.UserSelectTab(tab); });
    }
    /// The form's page on show, for failure messages.
    std::string Describe()
    {
        std::string text;
        OnControl([&](Control& control) {
            for (char16_t c : control.Form().Describe())
                text += c == u'\n' ? std::string("\n") : Narrow(std::u16string_view(&c, 1));
        });
        return text;
    }
    /// The page frames shown, run together ("" for none: one is shown at a time).
    std::u16string ShownFrame()
    {
        return Get([](Control& control) {
            std::u16string shown;
            for (std::u16string_view frame : std::remove_reference_t<decltype(control.Controls())>::kPageFrames)
                if (control.Controls().PageFrame(frame).Visible())
                    shown += frame;
            return shown;
        });
    }
    std::u16string Panel(int number)
    {
        return Get([&](Control& control) { return control.Controls().StatusBar.Panel(number).Text(); });
    }
    std::u16string Picture(int number)
    {
        return Get([&](Control& control) { return control.Controls().StatusBar.Panel(number).Picture(); });
    }
    std::u16string ConnectionState()
    {
        return Get([](Control& control) { return control.ConnectionState(); });
    }

private:
    CFrameThread m_frame;
    CFrameObjectRef<CStandInBusinessObject> m_dtm = CStandInBusinessObject::Create(m_frame);
    CFrameObjectRef<Control> m_control = CFrameObjectRef<Control>::Create(&m_frame);
    std::shared_ptr<ui::ScriptedMessageBoxes> m_boxes;
    std::int64_t m_origin = 0;
    std::vector<std::pair<std::uint64_t, std::int64_t>> m_stamps; // frame thread: (call order, clock)
};
