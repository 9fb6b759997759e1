// XmlElement: setAttribute and removeAttribute.
#include "platform/xml/XmlElement.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNames.h"

// Attributes are changed by qualified name: setAttribute checks the name and converts the value
// before it comes here, so a refused call changes nothing. An existing attribute keeps its node
// and its place.
void XmlElement::SetAttributeValue(std::u16string_view name, std::u16string_view value)
{
    if (XmlNode* existing = FindAttribute(name))
    {
        existing->SetValue(value);
        return;
    }
    AppendAttribute(*Document().NewAttribute(name, {}, value));
}

HRESULT XmlElement::setAttribute(BSTR name, VARIANT value)
{
    if (!XmlNames::IsQName(BstrView(name)))
        return E_FAIL;
    std::u16string text;
    HRESULT hr = XmlNodeMembers::ToText(value, text);
    if (FAILED(hr))
        return hr;
    SetAttributeValue(BstrView(name), text);
    return S_OK;
}

HRESULT XmlElement::removeAttribute(BSTR name)
{
    // Removing an attribute that does not exist also succeeds.
    if (XmlNode* existing = FindAttribute(BstrView(name)))
        RemoveAttribute(*existing);
    return S_OK;
}
