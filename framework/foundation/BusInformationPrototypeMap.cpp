// The owning map of bus-information prototypes.
#include "framework/foundation/BusInformationPrototypeMap.h"

// Wraps each prototype in a unique_ptr with its own deleter before touching the map, so a failed
// insertion still destroys it; lookups lend the raw pointer and match the id exactly.
void BusInformationPrototypeMap::Add(const _bstr_t& protocolId, CBusInformation* prototype, Deleter destroy)
{
    if (!prototype || !destroy)
        return;
    std::unique_ptr<CBusInformation, Deleter> owned(prototype, destroy);
    m_prototypes.insert_or_assign(protocolId, std::move(owned));
}

CBusInformation* BusInformationPrototypeMap::Find(const _bstr_t& protocolId) const
{
    const auto found = m_prototypes.find(protocolId);
    return found == m_prototypes.end() ? nullptr : found->second.get();
}
