// The linked-DTM list: rebuilding it from the frame's topology, and each
// entry's reading and writing of its DTM.
#include "framework/communication/LinkedDTMListImpl.h"

#include "framework/communication/BusInformation.h"
#include "framework/communication/DTMProxy.h"
#include "framework/dtmbase/IContainerServices.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLUtilities.h"

#include <stdexcept>

CLinkedDTMImpl::CLinkedDTMImpl(ParameterDocumentFactory newDocument) : m_newDocument(std::move(newDocument)) {}

CLinkedDTMImpl::~CLinkedDTMImpl() = default;

bool CLinkedDTMImpl::Init(const _bstr_t& systemTag, std::unique_ptr<CBusInformation> busInformation,
                          IContainerServices* services)
{
    // The three members must be set before Reload, which reads the DTM through them. They stay set
    // when Reload returns false.
    m_systemTag = systemTag;
    m_busInformation = std::move(busInformation);
    m_services = services;
    return Reload();
}

bool CLinkedDTMImpl::Reload()
{
    // Log turns an exception into the result false, so a DTM that cannot be read does not stop its
    // caller. The proxy lives inside the lambda and is gone before Reload returns.
    return StandardCatchSet::Log(DTM_HANDLER_LOCATION(u""), _bstr_t(), [&] {
        CDTMProxy proxy(m_services, m_systemTag);
        if (!m_newDocument || !m_busInformation)
            throw CBaseException(DTM_LOCATION(u"CLinkedDTMImpl::Reload"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
        const std::unique_ptr<CDTMParameterDocument> parameters = m_newDocument();
        proxy.GetBusInformation(*parameters);
        const IXMLDOMDocument2Ptr document = parameters->GetDocument();
        m_tag = CXMLUtilities::GetNodeValue(document, u"//DtmDevice/@fdt:tag", false);
        m_deviceTypeName =
            CXMLUtilities::GetNodeValue(document, u"//fdt:DtmDeviceType/fdt:VersionInformation/@name", false);
        // Fills the existing bus information object in place and comes last: a failure here leaves
        // the new tag and device-type name beside the earlier bus information.
        parameters->GetBusInformation(m_busInformation.get());
    });
}

void CLinkedDTMImpl::SetBusInformation(const _bstr_t& xml)
{
    if (!m_busInformation)
        throw CBaseException(DTM_LOCATION(u"CLinkedDTMImpl::SetBusInformation"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
    CDTMProxy proxy(m_services, m_systemTag, m_newDocument);
    // The text is parsed into a clone, which also keeps the protocol's concrete type. If the parse
    // or the write fails, the entry's own bus information is untouched.
    const std::unique_ptr<CBusInformation> copy = m_busInformation->Clone();
    copy->Parse(xml);
    proxy.SetBusInformation(copy.get());
    // The write has succeeded by now, so a failed re-read is only logged and not reported as a
    // failed write.
    static_cast<void>(Reload());
}

_bstr_t CLinkedDTMImpl::GetBusInformationXML() const
{
    return m_busInformation ? m_busInformation->GetXML() : _bstr_t();
}

CLinkedDTMListImpl::CLinkedDTMListImpl(ParameterDocumentFactory newDocument) : m_newDocument(std::move(newDocument)) {}

CLinkedDTMListImpl::~CLinkedDTMListImpl()
{
    Clear();
}

int CLinkedDTMListImpl::GetCount() const
{
    return static_cast<int>(m_entries.size());
}

// The pointer is valid only until the next Clear or Refresh, which destroy the entries. With three
// entries, 0 to 2 are valid, 3 raises 513 and -1 raises std::out_of_range.
CLinkedDTM* CLinkedDTMListImpl::GetAt(int index) const
{
    if (index < 0)
        throw std::out_of_range("invalid vector<T> subscript");
    if (index >= GetCount())
        throw CBaseException(DTM_LOCATION(u"CLinkedDTMListImpl::GetAt"), ERR_INVALID_INDEX, _bstr_t());
    return m_entries[static_cast<std::size_t>(index)].get();
}

void CLinkedDTMListImpl::Clear()
{
    m_entries.clear();
}

void CLinkedDTMListImpl::Refresh(const _bstr_t& parentSystemTag, const _bstr_t& channelPath, const _bstr_t& protocolId)
{
    if (!m_services)
        throw CBaseException(DTM_LOCATION(u"CLinkedDTMListImpl::Refresh"), ERR_CLASS_NOT_INITIALIZED, _bstr_t());
    // The old entries go before the topology is asked for, so an exception from here on leaves the
    // list empty or holding just the entries added so far.
    Clear();
    std::vector<_bstr_t> systemTags;
    m_services->GetLinkedDTMs(parentSystemTag, channelPath, systemTags);
    for (const _bstr_t& systemTag : systemTags)
    {
        auto entry = std::make_unique<CLinkedDTMImpl>(m_newDocument);
        // Each entry needs its own object because Init takes ownership of it. Since the protocol
        // is first tried inside the loop, an unsupported one raises no error when there are no
        // linked DTMs.
        std::unique_ptr<CBusInformation> busInformation = CreateBusInformation(protocolId);
        if (!busInformation)
            throw CBaseException(DTM_LOCATION(u"CLinkedDTMListImpl::Refresh"), ERR_PROTOCOL_NOT_SUPPORTED, protocolId);
        // A DTM that cannot be read is skipped and the rest are kept: if the second of three
        // fails, the count is 2 and index 1 is the third DTM. List indexes therefore need not
        // match positions in systemTags.
        if (entry->Init(systemTag, std::move(busInformation), m_services))
            m_entries.push_back(std::move(entry));
    }
}
