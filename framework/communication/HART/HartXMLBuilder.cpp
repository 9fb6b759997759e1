// CHartXMLBuilder: the three request templates and how they are filled.
#include "framework/communication/HART/HartXMLBuilder.h"

#include "framework/foundation/Conversions.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

namespace {

using XMLDomCalls::Check;

// The empty attributes are slots that BuildConnectRequest finds by XPath and overwrites. Removing
// or renaming one makes the build fail with E_POINTER in SetTemplateValue. The system tag has no
// slot, because an unfilled one would be sent as an empty attribute; it is added only when it
// applies.
constexpr const OLECHAR* kConnectTemplate =
    u"<?xml version='1.0'?>\t\t<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
    u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\t\t<ConnectRequest fdt:tag='' >\t\t<ShortAddress "
    u"shortAddress='' />\t\t</ConnectRequest>\t\t</FDT>";
constexpr const OLECHAR* kDisconnectTemplate =
    u"<?xml version='1.0'?>\t\t<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
    u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\t\t<DisconnectRequest communicationReference='' />\t\t</FDT>";
// DataExchangeRequest starts without a child; the data element is created only for a request that
// carries bytes.
constexpr const OLECHAR* kDataExchangeTemplate =
    u"<?xml version='1.0'?>\t\t<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
    u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\t\t<DataExchangeRequest commandNumber='' "
    u"communicationReference='' >\t\t</DataExchangeRequest>\t\t</FDT>";

constexpr const OLECHAR* kDataTypesNamespace = u"x-schema:FDTDataTypesSchema.xml";

// Parses the template into a new document on every call, so values filled in for one request
// cannot show up in the next and the caller may change the result freely.
IXMLDOMDocument2Ptr LoadTemplate(const OLECHAR* text)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, text, false, GetNullNamespaceManager());
    return document;
}

/// Sets the value of the node `xpath` selects; a template without it raises E_POINTER.
void SetTemplateValue(IXMLDOMNode* document, const OLECHAR* xpath, const _bstr_t& value)
{
    // Selects only the first match, so each template must hold an attribute of a given name just
    // once for the right one to be filled.
    const IXMLDOMNodePtr node = XMLDomCalls::SelectFirst(document, xpath);
    if (!node)
        _com_issue_error(E_POINTER);
    Check(node->put_nodeValue(_variant_t(value)));
}

} // namespace

void CHartXMLBuilder::SetFdtVersion(const SchemaVersion& version)
{
    // Stays in force for every later connect request until it is set again; the disconnect and
    // data exchange builds do not look at it.
    m_fdtVersion = version;
}

_bstr_t CHartXMLBuilder::BuildConnectRequest(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag)
{
    const IXMLDOMDocument2Ptr document = LoadTemplate(kConnectTemplate);
    SetTemplateValue(document, u"//@fdt:tag", tag);
    SetTemplateValue(document, u"//@shortAddress", CConversions::byte_to_string(shortAddress));
    // Frames before FDT 1.2.1 know no system tag in a connect request.
    if (m_fdtVersion.Compare(1, 2, 1, 0) >= 0 && systemTag.length() != 0)
        CXMLUtilities::SetAttributeValue(document, u"//ConnectRequest", u"fdt:systemTag", systemTag);
    return XMLDomCalls::NodeXml(document);
}

_bstr_t CHartXMLBuilder::BuildDisconnectRequest(const _bstr_t& communicationReference)
{
    const IXMLDOMDocument2Ptr document = LoadTemplate(kDisconnectTemplate);
    SetTemplateValue(document, u"//@communicationReference", communicationReference);
    return XMLDomCalls::NodeXml(document);
}

_bstr_t CHartXMLBuilder::BuildDataExchangeRequest(BYTE commandNumber, const _bstr_t& communicationReference,
                                                  const _bstr_t& requestData)
{
    const IXMLDOMDocument2Ptr document = LoadTemplate(kDataExchangeTemplate);
    SetTemplateValue(document, u"//@commandNumber", CConversions::byte_to_string(commandNumber));
    SetTemplateValue(document, u"//@communicationReference", communicationReference);
    // Empty data means no fdt:CommunicationData element at all, rather than one with an empty
    // byteArray, so a command without request bytes keeps the template's bare element.
    if (requestData.length() != 0)
    {
        // In the namespace the root binds to fdt, so the element needs no declaration of its own.
        const IXMLDOMNodePtr data =
            XMLDomCalls::CreateElementNode(document, u"fdt:CommunicationData", kDataTypesNamespace);
        if (!data)
            _com_issue_error(E_POINTER);
        // The attribute is set while the element is still detached; only the next step makes it a
        // child of DataExchangeRequest and so part of the serialised text.
        CXMLUtilities::SetAttributeValue(data, u"", u"byteArray", requestData);
        CXMLUtilities::AppendChildAt(document, u"//DataExchangeRequest", data, false, true);
    }
    return XMLDomCalls::NodeXml(document);
}
