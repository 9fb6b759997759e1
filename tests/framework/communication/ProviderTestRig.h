// The set-up of the tests that drive a communication provider: a DTM over the
// real state machine in CommunicationSet, the kit's parent channel set as its
// communication, and the provider initialised with them; the parent's answer
// documents and plans; and a call that blocks on a thread of its own.
//
//   CProviderRig rig;                                    // parent on a thread of its own
//   rig.parent->SetResponses(ParentRequest::Connect, AnswerPlan(ResponseDocument(u"ConnectResponse",
//                                                                                ReferenceAttribute(u"ref-1"))));
//   CBackgroundCall wait([&] { result = rig.provider.WaitForResponse(id, record, 20000); });
//   AdvanceTickCountForTesting(20000);                   // the wait runs out
//   wait.Join();
#pragma once

#include "framework/communication/CommunicationProvider.h"

#include "host/FrameThread.h"
#include "host/KitEvent.h"
#include "host/StandInParentChannel.h"
#include "tests/framework/dtmbase/StateMachineDTMStatus.h"
#include "tests/framework/foundation/ThreadTestSupport.h"

#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

using ParentRef = CFrameObjectRef<CStandInParentChannel>;

/// The tag of the rig's DTM.
inline constexpr const char16_t* kRigTag = u"PT-101";

/// The attribute that carries `reference` in a response.
inline std::u16string ReferenceAttribute(std::u16string_view reference)
{
    return u" communicationReference='" + std::u16string(reference) + u"'";
}

/// An FDT HART response document whose one response element carries `attributes`
/// and holds `content`.
inline std::u16string ResponseDocument(std::u16string_view element, std::u16string_view attributes = u"",
                                       std::u16string_view content = u"")
{
    return u"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><" +
           std::u16string(element) + std::u16string(attributes) + u">" + std::u16string(content) + u"</" +
           std::u16string(element) + u"></FDT>";
}

/// A response that reports a communication error.
inline const std::u16string kCommunicationErrorDocument =
    u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:CommunicationError communicationError='busy' "
    u"tag='parent'/></FDT>";

/// One answer per request, with `text`, by `event`.
inline CResponsePlan AnswerPlan(std::u16string text, ParentEvent event = ParentEvent::OwnEvent)
{
    return {.count = 1, .text = [text](const CParentRequest&) { return text; }, .event = event};
}

/// A DTM in CommunicationSet, tagged kRigTag, whose communication is the kit's
/// parent channel (on `parentHome`, or a thread of its own), and its provider,
/// initialised unless asked not to be.
struct CProviderRig
{
    explicit CProviderRig(CFrameThread* parentHome = nullptr, bool initialize = true)
        : parent(CStandInParentChannel::Create(parentHome))
    {
        status.SetTag(kRigTag);
        status.PlaceIn(DTMState::CommunicationSet);
        status.SetCommunication(parent.Query<IFdtCommunication>());
        if (initialize)
            provider.Initialize(&status, nullptr);
    }
    ~CProviderRig()
    {
        provider.Terminate();
        parent->ReleaseCallback(); // the events thread then ends without waiting for it
        status.SetCommunication(nullptr);
    }
    CProviderRig(const CProviderRig&) = delete;
    CProviderRig& operator=(const CProviderRig&) = delete;

    StateMachineDTMStatus status;
    ParentRef parent;
    CCommunicationProvider provider;
};

/// Runs a call on a thread of its own; the constructor returns once that thread
/// is blocked in a wait with a time-out, which the test clock can then end.
class CBackgroundCall
{
public:
    explicit CBackgroundCall(std::function<void()> call) : m_thread(std::move(call))
    {
        EXPECT_TRUE(WaitUntilThreadWaitsForTesting(m_thread.Id(), kKitHangGuard)) << "the call does not wait";
    }

    /// True while the call is still in its wait.
    bool IsWaiting() { return WaitUntilThreadWaitsForTesting(m_thread.Id(), 0) != FALSE; }
    /// Waits for the call to end; false when it does not within the guard.
    bool Join() { return m_thread.Join(); }

private:
    TestThread m_thread;
};
