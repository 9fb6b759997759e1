// Tests of the text functions of CStringUtilities and of the path helpers.
#include "framework/foundation/PathUtilities.h"
#include "framework/foundation/StringUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Checks the text functions of CStringUtilities and the path helpers by comparing results with
// literal expected values. Results held in a _bstr_t go through Text, which copies the full view,
// so a NUL inside a result takes part in the comparison and a null string reads as empty. Larger
// sets of inputs sit in local tables walked by a loop, while single cases are written out as
// direct expectations. The tests share no state and can run in any order.
std::u16string Text(const _bstr_t& text)
{
    return std::u16string(text.view());
}

TEST(CStringUtilitiesTest, IsEqual)
{
    struct Case
    {
        // Either text may be null: one row pairs nullptr with an empty string and expects them to
        // be equal.
        const char16_t* a;
        const char16_t* b;
        bool ignoreCase;
        bool equal;
    };
    const Case cases[] = {
        {u"ABC", u"abc", false, false},
        {u"ABC", u"abc", true, true},
        {u"abc", u"abcd", false, false},
        {u"abc", u"abcd", true, false},
        {u"", u"", false, true},
        {u"", u"", true, true},
        {nullptr, u"", false, true},
        {u"abc", u"abc", false, true},
        {u"abc", u"abd", true, false},
        // Latin-1 letters follow the fixed mapping, whatever the locale.
        {u"\u00C4RGER", u"\u00E4rger", true, true},
        // Outside ASCII and Latin-1 nothing is folded.
        {u"\u0394", u"\u03B4", true, false},
    };
    for (const Case& c : cases)
    {
        // The row number is the distance of c from the start of the array, counted from 0. This
        // works only because the loop binds c by reference; a copy would have an unrelated
        // address.
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        EXPECT_EQ(CStringUtilities::IsEqual(_bstr_t(c.a), _bstr_t(c.b), c.ignoreCase), c.equal);
        // The swapped call shows that the comparison is symmetric, so a prefix such as "abc"
        // against "abcd" must differ whichever side is shorter.
        EXPECT_EQ(CStringUtilities::IsEqual(_bstr_t(c.b), _bstr_t(c.a), c.ignoreCase), c.equal);
    }
}

TEST(CStringUtilitiesTest, SearchAndReplace)
{
    EXPECT_EQ(Text(CStringUtilities::SubstringAfterLast(u"1.21", u".")), u"21");
    EXPECT_EQ(Text(CStringUtilities::SubstringBeforeFirst(u"1.21", u".")), u"1");
    // The second argument is a set of separator characters, not one string: the last of either
    // kind in "a/b\c.xml" is the backslash, which leaves "c.xml". The sequence "/\" itself does
    // not occur in the text.
    EXPECT_EQ(Text(CStringUtilities::SubstringAfterLast(u"a/b\\c.xml", u"/\\")), u"c.xml");
    EXPECT_EQ(Text(CStringUtilities::SubstringBeforeFirst(u"a/b\\c", u"\\/")), u"a");
    // Without a separator both functions return the whole text. That differs from a separator in
    // last place, where "1." has an empty remainder.
    EXPECT_EQ(Text(CStringUtilities::SubstringAfterLast(u"121", u".")), u"121");
    EXPECT_EQ(Text(CStringUtilities::SubstringBeforeFirst(u"121", u".")), u"121");
    EXPECT_EQ(Text(CStringUtilities::SubstringAfterLast(u"1.", u".")), u"");

    EXPECT_EQ(Text(CStringUtilities::ReplaceFirst(u"HRESULT={0}", u"{0}", u"5")), u"HRESULT=5");
    // Only the first occurrence is replaced; the second {0} has to survive.
    EXPECT_EQ(Text(CStringUtilities::ReplaceFirst(u"{0} and {0}", u"{0}", u"x")), u"x and {0}");
    EXPECT_EQ(Text(CStringUtilities::ReplaceFirst(u"no placeholder", u"{0}", u"x")), u"no placeholder");

    EXPECT_TRUE(CStringUtilities::Contains(u"schema.xml", u"a.x"));
    EXPECT_TRUE(CStringUtilities::Contains(u"abc", u""));
    EXPECT_FALSE(CStringUtilities::Contains(u"abc", u"abcd"));
    EXPECT_TRUE(CStringUtilities::StartsWith(u"ChannelProperty::A", u"ChannelProperty::"));
    EXPECT_TRUE(CStringUtilities::StartsWith(u"abc", u""));
    EXPECT_FALSE(CStringUtilities::StartsWith(u"ab", u"abc"));
    EXPECT_TRUE(CStringUtilities::EndsWith(u"schema.xml", u".xml"));
    EXPECT_FALSE(CStringUtilities::EndsWith(u"schema.xml.bak", u".xml"));
    // The text is shorter than the suffix, so the answer must be false without looking before the
    // start of the text.
    EXPECT_FALSE(CStringUtilities::EndsWith(u"ml", u".xml"));
}

