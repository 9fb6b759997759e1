// The converter libraries' requests end to end: each library registered
// beside the others, a business object created by its class id with a data
// set of the DTM's tag and the device's address, communication set on a
// stand-in parent HART channel with a simulated converter, and a stand-in
// control bound to it that sends the read and write requests through
// IUIServices and records the answers. The commands the channel received and
// the answers the control got are checked against the converter's catalogue,
// the same that the tests of the device part run.
#include "models/CNV40/CNV40Identity.h"
#include "models/CNV40FDTM/CNV40FDTMIdentity.h"
#include "models/TMX310/TMX310Identity.h"
#include "models/TMX330/TMX330Identity.h"
#include "models/TMX370/TMX370Identity.h"

#include "tests/devices/common/DeviceCatalogue.h"
#include "tests/devices/common/DeviceTestRig.h"
#include "tests/devices/converter/ConverterCatalogue.h"
#include "tests/host/SimDeviceTestSupport.h"
#include "tests/models/DeviceLibrariesRig.h"

#include "framework/documents/ViewDataRequest.h"

#include "host/ParentHartChannel.h"
#include "host/SimConverter.h"
#include "host/StandInControl.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The program's module is declared in ConverterLibrariesTest.cpp.

namespace {

namespace cc = catalogue::converter;
using Model = CSimConverter::Model;

const Library kLibraries[] = {
    {kCNV40FDTMIdentity, CNV40FDTM_PATH}, {kCNV40Identity, CNV40_PATH},   {kTMX310Identity, TMX310_PATH},
    {kTMX330Identity, TMX330_PATH},       {kTMX370Identity, TMX370_PATH},
};

/// The converter libraries with the variant of the simulated device each drives.
const std::pair<const ModelIdentity&, Model> kConverters[] = {
    {kCNV40FDTMIdentity, Model::CNV40F},
    {kCNV40Identity, Model::CNV40P},
};

/// The request document of `attributes`, as a control builds it.
_bstr_t RequestDocument(const WriteAttributes& attributes)
{
    std::array<_bstr_t, CViewDataRequest::AttributeCount> values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = _bstr_t(attributes[i]);
    return CViewDataRequest::Build(values);
}

/// The tests' rig: one converter business object at a time, online with its
/// simulated device, and the control bound to it. It answers what the catalogue's
/// steps ask of a rig (Read, Write, SentCommands, ClearLog, Channel, Device, Address).
class ConverterRequestsTest : public DeviceLibrariesTest
{
protected:
    ConverterRequestsTest() : DeviceLibrariesTest(kLibraries) {}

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
    bool Start(const ModelIdentity& identity, std::shared_ptr<CSimConverter> device, BYTE address)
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
    void StartLoaded(const ModelIdentity& identity, const std::vector<char>& dataSet,
                     std::shared_ptr<CSimConverter> device, BYTE address)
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
    void Attach(std::shared_ptr<CSimConverter> device, BYTE address)
    {
        m_device = std::move(device);
        m_address = address;
        m_channel = CParentHartChannel::Create(&m_frame);
        m_channel->Bus().Attach(m_device);
    }
    void BindAndCommunicate()
    {
        m_control = CStandInControl::Create(m_frame);
        m_control->EnableBinding(u"PrjNDC60DTM.UserCntrl");
        OnFrame([&] {
            VARIANT_BOOL bound = VARIANT_FALSE;
            EXPECT_EQ(m_control->Init(_bstr_t(u"ui-1"), _bstr_t(u"<FDT/>"), m_dtm, &bound), S_OK);
            EXPECT_EQ(bound, VARIANT_TRUE);
        });
        m_communication = m_channel.Query<IFdtCommunication>();
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return m_dtm->SetCommunication(m_communication, r); }), VARIANT_TRUE);
    }
    /// The connect requests the channel received since the last ClearLog.
    std::vector<CChannelRequestRecord> Connects() const
    {
        std::vector<CChannelRequestRecord> connects;
        for (const CChannelRequestRecord& record : m_channel->ChannelLog().Requests())
            if (record.method == "IFdtCommunication::ConnectRequest")
                connects.push_back(record);
        return connects;
    }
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
        EXPECT_EQ(Flag([&](VARIANT_BOOL* r) { return m_dtm->PrepareToReleaseCommunication(r); }), VARIANT_TRUE);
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
    std::vector<SentCommand> SentCommands() const
    {
        std::vector<SentCommand> sent;
        for (const CChannelRequestRecord& record : m_channel->ChannelLog().Requests())
            if (record.method == "IFdtCommunication::TransactionRequest")
                sent.push_back({record.command ? int{*record.command} : -1, Narrow(record.byteArray.value_or(u""))});
        return sent;
    }
    void ClearLog() { m_channel->ChannelLog().Clear(); }
    CParentHartChannel& Channel() { return *m_channel.Get(); }
    CSimConverter& Device() { return *m_device; }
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

    std::shared_ptr<CSimConverter> m_device;
    BYTE m_address = 0;
    CFrameObjectRef<CParentHartChannel> m_channel;
    IFdtCommunicationPtr m_communication;
    IDtmPtr m_dtm;
    CFrameObjectRef<CStandInControl> m_control;
};

