// The simulated devices of a parent channel.
#include "host/HartBus.h"

#include <algorithm>

// Keeps the simulated devices in the order they were attached and looks them up by the address
// each reports at that moment, under one lock; a null device is not kept, so Find can call every
// entry.
void CHartBus::Attach(std::shared_ptr<CSimHartDevice> device)
{
    if (!device)
        return;
    std::lock_guard lock(m_lock);
    m_devices.push_back(std::move(device));
}

void CHartBus::Detach(const std::shared_ptr<CSimHartDevice>& device)
{
    std::lock_guard lock(m_lock);
    std::erase(m_devices, device);
}

std::shared_ptr<CSimHartDevice> CHartBus::Find(BYTE pollingAddress) const
{
    std::lock_guard lock(m_lock);
    const auto found = std::find_if(m_devices.begin(), m_devices.end(), [pollingAddress](const auto& device) {
        return device->PollingAddress() == pollingAddress;
    });
    return found == m_devices.end() ? nullptr : *found;
}
