// The fixture of the end-to-end user-interface tests: the business-object
// libraries and the control libraries installed in a private class registry as
// the frame program installs them, a DTM brought online against a simulated
// device behind the stand-in parent HART channel, and its control opened
// through CHostedControl. The control's form is reached through IUiFormAccess
// with scripted message boxes; its clock is the form's manual clock, while the
// business object and the device run in real time. Every action and check runs
// on the frame thread (OnForm), and Until repeats a check there until it holds,
// guarded only against hanging. The kit's objects must all be gone once the
// test has ended.
//
//   class Tmx330 : public HostedUiTest { protected: Tmx330() : HostedUiTest(kTmx330) {} };
//   TEST_F(Tmx330, X) { Open(); Advance(1200); EXPECT_TRUE(Until([](ui::Form& f) { ... })); }
#pragma once

#include "tests/models/DeviceLibrariesRig.h"

#include "host/FrameRelease.h"
#include "host/HostedControl.h"
#include "host/KitObject.h"
#include "host/ParentHartChannel.h"
#include "host/SimHartDevice.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedMessageBoxes.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/UiFormAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

/// One model as the suite installs and runs it.
struct HostedModel
{
    Library library;
    /// The control library of the model's user interface, as the build made it.
    const char* controlLibrary;
    /// The simulated device the DTM talks to.
    std::function<std::shared_ptr<CSimHartDevice>()> device;
    /// A box of the Information page that the start-up's read fills.
    int informationBox;
};

/// `text` (upper-case ASCII) in packed ASCII, blank-padded to `characters` (a multiple of 4).
inline std::vector<BYTE> PackedAscii(std::string text, size_t characters)
{
    text.resize(characters, ' ');
    std::vector<BYTE> packed;
    for (size_t at = 0; at + 4 <= text.size(); at += 4)
    {
        const auto c = [&](size_t k) { return static_cast<unsigned>(text[at + k]) & 0x3Fu; };
        const unsigned bits = c(0) << 18 | c(1) << 12 | c(2) << 6 | c(3);
        packed.insert(packed.end(),
                      {static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits)});
    }
    return packed;
}

class HostedUiTest : public DeviceLibrariesTest
{
protected:
    /// Long enough for any answer on a loaded machine; a wait that reaches it fails.
    static constexpr std::chrono::seconds kHangGuard{30};

    explicit HostedUiTest(const HostedModel& model)
        : DeviceLibrariesTest(std::span<const Library>(&model.library, 1)), m_model(model)
    {}

    void SetUp() override
    {
        DeviceLibrariesTest::SetUp();
        RegisterAll();
        // The control library in a folder of its own with its panel pictures, as installed.
        const std::filesystem::path built(m_model.controlLibrary);
        std::string deliverable = built.stem().string();
        if (deliverable.starts_with("lib"))
            deliverable.erase(0, 3);
        const std::string folder = "ui/" + deliverable + "/";
        for (const char* icon : {"connected.ico", "no connection.ico"})
            if (std::filesystem::exists(built.parent_path() / icon))
                m_dir.Copy(built.parent_path() / icon, folder + icon, 0644);
        Register(m_dir.Copy(m_model.controlLibrary, folder + built.filename().string()));

        m_device = m_model.device();
        m_channel = CParentHartChannel::Create(&m_frame);
        m_channel->Bus().Attach(m_device);
        m_dtm = Running(m_model.library.identity);
        ASSERT_TRUE(m_dtm);
        m_communication = m_channel.Query<IFdtCommunication>();
        ASSERT_EQ(Flag([&](VARIANT_BOOL* r) { return m_dtm->SetCommunication(m_communication, r); }), VARIANT_TRUE);
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", 1)) << "online";
    }
    void TearDown() override
    {
        OnFrame([&] { m_hosted.clear(); });
        if (m_dtm)
        {
            ReleaseCommunication();
            End(m_dtm);
        }
        m_channel = {};
        DeviceLibrariesTest::TearDown();
        // The frame's and channel's last references go on the frame thread.
        m_frame.Drain();
        EXPECT_EQ(CKitObject::LiveObjects(), m_liveBefore) << "a kit object outlived the test";
    }

