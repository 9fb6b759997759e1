// The set-up of the framework implementation's tests: the satellite library
// registered once per program in a private class registry (and an empty
// registry beside it), and a rig of one initialised instance on a frame
// thread, with a decoupler window, the kit's frame as its container, one
// stand-in control registered for the notices of the user interfaces and one
// channel.
//
//   UseSatelliteRegistry(true);
//   CDTMBaseImplRig rig;                       // initialised, container set, control registered
//   rig.impl->SetDataSetState(1);
//   EXPECT_EQ(rig.Notices(), std::vector<std::u16string>{u"<DTMInfo dataSetState='validModified' />"});
#pragma once

#include "framework/dtmbase/DTMBaseImpl.h"
#include "framework/dtmbase/IDecoupledMessages.h"
#include "framework/dtmbase/MessageDecoupler.h"

#include "tests/framework/dtmbase/FakeChannel.h"

#include "tests/framework/dtmbase/FakeDTMBaseCallback.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include "host/FrameThread.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Utf.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline constexpr const char16_t* kRigSystemTag = u"SYS-7";
inline constexpr const char16_t* kRigSchemaPath = u"/opt/fdt/schemas";
inline constexpr const char16_t* kRigControl = u"PrjRig.UserCntrl";
/// The reason of the rig's own end-of-notices marker.
inline constexpr LONG kMarkerReason = 4711;

/// A recorded call as "Interface::Method(text,number,...)".
inline std::string DescribeCall(const CCall& call)
{
    std::string text = call.Name() + "(";
    for (size_t i = 0; i < call.Arguments().size(); ++i)
    {
        const CCallArgument& argument = call.Arguments()[i];
        text += i ? "," : "";
        text += argument.Type() == VT_BSTR ? Utf16ToUtf8(argument.TextValue()) : std::to_string(argument.NumberValue());
    }
    return text + ")";
}

/// Names a private class registry for this process: with the satellite library
/// registered by dtmreg (done once per program), or an empty one.
inline void UseSatelliteRegistry(bool withSatellite)
{
    struct Registries
    {
        Registries()
        {
            const std::string library = folder.Copy(SATELLITE_PATH, "lib/libPelvaneSatellite_01.so");
            registered = folder.MakeDirectory("classes");
            empty = folder.MakeDirectory("empty");
            const CommandResult result = RunDtmreg({"register", "--registry", registered, library});
            EXPECT_EQ(result.status, 0) << result.output;
        }
        PrivateDirectory folder;
        std::string registered;
        std::string empty;
    };
    static Registries registries;
    SetClassRegistryDirectory(Utf8ToUtf16(withSatellite ? registries.registered : registries.empty));
}

/// A handle of the test program for Initialize.
inline HMODULE RigModule()
{
    return GetModuleHandleW(nullptr);
}

/// The decoupler window's sink as the DTM base is one: a decoupled close request
/// asks the frame through the instance on the window's thread.
class CRigDecoupledMessages final : public IDecoupledMessages
{
public:
    explicit CRigDecoupledMessages(CDTMBaseImpl*& impl) : m_impl(impl) {}
    void OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) override
    {
        if (message == WM_DECOUPLED_MESSAGE && m_impl)
            static_cast<void>(m_impl->CloseActiveXRequest(*reinterpret_cast<const _bstr_t*>(wParam), false));
    }
    void AsynchronousReleaseDTM() override {}

private:
    CDTMBaseImpl*& m_impl;
};

