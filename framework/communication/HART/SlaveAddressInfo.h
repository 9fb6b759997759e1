// CSlaveAddressInfo: the HART form of the bus information, the device's slave
// (polling) address with the access values of its "SlaveAddress" element.
//
// A device part owns one, registers it with the persistence manager and takes
// the address from it for every connect and request; the parameter document
// inserts its element and parses the element of the frame's documents back.
//
//   CSlaveAddressInfo address;
//   address.SetSlaveAddress(0);                 // dirty only when the text changes
//   BYTE polling = address.GetSlaveAddress();   // 550 "Value is out of range" above 255
#pragma once

#include "framework/communication/BusInformation.h"

#include "platform/com/ComTypes.h"

/// One owner serialises its use.
class CSlaveAddressInfo final : public CBusInformation
{
public:
    CSlaveAddressInfo() = default;

    void Parse(const _bstr_t& xml) override;
    /// The element with its "SlaveAddress"; without an address (none read or set)
    /// the "BusInformation" element alone, which reads back as the same.
    _bstr_t GetXML() const override;
    bool IsEqual(const CBusInformation& other) const override;
    std::unique_ptr<CBusInformation> Clone() const override;
    IXMLDOMNodePtr GetNode() const override;

    /// The address text as an unsigned byte (base 10); 550 with the
    /// conversion's text when it is empty, not a number or above 255.
    BYTE GetSlaveAddress() const;
    /// Writes `address` as "%d"; dirty when the text changes.
    void SetSlaveAddress(int address);

    const _bstr_t& GetSlaveAddressText() const noexcept { return m_slaveAddress; }
    const _bstr_t& GetReadAccess() const noexcept { return m_readAccess; }
    const _bstr_t& GetWriteAccess() const noexcept { return m_writeAccess; }

private:
    _bstr_t m_slaveAddress;
    _bstr_t m_readAccess;
    _bstr_t m_writeAccess;
};
