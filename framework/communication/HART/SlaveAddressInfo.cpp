// The HART slave address: its element, parse, comparison and the address as a number.
#include "framework/communication/HART/SlaveAddressInfo.h"

#include "framework/foundation/Conversions.h"
#include "framework/foundation/StandardCatchSet.h"

namespace {

// The order is fixed: Parse takes the texts by position, 0 for the address, 1 for read access and
// 2 for write access. A row moved or inserted here needs the same change there.
constexpr CBusInformation::FieldQuery kFields[] = {
    {u"//BusInformation/SlaveAddress/@slaveAddress", true, true},
    {u"//BusInformation/SlaveAddress/@fdt:readAccess", false, false},
    {u"//BusInformation/SlaveAddress/@fdt:writeAccess", false, false},
};

} // namespace

void CSlaveAddressInfo::Parse(const _bstr_t& xml)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CSlaveAddressInfo::Parse"), [&] {
        // All the texts are read before a member is assigned, so a document that cannot be read
        // leaves the old address and access values in place.
        const std::vector<_bstr_t> texts = ReadFields(xml, u"//BusInformation/SlaveAddress", kFields);
        m_slaveAddress = texts[0];
        m_readAccess = texts[1];
        m_writeAccess = texts[2];
        // Marks the object dirty even when the parsed texts equal the old ones, unlike
        // SetSlaveAddress.
        MarkDirty();
    });
}

_bstr_t CSlaveAddressInfo::GetXML() const
{
    // An address is always read or set with the element; without one there is
    // no element to write (an empty address would not read back).
    if (m_slaveAddress.length() == 0)
        return CElementText::WithoutAddress();
    return CElementText(u"SlaveAddress")
        .Always(u"slaveAddress", m_slaveAddress)
        .WhenSet(u"fdt:readAccess", m_readAccess)
        .WhenSet(u"fdt:writeAccess", m_writeAccess)
        .Close();
}

// Compares the address as text and leaves the access values out: "7" and "07" differ, while two
// equal addresses with different access are equal. Another kind of bus information, or an
// exception, which is logged, gives false.
bool CSlaveAddressInfo::IsEqual(const CBusInformation& other) const
{
    bool equal = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CSlaveAddressInfo::IsEqual"), _bstr_t(), [&] {
        const auto* same = dynamic_cast<const CSlaveAddressInfo*>(&other);
        equal = same && m_slaveAddress.view() == same->m_slaveAddress.view();
    });
    return equal;
}

std::unique_ptr<CBusInformation> CSlaveAddressInfo::Clone() const
{
    auto copy = std::make_unique<CSlaveAddressInfo>(*this);
    // The copy starts out dirty whatever the state of its source.
    copy->MarkDirty();
    return copy;
}

// Builds the node from freshly written XML on each call, so it reflects the members as they are at
// that moment.
IXMLDOMNodePtr CSlaveAddressInfo::GetNode() const
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CSlaveAddressInfo::GetClonedNode"),
                                     [&] { return ElementOf(GetXML()); });
}

BYTE CSlaveAddressInfo::GetSlaveAddress() const
{
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CSlaveAddressInfo::GetSlaveAddress"),
                                     [&] { return CConversions::to_byte(m_slaveAddress, 10); });
}

// No range check happens here: 300 is kept as "300", and GetSlaveAddress then raises 550. The
// comparison is textual, so setting 5 over a parsed "05" stores "5" and marks the object dirty.
void CSlaveAddressInfo::SetSlaveAddress(int address)
{
    const _bstr_t text = CConversions::int_to_string(address);
    if (text.view() == m_slaveAddress.view())
        return;
    m_slaveAddress = text;
    MarkDirty();
}
