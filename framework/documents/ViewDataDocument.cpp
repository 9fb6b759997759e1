// The answer builder over the platform's DOM: every DOM call is checked, and a
// missing document shows as the COM error E_POINTER of its smart pointer.
#include "framework/documents/ViewDataDocument.h"

#include "framework/foundation/Conversions.h"
#include "framework/foundation/XMLDomCalls.h"

#include "platform/com/Variant.h"

using XMLDomCalls::Check;

// Builds the ViewData answer in a DOM document and hands it out as text. The constructor makes the
// document and then its root, so AddControlData has somewhere to append from the first call.
// GetXML serialises whatever has been added so far and can be called between additions.
CViewDataDocument::CViewDataDocument()
    : m_document(XMLDomCalls::CreateRunningObject<IXMLDOMDocument2>(CLSID_DOMDocument30))
{
    EnsureRoot();
}

CViewDataDocument::~CViewDataDocument()
{
    m_root = nullptr;
    m_currentElement = nullptr;
    m_document = nullptr;
}

void CViewDataDocument::EnsureRoot()
{
    // Later calls end here; the search below runs only while no root is held.
    if (m_root)
        return;
    IXMLDOMNodePtr found;
    Check(m_document->selectSingleNode(_bstr_t(u"//ViewData"), &found));
    m_root = found;
    if (m_root)
        return;
    Check(m_document->createElement(_bstr_t(u"ViewData"), &m_root));
    IXMLDOMNodePtr appended;
    Check(m_document->appendChild(m_root, &appended));
}

IXMLDOMElementPtr CViewDataDocument::AddControlData(const _bstr_t& tag, const _bstr_t& value, const _bstr_t& unit,
                                                    bool enabled, bool modified)
{
    EnsureRoot();
    IXMLDOMElementPtr element;
    Check(m_document->createElement(_bstr_t(u"ControlData"), &element));
    IXMLDOMNodePtr appended;
    Check(m_root->appendChild(element, &appended));

    Check(element->setAttribute(_bstr_t(u"tag"), _variant_t(tag)));
    Check(element->setAttribute(_bstr_t(u"value"), _variant_t(value)));
    if (unit.length() > 0)
        Check(element->setAttribute(_bstr_t(u"unit"), _variant_t(unit)));
    Check(element->setAttribute(_bstr_t(u"enabled"), _variant_t(CConversions::bool_to_string(enabled))));
    Check(element->setAttribute(_bstr_t(u"modified"), _variant_t(CConversions::bool_to_string(modified))));

    // Set only after the attributes are written. When a DOM call above throws, the new element may
    // already hang under the root with the attributes written so far, while this member still
    // names the previous one.
    m_currentElement = element;
    return element;
}

_bstr_t CViewDataDocument::GetXML()
{
    return XMLDomCalls::NodeXml(m_document);
}
