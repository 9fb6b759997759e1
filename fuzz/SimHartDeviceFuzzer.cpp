// Fuzz target: CSimHartDevice::Execute, the simulated devices' reader of the
// HART commands a DTM sends through the stand-in parent channel, on every
// transmitter and converter model.
//
// Input: byte 0 picks the model, byte 1 the polling address the device starts
// with; then commands, each a number, a count and that many request bytes.
// Promises checked: Execute never fails; an error code carries no data; no
// answer holds more bytes than a HART frame can count; the polling address
// stays 0 to 63; the loop current is a number; the configuration-changed bit,
// once set, stays set; a second device of the same options answers the same
// commands alike (the state is all in the device).
#include "FuzzSupport.h"

#include "host/SimConverter.h"
#include "host/SimTransmitter.h"

#include <cmath>
#include <memory>

namespace {

constexpr std::size_t kMostCommands = 64;

std::unique_ptr<CSimHartDevice> MakeDevice(std::uint8_t model, BYTE pollingAddress)
{
    const CSimDeviceOptions options{.deviceId = 0x1234, .pollingAddress = pollingAddress};
    switch (model % 5)
    {
    case 0: return std::make_unique<CSimTransmitter>(CSimTransmitter::Model::TMX310, options);
    case 1: return std::make_unique<CSimTransmitter>(CSimTransmitter::Model::TMX330, options);
    case 2: return std::make_unique<CSimTransmitter>(CSimTransmitter::Model::TMX370, options);
    case 3: return std::make_unique<CSimConverter>(CSimConverter::Model::CNV40P, options);
    default: return std::make_unique<CSimConverter>(CSimConverter::Model::CNV40F, options);
    }
}

bool SameReply(const CHartReply& a, const CHartReply& b)
{
    return a.code == b.code && a.status == b.status && a.data == b.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ByteInput input(data, size);
    const std::uint8_t model = input.Byte();
    const BYTE pollingAddress = input.Byte() % 64;
    const std::unique_ptr<CSimHartDevice> device = MakeDevice(model, pollingAddress);
    const std::unique_ptr<CSimHartDevice> twin = MakeDevice(model, pollingAddress);

    bool configurationChanged = false;
    for (std::size_t count = 0; count < kMostCommands && !input.Empty(); ++count)
    {
        const BYTE command = input.Byte();
        const std::vector<BYTE> request = input.Bytes(input.Byte());
        const CHartReply reply = device->Execute(command, request);
        FUZZ_CHECK(reply.code == CSimHartDevice::kSuccess || CSimHartDevice::IsWarning(reply.code) ||
                       reply.data.empty(),
                   "an error code carries data");
        FUZZ_CHECK(reply.data.size() <= 255, "an answer holds more bytes than a frame counts");
        FUZZ_CHECK(device->PollingAddress() < 64, "the polling address left 0 to 63");
        FUZZ_CHECK(!std::isnan(device->LoopCurrent()), "the loop current is not a number");
        if (configurationChanged)
            FUZZ_CHECK((reply.status & CSimHartDevice::kStatusConfigurationChanged) != 0,
                       "the configuration-changed bit was cleared");
        configurationChanged = (reply.status & CSimHartDevice::kStatusConfigurationChanged) != 0;
        FUZZ_CHECK(SameReply(twin->Execute(command, request), reply), "two like devices answer alike commands apart");
    }
    return 0;
}