/// One instance, initialised on `frame` with `owner` and a decoupler window; its
/// container is the kit's frame (system tag kRigSystemTag, schema path
/// kRigSchemaPath), one stand-in control is registered as kRigControl and one
/// channel is kept as "ch" with the path "SYS-7/ch". Terminated (unless the test
/// did) and destroyed on the frame thread.
struct CDTMBaseImplRig
{
    explicit CDTMBaseImplRig(std::unique_ptr<CDTMBaseImpl> instance = std::make_unique<CDTMBaseImpl>())
        : impl(std::move(instance))
    {
        UseSatelliteRegistry(true);
        container = CStandInFrame::Create(frame);
        container->SetSchemaPath(kRigSchemaPath);
        control = CStandInControl::Create(frame);
        EXPECT_TRUE(frame.Invoke([&] {
            decoupler = new CMessageDecoupler;
            if (!decoupler->Create(&m_sink))
                ADD_FAILURE() << "no decoupler window";
            impl->Initialize(&owner, RigModule(), decoupler->GetWindow());
            m_sinkTarget = impl.get();
            impl->SetSystemTag(kRigSystemTag);
            impl->SetContainer(container.Query<IFdtContainer>());
            impl->GetUIManager()->RegisterControl(kRigControl, u"ui-rig", control.Query<IDtmActiveXControl>());
            channel = FakeChannel::Create();
            FakeChannel::From(channel)->SetChannelPath(u"SYS-7/ch");
            impl->AddChannel(u"ch", channel);
        })) << "the instance was not initialised";
    }
    ~CDTMBaseImplRig()
    {
        owner.SetOnCall({});
        frame.Invoke([&] {
            impl->GetUIManager()->UnregisterControl(u"ui-rig");
            if (!m_terminated)
                impl->Terminate();
            m_sinkTarget = nullptr;
            impl.reset();
            channel = nullptr;
            DiscardDecoupler();
        });
        control = {};
        container = {};
        frame.Drain();
        SetClassRegistryDirectory(u"");
    }
    CDTMBaseImplRig(const CDTMBaseImplRig&) = delete;
    CDTMBaseImplRig& operator=(const CDTMBaseImplRig&) = delete;

    /// Terminates the instance on the frame thread, once.
    void Terminate()
    {
        frame.Invoke([&] { impl->Terminate(); });
        m_terminated = true;
    }
    /// Ends the decoupler window on the frame thread; posts to it fail from now on.
    void DiscardDecoupler()
    {
        frame.Invoke([&] {
            if (decoupler)
                decoupler->Discard();
            decoupler = nullptr;
        });
    }

    /// The texts of the reason-1 notices the control received since the last call,
    /// after every notice queued so far has been delivered.
    std::vector<std::u16string> Notices()
    {
        impl->GetUIManager()->NotifyAll(kMarkerReason, u"marker");
        std::vector<std::u16string> notices;
        const size_t markers = ++m_markers;
        EXPECT_TRUE(WaitForMarkers(markers)) << "the notices were not delivered";
        for (const CCall& call : control->Log().Calls("IUpdateUI::UpdateUI"))
        {
            if (call.Order() <= m_seen)
                continue;
            m_seen = call.Order();
            if (call.Number(0) == static_cast<LONG>(UpdateReason::DtmInfo))
                notices.push_back(call.Text(1));
        }
        return notices;
    }

    CFrameThread frame;
    FakeDTMBaseCallback owner;
    CFrameObjectRef<CStandInFrame> container;
    CFrameObjectRef<CStandInControl> control;
    std::unique_ptr<CDTMBaseImpl> impl;
    CMessageDecoupler* decoupler = nullptr; // deletes itself with its window; frame thread only
    IFdtChannelPtr channel;                 // "ch"; frame thread only

private:
    bool WaitForMarkers(size_t markers)
    {
        for (;;)
        {
            // One look at the log: a delivery between two looks would be waited for in vain.
            const std::vector<CCall> calls = control->Log().Calls("IUpdateUI::UpdateUI");
            size_t seen = 0;
            for (const CCall& call : calls)
                seen += call.Number(0) == kMarkerReason ? 1 : 0;
            if (seen >= markers)
                return true;
            if (!control->Log().WaitForCalls("IUpdateUI::UpdateUI", calls.size() + 1))
                return false;
        }
    }

    CDTMBaseImpl* m_sinkTarget = nullptr; // the instance the decoupler's sink asks
    CRigDecoupledMessages m_sink{m_sinkTarget};
    bool m_terminated = false;
    size_t m_markers = 0;
    std::uint64_t m_seen = 0; // the order of the last call Notices looked at
};
