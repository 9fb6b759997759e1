// The notices of the framework implementation to the kit's frame, sent from
// the test's own thread so that each reaches the frame thread through its
// proxy: the common pattern over every plain notice (no container, no
// IDtmEvents, a failing frame, success), the save request, scan responses and
// their FDT 1.2 fallback, finished uploads and downloads (also with a status
// that cannot be updated), print, the audit trail and the view events.
#include "framework/dtmbase/DTMBaseImpl.h"

#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"
#include "tests/framework/foundation/LogCapture.h"
#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using xmltest::U8;

// A response whose root element is TopologyScan; the scan test expects it to reach the frame
// unchanged.
constexpr const char16_t* kTopologyScan =
    u"<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml'><Found/></TopologyScan>";
constexpr const char16_t* kViewComponent = u"VantrelUI.VantrelView";

/// An instance whose data-set state cannot be set.
class CFailingStatusImpl final : public CDTMBaseImpl
{
public:
    // Throws for every value, which makes the status update of a successful transfer fail. The
    // text "no state" is what the test later looks for in the log.
    void SetDataSetState(LONG /*dataSetState*/) override
    {
        throw CBaseException(DTM_LOCATION(u"CFailingStatusImpl::SetDataSetState"), ERR_NOT_SUPPORTED, u"no state");
    }
};

// Each test gets its own rig with a fresh instance and container. A test sends a notice through
// Impl(), then reads with FrameCalls() what arrived at the container; the container's Gate decides
// which interfaces it offers and its Script what its methods answer.
class FrameNotificationsTest : public ::testing::Test
{
protected:
    // The default argument gives TEST_F the parameterless constructor it needs, while a derived
    // fixture can hand in another implementation.
    explicit FrameNotificationsTest(std::unique_ptr<CDTMBaseImpl> impl = std::make_unique<CDTMBaseImpl>())
        : m_rig(std::move(impl))
    {
        m_rig.container->Log().Clear(); // the rig's own calls
    }

    /// The frame's calls since the last look, described.
    std::vector<std::string> FrameCalls()
    {
        std::vector<std::string> calls;
        for (const CCall& call : m_rig.container->Log().Calls())
        {
            // A call made directly from the test's thread would carry the wrong thread id, so this
            // check covers the marshalling for every test that reads the calls here. It is an
            // EXPECT because ASSERT cannot be used in a function that returns a value.
            EXPECT_EQ(call.ThreadId(), m_rig.frame.ThreadId()) << call.Name();
            calls.push_back(DescribeCall(call));
        }
        // Emptying the log makes each look start from nothing. A test can therefore also call this
        // just to discard earlier calls.
        m_rig.container->Log().Clear();
        return calls;
    }
    void SetContainer(bool present)
    {
        // The container is handed over on the frame's thread, where it lives, so that later
        // notices from the test's thread have to go through a proxy. Absence is an empty pointer.
        m_rig.frame.Invoke(
            [&] { Impl().SetContainer(present ? m_rig.container.Query<IFdtContainer>() : IFdtContainerPtr()); });
        // Drops whatever the container recorded while it was being attached or detached, so that
        // the next FrameCalls() shows the notice alone.
        m_rig.container->Log().Clear();
    }

    CDTMBaseImpl& Impl() { return *m_rig.impl; }

    CDTMBaseImplRig m_rig;
};

