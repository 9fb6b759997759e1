// The user-interface request intake of the transmitter business object, end to
// end: a stand-in control bound to the DTM sends requests through IUIServices on
// the frame thread and gets their answers later, every UpdateUI checked in order.
// Before the DTM has a channel every group is answered as not completed
// (reason 0, empty) and the online notice says 'OffLine'.
#include "tests/devices/transmitter/RecordingAccess.h"
#include "tests/framework/dtmbase/DTMBaseImplTestRig.h"

#include "models/TMX330/TMX330Module.h"

#include "framework/documents/ViewDataRequest.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/XMLLoader.h"

#include "tests/framework/foundation/ThreadTestSupport.h"

#include "devices/common/DeviceLock.h"

#include "framework/foundation/AutoLock.h"

#include "host/FrameThread.h"
#include "host/ParentHartChannel.h"
#include "host/SimTransmitter.h"
#include "host/StandInControl.h"
#include "host/StandInFrame.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComModule.h"
#include "platform/com/Utf.h"
#include "platform/win32/TickCount.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <string>
#include <vector>

// The program's module is declared in DTMCoreImplTest.cpp.

namespace {

const Notice kNotCompleted{0, u""};
const Notice kOnline{0, u"<DTMInfo state='Online' />"};
const Notice kOffline{0, u"<DTMInfo state='OffLine' />"};

const _bstr_t kUserInformation(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>");
const _bstr_t kDeviceType(u"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                          u"<fdt:VersionInformation name='TMX330'/></fdt:DtmDeviceType>");

/// A request document as the control builds it: `first` in Attribute1, "None" elsewhere.
std::u16string Document(std::u16string first = u"None")
{
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    values.fill(_bstr_t(u"None"));
    values[0] = _bstr_t(first);
    return std::u16string(CViewDataRequest::Build(values).view());
}

/// One TMX330 business object on the frame thread with a kit control bound to it,
/// which sends the requests and records the answers.
class CBoundDtm
{
public:
    CBoundDtm(CFrameThread& frame, CFrameObjectRef<CStandInFrame>& container, std::u16string invokeId)
        : m_frame(frame), m_control(CStandInControl::Create(frame))
    {
        m_control->EnableBinding(u"PrjLQT50PHDTM.UserCntrl");
        m_frame.Invoke([&] {
            ASSERT_EQ(CComObject<CTMX330DTMCore>::CreateInstance(&m_dtm), S_OK);
            m_dtm->AddRef();
            EXPECT_EQ(m_dtm->InitNew(), S_OK);
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->Environment(_bstr_t(u"SYS-3"), container.Get(), &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            result = VARIANT_FALSE;
            EXPECT_EQ(m_control->Init(_bstr_t(invokeId), _bstr_t(u"<FDT/>"), m_dtm->GetUnknown(), &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
        });
        EXPECT_NE(m_dtm, nullptr);
    }
    ~CBoundDtm()
    {
        if (m_dtm)
        {
            ReleaseCommunication();
            m_frame.Invoke([&] { Release(); });
        }
        m_frame.Drain();
    }
    CBoundDtm(const CBoundDtm&) = delete;
    CBoundDtm& operator=(const CBoundDtm&) = delete;

    /// A new data set of the device type, configured, on `channel`; true once the
    /// frame and the control were told the DTM is online.
    bool GoOnline(CFrameObjectRef<CStandInFrame>& container, IFdtCommunication* channel)
    {
        m_container = &container;
        const size_t online = container->Log().Calls("IDtmEvents::OnOnlineStateChanged").size();
        m_frame.Invoke([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->InitNew(kDeviceType, &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            EXPECT_EQ(m_dtm->Config(kUserInformation, &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            EXPECT_EQ(m_dtm->SetCommunication(channel, &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
        });
        return container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", online + 1) &&
               WaitForNotice({1, u"<DTMInfo state='Online' />"});
    }
    /// Waits until the control got `notice`.
    bool WaitForNotice(const Notice& notice) const
    {
        for (size_t count = 1;; ++count)
        {
            if (!WaitForNotices(count))
                return false;
            if (Notices().at(count - 1) == notice)
                return true;
        }
    }
    CDTMCoreImpl& Core() const { return m_dtm->Core(); }

    /// The control sends a read or write request on the frame thread: S_OK at once,
    /// and no immediate answer.
    void Send(bool read, const std::u16string& id, const std::u16string& document)
    {
        m_frame.Invoke([&] {
            std::u16string immediate;
            const HRESULT hr = read ? m_control->ReadRequest(id, document, &immediate)
                                    : m_control->WriteRequest(id, document, &immediate);
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(immediate.empty()) << Utf16ToUtf8(immediate);
        });
    }
    void Read(const std::u16string& id, const std::u16string& document = Document()) { Send(true, id, document); }
    void Write(const std::u16string& id, const std::u16string& document = Document()) { Send(false, id, document); }

    /// Every UpdateUI so far, in order.
    std::vector<Notice> Notices() const
    {
        std::vector<Notice> notices;
        for (const CCall& call : m_control->Log().Calls("IUpdateUI::UpdateUI"))
            notices.push_back({call.Number(0), call.Text(1)});
        return notices;
    }
    bool WaitForNotices(size_t count) const { return m_control->Log().WaitForCalls("IUpdateUI::UpdateUI", count); }

    /// The notices once `count` have come, then one more request (a write that names
    /// no group) whose answer ends them: nothing else may arrive before it.
    std::vector<Notice> NoticesEndingWithAMarker(size_t count)
    {
        EXPECT_TRUE(WaitForNotices(count));
        Write(u"24");
        EXPECT_TRUE(WaitForNotices(count + 1));
        std::vector<Notice> notices = Notices();
        EXPECT_FALSE(notices.empty() || notices.back() != kNotCompleted) << "the marker's answer is not last";
        if (!notices.empty())
            notices.pop_back();
        return notices;
    }

    /// On the frame thread: the control lets go, the DTM is prepared and released.
    void Release()
    {
        EXPECT_EQ(PrepareToRelease(), VARIANT_TRUE);
        FinalRelease();
    }
    /// On the frame thread, after Release's preparations: the last references go,
    /// the test's and the control's (a bound control keeps the DTM until it goes).
    void FinalRelease()
    {
        std::exchange(m_dtm, nullptr)->Release();
        m_control.Reset();
    }
    /// Not on the frame thread: the frame lets go of the channel, as it does before a
    /// release (hook 11, its signal, then the release of communication).
    void ReleaseCommunication()
    {
        if (!m_container)
            return;
        auto& log = (*m_container)->Log();
        const size_t prepared = log.Calls("IDtmEvents::OnPreparedToReleaseCommunication").size();
        m_frame.Invoke([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->PrepareToReleaseCommunication(&result), S_OK);
        });
        EXPECT_TRUE(log.WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", prepared + 1));
        m_frame.Invoke([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_dtm->ReleaseCommunication(&result), S_OK);
        });
        m_container = nullptr;
    }
    /// On the frame thread: the preparations of Release only; the DTM's answer.
    VARIANT_BOOL PrepareToRelease()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_control->PrepareToRelease(&result), S_OK);
        result = VARIANT_FALSE;
        EXPECT_EQ(m_dtm->PrepareToRelease(&result), S_OK);
        return result;
    }

private:
    CFrameThread& m_frame;
    CFrameObjectRef<CStandInFrame>* m_container = nullptr; // set while on a channel
    CFrameObjectRef<CStandInControl> m_control;
    CComObject<CTMX330DTMCore>* m_dtm = nullptr;
};

class RequestIntakeTest : public ::testing::Test
{
protected:
    RequestIntakeTest()
    {
        UseSatelliteRegistry(true);
        m_container = CStandInFrame::Create(m_frame);
        m_channel = CParentHartChannel::Create(&m_frame);
        m_channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
        m_communication = m_channel.Query<IFdtCommunication>();
        m_dtm = std::make_unique<CBoundDtm>(m_frame, m_container, u"ui-1");
    }
    ~RequestIntakeTest() override
    {
        m_others.clear();
        m_dtm.reset();
        m_communication = nullptr;
        m_channel = {};
        m_container = {};
        // A release can still be on its way to the frame thread (a notification
        // worker that ended by itself lets go of a control late): let every object
        // go while the frame thread runs, before it is told to end.
        const DWORD start = GetRealTickCountForTesting();
        m_frame.Drain();
        while (GetThisModule().GetLockCount() > m_locksBefore && GetRealTickCountForTesting() - start < kHangGuard)
        {
            Sleep(1);
            m_frame.Drain();
        }
        EXPECT_EQ(GetThisModule().GetLockCount(), m_locksBefore) << "an object outlived the test";
        ResetTickCountForTesting();
        SetClassRegistryDirectory(u"");
        GetXMLLoader()->ResetSchemaCache();
        GetLanguageSupport()->Clear();
    }

    /// Another instance of the same library, with a control of its own.
    CBoundDtm& Another()
    {
        m_others.push_back(std::make_unique<CBoundDtm>(m_frame, m_container,
                                                       u"ui-" + Utf8ToUtf16(std::to_string(m_others.size() + 2))));
        return *m_others.back();
    }

    /// Posts the frame's final release of the DTM and waits until the frame thread runs
    /// a function posted behind it, which it can only do while it pumps inside that
    /// release (false when it never did); m_releaseReturned is set as the release returns.
    bool ReleaseAndWaitUntilItPumps()
    {
        m_frame.Post([&] {
            m_dtm->FinalRelease();
            m_releaseReturned = true;
        });
        m_frame.Post([&] {
            EXPECT_FALSE(m_releaseReturned.load());
            m_pumpedDuringRelease.Set();
        });
        return m_pumpedDuringRelease.Wait();
    }

    const LONG m_locksBefore = GetThisModule().GetLockCount();
    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
    CFrameObjectRef<CParentHartChannel> m_channel;
    IFdtCommunicationPtr m_communication;
    std::unique_ptr<CBoundDtm> m_dtm;
    std::vector<std::unique_ptr<CBoundDtm>> m_others;
    std::atomic<bool> m_releaseReturned{false};
    Event m_pumpedDuringRelease;
};

TEST_F(RequestIntakeTest, EveryRequestIsAnsweredOnceInOrderAndGroupOneFirstGetsTheOnlineNotice)
{
    m_dtm->Read(u"1");
    m_dtm->Read(u"6");
    m_dtm->Read(u"19");
    m_dtm->Read(u"x");
    m_dtm->Read(u"99999999999");
    m_dtm->Write(u"8", Document(u"FF"));
    m_dtm->Write(u"0");
    m_dtm->Write(u"");
    EXPECT_EQ(m_dtm->NoticesEndingWithAMarker(9),
              (std::vector<Notice>{kOffline, kNotCompleted, kNotCompleted, kNotCompleted, kNotCompleted, kNotCompleted,
                                   kNotCompleted, kNotCompleted, kNotCompleted}));
}

TEST_F(RequestIntakeTest, ARequestThatCannotBeTakenInIsAcceptedButNeverAnswered)
{
    struct Case
    {
        const char* name;
        bool read;
        std::u16string document;
    };
    const Case cases[] = {
        {"not XML", true, u"<ViewData><ControlData"},
        {"read without Attribute5", true,
         u"<ViewData><ControlData Attribute1='1' Attribute2='2' Attribute3='3' Attribute4='4'/></ViewData>"},
        {"write without Attribute11", false,
         u"<ViewData><ControlData Attribute1='1' Attribute2='2' Attribute3='3' Attribute4='4' Attribute5='5' "
         u"Attribute6='6' Attribute7='7' Attribute8='8' Attribute9='9' Attribute10='10'/></ViewData>"},
        {"external entity", true,
         u"<!DOCTYPE ViewData [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><ViewData><ControlData Attribute1='&e;' "
         u"Attribute2='2' Attribute3='3' Attribute4='4' Attribute5='5'/></ViewData>"},
        {"no document", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Group 1 would also send the online notice if the request were taken in.
        m_dtm->Send(c.read, u"1", c.document);
    }
    EXPECT_TRUE(m_dtm->NoticesEndingWithAMarker(0).empty());
}

} // namespace

namespace {

TEST_F(RequestIntakeTest, NoRequestOfAnyInstanceRunsWhileTheDeviceLockIsHeldElsewhere)
{
    CBoundDtm& second = Another();
    {
        // As an upload of a third instance holds it.
        CAutoLock upload(&DeviceLock());
        m_dtm->Read(u"6");
        second.Write(u"8", Document(u"FF"));
        m_dtm->Read(u"1");
        // The online notice is sent by the intake; the requests wait for the lock.
        ASSERT_TRUE(m_dtm->WaitForNotices(1));
        EXPECT_EQ(m_dtm->Notices(), (std::vector<Notice>{kOffline}));
        EXPECT_TRUE(second.Notices().empty());
    }
    EXPECT_EQ(m_dtm->NoticesEndingWithAMarker(3), (std::vector<Notice>{kOffline, kNotCompleted, kNotCompleted}));
    EXPECT_EQ(second.NoticesEndingWithAMarker(1), (std::vector<Notice>{kNotCompleted}));
}

TEST_F(RequestIntakeTest, ReleasingTheDtmWaitsPumpingForTheRunningRequestAndDropsTheWaitingOnes)
{
    CAutoLock held(&DeviceLock());
    m_dtm->Read(u"6");  // runs, and waits for the lock
    m_dtm->Write(u"8"); // waits in the queue
    m_frame.Invoke([&] { m_dtm->PrepareToRelease(); });

    // The frame thread pumps inside the destructor's wait, since the running request
    // cannot end while this thread holds the lock.
    ASSERT_TRUE(ReleaseAndWaitUntilItPumps());
    held.Unlock();
    m_frame.Drain();
    EXPECT_TRUE(m_releaseReturned.load());
}

} // namespace

namespace {

/// The notices from `from` on.
std::vector<Notice> From(const std::vector<Notice>& notices, size_t from)
{
    return std::vector<Notice>(notices.begin() + static_cast<std::ptrdiff_t>(std::min(from, notices.size())),
                               notices.end());
}

TEST_F(RequestIntakeTest, TheOnlineNoticeFollowsTheConnectionNotTheStatusText)
{
    ASSERT_TRUE(m_dtm->GoOnline(m_container, m_communication));
    size_t mark = m_dtm->Notices().size();
    m_dtm->Read(u"1");
    ASSERT_TRUE(m_dtm->WaitForNotices(mark + 2));
    std::vector<Notice> notices = From(m_dtm->Notices(), mark);
    EXPECT_EQ(notices.at(0), kOnline);
    EXPECT_EQ(notices.at(1).reason, 100);
    EXPECT_NE(notices.at(1).text.find(u"tag="), std::u16string::npos) << Utf16ToUtf8(notices.at(1).text);

    // The channel breaks the connection off by itself: the status text stays
    // "Connected", the notice says what the connection is.
    const size_t online = m_container->Log().Calls("IDtmEvents::OnOnlineStateChanged").size();
    const std::vector<CChannelConnection> connections = m_channel->Connections();
    ASSERT_EQ(connections.size(), 1u);
    ASSERT_EQ(m_channel->SendAbort(connections[0].reference), S_OK);
    ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", online + 1));
    ASSERT_TRUE(m_dtm->WaitForNotice({1, u"<DTMInfo state='Aborted' />"}));
    EXPECT_EQ(std::u16string(m_dtm->Core().GetStatusText().view()), u"Connected");
    mark = m_dtm->Notices().size();
    m_dtm->Read(u"1");
    ASSERT_TRUE(m_dtm->WaitForNotices(mark + 2));
    EXPECT_EQ(From(m_dtm->Notices(), mark), (std::vector<Notice>{kOffline, kNotCompleted}));
}

} // namespace

namespace {

TEST_F(RequestIntakeTest, AnOnlineDtmTheFrameLetsGoOfWhileARequestWaitsForASilentDeviceEndsAfterItsTimeOut)
{
    ASSERT_TRUE(m_dtm->GoOnline(m_container, m_communication));
    // The first command of the working-range group gets no answer.
    m_channel->Faults().Queue(CFaultTarget::Command(15), {.answers = 0});
    m_dtm->Read(u"6");
    m_dtm->Write(u"8", Document(u"FF")); // waits behind it, and is dropped
    const DWORD start = GetRealTickCountForTesting();
    while (m_dtm->Core().Requests().ThreadId() == 0 && GetRealTickCountForTesting() - start < kHangGuard)
        Sleep(1);
    const DWORD requestThread = m_dtm->Core().Requests().ThreadId();
    ASSERT_NE(requestThread, 0u);
    ASSERT_TRUE(WaitUntilThreadWaitsForTesting(requestThread, kHangGuard)) << "the request does not wait";
    // The frame skips the release of communication: the DTM refuses the release
    // while online, and the frame lets go of it all the same.
    m_frame.Invoke([&] { EXPECT_EQ(m_dtm->PrepareToRelease(), VARIANT_FALSE); });
    const size_t disconnects = m_channel->Log().Calls("IFdtCommunication::DisconnectRequest").size();

    // The end waits, pumping, for the running request.
    ASSERT_TRUE(ReleaseAndWaitUntilItPumps());
    // The silent exchange ends at its time-out; then the connection ends and the
    // object with it.
    AdvanceTickCountForTesting(20000);
    m_frame.Drain();
    const DWORD released = GetRealTickCountForTesting();
    while (!m_releaseReturned.load() && GetRealTickCountForTesting() - released < kHangGuard)
        m_frame.Drain();
    ASSERT_TRUE(m_releaseReturned.load());
    EXPECT_EQ(m_channel->Log().Calls("IFdtCommunication::DisconnectRequest").size(), disconnects + 1);
    EXPECT_TRUE(m_channel->Connections().empty());
    EXPECT_FALSE(m_channel->HasCallback()) << "the events callback outlived the DTM";
    // The fixture's end checks that no object of the library is left.
}

} // namespace
