// CDtmDeviceList: a device-list document ("x-schema:DTMDeviceListSchema.xml")
// as it travels through the channel's request to set its children's
// addresses, with one CDtmDevice entry per "Device" element.
//
// Load validates the text and keeps its document; GetXML gives the text back
// with whatever was changed in the entries' elements in between. Used on the
// thread of the channel operation that holds it; no lock.
//
//   CDtmDeviceList list;
//   list.Load(text);                             // 526 when it does not validate
//   handler.SetChildrenAddresses(id, list);
//   _bstr_t answer = list.GetXML();
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <cstddef>
#include <memory>
#include <vector>

/// One "Device" element; the node stays part of the list's document.
class CDtmDevice
{
public:
    explicit CDtmDevice(IXMLDOMNodePtr node) : m_node(std::move(node)) {}
    virtual ~CDtmDevice() = default;
    CDtmDevice(const CDtmDevice&) = delete;
    CDtmDevice& operator=(const CDtmDevice&) = delete;

    /// The element, for reading and changing it in place.
    const IXMLDOMNodePtr& GetNode() const noexcept { return m_node; }

private:
    IXMLDOMNodePtr m_node;
};

class CDtmDeviceList
{
public:
    CDtmDeviceList() = default;
    virtual ~CDtmDeviceList() = default;
    CDtmDeviceList(const CDtmDeviceList&) = delete;
    CDtmDeviceList& operator=(const CDtmDeviceList&) = delete;

    /// Replaces the list by the "Device" elements of `xml` (with or without the
    /// list's namespace), in document order. The text is validated: 526 when
    /// it does not load, and the list stays empty.
    void Load(const _bstr_t& xml);
    /// Appends `device`, which the list owns from now on; 551 for null.
    void AddDtmDevice(std::unique_ptr<CDtmDevice> device);
    /// The document's text with the entries' changes; 528 before a load.
    _bstr_t GetXML() const;
    /// Frees the entries and the document.
    void Clear();

    std::size_t GetCount() const noexcept { return m_devices.size(); }
    /// The entry at `index`; 513 at or beyond the count.
    CDtmDevice& GetAt(std::size_t index) const;

private:
    IXMLDOMDocument2Ptr m_document; // null until loaded
    std::vector<std::unique_ptr<CDtmDevice>> m_devices;
};
