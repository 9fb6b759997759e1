// The transmitter libraries' write requests end to end: a business object of
// each model created by its class id, online with a simulated transmitter on a
// stand-in parent HART channel, and a control bound to it that sends every
// write request through IUIServices. The commands the channel received and the
// answers the control got are checked against the transmitter's catalogue, the
// same that the tests of the device part run.
#include "models/TMX310/TMX310Identity.h"
#include "models/TMX330/TMX330Identity.h"
#include "models/TMX370/TMX370Identity.h"

#include "tests/devices/transmitter/TransmitterCatalogue.h"
#include "tests/models/BoundDeviceRig.h"

#include "host/SimTransmitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The program's module is declared in TransmitterLibrariesTest.cpp.

namespace {

using Model = CSimTransmitter::Model;

const Library kLibraries[] = {
    {kTMX310Identity, TMX310_PATH},
    {kTMX330Identity, TMX330_PATH},
    {kTMX370Identity, TMX370_PATH},
};

/// The transmitter libraries with the model of the simulated device each drives.
const std::pair<const ModelIdentity&, Model> kTransmitters[] = {
    {kTMX310Identity, Model::TMX310},
    {kTMX330Identity, Model::TMX330},
    {kTMX370Identity, Model::TMX370},
};

class TransmitterRequestsTest : public BoundDeviceTest<CSimTransmitter>
{
protected:
    TransmitterRequestsTest() : BoundDeviceTest(kLibraries, u"PrjLQT50PHDTM.UserCntrl") {}
};

TEST_F(TransmitterRequestsTest, EveryWriteRequestSendsItsCommandsAndAnswersTheirCode)
{
    std::vector<catalogue::ExpectedWrite> writes = catalogue::ConfigurationWrites();
    for (const catalogue::ExpectedWrite& command : catalogue::CommandWrites())
        writes.push_back(command);
    for (const auto& [identity, model] : kTransmitters)
    {
        for (const catalogue::ExpectedWrite& expected : writes)
        {
            // Each on a new device: the catalogue's commands and codes are those of a new one.
            SCOPED_TRACE(Narrow(identity.moduleName) + ": request " + std::to_string(expected.id));
            ASSERT_TRUE(Start(identity, std::make_shared<CSimTransmitter>(model), 0));
            const Answer answer = Write(expected.id, expected.attributes);
            EXPECT_EQ(SentCommands(), expected.commands);
            EXPECT_EQ(answer.reason, 3000);
            EXPECT_EQ(ValuesOf(answer), ResponseCode(expected.code));
            Stop();
        }
    }
}

} // namespace
