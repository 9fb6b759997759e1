// CMasterSlaveBusInfo: the master/slave-bus form of the bus information, used
// for the Profibus protocol: the bus address and the bus master's
// configuration part of the "MasterSlaveBus" element with its access values.
//
//   std::unique_ptr<CBusInformation> bus = CreateBusInformation(profibusId);
//   bus->Parse(text);          // 558 when "busAddress" is missing
#pragma once

#include "framework/communication/BusInformation.h"

/// One owner serialises its use.
class CMasterSlaveBusInfo final : public CBusInformation
{
public:
    CMasterSlaveBusInfo() = default;

    void Parse(const _bstr_t& xml) override;
    _bstr_t GetXML() const override;
    bool IsEqual(const CBusInformation& other) const override;
    std::unique_ptr<CBusInformation> Clone() const override;
    IXMLDOMNodePtr GetNode() const override;

    const _bstr_t& GetBusAddress() const noexcept { return m_busAddress; }
    const _bstr_t& GetBusMasterConfigurationPart() const noexcept { return m_busMasterConfigurationPart; }
    const _bstr_t& GetReadAccess() const noexcept { return m_readAccess; }
    const _bstr_t& GetWriteAccess() const noexcept { return m_writeAccess; }

private:
    _bstr_t m_busAddress;
    _bstr_t m_busMasterConfigurationPart;
    _bstr_t m_readAccess;
    _bstr_t m_writeAccess;
};
