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

#include "platform/ui/Locale.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/StatusBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// The control with the members a test sets directly (those the page commands
/// would set).
template <class Build>
class CTestTransmitterControl : public CTransmitterUserCntrlClass<Build>
{
public:
    void Bind(CFrameThread&) {}
    using CUserCntrlBase::SendWrite;
    using CUserCntrlBase::SetFixedCurrentActive;
    using CUserCntrlBase::SetPageName;
};

/// One request the business object received.
struct Request
{
    bool write = false;
    std::u16string group;
    std::u16string document;

    friend bool operator==(const Request&, const Request&) = default;
    friend void PrintTo(const Request& request, std::ostream* out)
    {
        *out << (request.write ? "write " : "read ") << Narrow(request.group) << " " << Narrow(request.document);
    }
};

/// The all-"None" request document.
inline std::u16string AllNone()
{
    return std::u16string(RequestDocument::Build().view());
}
inline Request Read(std::u16string group, std::u16string document = AllNone())
{
    return {false, std::move(group), std::move(document)};
}
inline Request Write(std::u16string group, std::u16string document)
{
    return {true, std::move(group), std::move(document)};
}

inline constexpr std::u16string_view kOnline = u"<DTMInfo state='Online' />";
inline constexpr std::u16string_view kOffline = u"<DTMInfo state='OffLine' />";

template <class Build>
class ControlHarness
{
public:
    using Control = CTestTransmitterControl<Build>;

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

    /// The reads and writes the business object received, in order.
    std::vector<Request> Requests() const
    {
        std::vector<Request> requests;
        for (const CCall& call : m_dtm->Log().Calls())
        {
            if (call.Name() == "IUIServices::ReadRequest" || call.Name() == "IUIServices::WriteRequest")
                requests.push_back({call.Name() == "IUIServices::WriteRequest", call.Text(0), call.Text(1)});
        }
        return requests;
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
};
