// Name rules of the XML stand-in (see XmlNames.h).
#include "platform/xml/XmlNames.h"

// Decides which texts are valid XML names and splits them at the first colon. The two character
// tests feed IsNCName, which decodes UTF-16, and IsQName applies that to each side of the colon.
// The splitting functions do not validate, and they return views into the caller's text, so that
// text must outlive the result.
bool XmlNames::IsNameStartChar(char32_t c) noexcept
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool XmlNames::IsNameChar(char32_t c) noexcept
{
    return IsNameStartChar(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool XmlNames::IsNCName(std::u16string_view name) noexcept
{
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        char32_t c = name[i];
        if (c < 0x80)
        {
            // ASCII, the common case, without the ranges of the full rules.
            const bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_';
            // Digits, hyphen and full stop are valid only after the first character: "a1" passes,
            // "1a" fails. A colon matches neither set and so is refused at any position.
            if (!(letter || (i != 0 && ((c >= U'0' && c <= U'9') || c == U'-' || c == U'.'))))
                return false;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // The length is tested first so that a high surrogate at the end is refused without
            // reading past the text.
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
                return false;
            // Joins the pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            // Taken before i steps over the low half, since afterwards a leading pair would no
            // longer look like the first character.
            bool first = i == 0;
            ++i;
            if (!(first ? IsNameStartChar(c) : IsNameChar(c)))
                return false;
            continue;
        }
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (!(i == 0 ? IsNameStartChar(c) : IsNameChar(c)))
            return false;
    }
    return true;
}

bool XmlNames::IsQName(std::u16string_view name) noexcept
{
    std::size_t colon = name.find(u':');
    if (colon == std::u16string_view::npos)
        return IsNCName(name);
    // A second colon falls into the local part and fails there: "a:b:c" tests "a" and then "b:c".
    // An empty side, as in ":a" or "a:", fails too.
    return IsNCName(name.substr(0, colon)) && IsNCName(name.substr(colon + 1));
}

std::u16string_view XmlNames::Prefix(std::u16string_view qname) noexcept
{
    std::size_t colon = qname.find(u':');
    return colon == std::u16string_view::npos ? std::u16string_view() : qname.substr(0, colon);
}

std::u16string_view XmlNames::LocalName(std::u16string_view qname) noexcept
{
    std::size_t colon = qname.find(u':');
    return colon == std::u16string_view::npos ? qname : qname.substr(colon + 1);
}

bool XmlNames::IsNamespaceDeclaration(std::u16string_view attributeName) noexcept
{
    return attributeName == u"xmlns" || Prefix(attributeName) == u"xmlns";
}

std::u16string_view XmlNames::DeclaredPrefix(std::u16string_view attributeName) noexcept
{
    return attributeName == u"xmlns" ? std::u16string_view() : LocalName(attributeName);
}

bool XmlNames::IsBlankText(std::u16string_view text) noexcept
{
    for (char16_t c : text)
        if (!IsBlank(c))
            return false;
    return true;
}
