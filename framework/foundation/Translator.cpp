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
    for (const IXMLDOMNodePtr& attribute : XMLDomCalls::SelectAll(node, u"//@*"))
    {
        const _bstr_t value = XMLDomCalls::NodeText(attribute);
        const std::u16string_view text = value.view();
        // The size test comes first: `front` needs a non-empty text, and the subtraction below
        // would wrap for a single character.
        if (text.size() < 2 || text.front() != u'{' || text.back() != u'}')
            continue;
        // "{IDS_OK}" has 8 characters, so 6 are taken from index 1: "IDS_OK". "{}" gives an empty
        // key.
        const _bstr_t key(text.substr(1, text.size() - 2));
        // A failure here ends the loop; attributes already translated keep their new text.
        Check(attribute->put_nodeValue(_variant_t(GetLanguageSupport()->GetText(key))));
    }
}
