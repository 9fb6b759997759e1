// Qualified names of the XML stand-in: what a valid name is and how it splits.
//
// Names follow the namespace rules of XML: an NCName, or two NCNames joined by
// one colon (prefix:local). The prefixes "xml" and "xmlns" are reserved; an
// attribute called "xmlns" or "xmlns:p" is a namespace declaration.
//
//   XmlNames::IsQName(u"fdt:tag")      // true
//   XmlNames::Prefix(u"fdt:tag")       // u"fdt"
//   XmlNames::LocalName(u"fdt:tag")    // u"tag"
#pragma once

#include <string_view>

class XmlNames
{
public:
    /// The namespace the prefix "xml" is bound to without a declaration.
    static constexpr std::u16string_view kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";

    static bool IsNameStartChar(char32_t c) noexcept;
    static bool IsNameChar(char32_t c) noexcept;
    /// A name without colons; false for the empty text and for unpaired surrogates.
    static bool IsNCName(std::u16string_view name) noexcept;
    /// NCName or NCName:NCName.
    static bool IsQName(std::u16string_view name) noexcept;
    /// The text before the first colon; empty without one.
    static std::u16string_view Prefix(std::u16string_view qname) noexcept;
    /// The text after the first colon; the whole name without one.
    static std::u16string_view LocalName(std::u16string_view qname) noexcept;
    /// "xmlns" or "xmlns:..." (the name of a namespace declaration attribute).
    static bool IsNamespaceDeclaration(std::u16string_view attributeName) noexcept;
    /// The prefix a declaration attribute binds: "" for "xmlns", "p" for "xmlns:p".
    static std::u16string_view DeclaredPrefix(std::u16string_view attributeName) noexcept;
    /// Space, tab, carriage return or line feed.
    static bool IsBlank(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
    /// True when every code unit is a blank (also for the empty text).
    static bool IsBlankText(std::u16string_view text) noexcept;
};
