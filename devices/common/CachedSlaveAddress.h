// CCachedSlaveAddress: the device part's copy of the device's bus address, the
// one its connect and its request handlers use; and FillBusInformation, the
// bus part of the parameter hook.
//
// The cache is an atomic 8-bit value: the frame's apartment thread, the request
// threads and the command worker read and write it without a lock. It is 0 for
// a new or loaded data set and takes the slave-address object's number only
// through RefreshFrom, which reads the object under the per-instance guard (the
// lock held while the slave-address object is written or copied). An address
// text the object refuses leaves the cache as it was: the caller sees the
// object's exception and decides (the parameter hook fails, a connect is not
// made).
//
//   CCachedSlaveAddress m_cachedAddress;                     // in the device class
//   m_cachedAddress.RefreshFrom(m_slaveAddress, m_guard);    // may throw; cache kept then
//   connection.Connect(tag, m_cachedAddress.Get(), ...);
//   FillBusInformation(identity, *document, m_slaveAddress, m_guard, m_cachedAddress);
#pragma once

#include "devices/common/ModelIdentity.h"

#include "platform/com/ComTypes.h"

#include <atomic>
#include <mutex>

class CCachedSlaveAddress
{
public:
    CCachedSlaveAddress() = default;
    CCachedSlaveAddress(const CCachedSlaveAddress&) = delete;
    CCachedSlaveAddress& operator=(const CCachedSlaveAddress&) = delete;

    BYTE Get() const noexcept { return m_address.load(); }
    /// Back to 0, as for a new data set.
    void Reset() noexcept { m_address.store(0); }

    /// Sets the cache to `slaveAddress.GetSlaveAddress()`, read while `guard` is
    /// held (`guard` must not be held by the caller), and answers it. When the
    /// object refuses its text, its exception leaves and the cache keeps its value.
    template <class SlaveAddress, class Guard>
    BYTE RefreshFrom(const SlaveAddress& slaveAddress, Guard& guard)
    {
        BYTE address = 0;
        {
            std::lock_guard lock(guard);
            address = slaveAddress.GetSlaveAddress();
        }
        m_address.store(address);
        return address;
    }

private:
    std::atomic<BYTE> m_address{0};
};

/// The bus part of the parameter hook, the last step of every fill of the
/// parameter document: the document takes its bus information from
/// `slaveAddress` under `guard`; for an identity that refreshes the address with
/// the parameter document, the cache then takes the object's number. A text the
/// object refuses makes the hook fail after the document got its bus
/// information, and the cache keeps its value.
template <class Document, class SlaveAddress, class Guard>
void FillBusInformation(const ModelIdentity& identity, Document& document, SlaveAddress& slaveAddress, Guard& guard,
                        CCachedSlaveAddress& cache)
{
    {
        std::lock_guard lock(guard);
        document.SetBusInformation(&slaveAddress);
    }
    if (identity.refreshesAddressWithParameterDocument)
        cache.RefreshFrom(slaveAddress, guard);
}
