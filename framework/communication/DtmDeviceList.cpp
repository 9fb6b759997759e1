// The device list: loading and validating the document, its entries, its text.
#include "framework/communication/DtmDeviceList.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

// Turns a device-list text into entries whose nodes belong to one kept DOM document, so a change
// made through an entry shows in GetXML without being copied back. Load must come before GetXML. A
// device appended through AddDtmDevice joins the entries but is not inserted into the document.
void CDtmDeviceList::Load(const _bstr_t& xml)
{
    Clear();
    CNamespaceManager namespaces;
    namespaces.AddNamespace(u"devList", u"x-schema:DTMDeviceListSchema.xml");
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, xml, true, namespaces);
    const std::vector<IXMLDOMNodePtr> devices =
        XMLDomCalls::SelectAll(document, u"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device");
    // Kept only once loading and selecting have succeeded; if either throws, the list stays
    // cleared and GetXML still reports that nothing is loaded.
    m_document = document;
    for (const IXMLDOMNodePtr& device : devices)
        AddDtmDevice(std::make_unique<CDtmDevice>(device));
}

void CDtmDeviceList::AddDtmDevice(std::unique_ptr<CDtmDevice> device)
{
    if (!device)
        throw CBaseException(DTM_LOCATION(u"CDtmDeviceList::AddDtmDevice"), ERR_INVALID_ARGUMENT, _bstr_t());
    m_devices.push_back(std::move(device));
}

_bstr_t CDtmDeviceList::GetXML() const
{
    if (!m_document)
        throw CBaseException(DTM_LOCATION(u"CDtmDeviceList::GetXML"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
    return XMLDomCalls::NodeXml(m_document);
}

void CDtmDeviceList::Clear()
{
    m_devices.clear();
    m_document = nullptr;
}

CDtmDevice& CDtmDeviceList::GetAt(std::size_t index) const
{
    // On an empty list even index 0 throws.
    if (index >= m_devices.size())
        throw CBaseException(DTM_LOCATION(u"CDtmDeviceList::GetAt"), ERR_INVALID_INDEX, _bstr_t());
    return *m_devices[index];
}
