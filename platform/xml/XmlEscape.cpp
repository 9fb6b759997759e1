// The attribute escape of literal XML text.
#include "platform/xml/XmlEscape.h"

// Escapes in one pass, character by character, without recognising existing references: "&lt;"
// becomes "&amp;lt;", so a value must pass through here exactly once.
std::u16string EscapeXmlAttribute(std::u16string_view value)
{
    std::u16string escaped;
    escaped.reserve(value.size());
    for (const char16_t c : value)
    {
        switch (c)
        {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'\'': escaped += u"&apos;"; break;
        case u'"': escaped += u"&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}
