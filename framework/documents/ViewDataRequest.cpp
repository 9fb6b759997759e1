// The request format over the platform's DOM: the control's builder and the
// business object's reader.
#include "framework/documents/ViewDataRequest.h"

#include "framework/foundation/Conversions.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/Variant.h"
#include "platform/xml/MsXml.h"

using XMLDomCalls::Check;

namespace {

/// A new document as both sides make it; null when it cannot be created.
IXMLDOMDocument2Ptr NewDocument()
{
    return XMLDomCalls::CreateRunningObject<IXMLDOMDocument2>(CLSID_DOMDocument30);
}

_bstr_t AttributeName(int position)
{
    return u"Attribute" + CConversions::int_to_string(position);
}

} // namespace

_bstr_t CViewDataRequest::Build(const std::array<_bstr_t, AttributeCount>& values)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    IXMLDOMElementPtr root;
    Check(document->createElement(_bstr_t(u"ViewData"), &root));
    Check(document->putref_documentElement(root));
    IXMLDOMElementPtr controlData;
    Check(document->createElement(_bstr_t(u"ControlData"), &controlData));
    IXMLDOMNodePtr appended;
    Check(root->appendChild(controlData, &appended));

    IXMLDOMNamedNodeMapPtr attributes;
    Check(controlData->get_attributes(&attributes));
    for (int position = 1; position <= AttributeCount; ++position)
    {
        IXMLDOMAttributePtr attribute;
        Check(document->createAttribute(AttributeName(position), &attribute));
        Check(attribute->put_nodeValue(_variant_t(values[static_cast<size_t>(position - 1)])));
        IXMLDOMNodePtr added;
        Check(attributes->setNamedItem(attribute, &added));
    }

    return XMLDomCalls::NodeXml(document);
}

std::vector<_bstr_t> CViewDataRequest::Read(const _bstr_t& text, int count)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    Check(document->put_async(VARIANT_FALSE));
    Check(document->put_validateOnParse(VARIANT_FALSE));
    Check(document->put_resolveExternals(VARIANT_FALSE));
    // A text that does not load leaves the document empty; the first position
    // then reports the failure.
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(document->loadXML(text, &loaded));

    std::vector<_bstr_t> parameters;
    for (int position = 1; position <= count; ++position)
        parameters.push_back(CXMLUtilities::GetNodeValue(document, u"//@" + AttributeName(position), true));
    return parameters;
}