TEST_F(FrameNotificationsTest, APlainNoticeReachesItsFrameMethodOrLogsItsFailure)
{
    // The method is the key under which a failure is scripted, call is the full description
    // expected in the container's log, and failure is the message expected when the frame returns
    // an error.
    struct Row
    {
        const char* method;
        std::function<void(CDTMBaseImpl&)> send;
        std::string call;
        const char16_t* failure;
    };
    // SYS-7 is the system tag the frame sees for the rig's instance. Truth values arrive as
    // VARIANT_BOOL, so true reads -1 and false reads 0, unlike the 1 and 0 that
    // FakeDTMNotification records.
    const Row rows[] = {
        {"IDtmEvents::OnParameterChanged", [](CDTMBaseImpl& impl) { impl.SignalParameterChanged(); },
         "IDtmEvents::OnParameterChanged(SYS-7,)", u"OnParameterChanged failed!"},
        {"IDtmEvents::OnFunctionChanged", [](CDTMBaseImpl& impl) { impl.SignalFunctionChanged(); },
         "IDtmEvents::OnFunctionChanged(SYS-7)", u"OnFunctionChanged failed!"},
        {"IDtmEvents::OnInvokedFunctionFinished", [](CDTMBaseImpl& impl) { impl.SignalFunctionFinished(u"inv", true); },
         "IDtmEvents::OnInvokedFunctionFinished(inv,-1)", u"OnInvokedFunctionFinished failed!"},
        {"IDtmEvents::OnInvokedFunctionFinished",
         [](CDTMBaseImpl& impl) { impl.SignalFunctionFinished(u"inv", false); },
         "IDtmEvents::OnInvokedFunctionFinished(inv,0)", u"OnInvokedFunctionFinished failed!"},
        {"IDtmEvents::OnApplicationClosed", [](CDTMBaseImpl& impl) { impl.SingalApplicationClosed(u"inv"); },
         "IDtmEvents::OnApplicationClosed(inv)", u"OnApplicationClosed failed!"},
        {"IDtmEvents::OnPreparedToRelease", [](CDTMBaseImpl& impl) { impl.SignalPreparedToRelease(); },
         "IDtmEvents::OnPreparedToRelease(SYS-7)", u"OnPreparedToRelease failed!"},
        {"IDtmEvents::OnErrorMessage", [](CDTMBaseImpl& impl) { impl.SignalError(u"bad"); },
         "IDtmEvents::OnErrorMessage(SYS-7,bad)", u"OnErrorMessage failed!"},
        {"IDtmEvents::OnOnlineStateChanged", [](CDTMBaseImpl& impl) { impl.SignalOnlineStateChanged(true); },
         "IDtmEvents::OnOnlineStateChanged(SYS-7,-1)", u"OnOnlineStateChanged failed!"},
        {"IDtmEvents::OnPreparedToReleaseCommunication",
         [](CDTMBaseImpl& impl) { impl.SignalPreparedToReleaseCommunication(); },
         "IDtmEvents::OnPreparedToReleaseCommunication(SYS-7)", u"OnPreparedToReleaseCommunication failed!"},
        {"IDtmEvents::OnProgress", [](CDTMBaseImpl& impl) { impl.SignalProgress(u"Busy", 40, true); },
         "IDtmEvents::OnProgress(SYS-7,Busy,40,-1)", u"OnProgress failed!"},
        {"IDtmEvents::OnUploadFinished", [](CDTMBaseImpl& impl) { impl.SignalUploadFinished(u"inv", false); },
         "IDtmEvents::OnUploadFinished(inv,0)", u"OnUploadFinished failed!"},
        {"IDtmEvents::OnDownloadFinished", [](CDTMBaseImpl& impl) { impl.SignalDownloadFinished(u"inv", false); },
         "IDtmEvents::OnDownloadFinished(inv,0)", u"OnDownloadFinished failed!"},
    };
    // Every row passes through four stages in a fixed order: no container, a container without
    // IDtmEvents, a working frame and a failing frame. The log capture spans all four, so the
    // stages that must stay silent come before the one that logs.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.call);
        LogCapture log;
        SetContainer(false);
        row.send(Impl());
        EXPECT_TRUE(FrameCalls().empty()) << "no container";

        SetContainer(true);
        // The container is present but refuses the query for IDtmEvents. The notice must then be
        // dropped without a call and without a log entry, just as with no container.
        m_rig.container->Gate().SetOffered(IID_IDtmEvents, false);
        row.send(Impl());
        EXPECT_TRUE(FrameCalls().empty()) << "no IDtmEvents";
        m_rig.container->Gate().SetOffered(IID_IDtmEvents, true);
        EXPECT_TRUE(log.Entries().empty()) << "neither logs";

        // With the interface offered again the notice arrives exactly once, with its arguments in
        // order, and success leaves the log empty.
        row.send(Impl());
        EXPECT_EQ(FrameCalls(), std::vector<std::string>{row.call});
        EXPECT_TRUE(log.Entries().empty());

        // The scripted error is returned by the frame method itself, so the call is still
        // recorded; what changes is the single log entry that follows. The notice must not throw
        // to its sender.
        m_rig.container->Script().Queue(row.method, {.hr = E_FAIL});
        row.send(Impl());
        EXPECT_EQ(FrameCalls(), std::vector<std::string>{row.call});
        // An ASSERT, because at(0) below would throw on an empty log.
        ASSERT_EQ(log.Entries().size(), 1u);
        const std::u16string entry = log.Entries().at(0);
        // The entry has to carry level 1, the default tag and a location inside CDTMBaseImpl.
        EXPECT_NE(entry.find(u"Level: 1, _tag_not_available\nCDTMBaseImpl::"), std::u16string::npos)
            << Utf16ToUtf8(entry);
        // The message is followed by the HRESULT as a signed decimal: E_FAIL is 0x80004005, which
        // reads -2147467259 as a 32-bit signed number.
        EXPECT_NE(entry.find(std::u16string(u"\n") + row.failure + u"\n-2147467259"), std::u16string::npos)
            << Utf16ToUtf8(entry);
    }
}

