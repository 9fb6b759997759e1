// BusInformationDouble: a bus information whose element carries one address
// text, for the parameter document's tests and TestDtm's fill hook.
//
// GetNode answers a detached "<BusInformation><Address value='...'/>" element;
// Parse keeps the text it was given. Used on the thread of its owner.
//
//   BusInformationDouble bus(u"7");
//   document.SetBusInformation(&bus);
#pragma once

#include "framework/communication/BusInformation.h"

#include <memory>
#include <string>
#include <utility>

class BusInformationDouble final : public CBusInformation
{
public:
    explicit BusInformationDouble(std::u16string address) : m_address(std::move(address)) {}

    /// The text the last Parse received.
    const std::u16string& Parsed() const { return m_parsed; }

    void Parse(const _bstr_t& xml) override { m_parsed = xml.view(); }
    _bstr_t GetXML() const override
    {
        return _bstr_t(u"<BusInformation><Address value='" + m_address + u"'/></BusInformation>");
    }
    bool IsEqual(const CBusInformation& other) const override
    {
        const auto* same = dynamic_cast<const BusInformationDouble*>(&other);
        return same && same->m_address == m_address;
    }
    std::unique_ptr<CBusInformation> Clone() const override
    {
        return std::make_unique<BusInformationDouble>(m_address);
    }
    IXMLDOMNodePtr GetNode() const override { return ElementOf(GetXML()); }

private:
    std::u16string m_address;
    std::u16string m_parsed;
};
