// The attribute escape of literal XML text.
#include "platform/xml/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlEscapeTest, TheFiveMarkupCharactersBecomeReferencesAndNothingElseChanges)
{
    struct Case
    {
        const char* name;
        std::u16string value;
        std::u16string escaped;
    };
    const Case cases[] = {
        {"markup", u"a&b<c>d'e\"f", u"a&amp;b&lt;c&gt;d&apos;e&quot;f"},
        {"a reference stays no reference", u"&amp;", u"&amp;amp;"},
        {"white space and non-ASCII", u"\t\n\u00E9\u20AC", u"\t\n\u00E9\u20AC"},
        {"NUL counts", std::u16string(u"x\0&", 3), std::u16string(u"x\0&amp;", 7)},
        {"empty", u"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeXmlAttribute(c.value), c.escaped);
    }
}

} // namespace
