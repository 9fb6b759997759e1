// CHartXMLExtractor: the queries of a HART response document.
#include "framework/communication/HART/HartXMLExtractor.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ProcessServices.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/Variant.h"

CHartXMLExtractor::CHartXMLExtractor()
{
    // LoadXML hands this table to the loader with each response, so a prefix used in a query must
    // be added here first. HasCommunicationError, for example, depends on fdt being bound to this
    // exact URI.
    m_namespaces.AddNamespace(u"fdt", u"x-schema:FDTDataTypesSchema.xml");
    m_namespaces.AddNamespace(u"fdthart", u"x-schema:FDTHARTCommunicationSchema.xml");
    m_namespaces.AddNamespace(u"dtmInfo", u"x-schema:DTMInformationSchema.xml");
    m_namespaces.AddNamespace(u"dt", u"urn:schemas-microsoft-com:datatypes");
    m_namespaces.AddNamespace(u"hartident", u"x-schema:FDTHARTIdentSchema.xml");
    m_namespaces.AddNamespace(u"ident", u"x-schema:DTMIdentSchema.xml");
    m_namespaces.AddNamespace(u"appId", u"x-schema:FDTApplicationIdSchema.xml");
}

// Replaces the document that all the reads share, so status and data must be fetched before the
// next response is loaded.
void CHartXMLExtractor::LoadXML(const _bstr_t& response)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CHartXMLExtractor::LoadXML"), [&] {
        // The loader leaves the current document untouched when the text does not load.
        GetXMLLoader()->LoadFromString(m_document, response, false, m_namespaces);
    });
}

IXMLDOMNodePtr CHartXMLExtractor::GetNode(const _bstr_t& query, bool required)
{
    // Tested before the query, so that reading too early is reported as an uninitialised object
    // and not as a missing node or an empty result.
    if (!m_document)
        throw CBaseException(DTM_LOCATION(u"CHartXMLExtractor::GetNode"), ERR_CLASS_NOT_INITIALIZED, g_emptyText);
    IXMLDOMNodePtr node = XMLDomCalls::SelectFirst(m_document, query);
    if (!node && required)
        throw CBaseException(DTM_LOCATION(u"CHartXMLExtractor::GetNode"), ERR_MISSING_XML_ATTRIBUTE, query);
    return node;
}

BYTE CHartXMLExtractor::GetStatusByte(const _bstr_t& query)
{
    // Integer text only, 0 to 255; anything else raises the conversion's COM error.
    const _variant_t text(XMLDomCalls::NodeText(GetNode(query, true)));
    // The conversion is done by the variant, not by a narrowing cast: "64" gives 0x40, while "256"
    // raises an error instead of wrapping to 0.
    return static_cast<BYTE>(text);
}

bool CHartXMLExtractor::HasCommunicationError()
{
    // The node is optional here because an ordinary answer lacks it; a required lookup would turn
    // every good response into error 545.
    return GetNode(u"//fdt:CommunicationError", false) != nullptr;
}

_bstr_t CHartXMLExtractor::GetResponseData()
{
    // Matches the attribute on whichever element carries it and takes the first in document order;
    // later ones are ignored.
    const IXMLDOMNodePtr data = GetNode(u"//@byteArray", false);
    return data ? XMLDomCalls::NodeText(data) : _bstr_t(u"");
}

HartStatus CHartXMLExtractor::GetStatus()
{
    // Filled locally and returned whole, so an exception from any of the reads leaves the caller's
    // own status as it was.
    HartStatus status;
    status.deviceStatus = GetStatusByte(u"//Status/@deviceStatus");
    // The communication status is looked up as optional and the command response as required, so a
    // response with neither ends in 545 naming the CommandResponse query.
    if (GetNode(u"//Status/CommunicationStatus", false))
    {
        status.kind = HartStatusKind::CommunicationStatus;
    }
    else
    {
        (void)GetNode(u"//Status/CommandResponse", true);
        status.kind = HartStatusKind::CommandResponse;
    }
    // The wildcard lets one query read the value from either kind of status element.
    status.value = GetStatusByte(u"//Status/*/@value");
    return status;
}
