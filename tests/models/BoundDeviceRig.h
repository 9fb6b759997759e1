// The rig of the requests end to end: each library registered beside the
// others, a business object created by its class id with a data set of the
// DTM's tag and the device's address, communication set on a stand-in parent
// HART channel with a simulated device, and a stand-in control bound to it that
// sends the read and write requests through IUIServices and records the
// answers. The device catalogues' steps (tests/devices) run on it.
//
//   class ConverterRequestsTest : public BoundDeviceTest<CSimConverter> { ... };
//   ASSERT_TRUE(Start(identity, device, address)); catalogue::ExpectRead(*this, expected); Stop();
#pragma once

#include "tests/devices/common/DeviceTestRig.h"
#include "tests/models/DeviceLibrariesRig.h"

#include "framework/documents/ViewDataRequest.h"

#include "host/FrameRelease.h"
#include "host/ParentHartChannel.h"
#include "host/StandInControl.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The request document of `attributes`, as a control builds it.
inline _bstr_t RequestDocument(const WriteAttributes& attributes)
{
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = _bstr_t(attributes[i]);
    return CViewDataRequest::Build(values);
}

/// The tests' rig: one business object at a time, online with its simulated
/// `SimDevice`, and a control bound to it by the ProgID the libraries' user interface
/// names. It answers what the catalogue's steps ask of a rig (Read, Write,
/// SentCommands, ClearLog, Channel, Device, Address).
template <class SimDevice>
class BoundDeviceTest : public DeviceLibrariesTest
{
protected:
    /// `controlProgId` outlives the test (a literal).
    BoundDeviceTest(std::span<const Library> libraries, const char16_t* controlProgId)
        : DeviceLibrariesTest(libraries), m_controlProgId(controlProgId)
    {}

    void SetUp() override
    {
        DeviceLibrariesTest::SetUp();
        RegisterAll();
    }
    void TearDown() override
    {
        Stop();
        m_channel = {};
        m_device.reset();
        DeviceLibrariesTest::TearDown();
    }

    /// A business object of `identity` with the tag kRigTag and the bus address
    /// `address`, a control bound to it, communication set on a channel with
    /// `device`; true once the DTM is online, with the channel's log cleared.
    bool Start(const ModelIdentity& identity, std::shared_ptr<SimDevice> device, BYTE address)
    {
        Attach(std::move(device), address);
        m_dtm = Running(identity);
        if (!m_dtm)
            return false;
        std::u16string parameters = Parameters(m_dtm);
        parameters = Replaced(parameters, u"fdt:tag=\"" + std::u16string(identity.deviceTypeName) + u"\"",
                              u"fdt:tag=\"" + std::u16string(kRigTag) + u"\"");
        parameters = Replaced(parameters, u"slaveAddress=\"0\"",
                              u"slaveAddress=\"" + Utf8ToUtf16(std::to_string(address)) + u"\"");
        EXPECT_EQ(SetParameters(m_dtm, parameters), VARIANT_TRUE);
        BindAndCommunicate();
        return GoneOnline();
    }
    /// A business object of `identity` that loaded `dataSet`, a control bound to it
    /// and communication set on a channel with `device` at `address`.
    void StartLoaded(const ModelIdentity& identity, const std::vector<char>& dataSet, std::shared_ptr<SimDevice> device,
                     BYTE address)
    {
        Attach(std::move(device), address);
        m_dtm = Loaded(identity, dataSet);
        ASSERT_TRUE(m_dtm);
        BindAndCommunicate();
    }
    /// True once the control heard that the DTM is online; the channel's log is cleared then.
    bool GoneOnline()
    {
        // The control's notice of the new state comes last of what the connect's
        // answer does on the frame's behalf: only then is the frame free to ask.
        const bool online = WaitForNotice(u"<DTMInfo state='Online' />");
        EXPECT_TRUE(online) << "the worker's connect";
        ClearLog();
        return online;
    }
    /// Waits until the control was notified of `text`.
    bool WaitForNotice(std::u16string_view text)
    {
        for (size_t seen = 0; m_control->Log().WaitForCalls("IUpdateUI::UpdateUI", seen + 1); ++seen)
        {
            if (m_control->Log().Calls("IUpdateUI::UpdateUI").at(seen).Text(1) == text)
                return true;
        }
        return false;
    }
    void Attach(std::shared_ptr<SimDevice> device, BYTE address)
    {
        m_device = std::move(device);
        m_address = address;
        m_channel = CParentHartChannel::Create(&m_frame);
        m_channel->Bus().Attach(m_device);
    }
    void BindAndCommunicate()
    {
        m_control = CStandInControl::Create(m_frame);
        m_control->EnableBinding(m_controlProgId);
        OnFrame([&] {
            VARIANT_BOOL bound = VARIANT_FALSE;
            EXPECT_EQ(m_control->Init(_bstr_t(u"ui-1"), _bstr_t(u"<FDT/>"), m_dtm, &bound), S_OK);
            EXPECT_EQ(bound, VARIANT_TRUE);
        });
        m_communication = m_channel.Query<IFdtCommunication>();
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return m_dtm->SetCommunication(m_communication, r); }), VARIANT_TRUE);
    }
    /// The connect requests the channel received since the last ClearLog.
    std::vector<CChannelRequestRecord> Connects() const { return ConnectsIn(m_channel->ChannelLog()); }
    /// The control lets go, communication is released and the DTM ends.
    void Stop()
    {
        if (!m_dtm)
            return;
        OnFrame([&] {
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(m_control->PrepareToRelease(&result), S_OK);
            m_control.Reset();
        });
        const size_t released = FrameCalls("IDtmEvents::OnPreparedToReleaseCommunication");
        EXPECT_EQ(PrepareReleaseOfCommunication(m_frame, m_dtm), VARIANT_TRUE);
        EXPECT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnPreparedToReleaseCommunication", released + 1));
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return m_dtm->ReleaseCommunication(r); }), VARIANT_TRUE);
        m_communication = nullptr;
        End(m_dtm);
    }

