// Replacement of "{key}" attribute values by language texts.
#include "framework/foundation/Translator.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/LanguageSupport.h"

#include "framework/foundation/XMLDomCalls.h"

#include <string_view>

using XMLDomCalls::Check;

void CTranslator::TranslateAttributeValues(IXMLDOMNode* node) const
{
    if (!node)
        throw CBaseException(DTM_LOCATION(u"CTranslator::TranslateAttributeValues"), ERR_INVALID_ARGUMENT, _bstr_t());
    IXMLDOMNodeList* found = nullptr;
    Check(node->selectNodes(_bstr_t(u"//@*"), &found));
    const IXMLDOMNodeListPtr attributes(found, false);
    if (!attributes)
        return;
    LONG count = 0;
    Check(attributes->get_length(&count));
    for (LONG i = 0; i < count; ++i)
    {
        IXMLDOMNode* item = nullptr;
        Check(attributes->get_item(i, &item));
        const IXMLDOMNodePtr attribute(item, false);
        if (!attribute)
            continue;
        BSTR raw = nullptr;
        Check(attribute->get_text(&raw));
        const _bstr_t value(raw, false);
        const std::u16string_view text = value.view();
        if (text.size() < 2 || text.front() != u'{' || text.back() != u'}')
            continue;
        const _bstr_t key(text.substr(1, text.size() - 2));
        Check(attribute->put_nodeValue(_variant_t(GetLanguageSupport()->GetText(key))));
    }
}
