// The master/slave-bus address: its element, parse and comparison.
#include "framework/communication/Profibus/MasterSlaveBusInfo.h"

#include "framework/foundation/StandardCatchSet.h"

namespace {

// The presence check is the element "BusInformation" itself, so one without
// "MasterSlaveBus" fails on the required address.
constexpr CBusInformation::FieldQuery kFields[] = {
    {u"//BusInformation/MasterSlaveBus/@busAddress", true, true},
    {u"//BusInformation/MasterSlaveBus/@busMasterConfigurationPart", true, false},
    {u"//BusInformation/MasterSlaveBus/@fdt:readAccess", false, false},
    {u"//BusInformation/MasterSlaveBus/@fdt:writeAccess", false, false},
};

} // namespace

// All four texts are read before the first member changes, so when ReadFields throws the object
// keeps its previous values.
void CMasterSlaveBusInfo::Parse(const _bstr_t& xml)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CMasterSlaveBusInfo::Parse"), [&] {
        const std::vector<_bstr_t> texts = ReadFields(xml, u"//BusInformation", kFields);
        // The indices follow the row order of kFields; reordering or inserting a row there means
        // renumbering here.
        m_busAddress = texts[0];
        m_busMasterConfigurationPart = texts[1];
        m_readAccess = texts[2];
        m_writeAccess = texts[3];
        MarkDirty();
    });
}

_bstr_t CMasterSlaveBusInfo::GetXML() const
{
    return CElementText(u"MasterSlaveBus")
        .Always(u"busAddress", m_busAddress)
        .Always(u"busMasterConfigurationPart", m_busMasterConfigurationPart)
        .WhenSet(u"fdt:readAccess", m_readAccess)
        .WhenSet(u"fdt:writeAccess", m_writeAccess)
        .Close();
}

// The two access values take no part: objects with the same address and configuration part but
// different readAccess still compare equal. An object of another class makes the cast null and
// gives false.
bool CMasterSlaveBusInfo::IsEqual(const CBusInformation& other) const
{
    // Starts as false so that a comparison that ends in an exception does not report a match.
    bool equal = false;
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CMasterSlaveBusInfo::IsEqual"), _bstr_t(), [&] {
        const auto* same = dynamic_cast<const CMasterSlaveBusInfo*>(&other);
        equal = same && m_busAddress.view() == same->m_busAddress.view() &&
                m_busMasterConfigurationPart.view() == same->m_busMasterConfigurationPart.view();
    });
    return equal;
}

std::unique_ptr<CBusInformation> CMasterSlaveBusInfo::Clone() const
{
    auto copy = std::make_unique<CMasterSlaveBusInfo>(*this);
    // The copy constructor also takes over the base class state, so the copy is marked separately
    // from its source.
    copy->MarkDirty();
    return copy;
}

IXMLDOMNodePtr CMasterSlaveBusInfo::GetNode() const
{
    // The element is built from GetXML, so it carries the current members.
    return StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CMasterSlaveBusInfo::GetNode"),
                                     [&] { return ElementOf(GetXML()); });
}