TEST(CStringUtilitiesTest, SearchStopsAtTheFirstNul)
{
    // The length 6 is given explicitly because a plain literal would end at the NUL. The part
    // after it, ".c", holds both a later separator and a matching suffix, so a search running past
    // the NUL would give "c" instead of "b".
    const _bstr_t text(std::u16string_view(u"a.b\0.c", 6));
    EXPECT_EQ(Text(CStringUtilities::SubstringAfterLast(text, u".")), u"b");
    EXPECT_FALSE(CStringUtilities::Contains(text, u"c"));
    EXPECT_FALSE(CStringUtilities::EndsWith(text, u".c"));
}

TEST(CStringUtilitiesTest, ToLowerUsesTheFixedMapping)
{
    // The 16 characters include the NUL and the Z behind it. Lowering goes on past the NUL, unlike
    // the searches, and leaves U+00D7 alone, which lies among the Latin-1 capitals but is no
    // letter, as well as the Greek U+0394.
    const _bstr_t text(std::u16string_view(u"Config.XML \u00C9\u00D7\u0394\0Z", 16));
    EXPECT_EQ(Text(CStringUtilities::ToLower(text)), std::u16string(u"config.xml \u00E9\u00D7\u0394\0z", 16));
    // A null string stays null instead of becoming an allocated empty one, so the raw pointer is
    // compared here; Text would hide the difference.
    EXPECT_EQ(CStringUtilities::ToLower(_bstr_t()).GetBSTR(), nullptr);
}

TEST(CStringUtilitiesTest, EscapeAttributeValueWritesTheMarkupCharactersAsReferences)
{
    EXPECT_EQ(Text(CStringUtilities::EscapeAttributeValue(u"a&b<c>d'e\"f")), u"a&amp;b&lt;c&gt;d&apos;e&quot;f");
    // The whole text counts, NUL included.
    EXPECT_EQ(Text(CStringUtilities::EscapeAttributeValue(_bstr_t(std::u16string_view(u"x\0&", 3)))),
              std::u16string(u"x\0&amp;", 7));
    EXPECT_EQ(Text(CStringUtilities::EscapeAttributeValue(_bstr_t())), u"");
}

TEST(PathUtilitiesTest, CombineAndAppend)
{
    // Each row feeds one pair of inputs to both helpers: combined is expected from
    // CombineFilePath, appended from AppendPathSegment. They part where the first text is empty or
    // null: the file path becomes relative to the current directory, "./log.txt", while the
    // segment path starts at the root, "/log.txt".
    struct Case
    {
        const char16_t* first;
        const char16_t* second;
        const char16_t* combined;
        const char16_t* appended;
    };
    const Case cases[] = {
        {u"", u"log.txt", u"./log.txt", u"/log.txt"},
        {nullptr, u"log.txt", u"./log.txt", u"/log.txt"},
        {u"dir/", u"log.txt", u"dir/log.txt", u"dir/log.txt"},
        {u"dir", u"log.txt", u"dir/log.txt", u"dir/log.txt"},
        {u"/opt/dtm", u"log.txt", u"/opt/dtm/log.txt", u"/opt/dtm/log.txt"},
        // A backslash ends a directory too, but not a channel path.
        {u"dir\\", u"log.txt", u"dir\\log.txt", u"dir\\/log.txt"},
        {u"/", u"HART", u"/HART", u"/HART"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        EXPECT_EQ(Text(CombineFilePath(_bstr_t(c.first), _bstr_t(c.second))), c.combined);
        EXPECT_EQ(Text(AppendPathSegment(_bstr_t(c.first), _bstr_t(c.second))), c.appended);
    }
}

TEST(PathUtilitiesTest, ModuleDirectory)
{
    // The directory of the platform library: absolute, with a final "/", holding the library.
    const _bstr_t directory = GetModuleDirectory(GetModuleFromAddress(reinterpret_cast<const void*>(&SysAllocString)));
    const std::u16string text = Text(directory);
    // Has to stop the test on failure, since front and back are undefined on an empty string.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), u'/');
    EXPECT_EQ(text.back(), u'/');
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(static_cast<const char*>(directory)) / "libdtmplatform.so"));

    // Null is the executable, which is the module of this test's code.
    EXPECT_EQ(Text(GetModuleDirectory(nullptr)),
              Text(GetModuleDirectory(GetModuleFromAddress(reinterpret_cast<const void*>(&Text)))));

    // An address that is no module has no directory.
    int local = 0;
    // The address of a stack variable is readable memory but not a loaded module, so the lookup
    // must fail and give an empty text.
    EXPECT_EQ(Text(GetModuleDirectory(reinterpret_cast<HMODULE>(&local))), u"");
}

} // namespace