TEST_F(ConverterRequestsTest, EveryReadGroupSendsItsCommandsAndAnswersItsValues)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        auto device = std::make_shared<CSimConverter>(model, catalogue::DistinctOptions());
        cc::GiveDistinctState(*device);
        ASSERT_TRUE(Start(identity, device, catalogue::kAddress));
        for (const catalogue::ExpectedRead& expected : cc::ReadCatalogue(model))
        {
            SCOPED_TRACE("group " + std::to_string(expected.group));
            catalogue::ExpectRead(*this, expected);
        }
        Stop();
    }
}

TEST_F(ConverterRequestsTest, EveryWriteRequestSendsItsCommandsAndAnswersTheirCode)
{
    for (const auto& [identity, model] : kConverters)
    {
        for (const catalogue::ExpectedWrite& expected : cc::Writes())
        {
            SCOPED_TRACE(Narrow(identity.moduleName) + ": request " + std::to_string(expected.id));
            ASSERT_TRUE(
                Start(identity, std::make_shared<CSimConverter>(model, CSimDeviceOptions{.pollingAddress = 2}), 2));
            const Answer answer = Write(expected.id, expected.attributes);
            EXPECT_EQ(SentCommands(), expected.commands);
            EXPECT_EQ(answer.reason, 3000);
            EXPECT_EQ(ValuesOf(answer), ResponseCode(expected.code));
            Stop();
        }
    }
}

TEST_F(ConverterRequestsTest, WrittenValuesComeBackThroughTheReadGroups)
{
    for (const auto& [identity, model] : kConverters)
    {
        for (const catalogue::RoundTrip& trip : cc::RoundTrips())
        {
            SCOPED_TRACE(Narrow(identity.moduleName) + ": request " + std::to_string(trip.write) + ", then group " +
                         std::to_string(trip.group));
            ASSERT_TRUE(Start(identity, std::make_shared<CSimConverter>(model), 0));
            catalogue::ExpectRoundTrip(*this, trip);
            Stop();
        }
    }
}

TEST_F(ConverterRequestsTest, IdsOutsideTheTablesAnswerNothingAndSendNothing)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        ASSERT_TRUE(Start(identity, std::make_shared<CSimConverter>(model), 0));
        for (const auto& [read, id] : {std::pair{true, 7}, std::pair{false, 11}, std::pair{true, 0}})
        {
            SCOPED_TRACE((read ? "read " : "write ") + std::to_string(id));
            const Answer answer = read ? Read(id) : Write(id, Attributes({u"00"}));
            EXPECT_EQ(answer.reason, 0);
            EXPECT_EQ(answer.text, u"");
            EXPECT_TRUE(SentCommands().empty());
        }
        Stop();
    }
}

TEST_F(ConverterRequestsTest, EnableMasterSends146WithOneAndTheNextIdentificationReadWithZero)
{
    ASSERT_TRUE(Start(kCNV40FDTMIdentity, std::make_shared<CSimConverter>(Model::CNV40F), 0));
    EXPECT_EQ(ValuesOf(Write(8, Attributes({}))), ResponseCode("0"));
    EXPECT_TRUE(Device().MasterEnabled());
    ClearLog();
    EXPECT_EQ(Read(1).reason, 100);
    const std::vector<SentCommand> sent = SentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), (SentCommand{146, "00"}));
    EXPECT_FALSE(Device().MasterEnabled());
}

TEST_F(ConverterRequestsTest, AWriteProtectedConverterGetsAllFourCommandsOfRequest2AndAnswersTheFirstRefusal)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        ASSERT_TRUE(Start(identity, std::make_shared<CSimConverter>(model), 0));
        ASSERT_EQ(Ask(Device(), 133, cc::WriteProtect(true)).code, CSimHartDevice::kSuccess);
        const Answer answer = Write(2, cc::written::HartConfiguration());
        EXPECT_EQ(SentCommands().size(), 4u);
        EXPECT_EQ(ValuesOf(answer), ResponseCode("7"));
        Stop();
    }
}

TEST_F(ConverterRequestsTest, ALoadedDataSetConnectsAtItsStoredAddressInBothVariants)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        const std::vector<char> dataSet = CraftedDataSet(identity, u"005");
        StartLoaded(identity, dataSet, std::make_shared<CSimConverter>(model, CSimDeviceOptions{.pollingAddress = 5}),
                    5);
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", 1));
        const std::vector<CChannelRequestRecord> connects = Connects();
        ASSERT_EQ(connects.size(), 1u);
        EXPECT_EQ(connects[0].shortAddress, BYTE{5});
        ASSERT_TRUE(GoneOnline());
        EXPECT_EQ(Read(6).reason, 600) << "the device at 5 answers";
        Stop();
        m_container->Log().Clear();
    }
}

TEST_F(ConverterRequestsTest, AStoredAddressThatIsNoByteMakesNoConnectAndNoRequestSendsAnything)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        StartLoaded(identity, CraftedDataSet(identity, u"300"), std::make_shared<CSimConverter>(model), 0);
        const Answer answer = Write(7, Attributes({}));
        EXPECT_EQ(answer.reason, 0) << "the request's refresh refuses the text too";
        EXPECT_EQ(answer.text, u"");
        Stop(); // the worker has ended with the release of communication
        EXPECT_TRUE(Connects().empty());
        EXPECT_TRUE(SentCommands().empty());
        EXPECT_EQ(FrameCalls("IDtmEvents::OnOnlineStateChanged"), 0u) << "the DTM stayed offline";
    }
}

} // namespace
