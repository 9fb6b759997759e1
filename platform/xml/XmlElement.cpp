// XmlElement: setAttribute and removeAttribute.
#include "platform/xml/XmlElement.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNames.h"

XmlElement::XmlElement(XmlDocument& document, std::u16string name, std::u16string namespaceUri)
    : XmlNodeObject(NODE_ELEMENT, &document, std::move(name), std::move(namespaceUri), {})
{}

void XmlElement::SetAttributeValue(std::u16string_view name, std::u16string value)
{
    if (XmlNode* existing = FindAttribute(name))
    {
        existing->SetValue(std::move(value));
        return;
    }
    AppendAttribute(*Document().NewAttribute(std::u16string(name), {}, std::move(value)));
}

HRESULT XmlElement::setAttribute(BSTR name, VARIANT value)
{
    if (!XmlNames::IsQName(BstrView(name)))
        return E_FAIL;
    std::u16string text;
    HRESULT hr = XmlNodeMembers::ToText(value, text);
    if (FAILED(hr))
        return hr;
    SetAttributeValue(BstrView(name), std::move(text));
    return S_OK;
}

HRESULT XmlElement::removeAttribute(BSTR name)
{
    if (XmlNode* existing = FindAttribute(BstrView(name)))
        RemoveAttributeAt(AttributeIndex(*existing));
    return S_OK;
}