TEST_F(FrameNotificationsTest, ASaveRequestAnswersWhetherTheFrameAccepted)
{
    struct Row
    {
        const char* name;
        bool container;
        CAnswer answer;
        bool accepted;
        const char16_t* entry; // the message and details of the one entry, or null
    };
    // The default answer is a frame that succeeds and accepts. A refusal is a successful call with
    // a false flag, so its entry has empty details and ends in two line breaks, while a failed
    // call puts the HRESULT there. Without a container the answer is false and nothing is logged.
    const Row rows[] = {
        {"accepted", true, {}, true, nullptr},
        {"not accepted", true, {.flag = VARIANT_FALSE}, false, u"\nSaveRequest was not accepted!\n\n"},
        {"failed", true, {.hr = E_FAIL}, false, u"\nSaveRequest failed!\n-2147467259"},
        {"no container", false, {}, false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetContainer(row.container);
        // Queued for the row without a container too, where nothing consumes it; the Reset at the
        // end of the loop keeps it from reaching a later request.
        m_rig.container->Script().Queue("IFdtContainer::SaveRequest", row.answer);
        LogCapture log;
        EXPECT_EQ(Impl().SignalSaveRequest(), row.accepted);
        EXPECT_EQ(FrameCalls(), row.container ? std::vector<std::string>{"IFdtContainer::SaveRequest(SYS-7)"}
                                              : std::vector<std::string>{});
        ASSERT_EQ(log.Entries().size(), row.entry ? 1u : 0u);
        if (row.entry)
        {
            EXPECT_NE(log.Entries().at(0).find(row.entry), std::u16string::npos) << Utf16ToUtf8(log.Entries().at(0));
        }
        m_rig.container->Script().Reset();
    }
}

TEST_F(FrameNotificationsTest, AScanResponseTakesTheRoadItsDocumentAndTheFrameChoose)
{
    // The substitute document sent in place of a response the frame could not take: a TopologyScan
    // with three namespaces and no content. The comparison is on the whole text, so the tabs, the
    // quotes and the space before the bracket all count.
    const std::string fallback = "IDtmEvents::OnScanResponse(scan-1,<?xml version='1.0'?>\t\t\t\t\t\t\t\t<TopologyScan "
                                 "xmlns='x-schema:DTMTopologyScanSchema.xml' "
                                 "xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' "
                                 "xmlns:fdt='x-schema:FDTDataTypesSchema.xml' >\t\t\t\t\t\t\t\t</TopologyScan>)";
    struct Row
    {
        const char* name;
        const char16_t* response;
        LONG version;
        bool frameScanEvents;
        std::string call; // empty: none
    };
    // The rows follow the order of the choice. A TopologyScan goes to IDtmEvents even though
    // IFrameScanEvents is offered; another document goes to IFrameScanEvents when the frame has
    // it. Without that interface, version 0 (FDT 1.2) gets the empty substitute scan, and version
    // 1 (FDT 1.2.1) gets no call at all.
    const Row rows[] = {
        {"a scan document", kTopologyScan, 0, true,
         std::string("IDtmEvents::OnScanResponse(scan-1,").append(U8(kTopologyScan)).append(")")},
        {"another document, the optional interface", u"<Other/>", 1, true,
         "IFrameScanEvents::OnScanResponse(scan-1,<Other/>)"},
        {"not XML under FDT 1.2", u"not XML", 0, false, fallback},
        {"another document under FDT 1.2", u"<Other/>", 0, false, fallback},
        {"not XML under FDT 1.2.1", u"not XML", 1, false, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Impl().SetFdtVersion(row.version);
        // Set in both directions for each row, since the gate keeps its state from the row before.
        m_rig.container->Gate().SetOffered(IID_IFrameScanEvents, row.frameScanEvents);
        // The fallback's answer is not looked at; the others would be logged.
        if (!row.frameScanEvents)
            m_rig.container->Script().Queue("IDtmEvents::OnScanResponse", {.hr = E_FAIL});
        LogCapture log;
        Impl().SignalScanResponse(u"scan-1", row.response);
        EXPECT_EQ(FrameCalls(), row.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.call});
        EXPECT_TRUE(log.Entries().empty());
        // The last row makes no call, so its queued failure is still waiting; Reset removes such
        // leftovers.
        m_rig.container->Script().Reset();
    }
}

TEST_F(FrameNotificationsTest, AFinishedTransferUpdatesTheStatusFirstEvenWithoutIDtmEvents)
{
    // Set beforehand so that the clearing by the successful upload can be seen.
    Impl().SetIsModifiedInDevice(true);
    m_rig.container->Gate().SetOffered(IID_IDtmEvents, false);
    // The frame offers no IDtmEvents, so no call is possible, yet the flag is cleared and the
    // data-set state becomes 3. The status update therefore cannot depend on finding the
    // interface.
    Impl().SignalUploadFinished(u"up-1", true);
    EXPECT_FALSE(Impl().GetIsModifiedInDevice());
    EXPECT_EQ(Impl().GetDataSetState(), 3);
    EXPECT_TRUE(FrameCalls().empty());

    // A failed transfer leaves the status alone.
    m_rig.container->Gate().SetOffered(IID_IDtmEvents, true);
    // The upload above cleared the flag; it is set again so that a wrong clearing by the failed
    // download would show.
    Impl().SetIsModifiedInDevice(true);
    Impl().SignalDownloadFinished(u"down-1", false);
    EXPECT_TRUE(Impl().GetIsModifiedInDevice());
    EXPECT_EQ(FrameCalls(), std::vector<std::string>{"IDtmEvents::OnDownloadFinished(down-1,0)"});
}

// Runs the same rig on CFailingStatusImpl, whose SetDataSetState throws.
class FrameNotificationsWithFailingStatusTest : public FrameNotificationsTest
{
protected:
    FrameNotificationsWithFailingStatusTest() : FrameNotificationsTest(std::make_unique<CFailingStatusImpl>()) {}
};

TEST_F(FrameNotificationsWithFailingStatusTest, AStatusThatCannotBeUpdatedStillLetsTheFrameKnow)
{
    LogCapture log;
    // Success is what triggers the status update, and here that update throws. The exception has
    // to be caught and logged inside the notice, after which the frame is still told of the
    // success, hence the -1.
    Impl().SignalUploadFinished(u"up-2", true);
    EXPECT_EQ(FrameCalls(), std::vector<std::string>{"IDtmEvents::OnUploadFinished(up-2,-1)"});
    // Counts the entries holding the exception's text, so the failure must be logged once, neither
    // lost nor repeated.
    EXPECT_EQ(log.CountContaining(u"no state"), 1u);
}

TEST_F(FrameNotificationsTest, PrintAndTheAuditTrail)
{
    // Print: the function manager's call document, refused functions logged even without IDtmEvents.
    m_rig.frame.Invoke([&] { Impl().SignalPrint(5, false); });
    const std::vector<std::string> printed = FrameCalls();
    ASSERT_EQ(printed.size(), 1u);
    // rfind with position 0 matches at the start of the text or not at all, so this is a prefix
    // test. The rest of the document is left open except for the function id checked next.
    EXPECT_EQ(printed[0].rfind("IDtmEvents::OnPrint(SYS-7,<?xml", 0), 0u) << printed[0];
    EXPECT_NE(printed[0].find("func:functionId=\"5\""), std::string::npos) << printed[0];
    {
        LogCapture log;
        m_rig.container->Gate().SetOffered(IID_IDtmEvents, false);
        // The same function 5 that printed above is refused once checkPrintable is true. With
        // IDtmEvents withdrawn the log entry still appears, which shows that the check comes
        // before the query for the interface.
        m_rig.frame.Invoke([&] { Impl().SignalPrint(5, true); });
        m_rig.container->Gate().SetOffered(IID_IDtmEvents, true);
        EXPECT_TRUE(FrameCalls().empty());
        EXPECT_EQ(log.CountContaining(u"Function not found"), 1u);
    }

    // The audit trail's transactions answer the frame; its events are validated first.
    struct Row
    {
        const char* name;
        bool start;
        CAnswer answer;
        bool accepted;
        const char16_t* entry;
    };
    // A refusal and a failure share the message form but not the details: a frame that returns
    // success with a false flag logs 0, a failing one logs E_FAIL as -2147467259.
    const Row rows[] = {
        {"start", true, {}, true, nullptr},
        {"start refused", true, {.flag = VARIANT_FALSE}, false, u"\nOnStartTransaction failed!\n0"},
        {"end fails", false, {.hr = E_FAIL}, false, u"\nOnEndTransaction failed!\n-2147467259"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The answer is queued for the operation the row expects. If the other operation were
        // called, the refusal or failure would not come back and the row's accepted value would
        // not match. The call consumes the answer, so no Reset is needed.
        m_rig.container->Script().Queue(row.start ? "IDtmAuditTrailEvents::OnStartTransaction"
                                                  : "IDtmAuditTrailEvents::OnEndTransaction",
                                        row.answer);
        LogCapture log;
        EXPECT_EQ(Impl().SignalAuditTrailTransaction(row.start), row.accepted);
        EXPECT_EQ(FrameCalls().size(), 1u);
        ASSERT_EQ(log.Entries().size(), row.entry ? 1u : 0u);
        if (row.entry)
        {
            EXPECT_NE(log.Entries().at(0).find(row.entry), std::u16string::npos) << Utf16ToUtf8(log.Entries().at(0));
        }
    }
    m_rig.container->Gate().SetOffered(IID_IDtmAuditTrailEvents, false);
    // Without the interface a transaction counts as not accepted; the caller gets false and no
    // exception.
    EXPECT_FALSE(Impl().SignalAuditTrailTransaction(true)) << "no interface";
    {
        LogCapture log;
        // Text that is not well-formed XML is refused while the interface is still withdrawn, so
        // validation has to run before the frame is asked for it.
        Impl().SignalAuditTrailEvent(u"<broken");
        EXPECT_EQ(log.CountContaining(u"-->CDTMBaseImpl::SignalAuditTrailEvent<-- failed!"), 1u)
            << "the refused document is logged also without the interface";
    }
    m_rig.container->Gate().SetOffered(IID_IDtmAuditTrailEvents, true);
    Impl().SignalAuditTrailEvent(u"<AuditTrail/>");
    // Neither the missing interface nor the broken document left a call behind, so the valid event
    // is the single one in the log.
    EXPECT_EQ(FrameCalls(), std::vector<std::string>{"IDtmAuditTrailEvents::OnAuditTrailEvent(SYS-7,<AuditTrail/>)"});
}

TEST_F(FrameNotificationsTest, AViewEventReachesTheViewAndItsUserInterface)
{
    // The control is created on the frame's thread and registered there under the key ui-view,
    // which the last line of the test uses to remove it.
    CFrameObjectRef<CStandInControl> view = CStandInControl::Create(m_rig.frame);
    m_rig.frame.Invoke(
        [&] { Impl().GetUIManager()->RegisterControl(kViewComponent, u"ui-view", view.Query<IDtmActiveXControl>()); });
    // Delivers the queued updates first, since reading the view's log earlier could miss some.
    // Updates with another reason are skipped, and clearing the log leaves the next look with new
    // notices alone.
    const auto viewNotices = [&] {
        m_rig.Notices(); // every queued notice delivered
        std::vector<std::string> notices;
        for (const CCall& call : view->Log().Calls("IUpdateUI::UpdateUI"))
            if (call.Number(0) == static_cast<LONG>(UpdateReason::ViewNotice))
                notices.push_back(Utf16ToUtf8(call.Text(1)));
        view->Log().Clear();
        return notices;
    };
    struct Row
    {
        const char* name;
        // Prepares the frame's misbehaviour for the row; it runs after the gate has been put back
        // to normal.
        std::function<void()> frame;
        std::function<void(CDTMBaseImpl&)> send;
        std::vector<std::string> calls;
        std::vector<std::string> notices;
        const char16_t* entry;
    };
    // A view event goes to the frame with both arguments and to the registered view with the
    // second one: (a, b1) gives ViewEvent1(a,b1) and the notice b1. SignalViewEvent2 maps to
    // ViewEvent4. A failing frame method neither logs nor stops the notice, whereas a missing
    // interface stops it silently and a failing query stops it with a log entry.
    const Row rows[] = {
        {"first",
         [] {},
         [](CDTMBaseImpl& impl) { impl.SignalViewEvent1(u"a", u"b1"); },
         {"IFrameViewEvents::ViewEvent1(a,b1)"},
         {"b1"},
         nullptr},
        {"second, the fourth operation",
         [] {},
         [](CDTMBaseImpl& impl) { impl.SignalViewEvent2(u"a", u"b2"); },
         {"IFrameViewEvents::ViewEvent4(a,b2)"},
         {"b2"},
         nullptr},
        {"third, failing",
         [&] { m_rig.container->Script().Queue("IFrameViewEvents::ViewEvent3", {.hr = E_FAIL}); },
         [](CDTMBaseImpl& impl) { impl.SignalViewEvent3(u"a", u"b3"); },
         {"IFrameViewEvents::ViewEvent3(a,b3)"},
         {"b3"},
         nullptr},
        {"no view interface",
         [&] { m_rig.container->Gate().SetOffered(IID_IFrameViewEvents, false); },
         [](CDTMBaseImpl& impl) { impl.SignalViewEvent1(u"a", u"b4"); },
         {},
         {},
         nullptr},
        {"a failing query",
         [&] { m_rig.container->Gate().FailQuery(IID_IFrameViewEvents, E_UNEXPECTED); },
         [](CDTMBaseImpl& impl) { impl.SignalViewEvent1(u"a", u"b5"); },
         {},
         {},
         u"COM exception"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Undoes the previous row: the fourth withdraws the interface, and the fifth needs it
        // offered so that its scripted query failure is what counts. S_OK switches such a failure
        // off.
        m_rig.container->Gate().SetOffered(IID_IFrameViewEvents, true);
        m_rig.container->Gate().FailQuery(IID_IFrameViewEvents, S_OK);
        row.frame();
        // Both results are thrown away; the calls just empty the two logs before the notice is
        // sent.
        FrameCalls();
        viewNotices();
        LogCapture log;
        row.send(Impl());
        EXPECT_EQ(FrameCalls(), row.calls);
        // Also waits for the queued updates, so the log is checked below only after the view has
        // been served.
        EXPECT_EQ(viewNotices(), row.notices);
        ASSERT_EQ(log.Entries().size(), row.entry ? 1u : 0u);
        if (row.entry)
        {
            EXPECT_NE(log.Entries().at(0).find(row.entry), std::u16string::npos) << Utf16ToUtf8(log.Entries().at(0));
        }
    }
    // Takes the control out of the UI manager on the frame's thread before the local reference to
    // it goes away.
    m_rig.frame.Invoke([&] { Impl().GetUIManager()->UnregisterControl(u"ui-view"); });
}

} // namespace
