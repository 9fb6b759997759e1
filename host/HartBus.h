// CHartBus: the simulated HART devices behind a stand-in parent channel, found
// by their polling address.
//
// A device is found by the address it has now, so a device whose address was
// changed through command 6 is found at its new address. Two devices at one
// address: the one attached first answers. Any thread may call it.
//
//   channel->Bus().Attach(std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330));
//   std::shared_ptr<CSimHartDevice> device = channel->Bus().Find(0);
#pragma once

#include "host/SimHartDevice.h"

#include <memory>
#include <mutex>
#include <vector>

class CHartBus
{
public:
    CHartBus() = default;
    CHartBus(const CHartBus&) = delete;
    CHartBus& operator=(const CHartBus&) = delete;

    void Attach(std::shared_ptr<CSimHartDevice> device);
    /// Takes the device off the bus; its open connections keep it.
    void Detach(const std::shared_ptr<CSimHartDevice>& device);
    /// The first attached device at `pollingAddress`; null when none answers there.
    std::shared_ptr<CSimHartDevice> Find(BYTE pollingAddress) const;

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<CSimHartDevice>> m_devices; // guarded by m_lock
};