public:
    // --- What the catalogue's steps ask of a rig ------------------------------------

    /// Read request `group` and its answer.
    Answer Read(int group) { return Send(true, group, Attributes({})); }
    /// Write request `id` with `attributes` and its answer.
    Answer Write(int id, const WriteAttributes& attributes) { return Send(false, id, attributes); }
    /// The data exchanges the channel received since the last ClearLog, in order.
    std::vector<SentCommand> SentCommands() const { return SentCommandsIn(m_channel->ChannelLog()); }
    void ClearLog() { m_channel->ChannelLog().Clear(); }
    CParentHartChannel& Channel() { return *m_channel.Get(); }
    SimDevice& Device() { return *m_device; }
    BYTE Address() const { return m_address; }

protected:
    /// Sends the request on the frame thread and waits for its answer: the first
    /// notice after it that is not about the online state (which a read of group 1
    /// and the connect send besides).
    Answer Send(bool read, int id, const WriteAttributes& attributes)
    {
        size_t seen = m_control->Log().Calls("IUpdateUI::UpdateUI").size();
        const std::u16string groupId = Utf8ToUtf16(std::to_string(id));
        const std::u16string document(RequestDocument(attributes).view());
        OnFrame([&] {
            std::u16string immediate;
            EXPECT_EQ(read ? m_control->ReadRequest(groupId, document, &immediate)
                           : m_control->WriteRequest(groupId, document, &immediate),
                      S_OK);
            EXPECT_EQ(immediate, u"");
        });
        for (;;)
        {
            if (!m_control->Log().WaitForCalls("IUpdateUI::UpdateUI", seen + 1))
            {
                ADD_FAILURE() << "no answer";
                return {};
            }
            const CCall notice = m_control->Log().Calls("IUpdateUI::UpdateUI").at(seen++);
            const Answer answer{static_cast<LONG>(notice.Number(0)), std::u16string(notice.Text(1))};
            if (answer.text.rfind(u"<DTMInfo ", 0) != 0)
                return answer;
        }
    }

    const char16_t* m_controlProgId;
    std::shared_ptr<SimDevice> m_device;
    BYTE m_address = 0;
    CFrameObjectRef<CParentHartChannel> m_channel;
    IFdtCommunicationPtr m_communication;
    IDtmPtr m_dtm;
    CFrameObjectRef<CStandInControl> m_control;
};