    /// The frame takes the DTM's communication back, as before its release.
    void ReleaseCommunication()
    {
        // A DTM still busy with a request the closed control left refuses the
        // preparation at first: the frame asks again.
        EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, m_dtm), VARIANT_TRUE)
            << "the DTM refused to prepare the release of communication";
        EXPECT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", 1));
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return m_dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
        m_communication = nullptr;
    }

    /// Opens a control of the DTM's user interface, its form with scripted boxes.
    std::shared_ptr<CHostedControl> Open()
    {
        auto hosted = std::make_shared<CHostedControl>();
        OnFrame([&] {
            ASSERT_EQ(hosted->Open(m_dtm.GetInterfacePtr()), S_OK);
            hosted->CloseOnRequest(m_container->Script());
            IUiFormAccess* access = nullptr;
            ASSERT_EQ(hosted->Control()->QueryInterface(uuidof<IUiFormAccess>(), reinterpret_cast<void**>(&access)),
                      S_OK);
            ui::Form* form = nullptr;
            EXPECT_EQ(access->GetForm(&form), S_OK);
            access->Release();
            ASSERT_NE(form, nullptr);
            form->SetMessageBoxes(m_boxes);
            form->SetLocale(std::make_shared<ui::FixedLocale>(u"."));
            // A handler that ends with an exception ends silently on screen; here it fails the test.
            form->SetFailureHook([this](const ui::HandlerFailure& failure) {
                if (Narrow(failure.text) != m_toleratedFailure)
                    ADD_FAILURE() << "handler " << Narrow(failure.event) << " failed: " << Narrow(failure.text);
            });
            m_forms.push_back(form);
        });
        m_hosted.push_back(hosted);
        return hosted;
    }

    /// The user closes the window of the control opened `which`-th (PrepareToRelease).
    void CloseWindow(size_t which = 0)
    {
        OnFrame([&] { EXPECT_EQ(m_hosted.at(which)->Close(), S_OK); });
        m_forms.at(which) = nullptr;
    }

    /// Runs `action` with the form of the control opened `which`-th, on the frame thread.
    void OnForm(const std::function<void(ui::Form&)>& action, size_t which = 0)
    {
        ui::Form* form = m_forms.at(which);
        ASSERT_NE(form, nullptr) << "window " << which << " is closed";
        OnFrame([&] { action(*form); });
    }
    /// Repeats `check` on the frame thread until it holds; false (with the page on
    /// show) when only the guard ended the wait.
    bool Until(const std::function<bool(ui::Form&)>& check, size_t which = 0)
    {
        const auto end = std::chrono::steady_clock::now() + kHangGuard;
        for (;;)
        {
            bool holds = false;
            std::u16string page;
            OnForm(
                [&](ui::Form& form) {
                    holds = check(form);
                    if (!holds)
                        page = form.Describe();
                },
                which);
            if (holds)
                return true;
            if (std::chrono::steady_clock::now() > end)
            {
                ADD_FAILURE() << "still not so after the hang guard; the page:\n" << Narrow(page);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    /// Moves the form's manual clock; its timers fire on the frame thread.
    void Advance(std::uint64_t milliseconds, size_t which = 0)
    {
        OnForm([&](ui::Form& form) { form.Clock().Advance(milliseconds); }, which);
    }

    /// Opens a control and runs its start-up until its Information page is filled.
    void StartUp()
    {
        Open();
        const size_t which = m_forms.size() - 1;
        Advance(1200, which);
        ASSERT_TRUE(Until(
            [&](ui::Form& form) {
                return Panel(form, 1) == u"Connected" && !Box(form, m_model.informationBox).empty();
            },
            which));
    }
    /// The texts of the message boxes shown so far.
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        OnFrame([&] {
            for (const ui::ShownMessageBox& box : m_boxes->Shown())
                texts.push_back(Narrow(box.text));
        });
        return texts;
    }
    /// Waits until a message box has been shown; false when only the guard ended the wait.
    bool UntilABox()
    {
        return Until([&](ui::Form&) { return !m_boxes->Shown().empty(); });
    }

    static std::u16string Box(ui::Form& form, int index)
    {
        return form.Get<ui::TextBox>(u"txtParameter", index).Text();
    }
    static std::u16string Panel(ui::Form& form, int number)
    {
        return form.Get<ui::StatusBar>(u"StatusBar").Panel(number).Text();
    }
    /// The user clicks the tree node with `text`; false when there is none.
    static bool ClickNode(ui::Form& form, std::u16string_view text)
    {
        ui::TreeView& tree = form.Get<ui::TreeView>(u"TreeView");
        for (int index = 1; index <= tree.NodeCount(); ++index)
            if (tree.Node(index).text == text)
                return tree.UserClickNode(index);
        ADD_FAILURE() << "no node " << Narrow(text);
        return false;
    }

    /// The user selects `item` in `combo`; false when the list lacks it.
    static bool Choose(ui::Form& form, std::u16string_view combo, std::u16string_view item)
    {
        ui::ComboBox& box = form.Get<ui::ComboBox>(combo);
        for (int index = 0; index < box.ItemCount(); ++index)
            if (box.Item(index) == item)
                return box.UserSelect(index);
        ADD_FAILURE() << Narrow(combo) << " has no item " << Narrow(item);
        return false;
    }

    /// The commands the device answered so far, in order.
    std::vector<CDeviceCommandRecord> DeviceCommands() { return m_channel->ChannelLog().DeviceCommands(); }
    /// The device commands numbered `command`.
    std::vector<CDeviceCommandRecord> DeviceCommands(BYTE command)
    {
        std::vector<CDeviceCommandRecord> found;
        for (const CDeviceCommandRecord& record : DeviceCommands())
            if (record.command == command)
                found.push_back(record);
        return found;
    }

    const HostedModel& m_model;
    const LONG m_liveBefore = CKitObject::LiveObjects();
    std::shared_ptr<CSimHartDevice> m_device;
    CFrameObjectRef<CParentHartChannel> m_channel;
    IDtmPtr m_dtm;
    IFdtCommunicationPtr m_communication;
    std::shared_ptr<ui::ScriptedMessageBoxes> m_boxes = std::make_shared<ui::ScriptedMessageBoxes>();
    std::vector<std::shared_ptr<CHostedControl>> m_hosted; // destroyed on the frame thread
    std::vector<ui::Form*> m_forms;                        // each borrowed from its open control
    /// The one text of a handler failure the test expects (a view that stops).
    std::string m_toleratedFailure;
};
