// CTranslator: placeholder attribute values of a whole document get the
// current language's texts; other values stay as they are.
#include "framework/foundation/Translator.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/LanguageSupport.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// The process-wide language support with one text, emptied again afterwards.
class TranslatorTest : public testing::Test
{
protected:
    // The language support is shared by the whole process, so it is emptied first to keep texts of
    // earlier tests from changing the results. The second key contains braces itself: for "{{k}}"
    // only the outer pair is stripped, and the remaining "{k}" is looked up and gives "nested".
    TranslatorTest()
    {
        GetLanguageSupport()->Clear();
        GetLanguageSupport()->AddText(u"k", u"Kennung");
        GetLanguageSupport()->AddText(u"{k}", u"nested");
    }
    ~TranslatorTest() override { GetLanguageSupport()->Clear(); }
};

TEST_F(TranslatorTest, PlaceholdersOfTheWholeDocumentAreTranslated)
{
    IXMLDOMDocument2Ptr document;
    GetXMLLoader()->LoadFromString(document, uR"(<root r="{k}">
        <outside a="{k}" b="{}" c="{x" d="x}" e="{missing}" f="{" g="plain" h=" {k}" i="{{k}}"/>
        <node own="{k}"><below deep="{k}"/></node>
      </root>)",
                                   false, GetNullNamespaceManager());
    // The lambda uses EXPECT_EQ because the ASSERT macros return without a value and cannot be
    // used in a function that returns one. The null check follows outside, where the test can be
    // ended.
    const IXMLDOMNodePtr node = [&] {
        IXMLDOMNodePtr found;
        EXPECT_EQ(document->selectSingleNode(_bstr_t(u"//node"), &found), S_OK);
        return found;
    }();
    ASSERT_NE(node, nullptr);

    // The node passed is an inner element, yet the root and its sibling "outside" are expected to
    // change too: it only leads to the document.
    CTranslator().TranslateAttributeValues(node);

    // A key without a text gives "##" and the key, so "{missing}" becomes "##missing" and "{}"
    // becomes just "##". A value counts as a placeholder only when it starts with "{" and ends
    // with "}"; the leading space in " {k}" is enough to leave it untouched, and so is a lone "{".
    const struct
    {
        const char16_t* xpath;
        const char16_t* value;
    } cases[] = {
        {u"//node/@own", u"Kennung"},  {u"//below/@deep", u"Kennung"},  {u"/root/@r", u"Kennung"},
        {u"//outside/@a", u"Kennung"}, {u"//outside/@b", u"##"},        {u"//outside/@c", u"{x"},
        {u"//outside/@d", u"x}"},      {u"//outside/@e", u"##missing"}, {u"//outside/@f", u"{"},
        {u"//outside/@g", u"plain"},   {u"//outside/@h", u" {k}"},      {u"//outside/@i", u"nested"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.xpath)));
        EXPECT_EQ(CXMLUtilities::GetNodeValue(document, c.xpath, true), _bstr_t(c.value));
    }
}

TEST_F(TranslatorTest, ANullNodeIsRefused)
{
    try
    {
        CTranslator().TranslateAttributeValues(nullptr);
        FAIL() << "no exception";
    }
    catch (const CBaseException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), ERR_INVALID_ARGUMENT);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; what follows the parenthesis is left open.
        EXPECT_EQ(std::u16string(e.GetLocation().view()).rfind(u"CTranslator::TranslateAttributeValues (", 0), 0u);
    }
}

} // namespace
