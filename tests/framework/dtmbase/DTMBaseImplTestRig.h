// The set-up of the framework implementation's tests: the satellite library
// registered once per program in a private class registry (and an empty
// registry beside it), and a rig of one initialised instance on a frame
// thread, with the kit's frame as its container and one stand-in control
// registered for the notices of the user interfaces.
//
//   UseSatelliteRegistry(true);
//   CDTMBaseImplRig rig;                       // initialised, container set, control registered
//   rig.impl->SetDataSetState(1);
//   EXPECT_EQ(rig.Notices(), std::vector<std::u16string>{u"<DTMInfo dataSetState='validModified' />"});
#pragma once

#include "framework/dtmbase/DTMBaseImpl.h"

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

/// One instance, initialised on `frame` with `owner`; its container is the kit's
/// frame (system tag kRigSystemTag, schema path kRigSchemaPath) and one stand-in
/// control is registered as kRigControl. Destroyed on the frame thread.
struct CDTMBaseImplRig
{
    CDTMBaseImplRig()
    {
        UseSatelliteRegistry(true);
        container = CStandInFrame::Create(frame);
        container->SetSchemaPath(kRigSchemaPath);
        control = CStandInControl::Create(frame);
        EXPECT_TRUE(frame.Invoke([&] {
            impl->Initialize(&owner, RigModule(), nullptr);
            impl->SetSystemTag(kRigSystemTag);
            impl->SetContainer(container.Query<IFdtContainer>());
            impl->GetUIManager()->RegisterControl(kRigControl, u"ui-rig", control.Query<IDtmActiveXControl>());
        })) << "the instance was not initialised";
    }
    ~CDTMBaseImplRig()
    {
        owner.SetOnCall({});
        frame.Invoke([&] {
            impl->GetUIManager()->UnregisterControl(u"ui-rig");
            impl->Terminate();
            impl.reset();
        });
        control = {};
        container = {};
        frame.Drain();
        SetClassRegistryDirectory(u"");
    }
    CDTMBaseImplRig(const CDTMBaseImplRig&) = delete;
    CDTMBaseImplRig& operator=(const CDTMBaseImplRig&) = delete;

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
    std::unique_ptr<CDTMBaseImpl> impl = std::make_unique<CDTMBaseImpl>();

private:
    bool WaitForMarkers(size_t markers)
    {
        for (;;)
        {
            size_t seen = 0;
            for (const CCall& call : control->Log().Calls("IUpdateUI::UpdateUI"))
                seen += call.Number(0) == kMarkerReason ? 1 : 0;
            if (seen >= markers)
                return true;
            if (!control->Log().WaitForCalls("IUpdateUI::UpdateUI",
                                             control->Log().Calls("IUpdateUI::UpdateUI").size() + 1))
                return false;
        }
    }

    size_t m_markers = 0;
    std::uint64_t m_seen = 0; // the order of the last call Notices looked at
};
