// CBusInformation: a DTM's persistable address on its parent's bus, carried as
// the "BusInformation" element of the FDT parameter document.
//
// The HART form (CSlaveAddressInfo) holds the slave address, the Profibus form
// (CMasterSlaveBusInfo) the master/slave-bus address; CreateBusInformation
// makes the form of a protocol id. Every value is kept as the text it was read
// or set as. A failed Parse leaves every value and the dirty flag as they were.
// An object belongs to one owner, which serialises its use; it takes no lock.
//
//   std::unique_ptr<CBusInformation> bus = CreateBusInformation(protocolId);
//   if (bus) bus->Parse(parameterDocument.GetXML());
//   IXMLDOMNodePtr element = bus->GetNode();      // detached, ready to insert
#pragma once

#include "framework/documents/IPersistence.h"

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

/// Abstract; the slot order (the four persistence operations, then Parse,
/// GetXML, IsEqual, Clone, GetNode) is part of the contract.
class CBusInformation : public IPersistence
{
public:
    CBusInformation() = default;
    ~CBusInformation() override = default;

    /// Parse, then clean. A failure leaves the previous state.
    void LoadFromXML(const _bstr_t& xml) override;
    /// GetXML; the dirty flag is left as it is.
    _bstr_t WriteToXML() override;
    bool IsDirty() const override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }

    /// Replaces the values by those of the "BusInformation" element of `xml`
    /// (a whole parameter document or the element alone); dirty afterwards.
    /// A failure throws a CBaseException and changes nothing.
    virtual void Parse(const _bstr_t& xml) = 0;
    /// The element's text, values escaped.
    virtual _bstr_t GetXML() const = 0;
    /// True when the address values of `other` (of the same class) are the
    /// same texts; false for another class or on any failure (logged).
    virtual bool IsEqual(const CBusInformation& other) const = 0;
    /// A new object of the same class with copies of the values, dirty.
    virtual std::unique_ptr<CBusInformation> Clone() const = 0;
    /// A detached deep copy of the "BusInformation" element GetXML describes.
    virtual IXMLDOMNodePtr GetNode() const = 0;

    /// The deleter to register a prototype with (it deletes through the
    /// virtual destructor).
    static void Destroy(CBusInformation* object) noexcept { delete object; }

    /// One attribute that Parse reads.
    struct FieldQuery
    {
        const OLECHAR* xpath;
        bool required;
        bool address; ///< checked as an unsigned 32-bit decimal number
    };

protected:
    CBusInformation(const CBusInformation&) = default;
    CBusInformation& operator=(const CBusInformation&) = default;

    /// The texts of `fields`, in order, read from `xml` (loaded without
    /// validation); all empty when `presence` selects nothing. Throws; the
    /// caller stores the texts only when this returns.
    static std::vector<_bstr_t> ReadFields(const _bstr_t& xml, const OLECHAR* presence,
                                           std::span<const FieldQuery> fields);

    /// Writes the element: the opening of "BusInformation", then `element`
    /// with the attributes (escaped), then the closing.
    class CElementText
    {
    public:
        explicit CElementText(const OLECHAR* element);
        /// name='value' , always.
        CElementText& Always(const OLECHAR* name, const _bstr_t& value);
        /// name='value' , only when the value is not empty.
        CElementText& WhenSet(const OLECHAR* name, const _bstr_t& value);
        _bstr_t Close();
        /// The "BusInformation" element alone, for an object without an address.
        static _bstr_t WithoutAddress();

    private:
        std::u16string m_text;
    };

    /// The "BusInformation" element of `xml`, deep-copied and detached.
    static IXMLDOMNodePtr ElementOf(const _bstr_t& xml);

    void MarkDirty() noexcept { m_dirty = true; }

private:
    bool m_dirty = true;
};

/// A new bus information for `protocolId`: the Profibus or the HART form (the
/// id compared without case), else a clone of the prototype registered under
/// exactly that id, else null.
std::unique_ptr<CBusInformation> CreateBusInformation(const _bstr_t& protocolId);
