// BusInformationPrototypeMap: the process-wide prototypes of bus-information
// objects, one per protocol id.
//
// Creating the bus information of a protocol the framework does not know
// itself clones the prototype registered under exactly that protocol id. The
// map owns each prototype and deletes it, with the deleter given along with
// it, when the entry is replaced or the map is destroyed at unload. The
// element type is only declared here; the bus-information work defines it.
//
//   if (CBusInformation* prototype = GetBusInformationPrototypeMap().Find(protocolId))
//       return prototype->Clone();
#pragma once

#include "platform/com/Bstr.h"

#include <map>
#include <memory>

class CBusInformation;

/// Filled, if at all, while the library loads; read-only afterwards, so it
/// takes no lock.
class BusInformationPrototypeMap
{
public:
    /// Deletes a prototype; called once per entry.
    using Deleter = void (*)(CBusInformation* prototype);

    BusInformationPrototypeMap() = default;
    BusInformationPrototypeMap(const BusInformationPrototypeMap&) = delete;
    BusInformationPrototypeMap& operator=(const BusInformationPrototypeMap&) = delete;

    /// Takes `prototype` over under `protocolId` (compared exactly); an
    /// earlier prototype of that id is deleted. With a null prototype or
    /// deleter nothing is added and the caller keeps what it passed.
    void Add(const _bstr_t& protocolId, CBusInformation* prototype, Deleter destroy);
    /// The prototype of exactly `protocolId`, still owned by the map; null when none.
    CBusInformation* Find(const _bstr_t& protocolId) const;
    bool IsEmpty() const { return m_prototypes.empty(); }

private:
    std::map<_bstr_t, std::unique_ptr<CBusInformation, Deleter>> m_prototypes;
};

/// The library's one prototype map. Defined with the other process-wide
/// objects of the library.
BusInformationPrototypeMap& GetBusInformationPrototypeMap();
