// Loading an answer and finding its values by tag.
#include "ui/common/AnswerDocument.h"

#include "framework/foundation/XMLDomCalls.h"

#include <cassert>

// Loads XML text into an MSXML document once, then answers lookups against it. The parse options
// go in before loadXML because they govern that parse, and its outcome is kept in m_loaded rather
// than thrown. Value tests that flag first, so text that failed to parse stops the view at its
// first lookup.
CAnswerDocument::CAnswerDocument(std::u16string_view text)
    : m_document(XMLDomCalls::CreateRunningObject<IXMLDOMDocument2>(CLSID_DOMDocument30))
{
    using XMLDomCalls::Check;
    if (!m_document)
        _com_issue_error(E_POINTER);
    Check(m_document->put_async(VARIANT_FALSE));
    Check(m_document->put_validateOnParse(VARIANT_FALSE));
    Check(m_document->put_resolveExternals(VARIANT_FALSE));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(m_document->loadXML(_bstr_t(text).GetBSTR(), &loaded));
    m_loaded = loaded != VARIANT_FALSE;
}

std::u16string CAnswerDocument::Value(std::u16string_view tag) const
{
    // The tag goes into the query unescaped, so a double quote would end the literal early; with
    // NDEBUG this check is compiled out.
    assert(tag.find(u'"') == std::u16string_view::npos && "a view's tag fits between double quotes");
    if (!m_loaded)
        throw ViewStopped("the answer is no XML document");
    std::u16string query = u"//*[@tag=\"";
    query += tag;
    query += u"\"]";
    const IXMLDOMNodePtr element = XMLDomCalls::SelectFirst(m_document, _bstr_t(std::u16string_view(query)));
    if (!element)
        throw ViewStopped("the answer has no value of the view's tag");
    const IXMLDOMNamedNodeMapPtr attributes = XMLDomCalls::Attributes(element);
    IXMLDOMNodePtr value;
    if (attributes)
        XMLDomCalls::Check(attributes->getNamedItem(_bstr_t(u"value").GetBSTR(), &value));
    // An element with value="" passes here, since its attribute node exists.
    if (!value)
        throw ViewStopped("the answer's element has no value");
    return std::u16string(XMLDomCalls::NodeText(value).view());
}
