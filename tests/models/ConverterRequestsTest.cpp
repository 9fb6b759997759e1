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
#include "tests/models/BoundDeviceRig.h"

#include "host/SimConverter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The program's module is declared in ConverterLibrariesTest.cpp.

namespace {

namespace cc = catalogue::converter;
using Model = CSimConverter::Model;

// The whole set is registered although just the two converters are driven, so requests run with
// the transmitters' classes present. The fixture keeps a span of this table, not a copy. A test
// starts a converter with a simulated device, sends requests through the bound control, and
// compares the control's answer with the commands in the channel's log. Stop must come before
// another Start, which overwrites the DTM, device and channel members.
const Library kLibraries[] = {
    {kCNV40FDTMIdentity, CNV40FDTM_PATH}, {kCNV40Identity, CNV40_PATH},   {kTMX310Identity, TMX310_PATH},
    {kTMX330Identity, TMX330_PATH},       {kTMX370Identity, TMX370_PATH},
};

/// The converter libraries with the variant of the simulated device each drives.
const std::pair<const ModelIdentity&, Model> kConverters[] = {
    {kCNV40FDTMIdentity, Model::CNV40F},
    {kCNV40Identity, Model::CNV40P},
};

class ConverterRequestsTest : public BoundDeviceTest<CSimConverter>
{
protected:
    // Both converters are bound through this one control ProgID, since the fixture takes a single
    // name for its lifetime.
    ConverterRequestsTest() : BoundDeviceTest(kLibraries, u"PrjNDC60DTM.UserCntrl") {}
};

TEST_F(ConverterRequestsTest, EveryReadGroupSendsItsCommandsAndAnswersItsValues)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        // The device gets its state before Start puts it on the bus, and one session then serves
        // all groups of the catalogue.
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
            // The polling address given to the device and the address given to Start must agree.
            // Each request gets a new device and session, so that what one write changes cannot
            // affect the next.
            ASSERT_TRUE(
                Start(identity, std::make_shared<CSimConverter>(model, CSimDeviceOptions{.pollingAddress = 2}), 2));
            const Answer answer = Write(expected.id, expected.attributes);
            // Start cleared the log once the DTM was online, so it now holds this request's
            // exchanges alone. Comparing whole vectors checks their order and number too.
            EXPECT_EQ(SentCommands(), expected.commands);
            // The reason is 3000 whichever write was sent; reads differ by group, such as 100 for
            // group 1 and 600 for group 6.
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
            // A new device for each trip, so a value written by an earlier trip cannot satisfy the
            // read of this one.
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
            // Answering nothing still means a notice, with reason 0 and empty text. If none came,
            // Send would record a failure of its own when its wait ran out.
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
    // Removes the write's own exchanges, so that the front of the log below is the first command
    // of the read.
    ClearLog();
    // A read of group 1 also sends notices about the online state; Send skips those starting with
    // "<DTMInfo " and returns the real answer.
    EXPECT_EQ(Read(1).reason, 100);
    const std::vector<SentCommand> sent = SentCommands();
    ASSERT_FALSE(sent.empty());
    // The read switches the master off before its other commands, hence the check of the first
    // entry and not of mere presence.
    EXPECT_EQ(sent.front(), (SentCommand{146, "00"}));
    EXPECT_FALSE(Device().MasterEnabled());
}

TEST_F(ConverterRequestsTest, AWriteProtectedConverterGetsAllFourCommandsOfRequest2AndAnswersTheFirstRefusal)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        ASSERT_TRUE(Start(identity, std::make_shared<CSimConverter>(model), 0));
        // The protection is switched on at the device object itself, after the connect and without
        // a request from the control.
        ASSERT_EQ(Ask(Device(), 133, cc::WriteProtect(true)).code, CSimHartDevice::kSuccess);
        const Answer answer = Write(2, cc::written::HartConfiguration());
        // A refusal does not end the sequence: the remaining commands are still sent, and the
        // control gets a single answer with code 7.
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
        // "005" has the three characters that CraftedDataSet needs to overwrite "100", and it must
        // be read as the number 5, leading zeros included.
        const std::vector<char> dataSet = CraftedDataSet(identity, u"005");
        StartLoaded(identity, dataSet, std::make_shared<CSimConverter>(model, CSimDeviceOptions{.pollingAddress = 5}),
                    5);
        // StartLoaded does not wait for the connect as Start does, so the test waits here. The
        // connects must be read before GoneOnline, which clears the channel's log.
        ASSERT_TRUE(m_container->Log().WaitForCalls("IDtmEvents::OnOnlineStateChanged", 1));
        const std::vector<CChannelRequestRecord> connects = Connects();
        ASSERT_EQ(connects.size(), 1u);
        EXPECT_EQ(connects[0].shortAddress, BYTE{5});
        ASSERT_TRUE(GoneOnline());
        EXPECT_EQ(Read(6).reason, 600) << "the device at 5 answers";
        Stop();
        // The container serves both passes while the channel is created anew. Without clearing,
        // the wait for the first online notice would be met at once by the previous converter's
        // call.
        m_container->Log().Clear();
    }
}

TEST_F(ConverterRequestsTest, AStoredAddressThatIsNoByteMakesNoConnectAndNoRequestSendsAnything)
{
    for (const auto& [identity, model] : kConverters)
    {
        SCOPED_TRACE(Narrow(identity.moduleName));
        // Loading and setting communication are still expected to succeed with "300"; the address
        // matters just when the DTM tries to use it.
        StartLoaded(identity, CraftedDataSet(identity, u"300"), std::make_shared<CSimConverter>(model), 0);
        const Answer answer = Write(7, Attributes({}));
        EXPECT_EQ(answer.reason, 0) << "the request's refresh refuses the text too";
        EXPECT_EQ(answer.text, u"");
        Stop(); // the worker has ended with the release of communication
        // Nothing may be found here, so the checks wait until Stop has seen communication
        // released; earlier, a late connect could be missed. The channel outlives Stop, so its log
        // can still be read.
        EXPECT_TRUE(Connects().empty());
        EXPECT_TRUE(SentCommands().empty());
        // The container's log is not cleared between the passes, so zero must hold for both
        // converters together.
        EXPECT_EQ(FrameCalls("IDtmEvents::OnOnlineStateChanged"), 0u) << "the DTM stayed offline";
    }
}

} // namespace
