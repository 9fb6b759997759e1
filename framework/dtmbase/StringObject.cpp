// CStringObject: the persisted text and the unwrapping of the element form
// older data sets hold.
#include "framework/dtmbase/StringObject.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"

namespace {

/// The text content of the first "StringObject" element of `xml`; `xml` itself
/// when it is not XML, holds no such element or anything fails on the way.
_bstr_t Unwrapped(const _bstr_t& xml)
{
    try
    {
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, xml, false, GetNullNamespaceManager());
        if (IXMLDOMNodePtr element = XMLDomCalls::SelectFirst(document, u"//StringObject"))
            return XMLDomCalls::NodeText(element);
    }
    catch (...)
    {
        // Not a wrapped text: it is kept as given.
    }
    return xml;
}

/// The text as it is stored: unchanged, unless Unwrapped would take it for a
/// wrapped text; then it is wrapped, so that Unwrapped gives it back. A
/// StringObject element can only stand in a text that spells its name.
_bstr_t Stored(const _bstr_t& value)
{
    if (value.view().find(u"StringObject") == std::u16string_view::npos || Unwrapped(value).view() == value.view())
        return value;
    const IXMLDOMDocument2Ptr document = XMLDomCalls::CreateRunningObject<IXMLDOMDocument2>(CLSID_DOMDocument30);
    if (!document)
        _com_issue_error(E_POINTER);
    IXMLDOMElementPtr element;
    XMLDomCalls::Check(document->createElement(_bstr_t(u"StringObject"), &element));
    XMLDomCalls::Check(element->put_text(value));
    return XMLDomCalls::NodeXml(element);
}

} // namespace

CStringObject::CStringObject()
{
    InitializeCriticalSection(&m_cs);
}

CStringObject::~CStringObject()
{
    DeleteCriticalSection(&m_cs);
}

void CStringObject::LoadFromXML(const _bstr_t& xml)
{
    const _bstr_t value = Unwrapped(xml);
    CAutoLock lock(&m_cs);
    m_value = value;
    m_dirty = false;
}

_bstr_t CStringObject::WriteToXML()
{
    return Stored(GetString());
}

bool CStringObject::IsDirty() const
{
    CAutoLock lock(&m_cs);
    return m_dirty;
}

void CStringObject::ClearDirty()
{
    CAutoLock lock(&m_cs);
    m_dirty = false;
}

void CStringObject::SetValue(const _bstr_t& value)
{
    CAutoLock lock(&m_cs);
    if (value.view() == m_value.view())
        return;
    m_value = value;
    m_dirty = true;
}

_bstr_t CStringObject::GetString() const
{
    CAutoLock lock(&m_cs);
    return m_value;
}
